// The carrier modes as the receiver sees them: detectors, passbands around
// the carrier for the markers, Hamlib's names.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "receiver/carrier_modes.h"

namespace zerbin {
namespace {

constexpr Mode kAllModes[] = {Mode::usb, Mode::lsb, Mode::cw_upper, Mode::cw_lower, Mode::am,
                              Mode::sam, Mode::sam_upper, Mode::sam_lower, Mode::nfm};

TEST(CarrierModes, OnlyTheExtraModesHaveADetector) {
  for (Mode m : kAllModes) {
    const bool ssb_pair = sideband_sign_of(m) != 0;
    EXPECT_EQ(is_carrier_mode(m), !ssb_pair) << mode_name(m);
  }
  EXPECT_EQ(carrier_detector_of(Mode::sam_upper), CarrierDetector::kSynchronousUpper);
  EXPECT_EQ(carrier_detector_of(Mode::sam_lower), CarrierDetector::kSynchronousLower);
}

// The passband around the carrier, which the tuning offset is: the whole
// channel for AM and FM, one side of it for SAM on one sideband.
TEST(CarrierModes, PassbandLiesAroundTheCarrier) {
  struct Case {
    Mode mode;
    CarrierWidths widths;
    std::int32_t rate, tune;
    bool exists;
    double low, high;
  };
  const CarrierWidths narrow{};
  const CarrierWidths wide{kAmWideHz, kFmWideHz};
  for (const Case c : {Case{Mode::am, narrow, 48000, 1200, true, -1800, 4200},
                       Case{Mode::sam, narrow, 48000, -5000, true, -8000, -2000},
                       Case{Mode::sam_upper, narrow, 48000, 1200, true, 1200, 4200},
                       Case{Mode::sam_lower, narrow, 48000, 1200, true, -1800, 1200},
                       Case{Mode::am, wide, 32000, 0, true, -3600, 3600},  // the audio keeps 3.6 kHz
                       Case{Mode::nfm, narrow, 48000, 10000, true, 4500, 15500},
                       Case{Mode::nfm, wide, 48000, 0, true, -8000, 8000},
                       Case{Mode::nfm, narrow, 8000, 0, false, 0, 0},
                       Case{Mode::usb, narrow, 48000, 0, false, 0, 0},
                       Case{Mode::cw_lower, narrow, 48000, 0, false, 0, 0}}) {
    const auto edges = carrier_passband_edges(c.mode, c.widths, c.rate, c.tune);
    ASSERT_EQ(edges.has_value(), c.exists) << mode_name(c.mode) << " at " << c.rate;
    if (!edges) continue;
    EXPECT_DOUBLE_EQ(edges->low_hz, c.low) << mode_name(c.mode);
    EXPECT_DOUBLE_EQ(edges->high_hz, c.high) << mode_name(c.mode);
  }
}

}  // namespace
}  // namespace zerbin
