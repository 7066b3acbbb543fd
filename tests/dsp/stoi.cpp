/*
 * Scores how well the envelopes of a processed signal follow those of a clean one. Both signals
 * are cut to a common length, resampled to 10 kHz and trimmed of the frames that are quiet in the
 * clean signal. Each signal is then turned into per-band magnitude envelopes by a zero-padded FFT.
 * Every 30-frame window of each band is compared by correlation, and the score is the mean over
 * all windows and bands.
 */
#include "tests/dsp/stoi.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "dsp/fft.h"
#include "tests/dsp/resample.h"

namespace zerbin::test {

namespace {

constexpr double kRate = 10000.0;
constexpr int kFrame = 256;
constexpr int kPoints = 512;
constexpr int kBands = 15;
constexpr double kLowestCentreHz = 150.0;
constexpr int kSegment = 30;            // frames: 384 ms
constexpr double kDynamicRangeDb = 40.0;
constexpr double kClipDb = -15.0;       // lowest signal-to-distortion ratio kept
constexpr double kTiny = 1e-12;

// The window uses k + 1 over kFrame + 1, so neither end is zero, and k = 0 and k = 255 give the
// same small positive weight.
double hann(int k) { return 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (k + 1) / (kFrame + 1)); }

// Leaves out the frames in which the clean signal is more than the dynamic
// range below its loudest, in both signals, and puts the rest back
// together by overlap-add.
void drop_silent_frames(std::vector<double>& x, std::vector<double>& y) {
  const std::size_t hop = kFrame / 2;
  std::vector<double> energy_db;
  std::vector<std::size_t> starts;
  // Only whole frames are taken, and a tail shorter than 256 samples is dropped.
  for (std::size_t s = 0; s + kFrame <= x.size(); s += hop) {
    double e = 0.0;
    for (int k = 0; k < kFrame; ++k) e += (hann(k) * x[s + k]) * (hann(k) * x[s + k]);
    energy_db.push_back(10.0 * std::log10(e + kTiny));
    starts.push_back(s);
  }
  // With fewer than 256 samples there is no frame, and both signals are left as they are.
  if (starts.empty()) return;
  const double loudest = *std::max_element(energy_db.begin(), energy_db.end());
  std::vector<double> xs, ys;
  std::size_t kept = 0;
  for (std::size_t f = 0; f < starts.size(); ++f) {
    // The test looks only at the clean signal's energy and drops the same frame from y, so the two
    // signals stay aligned frame for frame.
    if (energy_db[f] < loudest - kDynamicRangeDb) continue;
    // Kept frames are packed at consecutive hops, so the gaps left by dropped frames close up. The
    // resize only adds zeros past the end.
    const std::size_t at = kept * hop;
    xs.resize(at + kFrame, 0.0);
    ys.resize(at + kFrame, 0.0);
    for (int k = 0; k < kFrame; ++k) {
      xs[at + k] += hann(k) * x[starts[f] + k];
      ys[at + k] += hann(k) * y[starts[f] + k];
    }
    ++kept;
  }
  x = std::move(xs);
  y = std::move(ys);
}

struct BandEdges {
  int lo, hi;  // bins [lo, hi)
};

std::vector<BandEdges> third_octave_bands() {
  std::vector<BandEdges> bands;
  // Each bin is 10000 / 512 ≈ 19.53 Hz wide. Band 0, centred on 150 Hz, runs from 133.6 to 168.4
  // Hz, which rounds to bins [7, 9). Band 14, centred near 3810 Hz, ends near bin 219.
  const double bin_hz = kRate / kPoints;
  for (int j = 0; j < kBands; ++j) {
    const double centre = kLowestCentreHz * std::pow(2.0, j / 3.0);
    const double lo_hz = centre * std::pow(2.0, -1.0 / 6.0);
    const double hi_hz = centre * std::pow(2.0, 1.0 / 6.0);
    bands.push_back({static_cast<int>(std::lround(lo_hz / bin_hz)),
                     static_cast<int>(std::lround(hi_hz / bin_hz))});
  }
  return bands;
}

// Envelope of every band, frame by frame: [band][frame].
std::vector<std::vector<double>> band_envelopes(const std::vector<double>& x) {
  // These are static, so every call shares the buffers and the band table is built only once. Both
  // buffers are zeroed for each frame.
  static SpectrumArray re, im;
  static const std::vector<BandEdges> bands = third_octave_bands();
  std::vector<std::vector<double>> env(kBands);
  for (std::size_t s = 0; s + kFrame <= x.size(); s += kFrame / 2) {
    re.fill(0.0);
    im.fill(0.0);
    // Only the first 256 of the 512 points are filled, which zero-pads each frame.
    for (int k = 0; k < kFrame; ++k) re[k] = hann(k) * x[s + k];
    fft_forward(re, im, kPoints);
    for (int j = 0; j < kBands; ++j) {
      double e = 0.0;
      // The band's power is summed over its bins, and the envelope value is its square root.
      for (int k = bands[j].lo; k < bands[j].hi; ++k) e += re[k] * re[k] + im[k] * im[k];
      env[j].push_back(std::sqrt(e));
    }
  }
  return env;
}

double correlation(const double* x, const double* y, int n) {
  double mx = 0.0, my = 0.0;
  for (int k = 0; k < n; ++k) {
    mx += x[k];
    my += y[k];
  }
  mx /= n;
  my /= n;
  double xy = 0.0, xx = 0.0, yy = 0.0;
  for (int k = 0; k < n; ++k) {
    xy += (x[k] - mx) * (y[k] - my);
    xx += (x[k] - mx) * (x[k] - mx);
    yy += (y[k] - my) * (y[k] - my);
  }
  // For a flat segment, kTiny gives 0 instead of a division by zero.
  return xy / (std::sqrt(xx * yy) + kTiny);
}

}  // namespace

