/*
 * Times three building blocks alone: one FIR step at 41, 100 and 200 taps, a 1024-point forward
 * FFT, and block sines and cosines on each SIMD level.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

#include "dsp/dspfil.h"
#include "dsp/fft.h"
#include "dsp/sin_cos.h"
#include "receiver/nco.h"

namespace zerbin {
namespace {

void BM_fir_step(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  // Static, so every argument's run reuses the same arrays; the design overwrites the
  // coefficients, and the fill clears the line left over from an earlier run.
  static FilterArray coefficients;
  static FilterArray line;
  design_bandpass(n, 48000, 300, 2700, 0, 0, coefficients);
  line.fill(0.0);
  double x = 0;
  for (auto _ : state) {
    // A sawtooth that steps by 123 and jumps from above 30000 back to -30000 gives a fresh input
    // on each step and stays within 16-bit range.
    x = x > 30000 ? -30000 : x + 123;
    benchmark::DoNotOptimize(fir_step(coefficients, line, n, x));
  }
}
BENCHMARK(BM_fir_step)->Arg(41)->Arg(100)->Arg(200);

void BM_fft_forward(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  static SpectrumArray re, im, source_re, source_im;
  for (int k = 0; k < n; ++k) {
    source_re[k] = std::sin(k * 0.1) * 1000;
    source_im[k] = std::cos(k * 0.3) * 1000;
  }
  for (auto _ : state) {
    // The transform writes into re and im, so each iteration restores the source outside the timed
    // part.
    state.PauseTiming();
    re = source_re;
    im = source_im;
    state.ResumeTiming();
    fft_forward(re, im, n);
    benchmark::DoNotOptimize(re.data());
  }
}
BENCHMARK(BM_fft_forward)->Arg(1024);

// Sines and cosines of a block of 1024 oscillator angles, the receiver tuned
// 3000 Hz from the centre at 48000 Hz; per angle. Argument: the level
// (0 the C library, 1 AVX2, 2 AVX-512).
void BM_sin_cos(benchmark::State& state) {
  const auto level = static_cast<SimdLevel>(state.range(0));
  if (!simd_level_supported(level)) {
    state.SkipWithError("not available on this processor");
    return;
  }
  const SinCosFunction sin_cos = sin_cos_for(level);
  state.SetLabel(sin_cos == sin_cos_libm ? "C library" : simd_level_name(level));
  constexpr std::int32_t kCount = 1024;
  static std::array<double, kCount> angle, sine, cosine;
  // 3000 × 89478 = 268434000 fits in 32 bits, and phase wraps modulo 2^32 as it advances.
  const std::uint32_t advance = 3000u * 89478u;  // 3000 Hz in steps of 2^32/48000
  std::uint32_t phase = 12345;
  for (double& a : angle) a = nco_angle_of(phase += advance);
  for (auto _ : state) {
    sin_cos(angle.data(), sine.data(), cosine.data(), kCount);
    benchmark::DoNotOptimize(sine.data());
    benchmark::DoNotOptimize(cosine.data());
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_sin_cos)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
}  // namespace zerbin
