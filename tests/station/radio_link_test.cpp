// The radio link against Hamlib's dummy radio behind rigctld, reached as
// a user reaches any rigctld (model 2, HOST:PORT): the receiver follows
// the radio, drives it, sees it go and sees it come back.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cstdio>

#include "receiver/radio_coupling.h"
#include "receiver/radio_link.h"
#include "tests/station/fake_receiver.h"
#include "tests/station/hamlib_programs.h"

namespace zerbin {
namespace {

using test::DummyRig;
using test::FakeReceiver;
using test::spin_until;

// The receiver coupled to the dummy radio, the LO following it.
class RadioLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.start());
    link = std::make_unique<RadioLink>(
        RadioSettings{2, rig.address().toStdString(), 0}, [this](const RadioState& s) {
          if (s.connected && coupling) coupling->radio_reading(s.hz, s.mode);
        });
    coupling = std::make_unique<RadioCoupling>(receiver, *link);
    coupling->set_options({true, 0, false});
    ASSERT_TRUE(spin_until([&] { return link->state().connected; }))
        << link->state().problem;
  }

  // Sets the radio's frequency as another program on the station would.
  void move_radio(std::int64_t hz) {
    const test::RigctlRun run = test::rigctl(rig.port(), {"F", QString::number(hz)});
    ASSERT_TRUE(run.finished && run.exit_code == 0) << run.out.toStdString();
  }

  std::int64_t radio_frequency() {
    const test::RigctlRun run = test::rigctl(rig.port(), {"f"});
    return run.out.trimmed().toLongLong();
  }

  DummyRig rig;
  FakeReceiver receiver;
  std::unique_ptr<RadioLink> link;
  std::unique_ptr<RadioCoupling> coupling;
};

// The LO follows each move of the radio with the tuning offset kept. The
// delay from the radio's change to the receiver's is printed, not judged
// (bench/ has the measurement).
TEST_F(RadioLinkTest, LoFollowsTheRadio) {
  receiver.tune_offset(1230);
  for (std::int64_t hz : {14074000LL, 3573000LL, 28074600LL, 7074000LL}) {
    move_radio(hz);
    QElapsedTimer since;
    since.start();
    ASSERT_TRUE(spin_until([&] { return receiver.status().lo_khz == coupling->lo_khz_for(hz); }))
        << hz;
    std::printf("radio at %lld Hz: LO followed %lld ms after rigctl returned\n",
                static_cast<long long>(hz), static_cast<long long>(since.elapsed()));
    EXPECT_EQ(receiver.status().tune_offset, 1230);
    EXPECT_EQ(link->state().hz, hz);
  }
}

TEST_F(RadioLinkTest, ModeIsRead) {
  for (auto [name, mode] : {std::pair{"USB", Mode::usb}, {"CWR", Mode::cw_lower},
                            {"LSB", Mode::lsb}}) {
    ASSERT_TRUE(test::rigctl(rig.port(), {"M", name, "0"}).finished);
    EXPECT_TRUE(spin_until([&] { return link->state().mode == mode; })) << name;
  }
}

// Driving: the receiver asks for a frequency outside its band; the dummy
// radio is moved, the LO follows and the receiver tunes there.
TEST_F(RadioLinkTest, DrivesTheRadio) {
  ASSERT_TRUE(spin_until([&] { return receiver.status().lo_khz == 145000; }));
  receiver.tune_offset(-1000);
  for (std::int64_t target : {14074000LL, 10136500LL}) {
    ASSERT_TRUE(coupling->drive_to(target)) << target;
    ASSERT_TRUE(spin_until([&] { return receiver.status().frequency_hz() == target; }))
        << target << " " << receiver.status().frequency_hz();
    // The radio on the whole kHz nearest where the tuning offset puts the
    // target (the LO is whole kHz), the offset moved by at most half of one.
    EXPECT_EQ(radio_frequency(), std::int64_t{receiver.status().lo_khz} * 1000);
    EXPECT_LE(std::abs(receiver.status().tune_offset + 1000), 500);
  }
}

// rigctld stops: the link says so and keeps trying; it starts again on
// the same port: the link comes back and the receiver follows again.
TEST_F(RadioLinkTest, RadioGoesAndComesBack) {
  rig.kill();
  ASSERT_TRUE(spin_until([&] { return !link->state().connected; }));
  EXPECT_NE(link->state().problem, "");
  EXPECT_FALSE(link->set_radio_frequency(7000000));
  DummyRig again(rig.port());
  ASSERT_TRUE(again.start());
  ASSERT_TRUE(spin_until([&] { return link->state().connected; })) << link->state().problem;
  ASSERT_TRUE(test::rigctl(again.port(), {"F", "21074000"}).finished);
  EXPECT_TRUE(spin_until([&] { return receiver.status().lo_khz == 21074; }));
}

TEST(RadioLink, UnknownModelIsNamedAsTheProblem) {
  int reports = 0;
  RadioLink link(RadioSettings{999999, "/dev/null", 0}, [&](const RadioState&) { ++reports; });
  ASSERT_TRUE(spin_until([&] { return reports > 0; }));
  EXPECT_FALSE(link.state().connected);
  EXPECT_NE(link.state().problem.find("999999"), std::string::npos) << link.state().problem;
}

TEST(RadioLink, ModelNames) {
  EXPECT_NE(radio_model_name(1).find("Dummy"), std::string::npos) << radio_model_name(1);
  EXPECT_EQ(radio_model_name(999999), "");
}

}  // namespace
}  // namespace zerbin
