#pragma once

// Levels of 16-bit audio in decibels relative to full scale. A sine whose
// peak reaches full scale (32768) reads 0 dBFS, so a tone's peak level and
// its RMS level in dBFS are the same number.

#include <cmath>
#include <cstdint>

namespace zerbin {

inline constexpr double kFullScale = 32768.0;

inline double db_to_factor(double db) { return std::pow(10.0, db / 20.0); }
inline double factor_to_db(double factor) { return 20.0 * std::log10(factor); }

// The level of a sine of this peak amplitude.
inline double peak_to_dbfs(double peak) { return factor_to_db(peak / kFullScale); }

// The level of a signal of this mean square (samples squared), on the
// same scale: a full-scale sine (mean square 32768^2 / 2) reads 0 dBFS.
inline double mean_square_to_dbfs(double mean_square) {
  return 10.0 * std::log10(2.0 * mean_square / (kFullScale * kFullScale));
}

// Rounds to the nearest integer and keeps it inside the 16-bit range.
inline std::int16_t saturate_sample(double x) {
  const double r = std::nearbyint(x);
  if (r >= 32767.0) return 32767;
  if (r <= -32768.0) return -32768;
  return static_cast<std::int16_t>(r);
}

}  // namespace zerbin
