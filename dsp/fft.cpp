/*
 * Scales the re/im arrays by a chosen window and computes an in-place radix-2 complex FFT on them.
 * apply_window reaches the five win_* functions through window_value, which maps a window code to
 * one of them or to 1.0. fft_transform checks N, divides by N first when inverting, reorders the
 * points into bit-reversed order, builds sine and cosine tables for this N, then runs log2(N)
 * butterfly stages that leave the result in natural order. fft_forward is fft_transform with
 * inverse set to 0.
 */
#include "dsp/fft.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace zerbin {

namespace {
constexpr double kTwoPi = 6.283185307179586477;
constexpr double kFourPi = 12.566370614359172954;

bool is_power_of_two_in_range(std::int32_t n) {
  // n & (n - 1) clears the lowest set bit, so it is 0 only for a single bit: 8 & 7 = 0, 12 & 11 =
  // 8; n >= 1 keeps 0 out, which would also pass.
  return n >= 1 && n <= kMaxFftPoints && (n & (n - 1)) == 0;
}

double window_value(std::int32_t code, double N, double k) {
  switch (code) {
    case kWindowTriangle: return win_triangle(N, k);
    case kWindowHanning: return win_hanning(N, k);
    case kWindowWelch: return win_welch(N, k);
    case kWindowHamming: return win_hamming(N, k);
    case kWindowBlackman: return win_blackman(N, k);
    default: return 1.0;
  }
}
}  // namespace

double win_triangle(double N, double k) {
  // Peaks at 1 for k = (N-1)/2 and does not reach 0 at the ends: N = 4, k = 0 gives 1 - 1.5/2.5 =
  // 0.4.
  return 1.0 - std::abs((k - (N - 1.0) * 0.5) / ((N + 1.0) * 0.5));
}

double win_hanning(double N, double k) {
  return (1.0 - std::cos(kTwoPi * k / N)) * 0.5;
}

double win_welch(double N, double k) {
  const double t = (k - (N - 1.0) * 0.5) / ((N + 1.0) * 0.5);
  return 1.0 - t * t;
}

double win_hamming(double N, double k) {
  return 0.54 - 0.46 * std::cos(kTwoPi * k / N);
}

double win_blackman(double N, double k) {
  return 0.42 - 0.5 * std::cos(kTwoPi * k / N) +
         0.08 * std::cos(kFourPi * k / N);
}

void apply_window(SpectrumArray& re, SpectrumArray& im, std::int32_t N,
                  std::int32_t code) {
  // Only the upper bound is checked; a zero or negative N leaves the loop empty.
  if (N > kSpectrumArraySize) {
    throw std::invalid_argument("apply_window: N = " + std::to_string(N) +
                                " exceeds the spectrum array");
  }
  for (std::int32_t k = 0; k < N; ++k) {
    const double w = window_value(code, N, k);
    re[k] = w * re[k];
    im[k] = w * im[k];
  }
}

void swap_values(double& a, double& b) {
  const double t = a;
  a = b;
  b = t;
}

void fft_transform(SpectrumArray& re, SpectrumArray& im, std::int32_t N,
                   std::int32_t inverse) {
  if (!is_power_of_two_in_range(N)) {
    throw std::invalid_argument("fft_transform: N = " + std::to_string(N) +
                                " is not a power of two from 1 to 8192");
  }

  // The sine's sign picks the exponent: -1 for forward, +1 for inverse.
  double s = -1.0;
  if (inverse != 0) {
    s = 1.0;
    for (std::int32_t k = 0; k < N; ++k) {
      re[k] = re[k] / N;
      im[k] = im[k] / N;
    }
  }

  // Bit-reversed reordering first; the butterflies then leave the result
  // in natural order.
  std::int32_t j = 0;
  // j counts in reversed bits, carrying from the top bit down; for N = 8 it runs 0,4,2,6,1,5,3,7.
  // The i < j test swaps each pair once, and N-1 maps to itself, so the loop stops at N-2.
  for (std::int32_t i = 0; i <= N - 2; ++i) {
    if (i < j) {
      swap_values(re[i], re[j]);
      swap_values(im[i], im[j]);
    }
    std::int32_t m = N / 2;
    while (m <= j) {
      j = j - m;
      m = m / 2;
    }
    j = j + m;
  }

  std::int32_t stages = 0;
  // stages is log2(N); N = 1 gives none, and the reorder loop above does not run either.
  for (std::int32_t n = N; n > 1; n /= 2) ++stages;

  // Twiddle tables, recomputed on every call in the call's own storage.
  SpectrumArray sine;
  SpectrumArray cosine;
  const double delta = kTwoPi / N;
  for (std::int32_t k = 0; k < N; ++k) {
    sine[k] = s * std::sin(k * delta);
    cosine[k] = std::cos(k * delta);
  }

  std::int32_t group = 2;
  std::int32_t half = 1;
  for (std::int32_t stage = 0; stage < stages; ++stage) {
    // In a stage of group g, butterfly p uses twiddle index t = p*N/g, the angle 2*pi*p/g; for N =
    // 8, g = 4, p = 1 reads t = 2.
    const std::int32_t step = N / group;
    std::int32_t t = 0;
    for (std::int32_t p = 0; p < half; ++p) {
      for (std::int32_t i = p; i < N; i += group) {
        const std::int32_t lower = i + half;
        double tr;
        double ti;
        if (p == 0) {
          // Twiddle factor 1: no multiplication.
          tr = re[lower];
          ti = im[lower];
        } else {
          tr = re[lower] * cosine[t] - im[lower] * sine[t];
          ti = re[lower] * sine[t] + im[lower] * cosine[t];
        }
        // The lower point is written before re[i] and im[i], which both results still need in
        // their old values.
        re[lower] = re[i] - tr;
        im[lower] = im[i] - ti;
        re[i] = re[i] + tr;
        im[i] = im[i] + ti;
      }
      t = t + step;
    }
    group = 2 * group;
    half = 2 * half;
  }
}

void fft_forward(SpectrumArray& re, SpectrumArray& im, std::int32_t N) {
  fft_transform(re, im, N, 0);
}

}  // namespace zerbin
