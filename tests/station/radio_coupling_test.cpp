// How the receiver follows the radio's readings and moves the radio, on
// the small receiver and a radio that records what it was asked.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "receiver/radio_coupling.h"
#include "tests/station/fake_receiver.h"

namespace zerbin {
namespace {

using test::FakeReceiver;

struct Tuner : RadioTuner {
  bool set_radio_frequency(std::int64_t hz) override {
    asked.push_back(hz);
    return connected;
  }
  bool connected = true;
  std::vector<std::int64_t> asked;
};

struct Reading {
  std::int64_t hz;
  std::optional<Mode> mode;
};

struct FollowCase {
  const char* name;
  CouplingOptions options;
  std::int32_t user_offset;  // the receiver's tuning offset before the readings
  std::vector<Reading> readings;
  std::int32_t lo_khz;       // after the readings
  std::int32_t tune_offset;  // after the readings
  Mode mode;
};

const FollowCase kFollowCases[] = {
    {"nothing_coupled", {}, 1000, {{14074000, Mode::usb}}, 7074, 1000, Mode::lsb},
    {"lo_follows_offset_kept", {true, 0, false}, 1000, {{14074000, Mode::usb}}, 14074, 1000,
     Mode::lsb},
    {"lo_rounds_down", {true, 0, false}, 0, {{14074499, {}}}, 14074, 0, Mode::lsb},
    {"lo_rounds_half_up", {true, 0, false}, 0, {{14074500, {}}}, 14075, 0, Mode::lsb},
    {"lo_with_user_offset", {true, -1500, false}, 0, {{7000000, {}}}, 6999, 0, Mode::lsb},
    {"lo_follows_each_move", {true, 0, false}, -2000,
     {{3573000, {}}, {7074000, {}}, {10136000, {}}}, 10136, -2000, Mode::lsb},
    {"tuning_follows_inside_band", {false, 0, true}, 0, {{7076000, Mode::usb}}, 7074, 2000,
     Mode::usb},
    {"tuning_stays_outside_band", {false, 0, true}, 500, {{14074000, Mode::cw_lower}}, 7074,
     500, Mode::cw_lower},
    {"tuning_mode_the_receiver_lacks", {false, 0, true}, 0, {{7070000, Mode::am}}, 7074, -4000,
     Mode::lsb},
    {"both_follow", {true, 0, true}, 3000, {{14074000, Mode::usb}}, 14074, 0, Mode::usb},
    // The radio names the station in CW: it is heard at the 750 Hz pitch,
    // above the dial on the upper sideband, below it on the lower.
    {"cw_station_upper", {false, 0, true, true}, 0, {{7076000, Mode::cw_upper}}, 7074, 1250,
     Mode::cw_upper},
    {"cw_station_lower", {false, 0, true, true}, 0, {{7076000, Mode::cw_lower}}, 7074, 2750,
     Mode::cw_lower},
    {"cw_station_mode_change_alone_retunes", {false, 0, true, true}, 0,
     {{7076000, Mode::usb}, {7076000, Mode::cw_upper}}, 7074, 1250, Mode::cw_upper},
    {"cw_station_leaves_ssb_alone", {false, 0, true, true}, 0, {{7076000, Mode::usb}}, 7074,
     2000, Mode::usb},
    {"cw_dial_without_the_switch", {false, 0, true, false}, 0, {{7076000, Mode::cw_upper}},
     7074, 2000, Mode::cw_upper},
};

class FollowTest : public ::testing::TestWithParam<FollowCase> {};

TEST_P(FollowTest, ReceiverFollowsTheReadings) {
  const FollowCase& c = GetParam();
  FakeReceiver receiver;
  receiver.tune_offset(c.user_offset);
  Tuner tuner;
  RadioCoupling coupling(receiver, tuner);
  coupling.set_options(c.options);
  for (const Reading& r : c.readings) coupling.radio_reading(r.hz, r.mode);
  EXPECT_EQ(receiver.status().lo_khz, c.lo_khz);
  EXPECT_EQ(receiver.status().tune_offset, c.tune_offset);
  EXPECT_EQ(receiver.status().mode, c.mode);
  EXPECT_TRUE(tuner.asked.empty());  // following never moves the radio
}

INSTANTIATE_TEST_SUITE_P(Table, FollowTest, ::testing::ValuesIn(kFollowCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The user may tune away from the radio's VFO: a reading of the same
// frequency again does not pull the receiver back, a move does.
TEST(RadioCoupling, TuningFollowsMovesNotReadings) {
  FakeReceiver receiver;
  Tuner tuner;
  RadioCoupling coupling(receiver, tuner);
  coupling.set_options({false, 0, true});
  coupling.radio_reading(7076000, Mode::usb);
  receiver.tune_offset(-3000);
  receiver.set_mode(Mode::lsb);
  coupling.radio_reading(7076000, Mode::usb);
  EXPECT_EQ(receiver.status().tune_offset, -3000);
  EXPECT_EQ(receiver.status().mode, Mode::lsb);
  coupling.radio_reading(7076010, Mode::usb);
  EXPECT_EQ(receiver.status().tune_offset, 2010);
}

// Driving moves the radio so the frequency lands where the receiver is
// tuned, then tunes there once the radio reports it has moved.
TEST(RadioCoupling, DrivingMovesTheRadioThenTunes) {
  struct Case {
    std::int32_t user_offset;
    std::int32_t lo_offset;
    std::int64_t target;
    std::int64_t radio_hz;  // what the radio is asked
  };
  const Case cases[] = {
      {0, 0, 14074000, 14074000},
      {1500, 0, 14074000, 14073000},   // 14072.5 kHz rounds up to 14073
      {-2000, 0, 3573000, 3575000},
      {0, -10700000, 14074000, 24774000},  // an IF of 10.7 MHz above the front end
      {700, 0, 14074123, 14073000},
  };
  for (const Case& c : cases) {
    FakeReceiver receiver;
    receiver.tune_offset(c.user_offset);
    Tuner tuner;
    RadioCoupling coupling(receiver, tuner);
    coupling.set_options({true, c.lo_offset, false});
    ASSERT_TRUE(coupling.drive_to(c.target)) << c.target;
    ASSERT_EQ(tuner.asked, std::vector<std::int64_t>{c.radio_hz}) << c.target;
    coupling.radio_reading(7074000 - c.lo_offset, {});  // still where it was
    EXPECT_EQ(receiver.status().tune_offset, c.user_offset);
    coupling.radio_reading(c.radio_hz, {});
    EXPECT_EQ(receiver.status().lo_khz, coupling.lo_khz_for(c.radio_hz));
    // On the receiver's 10 Hz step nearest the target.
    EXPECT_LE(std::abs(receiver.status().frequency_hz() - c.target), 5) << c.target;
  }
}

TEST(RadioCoupling, DrivingNeedsTheLoToFollowAndARadio) {
  FakeReceiver receiver;
  Tuner tuner;
  RadioCoupling coupling(receiver, tuner);
  coupling.set_options({false, 0, true});
  EXPECT_FALSE(coupling.drive_to(14074000));
  EXPECT_TRUE(tuner.asked.empty());
  coupling.set_options({true, 0, false});
  tuner.connected = false;
  EXPECT_FALSE(coupling.drive_to(14074000));
  coupling.radio_reading(14074000, {});
  // Nothing pending from the refused drive: only the LO followed.
  EXPECT_EQ(receiver.status().lo_khz, 14074);
  EXPECT_EQ(receiver.status().tune_offset, 0);
}

}  // namespace
}  // namespace zerbin
