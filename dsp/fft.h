#pragma once

// Data windows and an in-place radix-2 complex FFT on spectrum arrays.
//
// A complex signal of N points lives in two SpectrumArrays, re and im.
// Entries from N upwards are never read or written. The routines keep no
// state between calls and allocate nothing.

#include <array>
#include <cstdint>

namespace zerbin {

inline constexpr int kSpectrumArraySize = 8201;
inline constexpr std::int32_t kMaxFftPoints = 8192;
using SpectrumArray = std::array<double, kSpectrumArraySize>;

// Window values w(k) for a window of length N. The cosine windows are the
// periodic forms (divisor N); triangle and Welch are centred on (N-1)/2 and
// scaled by (N+1)/2.
double win_triangle(double N, double k);
double win_hanning(double N, double k);
double win_welch(double N, double k);
double win_hamming(double N, double k);
double win_blackman(double N, double k);

// Window codes for apply_window; any other code means no window.
enum WindowCode : std::int32_t {
  kWindowTriangle = 1,
  kWindowHanning = 2,
  kWindowWelch = 3,
  kWindowHamming = 4,
  kWindowBlackman = 5,
};

// Multiplies re[k] and im[k], k = 0..N-1, by w(k). N <= 0 does nothing;
// N above the array size throws std::invalid_argument.
void apply_window(SpectrumArray& re, SpectrumArray& im, std::int32_t N,
                  std::int32_t code);

void swap_values(double& a, double& b);

// Unnormalised forward transform (inverse == 0), or the inverse scaled by
// 1/N (inverse != 0), in place and in natural order. N must be a power of
// two from 1 to 8192; anything else throws std::invalid_argument before a
// value is touched.
void fft_transform(SpectrumArray& re, SpectrumArray& im, std::int32_t N,
                   std::int32_t inverse);

void fft_forward(SpectrumArray& re, SpectrumArray& im, std::int32_t N);

}  // namespace zerbin
