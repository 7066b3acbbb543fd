/*
 * Builds I/Q test signals straight from their formulas (AM with an optionally fading carrier, FM
 * by a tone, two plain tones, Gaussian noise sized to a carrier-to-noise ratio) and measures
 * demodulated audio by least squares. Each generator samples t = k/rate for llround(rate*seconds)
 * samples, and sum and concat combine the results before a demodulator sees them. fit_tone then
 * splits an output into an offset, a linear drift, the tone and its harmonics, and reports the
 * tone's amplitude, the harmonics' size and what the tone model leaves over.
 */
#include "carrier_signals.h"

#include <array>
#include <cmath>
#include <numbers>
#include <random>

namespace zerbin::test {

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
}

Iq am_signal(const AmSignal& s, double rate, double seconds) {
  const auto n = static_cast<std::size_t>(std::llround(rate * seconds));
  Iq out{std::vector<double>(n), std::vector<double>(n)};
  for (std::size_t k = 0; k < n; ++k) {
    const double t = k / rate;
    // Unset level and phase functions leave a steady carrier of level 1 with no added phase.
    const double c = s.carrier_level ? s.carrier_level(t) : 1.0;
    const double extra = s.carrier_phase ? s.carrier_phase(t) : 0.0;
    // The carrier alone takes the fade's phase; the sidebands keep theirs.
    const double turn = kTwoPi * s.offset_hz * t;
    const double side = s.amplitude * s.modulation * std::cos(kTwoPi * s.tone_hz * t);
    // With c = 1 the sample is amplitude*(1 + modulation*cos) times the rotating phasor, the plain
    // AM envelope; a fade shrinks or turns only the carrier term.
    out.i[k] = s.amplitude * c * std::cos(turn + extra) + side * std::cos(turn);
    out.q[k] = s.amplitude * c * std::sin(turn + extra) + side * std::sin(turn);
  }
  return out;
}

Iq fm_signal(double amplitude, double deviation_hz, double tone_hz, double offset_hz, double rate,
             double seconds) {
  const auto n = static_cast<std::size_t>(std::llround(rate * seconds));
  Iq out{std::vector<double>(n), std::vector<double>(n)};
  for (std::size_t k = 0; k < n; ++k) {
    const double t = k / rate;
    // The index is deviation/tone: 2500 Hz deviation on a 1000 Hz tone swings the phase by ±2.5
    // rad, so the instantaneous frequency runs over offset ± deviation.
    const double phase =
        kTwoPi * offset_hz * t + deviation_hz / tone_hz * std::sin(kTwoPi * tone_hz * t);
    out.i[k] = amplitude * std::cos(phase);
    out.q[k] = amplitude * std::sin(phase);
  }
  return out;
}

Iq tones(double a, double f1, double b, double f2, double rate, double seconds) {
  const auto n = static_cast<std::size_t>(std::llround(rate * seconds));
  Iq out{std::vector<double>(n), std::vector<double>(n)};
  for (std::size_t k = 0; k < n; ++k) {
    const double t = k / rate;
    out.i[k] = a * std::cos(kTwoPi * f1 * t) + b * std::cos(kTwoPi * f2 * t);
    out.q[k] = a * std::sin(kTwoPi * f1 * t) + b * std::sin(kTwoPi * f2 * t);
  }
  return out;
}

Iq noise_for_cnr(double carrier_power, double cnr_db, double bandwidth_hz, double rate,
                 std::size_t count, std::uint64_t seed) {
  // White over `rate`: the power in bandwidth_hz is total * bandwidth / rate.
  const double in_band = carrier_power / std::pow(10.0, cnr_db / 10.0);
  // Example: carrier power 1e8 at 30 dB gives 1e5 in band; over 6000 Hz of a 48000 Hz rate that is
  // 8e5 in total.
  const double total = in_band * rate / bandwidth_hz;
  std::mt19937_64 random(seed);
  std::normal_distribution<double> gauss(0.0, std::sqrt(total / 2.0));
  Iq out{std::vector<double>(count), std::vector<double>(count)};
  for (std::size_t k = 0; k < count; ++k) {
    out.i[k] = gauss(random);
    out.q[k] = gauss(random);
  }
  return out;
}

