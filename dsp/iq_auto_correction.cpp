#include "dsp/iq_auto_correction.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zerbin {

namespace {

constexpr double kTwoPi = 6.283185307179586476925;
constexpr std::int32_t L = kIqCorrectionTaps;
constexpr std::int32_t D = kIqCorrectionCentre;

// Frames of about 50 ms: short enough that keying and syllables change the
// powers of a pair from frame to frame (which tells mirror stations apart),
// long enough for bins finer than a station.
constexpr double kFrameSeconds = 0.05;
constexpr std::int32_t kMinPoints = 256;
// Older frames count e^{-t / memory}: long enough to average keying and
// speech, short enough to follow a band that changes.
constexpr double kMemorySeconds = 6.0;
// Updates come often: the curvature charge lets each one take only part of
// a step that bends, so the estimate gets there in many small steps. Each
// is reached over the time to the next, in sub-blocks of kRampFrames.
constexpr double kUpdateSeconds = 0.125;
constexpr double kRampSeconds = 0.125;
constexpr std::int32_t kRampFrames = 32;
// A pair is used when it stands this far above the frame's median pair
// (13 dB: noise alone gets there about once in a million pairs).
constexpr double kMinOverFloor = 20.0;
// A frame's weight (strong side over what is left on the weak one) stops
// growing here: beyond 40 dB a frame already pins its pair far better than
// the goal needs, and one loud station must not drown the weak ones.
constexpr double kMostWeight = 1e4;
// See update().
constexpr double kPairRidge = 1e-2;
// Where stations can be (fraction of the rate): the response's curvature
// is charged up to here, and free beyond.
constexpr double kBandEdge = 0.45;
// Pairs this close to the centre are left out: one signal covers both of
// their bins.
constexpr double kCentreGuardHz = 500.0;
// The charges on a step of the FIR fit, relative to the information
// gathered: a little on every tap, and on the step's curvature over the
// band. A front end's mismatch is smooth across the band (gain, phase, a
// skew's linear phase, a low-pass's gentle bend), so the curvature charge
// lets every station's estimate help its neighbours': a weak station or
// one with a busy mirror leans on the others. It slows steps that bend,
// but as a charge on steps it moves no estimate that already fits.
constexpr double kRidge = 1e-4;
constexpr double kCurvature = 3e-2;

double blackman_harris(std::int32_t k, std::int32_t n) {
  const double x = kTwoPi * k / n;
  return 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
}

IqCorrectionTaps between(const IqCorrectionTaps& a, const IqCorrectionTaps& b, double x) {
  IqCorrectionTaps t;
  for (std::int32_t k = 0; k < L; ++k) {
    t.re[k] = a.re[k] + (b.re[k] - a.re[k]) * x;
    t.im[k] = a.im[k] + (b.im[k] - a.im[k]) * x;
  }
  return t;
}

}  // namespace

IqAutoCorrection::IqAutoCorrection()
    : window_(kIqFitPoints),
      level_(kIqFitPoints / 2),
      re_(std::make_unique<SpectrumArray>()),
      im_(std::make_unique<SpectrumArray>()),
      fre_(std::make_unique<SpectrumArray>()),
      fim_(std::make_unique<SpectrumArray>()),
      gre_(std::make_unique<SpectrumArray>()),
      gim_(std::make_unique<SpectrumArray>()),
      spp_(kIqFitPoints / 2),
      spq_(kIqFitPoints / 2),
      sqq_(kIqFitPoints / 2),
      spc_(kIqFitPoints / 2),
      sqc_(kIqFitPoints / 2),
      response_(kIqFitPoints),
      step_(kIqFitPoints),
      information_(kIqFitPoints),
      a_(static_cast<std::size_t>(L) * L),
      b_(L),
      x_(L) {
  restart(rate_, {});
}

void IqAutoCorrection::restart(std::int32_t rate, const IqCorrectionTaps& start) {
  // A receiver without a rate yet: no pair lies beyond the centre's guard,
  // so nothing is learnt until it restarts with one.
  rate = std::max(rate, 1);
  rate_ = rate;
  n_ = kMinPoints;
  while (n_ < kIqFitPoints && n_ < kFrameSeconds * rate) n_ *= 2;
  const std::int32_t hop = n_ / 2;
  for (std::int32_t k = 0; k < n_; ++k) window_[k] = blackman_harris(k, n_);
  fade_ = std::exp(-static_cast<double>(hop) / (rate * kMemorySeconds));
  frames_per_update_ =
      std::max(1, static_cast<std::int32_t>(std::lround(kUpdateSeconds * rate / hop)));
  ramp_frames_ = std::max(kRampFrames, static_cast<std::int32_t>(std::lround(kRampSeconds * rate)));
  // T_band(l) = sum over the band's bins of e^{j w l} / their count, real
  // since the band is symmetric.
  std::int32_t in_band = 0;
  std::fill(band_lag_.begin(), band_lag_.end(), 0.0);
  for (std::int32_t b = -n_ / 2 + 1; b < n_ / 2; ++b) {
    if (std::abs(b) > kBandEdge * n_) continue;
    ++in_band;
    for (std::int32_t l = 0; l < L; ++l) band_lag_[L - 1 + l] += std::cos(kTwoPi * b * l / n_);
  }
  for (std::int32_t l = 0; l < L; ++l) {
    band_lag_[L - 1 + l] /= in_band;
    band_lag_[L - 1 - l] = band_lag_[L - 1 + l];
  }
  guard_ = std::max(1, static_cast<std::int32_t>(std::ceil(kCentreGuardHz * n_ / rate)));
  std::fill(spp_.begin(), spp_.end(), 0.0);
  std::fill(spq_.begin(), spq_.end(), 0.0);
  std::fill(sqq_.begin(), sqq_.end(), 0.0);
  std::fill(spc_.begin(), spc_.end(), Complex{});
  std::fill(sqc_.begin(), sqc_.end(), Complex{});
  fill_ = 0;
  new_frames_ = 0;
  target_ = from_ = start;
  ramp_at_ = ramp_frames_;
  updates_ = 0;
  take_response();
}

