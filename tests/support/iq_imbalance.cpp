/*
 * Builds synthetic interleaved I/Q with a chosen gain and timing imbalance on I, predicts from the
 * algebra the image rejection that imbalance gives, and packs samples as little-endian bytes. The
 * generator's fixed seed makes every call with the same arguments return the same samples, and
 * expected_rejection_db uses the same gain and skew terms, so a test can set a receiver's measured
 * rejection against it.
 */
#include "tests/support/iq_imbalance.h"

#include <cmath>
#include <numbers>
#include <random>

namespace zerbin::test {

std::vector<std::int16_t> imbalanced_iq(int rate, double seconds,
                                        const std::vector<ToneSpec>& tones, double gain_db,
                                        double skew_us) {
  const double g = std::pow(10.0, gain_db / 20.0);
  const double skew = skew_us * 1e-6;
  const double two_pi = 2.0 * std::numbers::pi;
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0.0, 3.0);
  const auto frames = static_cast<int>(rate * seconds);
  std::vector<std::int16_t> out;
  out.reserve(2 * static_cast<std::size_t>(frames));
  for (int n = 0; n < frames; ++n) {
    const double t = static_cast<double>(n) / rate;
    double i = noise(random), q = noise(random);
    for (const ToneSpec& tone : tones) {
      const double a = tone.amplitude * 32767.0;
      i += a * g * std::cos(two_pi * tone.hz * (t - skew));
      q += a * std::sin(two_pi * tone.hz * t);
    }
    out.push_back(static_cast<std::int16_t>(std::lround(i)));
    out.push_back(static_cast<std::int16_t>(std::lround(q)));
  }
  return out;
}

double expected_rejection_db(double hz, double gain_db, double skew_us) {
  const double g = std::pow(10.0, gain_db / 20.0);
  // For example 1000 Hz with 1 us of skew gives theta of about -0.00628 rad.
  const double theta = -2.0 * std::numbers::pi * hz * skew_us * 1e-6;
  return 10.0 * std::log10((g * g + 2 * g * std::cos(theta) + 1) /
                           (g * g - 2 * g * std::cos(theta) + 1));
}

std::vector<std::uint8_t> sample_bytes(const std::int16_t* samples, std::size_t count) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(count * 2);
  for (std::size_t k = 0; k < count; ++k) {
    // The cast keeps the two's-complement bits, so -2 becomes 0xFFFE and goes out as FE then FF.
    const auto u = static_cast<std::uint16_t>(samples[k]);
    bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return bytes;
}

}  // namespace zerbin::test
