#include "tests/dsp/resample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <numeric>

namespace zerbin::test {

namespace {
constexpr int kSincHalfWidth = 32;  // input samples each side
constexpr int kTaps = 2 * kSincHalfWidth;
}  // namespace

std::vector<double> resample(const std::vector<double>& x, double from_rate, double to_rate) {
  if (from_rate == to_rate) return x;
  // Whole rates: output sample m lies at input position (m * from) / to,
  // whose fraction is one of `to / gcd` values; the taps of each are
  // worked out once.
  const auto from = static_cast<std::int64_t>(from_rate);
  const auto to = static_cast<std::int64_t>(to_rate);
  const std::int64_t g = std::gcd(from, to);
  const std::int64_t up = from / g, down = to / g;  // t = m * up / down
  const double cutoff = std::min(1.0, to_rate / from_rate);
  std::vector<double> taps(static_cast<std::size_t>(down * kTaps));
  for (std::int64_t r = 0; r < down; ++r) {
    const double frac = static_cast<double>(r) / static_cast<double>(down);
    for (int j = 0; j < kTaps; ++j) {
      const double d = frac + kSincHalfWidth - 1 - j;  // t - n for n = centre - 31 + j
      const double arg = std::numbers::pi * cutoff * d;
      const double sinc = d == 0.0 ? 1.0 : std::sin(arg) / arg;
      const double taper = 0.5 + 0.5 * std::cos(std::numbers::pi * d / kSincHalfWidth);
      taps[static_cast<std::size_t>(r * kTaps + j)] = cutoff * sinc * taper;
    }
  }
  const auto count = static_cast<std::size_t>(static_cast<std::int64_t>(x.size()) * down / up);
  std::vector<double> y(count, 0.0);
  const auto size = static_cast<std::ptrdiff_t>(x.size());
  for (std::size_t m = 0; m < count; ++m) {
    const std::int64_t position = static_cast<std::int64_t>(m) * up;
    const auto centre = static_cast<std::ptrdiff_t>(position / down);
    const double* tap = taps.data() + (position % down) * kTaps;
    double sum = 0.0;
    const std::ptrdiff_t first = centre - kSincHalfWidth + 1;
    for (int j = 0; j < kTaps; ++j) {
      const std::ptrdiff_t n = first + j;
      if (n >= 0 && n < size) sum += x[static_cast<std::size_t>(n)] * tap[j];
    }
    y[m] = sum;
  }
  return y;
}

}  // namespace zerbin::test