double stoi(const std::vector<double>& clean, const std::vector<double>& processed, double rate,
            std::size_t delay) {
  // n is the shorter of the clean signal and what remains of the processed one after the delay. A
  // delay past its end gives n = 0.
  const std::size_t n = std::min(clean.size(), processed.size() - std::min(delay, processed.size()));
  std::vector<double> x = resample(std::vector<double>(clean.begin(), clean.begin() + n), rate, kRate);
  std::vector<double> y = resample(
      std::vector<double>(processed.begin() + delay, processed.begin() + delay + n), rate, kRate);
  drop_silent_frames(x, y);
  const auto ex = band_envelopes(x);
  const auto ey = band_envelopes(y);
  const int frames = static_cast<int>(ex[0].size());
  // With kClipDb = -15, clip = 1 + 10^0.75 ≈ 6.62 times the clean envelope.
  const double clip = 1.0 + std::pow(10.0, -kClipDb / 20.0);
  double sum = 0.0;
  int count = 0;
  std::array<double, kSegment> yb{};
  // Windows slide by one frame, and each window ends at frame m - 1. With fewer than 30 frames no
  // window exists, and the score is 0.
  for (int m = kSegment; m <= frames; ++m) {
    for (int j = 0; j < kBands; ++j) {
      const double* xs = ex[j].data() + (m - kSegment);
      const double* ys = ey[j].data() + (m - kSegment);
      double xe = 0.0, ye = 0.0;
      for (int k = 0; k < kSegment; ++k) {
        xe += xs[k] * xs[k];
        ye += ys[k] * ys[k];
      }
      // The processed window is scaled to the clean window's energy, which makes the score
      // independent of gain.
      const double scale = std::sqrt(xe / (ye + kTiny));
      for (int k = 0; k < kSegment; ++k) yb[k] = std::min(scale * ys[k], clip * xs[k]);
      sum += correlation(xs, yb.data(), kSegment);
      ++count;
    }
  }
  return count > 0 ? sum / count : 0.0;
}

}  // namespace zerbin::test
