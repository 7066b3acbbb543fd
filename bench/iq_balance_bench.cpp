// The I/Q balance tools on the goal's recording (48000 Hz, a tone at
// +3 kHz with 1 dB of gain error and 5 us of skew):
//  - what the monitor adds to every input buffer (copy of the raw frames,
//    bin powers, the one-second average and the measurement);
//  - the measurement alone on an averaged spectrum;
//  - one candidate of the trim search (design, filter, four transforms);
//  - the whole search, as one click runs it (spread over event-loop turns
//    in the window; here in one go);
//  - the full correction's fit: one frame into its statistics, and one
//    step solved in a workspace made beforehand (what a live caller pays);
//  - correcting continuously: a block of 1024 frames through the stage's
//    estimator and corrector, over the goal's half second (updates and
//    ramps included, as the signal path pays them on average), against
//    the fixed correction's block alone.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/image_rejection.h"
#include "dsp/iq_auto_correction.h"
#include "dsp/iq_correction_fit.h"
#include "receiver/iq_balance_monitor.h"
#include "receiver/trim_search.h"
#include "tests/support/iq_imbalance.h"

namespace {

constexpr int kRate = 48000;

const std::vector<std::int16_t>& goal() {
  static const std::vector<std::int16_t> iq =
      zerbin::test::imbalanced_iq(kRate, 0.5, {{3000.0, 0.3}}, 1.0, 5.0);
  return iq;
}

// The transform of a capture: the first 1024 frames, windowed.
void transformed_capture(zerbin::SpectrumBins& bins) {
  zerbin::SpectrumArray re{}, im{};
  for (int k = 0; k < 1024; ++k) {
    re[k] = goal()[2 * k];
    im[k] = goal()[2 * k + 1];
  }
  zerbin::transform_capture(re, im, 1024, bins);
}

void BM_MonitorPerBuffer(benchmark::State& st) {
  zerbin::ReceiverState state;
  state.sample_rate = kRate;
  state.iq_gain = 1.0;
  auto monitor = std::make_unique<zerbin::IqBalanceMonitor>(state);
  auto bins = std::make_unique<zerbin::SpectrumBins>();
  transformed_capture(*bins);
  const std::vector<std::uint8_t> raw = zerbin::test::sample_bytes(goal().data(), 2 * 6000);
  for (auto _ : st) {
    monitor->buffer_done(raw.data(), static_cast<std::int32_t>(raw.size()), *bins, 1024);
    benchmark::DoNotOptimize(monitor->latest());
  }
}
BENCHMARK(BM_MonitorPerBuffer)->Unit(benchmark::kMicrosecond);

void BM_MeasureImageRejection(benchmark::State& st) {
  auto bins = std::make_unique<zerbin::SpectrumBins>();
  auto power = std::make_unique<zerbin::SpectrumArray>();
  transformed_capture(*bins);
  for (int b = 0; b < 8; ++b) zerbin::add_bin_power(bins->re, bins->im, 1024, *power);
  auto scratch = std::make_unique<zerbin::SpectrumArray>();
  for (auto _ : st) {
    benchmark::DoNotOptimize(zerbin::measure_image_rejection(*power, 1024, kRate, *scratch));
  }
}
BENCHMARK(BM_MeasureImageRejection)->Unit(benchmark::kMicrosecond);

void BM_TrimCandidate(benchmark::State& st) {
  zerbin::TrimEvaluator evaluator(kRate, goal().data(),
                                  static_cast<std::int32_t>(goal().size() / 2));
  const zerbin::ImageMeasurement m = evaluator.measure({10000, 0});
  std::int32_t delay = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(evaluator.image_to_signal({8913, delay}, m.bin));
    delay = (delay + 1) % 100;
  }
}
BENCHMARK(BM_TrimCandidate)->Unit(benchmark::kMicrosecond);

void BM_WholeTrimSearch(benchmark::State& st) {
  zerbin::TrimEvaluator evaluator(kRate, goal().data(),
                                  static_cast<std::int32_t>(goal().size() / 2));
  std::int32_t candidates = 0;
  for (auto _ : st) {
    zerbin::TrimSearch search(evaluator, {10000, 0});
    candidates = search.run_to_end().evaluations;
  }
  st.counters["candidates"] = candidates;
}
BENCHMARK(BM_WholeTrimSearch)->Unit(benchmark::kMillisecond);

// The goal's recording as the fit takes it: I and Q as numbers.
void fit_input(std::vector<double>& i, std::vector<double>& q) {
  const std::vector<std::int16_t>& iq = goal();
  for (std::size_t t = 0; t + 1 < iq.size(); t += 2) {
    i.push_back(iq[t]);
    q.push_back(iq[t + 1]);
  }
}

void BM_IqFitFrame(benchmark::State& st) {
  std::vector<double> i, q;
  fit_input(i, q);
  zerbin::IqImageStatistics stats(kRate);
  for (auto _ : st) {
    stats.add_frame(i.data(), q.data());
    benchmark::DoNotOptimize(stats.frames());
  }
}
BENCHMARK(BM_IqFitFrame)->Unit(benchmark::kMicrosecond);

void BM_IqFitStep(benchmark::State& st) {
  std::vector<double> i, q;
  fit_input(i, q);
  zerbin::IqImageStatistics stats(kRate);
  stats.add_signal(i.data(), q.data(), static_cast<std::int64_t>(i.size()));
  zerbin::IqFitWorkspace ws;
  for (auto _ : st) benchmark::DoNotOptimize(stats.fit_step(ws));
}
BENCHMARK(BM_IqFitStep)->Unit(benchmark::kMillisecond);

void BM_IqCorrectionBlock(benchmark::State& st) {
  const bool continuous = st.range(0) != 0;
  std::vector<double> i, q;
  fit_input(i, q);
  constexpr std::int32_t kBlock = 1024;
  std::vector<double> yi(kBlock), yq(kBlock);
  zerbin::IqCorrector corrector;
  auto automatic = std::make_unique<zerbin::IqAutoCorrection>();
  automatic->restart(kRate, {});
  std::size_t at = 0;
  for (auto _ : st) {
    if (at + kBlock > i.size()) at = 0;
    if (continuous) {
      automatic->process(corrector, &i[at], &q[at], kBlock, yi.data(), yq.data());
    } else {
      corrector.process(&i[at], &q[at], kBlock, yi.data(), yq.data());
    }
    benchmark::DoNotOptimize(yi.data());
    at += kBlock;
  }
  st.counters["updates"] = automatic->updates();
}
BENCHMARK(BM_IqCorrectionBlock)->ArgName("continuous")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
