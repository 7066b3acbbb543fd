// The listening routines' cost per second of audio: each benchmark runs
// one second (8000 samples) of a tone in noise through one routine, so its
// time per iteration is the time it takes per second of listening.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "dsp/agc.h"
#include "dsp/auto_notch.h"
#include "dsp/lms_noise_reduction.h"
#include "dsp/noise_blanker.h"
#include "dsp/noise_reduction.h"
#include <vector>
#include "dsp/signal_meter.h"
#include "dsp/volume.h"

namespace zerbin {
namespace {

constexpr int kSecond = 8000;

const std::array<std::int16_t, kSecond>& one_second() {
  static const auto audio = [] {
    std::array<std::int16_t, kSecond> a{};
    std::mt19937 gen(1);
    std::normal_distribution<double> noise(0.0, 1000.0);
    for (int n = 0; n < kSecond; ++n) {
      a[n] = static_cast<std::int16_t>(3000 * std::sin(2 * 3.141592653589793 * 1000 * n / 8000.0) +
                                       noise(gen));
    }
    return a;
  }();
  return audio;
}

template <typename Routine>
void run_blocks(benchmark::State& state, Routine&& routine) {
  std::array<std::int16_t, kSecond> buffer;
  for (auto _ : state) {
    state.PauseTiming();
    buffer = one_second();
    state.ResumeTiming();
    // In the receiver's blocks of 1000 samples.
    for (int b = 0; b < kSecond; b += 1000) routine(buffer.data() + b, 1000);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetLabel("per second of audio");
}

void BM_agc(benchmark::State& state) {
  Agc agc(AgcSpeed::kSlow);
  run_blocks(state, [&](std::int16_t* s, int n) { agc.process(s, n); });
}
BENCHMARK(BM_agc);

void BM_volume(benchmark::State& state) {
  run_blocks(state, [](std::int16_t* s, int n) { apply_volume(s, n, -6.0); });
}
BENCHMARK(BM_volume);

void BM_signal_meter(benchmark::State& state) {
  SignalMeter meter;
  run_blocks(state, [&](std::int16_t* s, int n) { meter.process(s, n); });
}
BENCHMARK(BM_signal_meter);

void BM_noise_reduction(benchmark::State& state) {
  NoiseReduction nr;
  run_blocks(state, [&](std::int16_t* s, int n) { nr.process(s, n); });
}
BENCHMARK(BM_noise_reduction);

void BM_lms_noise_reduction(benchmark::State& state) {
  LmsNoiseReduction nr;
  run_blocks(state, [&](std::int16_t* s, int n) { nr.process(s, n); });
}
BENCHMARK(BM_lms_noise_reduction);

void BM_auto_notch(benchmark::State& state) {
  AutoNotch notch;
  run_blocks(state, [&](std::int16_t* s, int n) { notch.process(s, n); });
}
BENCHMARK(BM_auto_notch);

// The blanker runs at the input rate: one second is 48000 I/Q frames, here
// a tone with white noise 10 dB below it and clicks (bursts of noise 40 dB
// above the tone; arguments: clicks a second, frames each), in the
// receiver's 125 ms buffers. Without clicks it costs its detection and
// delay; each click adds the fit and the fill of its gap.
void BM_noise_blanker_48k(benchmark::State& state) {
  constexpr int kFrames = 48000;
  const int every = state.range(0) > 0 ? kFrames / static_cast<int>(state.range(0)) : 0;
  const int width = static_cast<int>(state.range(1));
  std::vector<std::uint8_t> second(4 * kFrames);
  std::mt19937 gen(2);
  std::normal_distribution<double> noise(0.0, 1.0);
  for (int n = 0; n < kFrames; ++n) {
    const bool click = every > 0 && (n + 37) % every < width;
    const double sigma = click ? 3000 * 100 / std::sqrt(2.0) : 3000 / std::sqrt(20.0);
    for (int c = 0; c < 2; ++c) {
      const double v = (c == 0 ? 3000 * std::cos(0.1 * n) : 3000 * std::sin(0.1 * n)) + sigma * noise(gen);
      const auto s = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0)));
      second[4 * n + 2 * c] = static_cast<std::uint8_t>(s & 0xFF);
      second[4 * n + 2 * c + 1] = static_cast<std::uint8_t>(s >> 8);
    }
  }
  NoiseBlanker blanker;
  blanker.configure(48000, kBlankerDefaultDb);
  std::vector<std::uint8_t> buffer(second.size());
  std::int64_t blanked = 0, seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    buffer = second;
    blanked -= blanker.blanked_frames();
    state.ResumeTiming();
    for (int f = 0; f < kFrames; f += 6000) blanker.process({buffer.data() + 4 * f, 6000});
    benchmark::DoNotOptimize(buffer.data());
    state.PauseTiming();
    blanked += blanker.blanked_frames();
    ++seconds;
    state.ResumeTiming();
  }
  state.counters["blanked_share"] = seconds > 0 ? static_cast<double>(blanked) / (seconds * kFrames) : 0.0;
  state.SetLabel("per second of 48000 Hz input");
}
BENCHMARK(BM_noise_blanker_48k)->Args({0, 0})->Args({100, 5})->Args({100, 48})->Args({200, 96});

}  // namespace
}  // namespace zerbin