Iq sum(const Iq& a, const Iq& b) {
  // The result keeps a's length: samples of a past b's end stay as they are, and samples of b past
  // a's end are dropped.
  Iq out = a;
  for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) {
    out.i[k] += b.i[k];
    out.q[k] += b.q[k];
  }
  return out;
}

Iq concat(const Iq& a, const Iq& b) {
  Iq out = a;
  out.i.insert(out.i.end(), b.i.begin(), b.i.end());
  out.q.insert(out.q.end(), b.q.begin(), b.q.end());
  return out;
}

ToneFit fit_tone(const std::vector<double>& x, double tone_hz, double rate, int harmonics) {
  // Basis: 1, t, then cos and sin of each harmonic 1..harmonics.
  const int m = 2 + 2 * harmonics;
  const std::size_t n = x.size();
  auto basis = [&](std::size_t k, int b) {
    // Time spans [-0.5, 0.5) of the record, so the ramp column sums to about zero against the
    // constant column.
    const double t = static_cast<double>(k) / static_cast<double>(n) - 0.5;
    if (b == 0) return 1.0;
    if (b == 1) return t;
    // Columns 2 and 3 hold harmonic 1 (the tone), 4 and 5 harmonic 2, and so on, so harmonics must
    // be at least 1.
    const int h = (b - 2) / 2 + 1;
    const double a = kTwoPi * tone_hz * h * static_cast<double>(k) / rate;
    return (b - 2) % 2 == 0 ? std::cos(a) : std::sin(a);
  };
  // Normal equations, solved by Gaussian elimination with pivoting.
  std::vector<std::vector<double>> a(m, std::vector<double>(m + 1, 0.0));
  std::vector<double> row(m);
  for (std::size_t k = 0; k < n; ++k) {
    for (int b = 0; b < m; ++b) row[b] = basis(k, b);
    for (int r = 0; r < m; ++r) {
      for (int c = 0; c < m; ++c) a[r][c] += row[r] * row[c];
      a[r][m] += row[r] * x[k];
    }
  }
  // Gauss-Jordan: each pivot row clears its column from every other row, leaving a diagonal
  // matrix, so each coefficient is its right-hand side over its diagonal entry.
  for (int c = 0; c < m; ++c) {
    int pivot = c;
    for (int r = c + 1; r < m; ++r) {
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    }
    std::swap(a[c], a[pivot]);
    for (int r = 0; r < m; ++r) {
      if (r == c) continue;
      const double f = a[r][c] / a[c][c];
      for (int j = c; j <= m; ++j) a[r][j] -= f * a[c][j];
    }
  }
  std::vector<double> coef(m);
  for (int r = 0; r < m; ++r) coef[r] = a[r][m] / a[r][r];

  ToneFit fit{};
  fit.amplitude = std::hypot(coef[2], coef[3]);
  double harmonic_power = 0.0;
  for (int h = 2; h <= harmonics; ++h) {
    // Harmonics 2 and up are combined as the root of their summed squared amplitudes.
    const double amp = std::hypot(coef[2 * h], coef[2 * h + 1]);
    harmonic_power += amp * amp;
  }
  fit.harmonic_rms = std::sqrt(harmonic_power);
  double residual = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    double model = 0.0;
    // Only the constant, drift and fundamental form the model, so harmonics count toward
    // residual_rms along with noise.
    for (int b = 0; b < 4; ++b) model += coef[b] * basis(k, b);
    residual += (x[k] - model) * (x[k] - model);
  }
  fit.residual_rms = std::sqrt(residual / static_cast<double>(n));
  return fit;
}

std::vector<double> window(const std::vector<double>& x, std::size_t from, std::size_t to) {
  // to is clipped to the vector's end; from must not pass that point.
  return std::vector<double>(x.begin() + static_cast<std::ptrdiff_t>(from),
                             x.begin() + static_cast<std::ptrdiff_t>(std::min(to, x.size())));
}

double rms(const std::vector<double>& x) {
  // Measured about the mean, so a DC offset adds nothing; an empty vector gives NaN.
  double mean = 0.0;
  for (double v : x) mean += v;
  mean /= static_cast<double>(x.size());
  double p = 0.0;
  for (double v : x) p += (v - mean) * (v - mean);
  return std::sqrt(p / static_cast<double>(x.size()));
}

}  // namespace zerbin::test