void IqAutoCorrection::process(IqCorrector& corrector, const double* i, const double* q,
                               std::int32_t m, double* out_i, double* out_q) {
  learn(i, q, m);
  std::int32_t done = 0;
  while (done < m) {
    std::int32_t n = m - done;
    if (ramp_at_ < ramp_frames_) {
      n = std::min({n, kRampFrames, ramp_frames_ - ramp_at_});
      ramp_at_ += n;
      corrector.set(between(from_, target_, static_cast<double>(ramp_at_) / ramp_frames_));
    }
    corrector.process(i + done, q + done, n, out_i + done, out_q + done);
    done += n;
  }
  if (new_frames_ >= frames_per_update_) update(corrector.taps());
}

void IqAutoCorrection::learn(const double* i, const double* q, std::int32_t m) {
  for (std::int32_t j = 0; j < m; ++j) {
    frame_i_[fill_] = i[j];
    frame_q_[fill_] = q[j];
    if (++fill_ < n_) continue;
    add_frame();
    const std::int32_t hop = n_ / 2;
    std::copy(frame_i_.begin() + hop, frame_i_.begin() + n_, frame_i_.begin());
    std::copy(frame_q_.begin() + hop, frame_q_.begin() + n_, frame_q_.begin());
    fill_ = n_ - hop;
  }
}

void IqAutoCorrection::add_frame() {
  SpectrumArray& re = *re_;
  SpectrumArray& im = *im_;
  for (std::int32_t k = 0; k < n_; ++k) {
    re[k] = frame_i_[k] * window_[k];
    im[k] = frame_q_[k] * window_[k];
  }
  fft_forward(re, im, n_);
  const std::int32_t half = n_ / 2;
  for (std::int32_t k = 1; k < half; ++k) {
    const std::int32_t m = n_ - k;
    level_[k] = re[k] * re[k] + im[k] * im[k] + re[m] * re[m] + im[m] * im[m];
  }
  const auto mid = level_.begin() + half / 2;
  std::nth_element(level_.begin() + 1, mid, level_.begin() + half);
  const double floor = std::max(*mid, std::numeric_limits<double>::min() * 1e20);
  // A noise-only pair's two powers are a sum of two exponentials, whose
  // median is 1.678 times their mean: the noise one bin holds.
  const double noise = floor / 1.678;

  for (std::int32_t k = 0; k < half; ++k) {
    spp_[k] *= fade_;
    spq_[k] *= fade_;
    sqq_[k] *= fade_;
    spc_[k] *= fade_;
    sqc_[k] *= fade_;
  }
  for (std::int32_t k = guard_; k < half; ++k) {
    const std::int32_t m = n_ - k;
    const Complex up(re[k], im[k]), down(re[m], im[m]);
    // The pair as the taps now correct it: the equations are linear in
    // the taps' change from here.
    const Complex yup = up + response_[k] * std::conj(down);
    const Complex ydown = down + response_[m] * std::conj(up);
    const double p = std::max(std::norm(yup) - noise, 0.0);
    const double q = std::max(std::norm(ydown) - noise, 0.0);
    const double s = p + q;
    if (!(s > kMinOverFloor * floor)) continue;
    const double weight = std::min(std::max(p, q) / (std::min(p, q) + noise), kMostWeight);
    const double pn = p / s, qn = q / s;
    const Complex c = yup * ydown / s;
    spp_[k] += weight * pn * pn;
    spq_[k] += weight * pn * qn;
    sqq_[k] += weight * qn * qn;
    spc_[k] += weight * pn * c;
    sqc_[k] += weight * qn * c;
  }
  ++new_frames_;
}

