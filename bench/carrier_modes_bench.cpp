// The carrier modes' path from the mixer's output to 8000 Hz audio, one
// 48000 Hz buffer (6000 frames, 125 ms) at a time, per detector and
// channel width. The real-time factor counter is signal time over
// processing time: 500 means a second of input takes 2 ms.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "dsp/carrier_demodulator.h"

namespace {

constexpr std::int32_t kRate = 48000;
constexpr std::int32_t kFrames = kRate / 8;
constexpr double kBufferSeconds = 0.125;

void run(benchmark::State& bench, zerbin::CarrierDetector detector, std::int32_t channel) {
  // An AM carrier (FM for the FM detector) with a tone and some noise.
  std::vector<double> i(kFrames), q(kFrames), audio(kFrames);
  std::mt19937 random(1);
  std::normal_distribution<double> noise(0.0, 100.0);
  for (std::int32_t f = 0; f < kFrames; ++f) {
    const double t = static_cast<double>(f) / kRate;
    const double tone = std::cos(6.283185307179586 * 1000.0 * t);
    if (detector == zerbin::CarrierDetector::kFm) {
      const double phase = 2.5 * std::sin(6.283185307179586 * 1000.0 * t);
      i[f] = 8000 * std::cos(phase) + noise(random);
      q[f] = 8000 * std::sin(phase) + noise(random);
    } else {
      i[f] = 8000 * (1.0 + 0.5 * tone) + noise(random);
      q[f] = noise(random);
    }
  }
  zerbin::CarrierDemodulator d;
  d.configure(detector, channel, kRate);
  for (auto _ : bench) {
    benchmark::DoNotOptimize(d.process(i.data(), q.data(), kFrames, audio.data()));
    benchmark::ClobberMemory();
  }
  bench.counters["realtime_factor"] = benchmark::Counter(
      kBufferSeconds * static_cast<double>(bench.iterations()), benchmark::Counter::kIsRate);
}

using zerbin::CarrierDetector;
BENCHMARK_CAPTURE(run, Am6k, CarrierDetector::kEnvelope, zerbin::kAmNarrowHz);
BENCHMARK_CAPTURE(run, Am9k, CarrierDetector::kEnvelope, zerbin::kAmWideHz);
BENCHMARK_CAPTURE(run, Sam6k, CarrierDetector::kSynchronous, zerbin::kAmNarrowHz);
BENCHMARK_CAPTURE(run, SamUpper6k, CarrierDetector::kSynchronousUpper, zerbin::kAmNarrowHz);
BENCHMARK_CAPTURE(run, SamLower9k, CarrierDetector::kSynchronousLower, zerbin::kAmWideHz);
BENCHMARK_CAPTURE(run, Nfm12k5, CarrierDetector::kFm, zerbin::kFmNarrowHz);
BENCHMARK_CAPTURE(run, Nfm25k, CarrierDetector::kFm, zerbin::kFmWideHz);

}  // namespace
