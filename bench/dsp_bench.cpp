#include <benchmark/benchmark.h>

#include <cmath>

#include "dsp/dspfil.h"
#include "dsp/fft.h"

namespace zerbin {
namespace {

void BM_fir_step(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  static FilterArray coefficients;
  static FilterArray line;
  design_bandpass(n, 48000, 300, 2700, 0, 0, coefficients);
  line.fill(0.0);
  double x = 0;
  for (auto _ : state) {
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
    state.PauseTiming();
    re = source_re;
    im = source_im;
    state.ResumeTiming();
    fft_forward(re, im, n);
    benchmark::DoNotOptimize(re.data());
  }
}
BENCHMARK(BM_fft_forward)->Arg(1024);

}  // namespace
}  // namespace zerbin
