#include "dsp/iq_correction_fit.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

#include "dsp/fft.h"

namespace zerbin {

namespace {

constexpr double kTwoPi = 6.283185307179586476925;
constexpr std::int32_t N = kIqFitPoints;
constexpr std::int32_t kHalf = N / 2;

// A frame's equation weighs in proportion to its pair's power until the
// pair stands this far above the frame's typical bin (the median: noise, in
// any band not packed full), and fully beyond. Weighing by power keeps the
// skirts of strong signals, where noise is a sizeable part of the weaker
// side, from pulling the taps.
constexpr double kFullWeightOverFloor = 1e8;  // 80 dB
// The rejection is read on pairs this far above the frame's typical bin.
constexpr double kReadOverFloor = 1e4;  // 40 dB  // 40 dB

// Pairs this close to the centre are left out: there one signal covers both
// bins of a pair (a carrier on the centre, a sweep passing it), so their
// product says nothing of the image.
constexpr double kCentreGuardHz = 500.0;

// The 4-term Blackman-Harris window: sidelobes 92 dB down, so a strong
// signal's leakage does not pose as signals at other offsets.
double blackman_harris(std::int32_t k) {
  const double x = kTwoPi * k / N;
  return 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
}

using Complex = std::complex<double>;

// Solves A x = b (A Hermitian, positive definite after the ridge) by
// Gaussian elimination with partial pivoting; A and b are overwritten.
void solve(std::vector<Complex>& a, std::vector<Complex>& b, std::vector<Complex>& x,
           std::int32_t n) {
  for (std::int32_t col = 0; col < n; ++col) {
    std::int32_t pivot = col;
    for (std::int32_t r = col + 1; r < n; ++r) {
      if (std::abs(a[r * n + col]) > std::abs(a[pivot * n + col])) pivot = r;
    }
    if (pivot != col) {
      for (std::int32_t c = 0; c < n; ++c) std::swap(a[col * n + c], a[pivot * n + c]);
      std::swap(b[col], b[pivot]);
    }
    const Complex d = a[col * n + col];
    if (std::abs(d) == 0.0) continue;
    for (std::int32_t r = col + 1; r < n; ++r) {
      const Complex f = a[r * n + col] / d;
      if (f == Complex{}) continue;
      for (std::int32_t c = col; c < n; ++c) a[r * n + c] -= f * a[col * n + c];
      b[r] -= f * b[col];
    }
  }
  for (std::int32_t r = n - 1; r >= 0; --r) {
    Complex s = b[r];
    for (std::int32_t c = r + 1; c < n; ++c) s -= a[r * n + c] * x[c];
    const Complex d = a[r * n + r];
    x[r] = std::abs(d) == 0.0 ? Complex{} : s / d;
  }
}

// e^{j w_k lag}, w_k = 2 pi k / N, from the table.
Complex turn_of(const IqFitWorkspace& ws, std::int64_t k, std::int64_t lag) {
  return ws.turn[static_cast<std::size_t>(((k * lag) % N + N) % N)];
}

}  // namespace

IqFitWorkspace::IqFitWorkspace()
    : turn(N),
      lag(2 * kIqCorrectionTaps - 1),
      sum(2 * kIqCorrectionTaps - 1),
      a(static_cast<std::size_t>(kIqCorrectionTaps) * kIqCorrectionTaps),
      b(kIqCorrectionTaps),
      x(kIqCorrectionTaps) {
  for (std::int32_t t = 0; t < N; ++t) turn[t] = std::polar(1.0, kTwoPi * t / N);
}

IqImageStatistics::IqImageStatistics(std::int32_t rate)
    : rate_(rate),
      window_(N),
      level_(kHalf),
      re_(std::make_unique<SpectrumArray>()),
      im_(std::make_unique<SpectrumArray>()),
      spp_(kHalf),
      spq_(kHalf),
      sqq_(kHalf),
      spc_re_(kHalf),
      spc_im_(kHalf),
      sqc_re_(kHalf),
      sqc_im_(kHalf),
      strong_(N),
      mirror_(N) {
  for (std::int32_t k = 0; k < N; ++k) window_[k] = blackman_harris(k);
}

void IqImageStatistics::add_frame(const double* i, const double* q) {
  SpectrumArray& re = *re_;
  SpectrumArray& im = *im_;
  for (std::int32_t k = 0; k < N; ++k) {
    re[k] = i[k] * window_[k];
    im[k] = q[k] * window_[k];
  }
  fft_forward(re, im, N);

  for (std::int32_t k = 1; k < kHalf; ++k) {
    const std::int32_t m = N - k;
    level_[k] = re[k] * re[k] + im[k] * im[k] + re[m] * re[m] + im[m] * im[m];
  }
  std::vector<double>::iterator mid = level_.begin() + kHalf / 2;
  std::nth_element(level_.begin() + 1, mid, level_.end());
  const double floor = std::max(*mid, std::numeric_limits<double>::min() * 1e20);
  // The noise each bin holds on average: a noise-only pair's two powers are
  // a sum of two exponentials, whose median is 1.678 times their mean. It is
  // taken off both powers, since noise in the regressors would bias every
  // tap towards zero by the noise's share.
  const double noise = floor / 1.678;

  const auto guard = static_cast<std::int32_t>(std::ceil(kCentreGuardHz * N / rate_));
  for (std::int32_t k = std::max(guard, 1); k < kHalf; ++k) {
    const std::int32_t m = N - k;
    const Complex up(re[k], im[k]), down(re[m], im[m]);
    const double p = std::max(std::norm(up) - noise, 0.0);
    const double q2 = std::max(std::norm(down) - noise, 0.0);
    const double s = p + q2;
    if (!(s > floor)) continue;
    const double weight = s / (s + kFullWeightOverFloor * floor);
    const double pn = p / s, qn = q2 / s;
    const Complex c = up * down / s;
    spp_[k] += weight * pn * pn;
    spq_[k] += weight * pn * qn;
    sqq_[k] += weight * qn * qn;
    spc_re_[k] += weight * pn * c.real();
    spc_im_[k] += weight * pn * c.imag();
    sqc_re_[k] += weight * qn * c.real();
    sqc_im_[k] += weight * qn * c.imag();
    if (s < kReadOverFloor * floor) continue;
    if (p >= q2) {
      strong_[kHalf + k] += p;
      mirror_[kHalf + k] += q2;
    } else {
      strong_[kHalf - k] += q2;
      mirror_[kHalf - k] += p;
    }
  }
  ++frames_;
}

void IqImageStatistics::add_signal(const double* i, const double* q, std::int64_t count) {
  for (std::int64_t start = 0; start + N <= count; start += kIqFitHop) {
    add_frame(i + start, q + start);
  }
}

double IqImageStatistics::rejection_db(double from_hz, double to_hz) const {
  double strong = 0.0, mirror = 0.0;
  for (std::int32_t k = -kHalf + 1; k < kHalf; ++k) {
    const double hz = static_cast<double>(k) * rate_ / N;
    if (hz < from_hz || hz >= to_hz) continue;
    strong += strong_[kHalf + k];
    mirror += mirror_[kHalf + k];
  }
  if (strong <= 0.0) return std::numeric_limits<double>::quiet_NaN();
  if (mirror <= 0.0) return std::numeric_limits<double>::infinity();
  return 10.0 * std::log10(strong / mirror);
}

IqCorrectionTaps IqImageStatistics::fit_step() const {
  IqFitWorkspace ws;
  return fit_step(ws);
}

IqCorrectionTaps IqImageStatistics::fit_step(IqFitWorkspace& ws) const {
  constexpr std::int32_t L = kIqCorrectionTaps;
  constexpr std::int32_t D = kIqCorrectionCentre;
  // The unknowns are v[n] = w[n + D], n = -D .. D: the branch's lags around
  // the direct path. For pair k, a frame's equation is
  //   c + p V(-f_k) + q V(f_k) = 0,  V(f_k) = sum_n v[n] e^{-j w_k n},
  // whose normal equations add, for unknowns m and n,
  //   Spp e^{j w (n-m)} + Sqq e^{-j w (n-m)} + 2 Spq cos(w (n+m))
  // to A[m][n], and -(Spc e^{-j w m} + Sqc e^{j w m}) to b[m]. A is a
  // Toeplitz part (by n - m) plus a Hankel part (by n + m): both are summed
  // over the pairs once per lag, not once per element.
  std::fill(ws.lag.begin(), ws.lag.end(), Complex{});
  std::fill(ws.sum.begin(), ws.sum.end(), 0.0);
  std::fill(ws.b.begin(), ws.b.end(), Complex{});
  double trace = 0.0;
  for (std::int32_t k = 1; k < kHalf; ++k) {
    if (spp_[k] == 0.0 && sqq_[k] == 0.0) continue;
    const Complex spc(spc_re_[k], spc_im_[k]), sqc(sqc_re_[k], sqc_im_[k]);
    for (std::int32_t d = 0; d < L; ++d) {
      const Complex e = turn_of(ws, k, d);
      ws.lag[(L - 1) + d] += spp_[k] * e + sqq_[k] * std::conj(e);
      if (d > 0) ws.lag[(L - 1) - d] += spp_[k] * std::conj(e) + sqq_[k] * e;
    }
    for (std::int32_t s = 0; s <= 2 * D; ++s) {
      const double c = 2.0 * spq_[k] * turn_of(ws, k, s).real();
      ws.sum[2 * D + s] += c;
      if (s > 0) ws.sum[2 * D - s] += c;
    }
    for (std::int32_t mi = 0; mi < L; ++mi) {
      const Complex e = turn_of(ws, k, mi - D);
      ws.b[mi] -= spc * std::conj(e) + sqc * e;
    }
    trace += (spp_[k] + sqq_[k] + 2.0 * spq_[k]) * L;
  }
  IqCorrectionTaps step;
  if (trace <= 0.0) return step;
  for (std::int32_t mi = 0; mi < L; ++mi) {
    for (std::int32_t ni = 0; ni < L; ++ni) {
      ws.a[mi * L + ni] = ws.lag[(L - 1) + ni - mi] + ws.sum[mi + ni];
    }
  }
  // A light ridge keeps the offsets no signal reached (near half the rate)
  // from taking large values.
  const double ridge = 1e-10 * trace / L;
  for (std::int32_t m = 0; m < L; ++m) ws.a[m * L + m] += ridge;
  solve(ws.a, ws.b, ws.x, L);
  for (std::int32_t k = 0; k < L; ++k) {
    step.re[k] = ws.x[k].real();
    step.im[k] = ws.x[k].imag();
  }
  return step;
}

IqCorrectionTaps add_taps(const IqCorrectionTaps& a, const IqCorrectionTaps& b) {
  IqCorrectionTaps sum;
  for (std::int32_t k = 0; k < kIqCorrectionTaps; ++k) {
    sum.re[k] = a.re[k] + b.re[k];
    sum.im[k] = a.im[k] + b.im[k];
  }
  return sum;
}

namespace {

IqImageStatistics statistics_through(std::int32_t rate, const std::vector<double>& i,
                                     const std::vector<double>& q, const IqCorrectionTaps& taps) {
  IqCorrector corrector;
  corrector.set(taps);
  const std::size_t n = std::min(i.size(), q.size());
  std::vector<double> yi(n), yq(n);
  for (std::size_t start = 0; start < n; start += kBlockFrames) {
    const auto m = static_cast<std::int32_t>(std::min<std::size_t>(kBlockFrames, n - start));
    corrector.process(&i[start], &q[start], m, &yi[start], &yq[start]);
  }
  IqImageStatistics stats(rate);
  const std::size_t skip = std::min<std::size_t>(n, kIqCorrectionTaps);
  stats.add_signal(yi.data() + skip, yq.data() + skip, static_cast<std::int64_t>(n - skip));
  return stats;
}

}  // namespace

IqCorrectionFit fit_iq_correction(std::int32_t rate, const std::vector<double>& i,
                                  const std::vector<double>& q, int rounds) {
  IqCorrectionTaps taps;
  IqImageStatistics before = statistics_through(rate, i, q, taps);
  taps = before.fit_step();
  IqImageStatistics now = statistics_through(rate, i, q, taps);
  for (int round = 1; round < rounds; ++round) {
    taps = add_taps(taps, now.fit_step());
    now = statistics_through(rate, i, q, taps);
  }
  return {taps, std::move(before), std::move(now)};
}

}  // namespace zerbin
