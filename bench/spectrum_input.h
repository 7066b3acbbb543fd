#pragma once

// The spectrum benchmarks' input: noise with two tones, as 16-bit I/Q
// samples in the receiver's spectrum capture.

#include <cmath>
#include <random>

#include "dsp/fft.h"

namespace zerbin::bench {

inline constexpr int kSpectrumPoints = 1024;

inline void fill_spectrum_input(SpectrumArray& re, SpectrumArray& im) {
  std::mt19937 gen(7);
  std::normal_distribution<double> noise(0.0, 30.0);
  for (int n = 0; n < kSpectrumPoints; ++n) {
    re[n] = 8000.0 * std::cos(0.31 * n) + 500.0 * std::cos(-1.7 * n) + noise(gen);
    im[n] = 8000.0 * std::sin(0.31 * n) + 500.0 * std::sin(-1.7 * n) + noise(gen);
  }
}

}  // namespace zerbin::bench
