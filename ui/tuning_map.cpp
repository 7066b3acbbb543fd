#include "ui/tuning_map.h"

#include <algorithm>
#include <array>
#include <cmath>


namespace zerbin {

namespace {

// Points on either side of a peak whose median counts as its local noise.
constexpr int kNoiseSpan = 32;
// A peak is clear when it stands this far (power ratio, 10 dB) above it.
constexpr double kClearPeakRatio = 10.0;

}  // namespace

double column_offset_hz(double x, int width, std::int32_t sample_rate) {
  const int centre = width / 2;
  return (x - centre) * static_cast<double>(sample_rate) / width;
}

double offset_column(double offset_hz, int width, std::int32_t sample_rate) {
  return width / 2 + offset_hz * (static_cast<double>(width) / sample_rate);
}

double tuning_for_signal(double signal_hz, const ReceiverState& state) {
  if (!is_cw(state.mode)) return signal_hz;
  // Audio = (signal - tuning) in the upper sideband (sign -1) and
  // (tuning - signal) in the lower (sign +1).
  const double centre = (static_cast<double>(state.cwu) + state.cwo) / 2.0;
  return signal_hz + sideband_sign_of(state.mode) * centre;
}

std::optional<double> clear_peak_near(const SpectrumArray& power, std::int32_t N,
                                      std::int32_t sample_rate, double near_hz,
                                      double search_hz) {
  if (N < 8 || sample_rate <= 0) return std::nullopt;
  const double bin_hz = static_cast<double>(sample_rate) / N;
  const double centre_point = near_hz / bin_hz + N / 2;
  const int reach = static_cast<int>(std::ceil(search_hz / bin_hz));
  const int first = std::max(1, static_cast<int>(std::floor(centre_point)) - reach);
  const int last = std::min(N - 2, static_cast<int>(std::ceil(centre_point)) + reach);
  if (first > last) return std::nullopt;

  int best = first;
  for (int j = first; j <= last; ++j) {
    if (power[j] > power[best]) best = j;
  }
  if (!(power[best] > power[best - 1] && power[best] >= power[best + 1])) return std::nullopt;

  // Local noise: the median of the points around the peak.
  std::array<double, 2 * kNoiseSpan + 1> around{};
  int count = 0;
  for (int j = std::max(0, best - kNoiseSpan); j <= std::min(N - 1, best + kNoiseSpan); ++j) {
    around[count++] = power[j];
  }
  std::nth_element(around.begin(), around.begin() + count / 2, around.begin() + count);
  const double noise = around[count / 2];
  if (!(power[best] >= kClearPeakRatio * noise) || power[best] <= 0.0) return std::nullopt;

  // The main lobe of the Hann window is close to a Gaussian, whose
  // logarithm is a parabola: its vertex gives the peak between bins.
  const double tiny = power[best] * 1e-12;
  const double a = std::log(power[best - 1] + tiny);
  const double b = std::log(power[best] + tiny);
  const double c = std::log(power[best + 1] + tiny);
  const double curvature = a - 2.0 * b + c;
  const double shift = curvature < 0.0 ? std::clamp(0.5 * (a - c) / curvature, -0.5, 0.5) : 0.0;
  return (best + shift - N / 2) * bin_hz;
}

}  // namespace zerbin
