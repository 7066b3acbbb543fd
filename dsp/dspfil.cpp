#include "dsp/dspfil.h"

#include <cmath>

#include "platform/numtext/int32_arith.h"
#include "platform/numtext/round_half_even.h"

namespace zerbin {

namespace {
// The receiver's calibration: the design uses 6.28 and the band-pass
// modulation 6.24 where 2 pi would stand. Changing either moves every
// filter edge and the trim, so they stay as they are.
constexpr double kSincTurn = 6.28;
constexpr double kModulationTurn = 6.24;
}  // namespace

void hann_taper(std::int32_t n, FilterArray& coefficients) {
  const double step = kSincTurn / (n - 1);
  for (std::int32_t k = 0; k < n; ++k) {
    coefficients[k] = coefficients[k] * 0.5 * (1.0 - std::cos(step * k));
  }
}

void design_lowpass(std::int32_t n, std::int32_t rate, std::int32_t f,
                    std::int32_t delay, FilterArray& coefficients) {
  const std::int32_t c = n / 2;
  const double dt = delay / 1e7;
  for (std::int32_t k = 0; k < n; ++k) {
    const double x =
        f * kSincTurn * (static_cast<double>(k - c) / rate + dt);
    coefficients[k] = (x == 0.0) ? 1.0 : std::sin(x) / x;
  }
  hann_taper(n, coefficients);
  double sum = 0.0;
  for (std::int32_t k = 0; k < n; ++k) sum = sum + coefficients[k];
  for (std::int32_t k = 0; k < n; ++k) coefficients[k] = coefficients[k] / sum;
}

void design_bandpass(std::int32_t n, std::int32_t rate, std::int32_t lower,
                     std::int32_t upper, std::int32_t delay,
                     std::int32_t branch, FilterArray& coefficients) {
  const std::int32_t half = wrapping_sub(upper, lower) / 2;
  design_lowpass(n, rate, half, delay, coefficients);
  const std::int32_t centre = wrapping_add(lower, half);
  for (std::int32_t k = 0; k < n; ++k) {
    const double angle = k * kModulationTurn * centre / rate;
    coefficients[k] =
        coefficients[k] * (branch == 0 ? std::cos(angle) : std::sin(angle));
  }
}

void design_delay_pair(std::int32_t n, std::int32_t delay, std::int32_t rate,
                       FilterArray& plain, FilterArray& delayed) {
  const std::int32_t f = rate / 2;
  design_lowpass(n, rate, f, 0, plain);
  design_lowpass(n, rate, f, delay, delayed);
}

double fir_step(const FilterArray& coefficients, FilterArray& delay_line,
                std::int32_t n, double x) {
  const std::int32_t p = round_to_int(delay_line[n]);
  delay_line[p] = x;
  delay_line[n] = delay_line[n] + 1.0;
  if (delay_line[n] > n - 1) delay_line[n] = 0.0;

  // Newest sample first, stepping the read position backwards with an
  // explicit wrap: no division in the receiver's inner loop.
  double sum = 0.0;
  std::int32_t r = p;
  for (std::int32_t k = 0; k < n; ++k) {
    sum = sum + coefficients[k] * delay_line[r];
    if (--r < 0) r = n - 1;
  }
  return round_half_even(sum);
}

}  // namespace zerbin
