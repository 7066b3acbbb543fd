// Each stage of the block path alone, on blocks of 1024 frames at 48000 Hz
// (the detector on the 171 kept outputs such a block gives), on every
// instruction set the processor runs. The per_frame counter is the time
// per input item of the stage (a frame, or an 8000 Hz sample for the
// detector): 25n means 25 ns.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "dsp/decimating_fir_pair.h"
#include "dsp/dspfil.h"
#include "receiver/detector_stage.h"
#include "receiver/input_trim_stage.h"
#include "receiver/iq_correction_stage.h"
#include "receiver/oscillator_mixer_stage.h"

namespace {

using namespace zerbin;

constexpr std::int32_t kRate = 48000;
// Frames 0, 6, …, 1020 of a 1024-frame block are 171 outputs: 1024 / 6 truncates to 170, and the
// one added counts frame 0.
constexpr std::int32_t kKept = kBlockFrames / 6 + 1;  // outputs kept from a block at D = 6

// Two tones as whole-numbered I and Q, the values the stages meet.
std::vector<double> tone(bool q) {
  std::vector<double> x(kBlockFrames);
  for (std::int32_t j = 0; j < kBlockFrames; ++j) {
    const double a = 6.283185307179586 * 1200.0 * j / kRate;
    const double b = 6.283185307179586 * -5300.0 * j / kRate;
    x[static_cast<std::size_t>(j)] =
        std::nearbyint(q ? 8000 * std::sin(a) + 3000 * std::sin(b)
                         : 8000 * std::cos(a) + 3000 * std::cos(b));
  }
  return x;
}

// kIsIterationInvariantRate multiplies items by the iteration count and divides by elapsed time,
// and kInvert turns that rate into seconds per item: 25 µs per 1024-frame block shows as about
// 24n.
void per_frame(benchmark::State& bench, std::int32_t items) {
  bench.counters["per_frame"] = benchmark::Counter(
      static_cast<double>(items),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Returns true after marking the run skipped, so each caller returns before building any stage and
// the timing loop never starts; unsupported levels stay registered and skip only at run time.
bool skip_unless_supported(benchmark::State& bench, SimdLevel level) {
  if (simd_level_supported(level)) return false;
  bench.SkipWithError("this processor cannot run that instruction set");
  return true;
}

void input_trim(benchmark::State& bench, SimdLevel level) {
  if (skip_unless_supported(bench, level)) return;
  ReceiverState state;
  state.iq_gain = 1.03;
  FilterArray coef_i{}, coef_q{}, line_i{}, line_q{};
  design_delay_pair(kTrimTaps, 25, kRate, coef_q, coef_i);
  InputTrimStage stage(state, coef_i, line_i, coef_q, line_q);
  stage.use(fir_rows_for(level));
  const std::vector<double> i = tone(false), q = tone(true);
  std::vector<std::uint8_t> bytes(4 * kBlockFrames);
  for (std::size_t j = 0; j < i.size(); ++j) {
    const auto si = static_cast<std::uint16_t>(static_cast<std::int16_t>(i[j]));
    const auto sq = static_cast<std::uint16_t>(static_cast<std::int16_t>(q[j]));
    bytes[4 * j] = static_cast<std::uint8_t>(si & 0xFF);
    bytes[4 * j + 1] = static_cast<std::uint8_t>(si >> 8);
    bytes[4 * j + 2] = static_cast<std::uint8_t>(sq & 0xFF);
    bytes[4 * j + 3] = static_cast<std::uint8_t>(sq >> 8);
  }
  for (auto _ : bench) {
    const IqBlock out = stage.process(bytes.data(), kBlockFrames);
    benchmark::DoNotOptimize(out.i);
  }
  per_frame(bench, kBlockFrames);
}

void oscillator_mixer(benchmark::State& bench, SimdLevel level) {
  if (skip_unless_supported(bench, level)) return;
  ReceiverState state;
  state.tune_offset = 1230;
  // (2^32 - 1) / 48000 is about 89478.48, which rounds to 89478.
  state.nco_step = static_cast<std::int32_t>(std::nearbyint(4294967295.0 / kRate));
  std::uint32_t phase = 0;
  double angle = 0.0, sine = 0.0, cosine = 0.0;
  OscillatorMixerStage stage(state, {phase, angle, sine, cosine});
  stage.use(sin_cos_for(level));
  const std::vector<double> i = tone(false), q = tone(true);
  std::vector<double> out_i(kBlockFrames), out_q(kBlockFrames);
  for (auto _ : bench) {
    stage.process({i.data(), q.data(), kBlockFrames}, out_i.data(), out_q.data());
    benchmark::DoNotOptimize(out_i.data());
  }
  per_frame(bench, kBlockFrames);
}

void channel_filter(benchmark::State& bench, SimdLevel level) {
  if (skip_unless_supported(bench, level)) return;
  FilterArray coef_i{}, coef_q{}, line_i{}, line_q{};
  design_bandpass(kSsbTaps, kRate, 300, 2700, 0, 0, coef_i);
  design_bandpass(kSsbTaps, kRate, 300, 2700, 0, 1, coef_q);
  std::int32_t count = 0;
  DecimatingFirPair<kSsbTaps> stage(coef_i, line_i, coef_q, line_q, count);
  stage.use(fir_rows_for(level));
  const std::vector<double> i = tone(false), q = tone(true);
  for (auto _ : bench) {
    const DecimatedBlock out = stage.process({i.data(), q.data(), kBlockFrames}, 5);
    benchmark::DoNotOptimize(out.kept.i);
  }
  per_frame(bench, kBlockFrames);
}

void detector(benchmark::State& bench, SimdLevel level, Mode mode) {
  if (skip_unless_supported(bench, level)) return;
  FilterArray cw_coef{}, cw_line{};
  design_bandpass(kCwTaps, 8000, 500, 1000, 0, 0, cw_coef);
  DetectorStage stage(cw_coef, cw_line);
  stage.use(fir_rows_for(level));
  const std::vector<double> i = tone(false), q = tone(true);
  // The detector takes the first 171 values of the 48000 Hz tones as its 8000 Hz input, so
  // per_frame here is time per detector sample rather than per block frame.
  std::vector<std::int32_t> out(kKept);
  for (auto _ : bench) {
    stage.process(mode, {i.data(), q.data(), kKept}, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  per_frame(bench, kKept);
}

// The full I/Q correction, switched on (off it hands the block on as it
// came); plain C++, the same on every instruction set.
void iq_correction(benchmark::State& bench) {
  IqCorrectionTaps taps;
  for (std::int32_t k = 0; k < kIqCorrectionTaps; ++k) {
    // Taps fall as 1/(1+k), 1e-3 at k = 0 and 5e-4 at k = 1, with the opposite sign on the
    // imaginary part.
    taps.re[k] = 1e-3 / (1 + k);
    taps.im[k] = -1e-3 / (1 + k);
  }
  IqCorrectionStage stage;
  stage.switch_on(taps);
  const std::vector<double> i = tone(false), q = tone(true);
  for (auto _ : bench) {
    const IqBlock out = stage.process({i.data(), q.data(), kBlockFrames});
    benchmark::DoNotOptimize(out.i);
  }
  per_frame(bench, kBlockFrames);
}
BENCHMARK(iq_correction)->Name("BM_IqCorrectionStage");

// Registration runs during static initialisation, before main; each lambda captures level (and
// mode) by value so every registered benchmark keeps its own, and names read as BM_InputTrimStage/
// followed by simd_level_name.
const int kRegistered = [] {
  const SimdLevel levels[] = {SimdLevel::kSse2, SimdLevel::kAvx2, SimdLevel::kAvx512};
  for (const SimdLevel level : levels) {
    const std::string suffix = std::string("/") + simd_level_name(level);
    benchmark::RegisterBenchmark(("BM_InputTrimStage" + suffix).c_str(),
                                 [level](benchmark::State& s) { input_trim(s, level); });
    benchmark::RegisterBenchmark(("BM_OscillatorMixerStage" + suffix).c_str(),
                                 [level](benchmark::State& s) { oscillator_mixer(s, level); });
    benchmark::RegisterBenchmark(("BM_DecimatingFirPair" + suffix).c_str(),
                                 [level](benchmark::State& s) { channel_filter(s, level); });
    // Two detector modes per level make five benchmarks a level, fifteen over the three levels,
    // plus the one correction benchmark registered above.
    for (const Mode mode : {Mode::usb, Mode::cw_upper}) {
      benchmark::RegisterBenchmark(
          ("BM_DetectorStage_" + std::string(mode_name(mode)) + suffix).c_str(),
          [level, mode](benchmark::State& s) { detector(s, level, mode); });
    }
  }
  return 0;
}();

}  // namespace
