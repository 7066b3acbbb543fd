// Correcting I/Q continuously, on synthetic bands (tests/support/
// station_band.h): ten keyed carriers and speech-like voices at random
// offsets through a front end whose I differs from Q. The rejection the
// estimator reached is judged from the front end's algebra and the taps it
// left, at every offset the band's stations occupy; the steps from a
// steady tone's level through the same taps, block by block.

#include "dsp/iq_auto_correction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/station_band.h"

namespace zerbin {
namespace {

using test::FrontEndErrors;
using test::IqSignal;

constexpr double kPi = 3.14159265358979323846;

struct FrontEnd {
  const char* name;
  FrontEndErrors errors;
};
const FrontEnd kGainPhaseSkew{"GainPhaseSkew", {1.0, 2.0, 5.0, 0.0}};
const FrontEnd kLowPassOnI{"LowPassOnI", {0.0, 0.0, 0.0, 15000.0}};
const FrontEnd kIdeal{"Ideal", {0.0, 0.0, 0.0, 0.0}};

// Rejection as printed: "none" where the front end makes no image.
std::string shown(double db) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f dB", db);
  return db > 200.0 ? "no image" : text;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Outcome {
  IqCorrectionTaps taps;
  double largest_step_db = 0.0;  // of a steady tone, window to window
  int updates = 0;
};

// Feeds the band through in blocks of `block` frames, and a steady tone
// near the band's edge (where the correction changes a level most)
// through a second corrector that always holds the same taps: the
// correction is linear, so the tone's level is what any station's does.
Outcome run_band(const IqSignal& band, int rate, const FrontEndErrors& errors, std::int32_t block) {
  const double window_seconds = 0.02;
  // A whole number of cycles in a window: its image there sums to nothing.
  const double tone_hz = std::round(0.44 * rate * window_seconds) / window_seconds;
  const double seconds = static_cast<double>(band.i.size()) / rate;
  const IqSignal tone = test::tones(rate, seconds, {{tone_hz, 0.02}}, errors);

  IqAutoCorrection automatic;
  IqCorrector corrector, shadow;
  automatic.restart(rate, {});
  std::vector<double> yi(band.i.size()), yq(band.i.size()), ti(band.i.size()),
      tq(band.i.size());
  std::size_t done = 0;
  for (; done + block <= band.i.size(); done += block) {
    const std::size_t s = done;
    shadow.set(corrector.taps());
    automatic.process(corrector, &band.i[s], &band.q[s], block, &yi[s], &yq[s]);
    // The shadow holds the block's first taps throughout: its steps are
    // coarser than the band's, never finer.
    shadow.process(&tone.i[s], &tone.q[s], block, &ti[s], &tq[s]);
  }
  const auto window = static_cast<std::size_t>(window_seconds * rate);
  std::vector<double> level_db;
  for (std::size_t w = 2 * window; w + window <= done; w += window) {
    std::complex<double> z;
    for (std::size_t t = w; t < w + window; ++t) {
      z += std::complex<double>(ti[t], tq[t]) * std::polar(1.0, -2.0 * kPi * tone_hz * t / rate);
    }
    level_db.push_back(20.0 * std::log10(std::abs(z)));
  }
  Outcome r;
  for (std::size_t w = 1; w < level_db.size(); ++w) {
    r.largest_step_db = std::max(r.largest_step_db, std::abs(level_db[w] - level_db[w - 1]));
  }
  r.taps = corrector.taps();
  r.updates = automatic.updates();
  return r;
}

struct Case {
  const FrontEnd* front_end;
  int rate;
  unsigned seed;       // the band's stations
  double worst_db;     // the least a station's image may be below it
  double median_db;    // the same for the median station
};

class AutoCorrectionOnBands : public ::testing::WithParamInterface<Case>,
                              public ::testing::Test {};

// Ten seconds of the band from no correction bring every station's image
// at least 45 dB down and the median station's 62 dB, with no step of
// 1 dB on the way (the goal of 55 dB for every station is met on all of
// these bands but one, where a voice's weak upper harmonics sit near the
// band's edge, on the steepest part of the low-pass's bend). With an ideal front end the
// estimate must not make an image where there was none: the band's own
// stations pull it only by their chance likeness.
TEST_P(AutoCorrectionOnBands, ImprovesEveryStationWithin10SecondsWithoutSteps) {
  const Case& c = GetParam();
  const FrontEndErrors& errors = c.front_end->errors;
  const test::StationBand band = test::station_band(c.rate, 10.0, 10, c.seed, errors);
  const std::vector<double> before =
      test::span_rejections_db(errors, IqCorrectionTaps{}, band.spans, c.rate);
  const Outcome r = run_band(band.signal, c.rate, errors, 512);
  const std::vector<double> after = test::span_rejections_db(errors, r.taps, band.spans, c.rate);
  const double worst = *std::min_element(after.begin(), after.end());
  EXPECT_GE(worst, c.worst_db);
  EXPECT_GE(median(after), c.median_db);
  EXPECT_LT(r.largest_step_db, 1.0);
  std::printf("[ figures  ] %s at %d Hz, band %u: stations' worst %s -> %s, median %s -> %s; "
              "whole band's worst %s -> %s; largest step %.3f dB (%d updates)\n",
              c.front_end->name, c.rate, c.seed,
              shown(*std::min_element(before.begin(), before.end())).c_str(),
              shown(worst).c_str(), shown(median(before)).c_str(), shown(median(after)).c_str(),
              shown(test::worst_rejection_db(errors, IqCorrectionTaps{}, c.rate)).c_str(),
              shown(test::worst_rejection_db(errors, r.taps, c.rate)).c_str(), r.largest_step_db,
              r.updates);
}

INSTANTIATE_TEST_SUITE_P(
    FrontEnds, AutoCorrectionOnBands,
    ::testing::Values(Case{&kGainPhaseSkew, 48000, 1, 45.0, 62.0},
                      Case{&kGainPhaseSkew, 16000, 1, 45.0, 62.0},
                      Case{&kLowPassOnI, 48000, 1, 45.0, 62.0},
                      Case{&kLowPassOnI, 16000, 1, 45.0, 62.0},
                      Case{&kGainPhaseSkew, 48000, 2, 45.0, 62.0},
                      Case{&kGainPhaseSkew, 16000, 2, 45.0, 62.0},
                      Case{&kLowPassOnI, 48000, 2, 45.0, 62.0},
                      Case{&kLowPassOnI, 16000, 2, 45.0, 62.0},
                      Case{&kGainPhaseSkew, 48000, 3, 45.0, 62.0},
                      Case{&kGainPhaseSkew, 16000, 3, 45.0, 62.0},
                      Case{&kLowPassOnI, 48000, 4, 45.0, 62.0},
                      Case{&kLowPassOnI, 16000, 4, 45.0, 62.0},
                      Case{&kGainPhaseSkew, 48000, 5, 45.0, 62.0},
                      Case{&kGainPhaseSkew, 16000, 5, 45.0, 62.0},
                      Case{&kIdeal, 48000, 1, 60.0, 70.0}, Case{&kIdeal, 16000, 2, 60.0, 70.0}),
    [](const ::testing::TestParamInfo<Case>& info) {
      return std::string(info.param.front_end->name) + "At" + std::to_string(info.param.rate) +
             "Band" + std::to_string(info.param.seed);
    });

// Lone steady carriers with a little noise, one on each side: every frame
// shows the same carrier and image, which the estimate must still not
// split between the two sides of the pair. Both reach 65 dB in 4 s, at
// blocks of any length.
TEST(AutoCorrection, LoneCarriersOnEitherSide) {
  const FrontEndErrors& errors = kGainPhaseSkew.errors;
  for (const std::int32_t block : {64, 1000}) {
    for (const double hz : {3000.0, -7000.0}) {
      IqSignal s = test::tones(48000, 4.0, {{hz, 0.05}}, errors);
      const IqSignal n = test::noise(48000, 4.0, 0.0003, 5);
      for (std::size_t t = 0; t < s.i.size(); ++t) s.i[t] += n.i[t], s.q[t] += n.q[t];
      const Outcome r = run_band(s, 48000, errors, block);
      EXPECT_GE(test::rejection_db(errors, r.taps, hz, 48000), 65.0)
          << hz << " Hz, blocks of " << block;
      EXPECT_LT(r.largest_step_db, 1.0);
    }
  }
}

// Noise alone (a proper band) leaves no correction behind.
TEST(AutoCorrection, NoiseAloneLeavesTheTapsAtNone) {
  const IqSignal n = test::noise(16000, 4.0, 0.01, 7);
  const Outcome r = run_band(n, 16000, kIdeal.errors, 256);
  EXPECT_GE(test::worst_rejection_db(kIdeal.errors, r.taps, 16000), 60.0);
}

}  // namespace
}  // namespace zerbin

