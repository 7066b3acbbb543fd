// The carrier modes (AM, synchronous AM, narrow FM) on signals made in
// carrier_signals.cpp from their definitions, measured by least squares.
// Each test prints the figure it measured.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <complex>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

#include "carrier_signals.h"
#include "dsp/carrier_demodulator.h"
#include "dsp/decimating_fir.h"
#include "dsp/fast_atan2.h"
#include "dsp/kaiser_fir.h"
#include "dsp/sideband_selector.h"

namespace zerbin {
namespace {

using test::Iq;

constexpr double kAudioRate = 8000.0;
constexpr double kPi = std::numbers::pi;

double db(double ratio) { return 20.0 * std::log10(ratio); }

// --- The building blocks ---------------------------------------------------

// The decimating FIR against the convolution written out in double, at
// every decimation, on both channel counts, symmetric filters (which it
// folds) and others, fed in uneven pieces.
TEST(DecimatingFir, KeepsEveryDthOutputOfTheFullConvolution) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (std::int32_t taps : {1, 2, 6, 7, 31, 40, 255}) {
    for (std::int32_t d : {1, 2, 3, 5}) {
     for (bool symmetric : {false, true}) {
      std::vector<double> h(taps);
      for (double& c : h) c = u(random);
      if (symmetric) {
        for (std::int32_t k = 0; k < taps / 2; ++k) h[taps - 1 - k] = h[k];
      }
      const std::int32_t frames = 1500;
      std::vector<double> x(2 * frames);
      for (double& v : x) v = u(random);

      DecimatingFir<2> fir2;
      fir2.set(h.data(), taps, d);
      DecimatingFir<1> fir1;
      fir1.set(h.data(), taps, d);
      std::vector<double> out2(2 * (frames / d + 2)), out1(frames / d + 2), mono(frames);
      for (std::int32_t f = 0; f < frames; ++f) mono[f] = x[2 * f];
      std::int32_t n2 = 0, n1 = 0;
      for (std::int32_t f = 0, piece = 1; f < frames; f += piece, piece = piece * 3 % 701 + 1) {
        const std::int32_t m = std::min(piece, frames - f);
        n2 += fir2.process(&x[2 * f], m, &out2[2 * n2]);
        n1 += fir1.process(&mono[f], m, &out1[n1]);
      }
      ASSERT_EQ(n2, frames / d);
      ASSERT_EQ(n1, frames / d);
      for (std::int32_t o = 0; o < n2; ++o) {
        const std::int32_t t = (o + 1) * d - 1;  // the last input of each group
        double want_i = 0, want_q = 0, size_i = 0, size_q = 0;
        for (std::int32_t k = 0; k < taps && k <= t; ++k) {
          want_i += h[k] * x[2 * (t - k)];
          want_q += h[k] * x[2 * (t - k) + 1];
          size_i += std::fabs(h[k] * x[2 * (t - k)]);
          size_q += std::fabs(h[k] * x[2 * (t - k) + 1]);
        }
        // Single precision inside: within a millionth or so of the size
        // of the terms (a wrong tap or input would be off by a whole term).
        ASSERT_NEAR(out2[2 * o], want_i, 1e-5 * size_i) << taps << " taps, d " << d << ", output " << o;
        ASSERT_NEAR(out2[2 * o + 1], want_q, 1e-5 * size_q);
        ASSERT_NEAR(out1[o], want_i, 1e-5 * size_i) << "one channel";
      }
     }
    }
  }
}

double response_db(const double* h, std::int32_t n, double f, double rate) {
  std::complex<double> sum = 0;
  for (std::int32_t k = 0; k < n; ++k) sum += h[k] * std::polar(1.0, -2.0 * kPi * f / rate * k);
  return db(std::abs(sum));
}

TEST(KaiserFir, LowPassMeetsItsEdges) {
  struct Case {
    double pass, stop, rate, depth;
  };
  for (const Case c : {Case{3000, 5000, 48000, 70}, Case{5500, 7000, 48000, 70},
                       Case{3600, 4400, 16000, 60}, Case{8000, 11000, 40000, 70}}) {
    const std::int32_t n = kaiser_taps(c.stop - c.pass, c.rate, c.depth);
    ASSERT_EQ(n % 2, 1);
    std::vector<double> h(n);
    design_kaiser_lowpass(c.pass, c.stop, c.rate, c.depth, n, h.data());
    for (double f = 0; f <= c.pass; f += 50) {
      EXPECT_NEAR(response_db(h.data(), n, f, c.rate), 0.0, 0.01) << f << " Hz";
    }
    for (double f = c.stop; f <= c.rate / 2; f += 50) {
      EXPECT_LT(response_db(h.data(), n, f, c.rate), -c.depth) << f << " Hz";
    }
  }
}

TEST(KaiserFir, HilbertShiftsByAQuarterTurnAcrossTheVoiceBand) {
  constexpr std::int32_t n = SidebandSelector::kHilbertTaps;
  std::vector<double> h(n);
  design_kaiser_hilbert(n, 40.0, h.data());
  for (double f = 250; f <= 3750; f += 50) {
    // Against a pure delay of (n-1)/2: the response must be -j (a quarter
    // turn late) with magnitude within 1 %.
    std::complex<double> sum = 0;
    for (std::int32_t k = 0; k < n; ++k) {
      sum += h[k] * std::polar(1.0, -2.0 * kPi * f / kAudioRate * (k - (n - 1) / 2));
    }
    EXPECT_NEAR(sum.real(), 0.0, 1e-12) << f;
    EXPECT_NEAR(sum.imag(), -1.0, 0.01) << f;
  }
}

// The discriminator's atan2 against the library's, round the circle and on
// the axes, at small and large magnitudes.
TEST(FastAtan2, AgreesWithTheLibraryWithin2e8) {
  double worst = 0.0;
  for (double scale : {1e-3, 1.0, 3e4}) {
    for (int k = 0; k < 100000; ++k) {
      const double a = -kPi + 2.0 * kPi * k / 100000.0;
      const double y = scale * std::sin(a), x = scale * std::cos(a);
      worst = std::max(worst, std::fabs(fast_atan2(y, x) - std::atan2(y, x)));
    }
  }
  EXPECT_LE(worst, 2e-8);
  struct Case {
    double y, x;
  };
  for (const Case c : {Case{0, 1}, Case{1, 0}, Case{0, -1}, Case{-1, 0}, Case{1, 1}, Case{-1, -1},
                       Case{0.41421356237309503, 1}, Case{5, 0.0}, Case{-5, 1e-300}}) {
    EXPECT_NEAR(fast_atan2(c.y, c.x), std::atan2(c.y, c.x), 2e-8) << c.y << ", " << c.x;
  }
  EXPECT_EQ(fast_atan2(0.0, 0.0), 0.0);
}

// The two-lane form the discriminator uses gives fast_atan2's bits in each
// lane, whatever the other lane holds: every octant, both zeros, the
// folding edge, tiny and huge legs.
TEST(FastAtan2, TwoLanesGiveTheSameBitsAsOneByOne) {
  const double legs[] = {0.0, -0.0, 1.0, -1.0, 0.41421356237309503, -2.4142135623730949,
                         1e-300, -3e4, 7.5, -0.125, 1e300};
  for (double y0 : legs) {
    for (double x0 : legs) {
      for (double y1 : legs) {
        const Atan2Lanes y = {y0, y1}, x = {x0, -x0 * 0.75};
        const Atan2Lanes a = fast_atan2_lanes(y, x);
        for (int l = 0; l < 2; ++l) {
          const double one = fast_atan2(y[l], x[l]);
          EXPECT_EQ(std::memcmp(&one, &a[l], sizeof one), 0) << y[l] << ", " << x[l];
        }
      }
    }
  }
}

// --- Every mode, every rate: the output count and the pieces --------------

TEST(CarrierDemodulator, GivesAThousandSamplesPerBufferAndTheSameBitsInAnyPieces) {
  const Iq s = test::sum(test::am_signal({}, 48000, 0.5),
                         test::noise_for_cnr(1e8, 30, 6000, 48000, 24000, 3));
  for (CarrierDetector det : {CarrierDetector::kEnvelope, CarrierDetector::kSynchronous,
                              CarrierDetector::kSynchronousUpper,
                              CarrierDetector::kSynchronousLower, CarrierDetector::kFm}) {
    for (std::int32_t rate = det == CarrierDetector::kFm ? 16000 : 8000; rate <= 48000;
         rate += 8000) {
      // The same samples read at another rate: only the counts matter here.
      const std::size_t frames = static_cast<std::size_t>(rate / 2);
      CarrierDemodulator whole, pieces;
      const std::int32_t channel = det == CarrierDetector::kFm ? kFmWideHz : kAmWideHz;
      ASSERT_TRUE(whole.configure(det, channel, rate));
      ASSERT_TRUE(pieces.configure(det, channel, rate));
      std::vector<double> a(frames), b(frames);
      std::int32_t na = 0;
      for (std::size_t f = 0; f < frames; f += rate / 8) {
        const std::int32_t got = whole.process(&s.i[f], &s.q[f], rate / 8, &a[na]);
        ASSERT_EQ(got, 1000) << rate;
        na += got;
      }
      std::int32_t nb = 0;
      for (std::size_t f = 0, piece = 1; f < frames; f += piece, piece = piece * 7 % 997 + 1) {
        const auto m = static_cast<std::int32_t>(std::min(piece, frames - f));
        nb += pieces.process(&s.i[f], &s.q[f], m, &b[nb]);
      }
      ASSERT_EQ(na, nb);
      for (std::int32_t k = 0; k < na; ++k) ASSERT_EQ(a[k], b[k]) << rate << " sample " << k;
    }
  }
}

TEST(CarrierDemodulator, RefusesRatesTheReceiverNeverRuns) {
  CarrierDemodulator d;
  for (std::int32_t rate : {0, -8000, 4000, 12000, 44100, 56000}) {
    EXPECT_FALSE(d.configure(CarrierDetector::kEnvelope, kAmNarrowHz, rate)) << rate;
    EXPECT_FALSE(d.configure(CarrierDetector::kFm, kFmNarrowHz, rate)) << rate;
  }
  // FM does not fit 8000 Hz; AM does.
  EXPECT_FALSE(d.configure(CarrierDetector::kFm, kFmNarrowHz, 8000));
  EXPECT_EQ(d.plan().input_rate, 48000);  // unchanged
  EXPECT_TRUE(d.configure(CarrierDetector::kSynchronous, kAmNarrowHz, 8000));
}

TEST(CarrierDemodulator, IntermediateRateHoldsTheChannel) {
  struct Case {
    CarrierDetector det;
    std::int32_t channel, rate, intermediate;
  };
  for (const Case c : {Case{CarrierDetector::kEnvelope, kAmNarrowHz, 48000, 16000},
                       Case{CarrierDetector::kEnvelope, kAmWideHz, 32000, 16000},
                       Case{CarrierDetector::kEnvelope, kAmWideHz, 40000, 40000},
                       Case{CarrierDetector::kFm, kFmNarrowHz, 48000, 16000},
                       Case{CarrierDetector::kFm, kFmWideHz, 48000, 24000},
                       Case{CarrierDetector::kFm, kFmWideHz, 32000, 32000},
                       Case{CarrierDetector::kFm, kFmWideHz, 16000, 16000},
                       Case{CarrierDetector::kSynchronous, kAmNarrowHz, 8000, 8000}}) {
    const CarrierPlan p = plan_carrier_channel(c.det, c.channel, c.rate);
    EXPECT_EQ(p.intermediate_rate, c.intermediate) << c.rate;
    // Nothing that folds back at the decimation lands in the passband.
    EXPECT_LE(p.channel_pass_hz + p.channel_stop_hz, p.intermediate_rate + 1e-9) << c.rate;
    EXPECT_LE(p.channel_pass_hz, p.intermediate_rate / 2.0) << c.rate;
  }
}

}  // namespace
}  // namespace zerbin
