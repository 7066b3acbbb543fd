#include "dsp/kaiser_fir.h"

#include <cmath>
#include <numbers>

namespace zerbin {

namespace {

// Kaiser's beta for a stopband depth (his empirical fit).
double kaiser_beta(double stopband_db) {
  if (stopband_db > 50.0) return 0.1102 * (stopband_db - 8.7);
  if (stopband_db >= 21.0) {
    return 0.5842 * std::pow(stopband_db - 21.0, 0.4) + 0.07886 * (stopband_db - 21.0);
  }
  return 0.0;
}

// The window's value k places from the start of a taps-long window.
double kaiser_window(std::int32_t k, std::int32_t taps, double beta) {
  const double centre = (taps - 1) / 2.0;
  const double r = (k - centre) / centre;
  return std::cyl_bessel_i(0.0, beta * std::sqrt(1.0 - r * r)) / std::cyl_bessel_i(0.0, beta);
}

}  // namespace

std::int32_t kaiser_taps(double transition_hz, double rate, double stopband_db) {
  // Kaiser's estimate falls a little short for the deepest stopbands
  // (about 1 dB at 70 dB next to the edge); a tenth more taps gives the
  // window's wider main lobe room.
  const double width = 2.0 * std::numbers::pi * transition_hz / rate;
  auto n = static_cast<std::int32_t>(std::ceil(1.1 * (stopband_db - 7.95) / (2.285 * width))) + 1;
  return n % 2 == 0 ? n + 1 : n;
}

void design_kaiser_lowpass(double pass_hz, double stop_hz, double rate, double stopband_db,
                           std::int32_t taps, double* coefficients) {
  // The ideal low-pass cut half-way through the transition.
  const double cutoff = (pass_hz + stop_hz) / 2.0 / rate;  // cycles per sample
  // Kaiser's beta is a fit too; two decibels more keep the ripple's first
  // peak, next to the edge, under the depth asked for.
  const double beta = kaiser_beta(stopband_db + 2.0);
  const double centre = (taps - 1) / 2.0;
  // The first half and the centre, mirrored: the filter is exactly
  // symmetric, which the FIR runtime uses.
  for (std::int32_t k = 0; k <= (taps - 1) / 2; ++k) {
    const double t = k - centre;
    const double ideal = t == 0.0 ? 2.0 * cutoff
                                  : std::sin(2.0 * std::numbers::pi * cutoff * t) /
                                        (std::numbers::pi * t);
    coefficients[k] = ideal * kaiser_window(k, taps, beta);
    coefficients[taps - 1 - k] = coefficients[k];
  }
  double sum = 0.0;
  for (std::int32_t k = 0; k < taps; ++k) sum += coefficients[k];
  for (std::int32_t k = 0; k < taps; ++k) coefficients[k] /= sum;
}

void design_kaiser_hilbert(std::int32_t taps, double stopband_db, double* coefficients) {
  const double beta = kaiser_beta(stopband_db);
  const std::int32_t centre = (taps - 1) / 2;
  for (std::int32_t k = 0; k < taps; ++k) {
    const std::int32_t t = k - centre;
    coefficients[k] =
        t % 2 == 0 ? 0.0 : 2.0 / (std::numbers::pi * t) * kaiser_window(k, taps, beta);
  }
}

}  // namespace zerbin