void IqAutoCorrection::update(const IqCorrectionTaps& now) {
  new_frames_ = 0;
  const std::int32_t half = n_ / 2;
  std::fill(information_.begin(), information_.begin() + n_, 0.0);
  std::fill(step_.begin(), step_.begin() + n_, Complex{});
  double total = 0.0;
  for (std::int32_t k = guard_; k < half; ++k) {
    const double a11 = spp_[k], a12 = spq_[k], a22 = sqq_[k];
    if (!(a11 + a22 > 0.0)) continue;
    // The pair's 2 x 2 least squares for the step from the response now.
    // A lone station's image keeps a fixed ratio to it, which the data
    // cannot split between the two sides: the ridge puts such a step on
    // the side that holds the power (the other barely matters there). It
    // only slows a step; where the estimate stands it changes nothing.
    const double r = kPairRidge * (a11 + a22);
    const double det = (a11 + r) * (a22 + r) - a12 * a12;
    const std::int32_t m = n_ - k;
    step_[m] = -(spc_[k] * (a22 + r) - a12 * sqc_[k]) / det;
    step_[k] = -((a11 + r) * sqc_[k] - a12 * spc_[k]) / det;
    information_[m] = std::max(a11 - a12 * a12 / (a22 + r), 0.0);
    information_[k] = std::max(a22 - a12 * a12 / (a11 + r), 0.0);
    total += information_[m] + information_[k];
  }
  if (!(total > 0.0)) return;
  from_ = now;
  fit_taps(total);
  ++updates_;
  ramp_at_ = 0;
  take_response();
}

void IqAutoCorrection::fit_taps(double total) {
  // Least squares of sum_b I_b |V(w_b) - step_b|^2 over the taps' step
  // v[n] = dw[n + D], V(w) = sum_n v[n] e^{-j w n}: the normal equations are
  // Toeplitz, A[m][n] = T(m - n) with T(l) = sum_b I_b e^{j w_b l}, and
  // b[m] = sum_b I_b step_b e^{j w_b m}; both are transforms. The charges
  // are on the step, so where the estimate stands they change nothing.
  SpectrumArray& fre = *fre_;
  SpectrumArray& fim = *fim_;
  SpectrumArray& gre = *gre_;
  SpectrumArray& gim = *gim_;
  for (std::int32_t b = 0; b < n_; ++b) {
    fre[b] = information_[b];
    fim[b] = 0.0;
    gre[b] = information_[b] * step_[b].real();
    gim[b] = information_[b] * step_[b].imag();
  }
  fft_forward(fre, fim, n_);
  fft_forward(gre, gim, n_);
  // sum_b x_b e^{+j w_b l} is the forward transform at -l.
  auto at = [this](const SpectrumArray& xr, const SpectrumArray& xi, std::int32_t l) {
    const std::int32_t t = ((-l) % n_ + n_) % n_;
    return Complex(xr[t], xi[t]);
  };
  for (std::int32_t mi = 0; mi < L; ++mi) {
    for (std::int32_t ni = 0; ni < L; ++ni) a_[mi * L + ni] = at(fre, fim, mi - ni);
    // The curvature over the band, the mean over its bins of
    // |d^2 V / dw^2|^2, is m^2 n^2 T_band(m - n) in the taps: T_band the
    // band's own transform.
    const double m2 = static_cast<double>((mi - D) * (mi - D));
    for (std::int32_t ni = 0; ni < L; ++ni) {
      const double n2 = static_cast<double>((ni - D) * (ni - D));
      a_[mi * L + ni] += total * kCurvature * m2 * n2 * band_lag_[mi - ni + L - 1];
    }
    a_[mi * L + mi] += total * kRidge;
    b_[mi] = at(gre, gim, mi - D);
  }
  solve_linear(a_, b_, x_, L);
  for (std::int32_t k = 0; k < L; ++k) {
    target_.re[k] += x_[k].real();
    target_.im[k] += x_[k].imag();
  }
}

// The response of target_ at every bin: V(w_b) = sum_n v[n] e^{-j w_b n}.
void IqAutoCorrection::take_response() {
  SpectrumArray& fre = *fre_;
  SpectrumArray& fim = *fim_;
  std::fill(fre.begin(), fre.begin() + n_, 0.0);
  std::fill(fim.begin(), fim.begin() + n_, 0.0);
  for (std::int32_t k = 0; k < L; ++k) {
    const std::int32_t t = ((k - D) % n_ + n_) % n_;
    fre[t] += target_.re[k];
    fim[t] += target_.im[k];
  }
  fft_forward(fre, fim, n_);
  // The equations gathered so far, moved to the new response (to first
  // order: a pair's product changes by the change of V times the powers).
  for (std::int32_t k = 1; k < n_ / 2; ++k) {
    const std::int32_t m = n_ - k;
    const Complex du = Complex(fre[m], fim[m]) - response_[m];
    const Complex dv = Complex(fre[k], fim[k]) - response_[k];
    spc_[k] += du * spp_[k] + dv * spq_[k];
    sqc_[k] += du * spq_[k] + dv * sqq_[k];
  }
  for (std::int32_t b = 0; b < n_; ++b) response_[b] = Complex(fre[b], fim[b]);
}

}  // namespace zerbin
