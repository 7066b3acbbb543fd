// The full I/Q correction's maths: the corrector against the formula
// written out with std::complex, and the fit on front ends whose image is
// known exactly (r = x + h2 * conj(x), so the one correction that removes
// it is W(f) = -H2(f)), on the kinds of band zerbin-iqcal takes: a sweep
// and several carriers.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "dsp/iq_correction_fit.h"
#include "dsp/iq_corrector.h"

namespace zerbin {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;

Complex tap(const IqCorrectionTaps& t, int k) { return {t.re[k], t.im[k]}; }

void run_corrector(IqCorrector& c, const std::vector<double>& i, const std::vector<double>& q,
                   std::vector<double>& yi, std::vector<double>& yq, int block) {
  const int n = static_cast<int>(i.size());
  yi.assign(n, 0.0);
  yq.assign(n, 0.0);
  for (int s = 0; s < n; s += block) {
    c.process(&i[s], &q[s], std::min(block, n - s), &yi[s], &yq[s]);
  }
}

TEST(IqCorrector, IsTheDirectPathPlusTheConjugateBranchInAnyBlocking) {
  std::mt19937 random(7);
  std::normal_distribution<double> g(0.0, 1.0);
  IqCorrectionTaps taps;
  for (int k = 0; k < kIqCorrectionTaps; ++k) {
    taps.re[k] = 0.01 * g(random);
    taps.im[k] = 0.01 * g(random);
  }
  const int n = 3000;
  std::vector<double> i(n), q(n);
  for (int t = 0; t < n; ++t) {
    i[t] = g(random);
    q[t] = g(random);
  }
  for (int block : {1, 37, kBlockFrames}) {
    IqCorrector c;
    c.set(taps);
    std::vector<double> yi, yq;
    run_corrector(c, i, q, yi, yq, block);
    for (int t = 0; t < n; t += 7) {
      auto r = [&](int u) { return u < 0 ? Complex{} : Complex(i[u], q[u]); };
      Complex y = r(t - kIqCorrectionCentre);
      for (int k = 0; k < kIqCorrectionTaps; ++k) y += tap(taps, k) * std::conj(r(t - k));
      ASSERT_NEAR(yi[t], y.real(), 1e-12) << "block " << block << " frame " << t;
      ASSERT_NEAR(yq[t], y.imag(), 1e-12) << "block " << block << " frame " << t;
    }
  }
}

TEST(IqCorrector, WithNoTapsPassesTheSignalDelayedToTheBit) {
  std::vector<double> i(2500), q(2500);
  for (std::size_t t = 0; t < i.size(); ++t) {
    i[t] = std::sin(0.1 * t) * 12345.678;
    q[t] = std::cos(0.37 * t) * -321.5;
  }
  IqCorrector c;
  std::vector<double> yi, yq;
  run_corrector(c, i, q, yi, yq, 700);
  for (std::size_t t = kIqCorrectionCentre; t < i.size(); ++t) {
    ASSERT_EQ(yi[t], i[t - kIqCorrectionCentre]);
    ASSERT_EQ(yq[t], q[t - kIqCorrectionCentre]);
  }
}

// A front end's image branch: a short complex filter on conj(x), with a
// constant part (gain and phase) and a part that grows with the offset.
const std::vector<Complex> kImageBranch = {{0.05, -0.02}, {0.08, 0.03}, {-0.03, 0.01}};

Complex image_response(double f, int rate) {
  Complex h;
  for (std::size_t n = 0; n < kImageBranch.size(); ++n) {
    h += kImageBranch[n] * std::polar(1.0, -2.0 * kPi * f * static_cast<double>(n) / rate);
  }
  return h;
}

// The correction's response at f, on the direct path's time.
Complex correction_response(const IqCorrectionTaps& taps, double f, int rate) {
  Complex w;
  for (int k = 0; k < kIqCorrectionTaps; ++k) {
    w += tap(taps, k) * std::polar(1.0, -2.0 * kPi * f * (k - kIqCorrectionCentre) / rate);
  }
  return w;
}

enum class Band { kCarriers, kSweep };

// x of the kind asked, through the front end, in 16-bit steps.
void record(Band band, int rate, int n, std::vector<double>& i, std::vector<double>& q) {
  std::mt19937 random(11);  // fixed: the same band every run
  std::uniform_real_distribution<double> u(0.0, 2.0 * kPi);
  std::vector<Complex> x(n);
  if (band == Band::kCarriers) {
    // Twelve carriers at levels 1 dB apart, on both sides, none on
    // another's mirror.
    const double offsets[] = {1300,  -2900,  4700,  -6100,  8300,  -9900,
                              11500, -13300, 15100, -16700, 18100, -20300};
    for (int c = 0; c < 12; ++c) {
      const double f = offsets[c] * rate / 48000.0;
      const double a = 2000.0 * std::pow(10.0, -c / 20.0), p = u(random);
      for (int t = 0; t < n; ++t) x[t] += std::polar(a, p + 2.0 * kPi * f * t / rate);
    }
  } else {
    double phase = 0.0;
    for (int t = 0; t < n; ++t) {
      const double f = -0.46 * rate + 0.92 * rate * t / n;
      phase += 2.0 * kPi * f / rate;
      x[t] = std::polar(10000.0, phase);
    }
  }
  i.resize(n);
  q.resize(n);
  for (int t = 0; t < n; ++t) {
    Complex r = x[t];
    for (std::size_t k = 0; k < kImageBranch.size() && k <= static_cast<std::size_t>(t); ++k) {
      r += kImageBranch[k] * std::conj(x[t - k]);
    }
    i[t] = std::round(r.real());
    q[t] = std::round(r.imag());
  }
}

struct FitCase {
  Band band;
  int rate;
  double worst_db;  // the least rejection the fitted correction must give
};

class IqCorrectionFitOnBands : public ::testing::WithParamInterface<FitCase>, public ::testing::Test {};

TEST_P(IqCorrectionFitOnBands, FindsTheOneCorrectionThatCancelsTheImage) {
  const FitCase& c = GetParam();
  std::vector<double> i, q;
  record(c.band, c.rate, 6 * c.rate, i, q);
  const IqCorrectionTaps taps = fit_iq_correction(c.rate, i, q, 8).taps;
  // With W = -H2 the image's coefficient H2 + W is zero; what is left of
  // it, against the signal's 1, is the rejection at that offset.
  double worst = 1e9;
  for (double f = 1000.0; f <= 0.45 * c.rate; f += 250.0) {
    for (double s : {f, -f}) {
      const double left = std::abs(image_response(s, c.rate) + correction_response(taps, s, c.rate));
      worst = std::min(worst, -20.0 * std::log10(left));
    }
  }
  EXPECT_GE(worst, c.worst_db);
  std::printf("[ figures  ] worst rejection after the fit: %.1f dB\n", worst);
}

std::string fit_case_name(const ::testing::TestParamInfo<FitCase>& info) {
  static const char* const names[] = {"Carriers", "Sweep"};
  return std::string(names[static_cast<int>(info.param.band)]) + "At" +
         std::to_string(info.param.rate);
}

INSTANTIATE_TEST_SUITE_P(Bands, IqCorrectionFitOnBands,
                         ::testing::Values(FitCase{Band::kSweep, 48000, 70.0},
                                           FitCase{Band::kSweep, 16000, 70.0}),
                         fit_case_name);

// Carriers tell the fit only their own offsets; there the image must go,
// the others' images staying where they are.
TEST(IqCorrectionFitOnCarriers, CancelsTheImageOfEveryCarrier) {
  const int rate = 48000;
  std::vector<double> i, q;
  record(Band::kCarriers, rate, 4 * rate, i, q);
  const IqCorrectionFit fit = fit_iq_correction(rate, i, q, 8);
  int carriers = 0;
  for (double f = -22000.0; f < 22000.0; f += 1000.0) {
    const double b = fit.before.rejection_db(f, f + 1000.0);
    const double a = fit.after.rejection_db(f, f + 1000.0);
    if (std::isnan(b)) continue;
    ++carriers;
    EXPECT_LT(b, 30.0) << f;
    EXPECT_GE(a, 60.0) << f << " before " << b;
  }
  EXPECT_EQ(carriers, 12);
}

}  // namespace
}  // namespace zerbin
