// The station end to end on the real window: Hamlib's dummy radio behind
// rigctld as the radio, Hamlib's rigctl -m 2 as the client of zerbin's
// rigctl server, each in a temporary folder on a free port, stopped after.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QAction>
#include <QLabel>
#include <QTcpSocket>
#include <cstdio>

#include "receiver/rigctl_server.h"
#include "tests/station/hamlib_programs.h"
#include "tests/ui/window_fixture.h"
#include "ui/extra_modes.h"
#include "ui/station_control.h"
#include "ui/tuning_input.h"
#include "platform/toolkit/track_bar.h"

namespace zerbin {
namespace {

using test::DummyRig;
using test::spin_until;

class StationTest : public test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    const std::string settings = test::settings_text();
    open_window(settings.c_str());
    station = std::make_unique<StationControl>(*form, form->commands());
  }
  void TearDown() override {
    station.reset();
    WindowTest::TearDown();
  }

  void serve() {
    ASSERT_EQ(station->set_rigctl_server(true, {"127.0.0.1", test::free_port()}, false), "");
  }
  test::RigctlRun ask_zerbin(const QStringList& commands) {
    return test::rigctl(station->server().port(), commands);
  }
  void connect_radio(DummyRig& rig) {
    ASSERT_EQ(station->connect_radio({2, rig.address().toStdString(), 0}, false), "");
    ASSERT_TRUE(spin_until([&] { return station->radio()->state().connected; }));
  }
  std::string qrg() const { return form->QRG->text().toStdString(); }
  std::string shown_for(std::int32_t offset) const {
    return form->receiver().frequency_shown(offset);
  }

  std::unique_ptr<StationControl> station;
};

// The radio moves; the LO, the frequency display and the radio's label
// follow, the tuning offset stays. The delay is printed (measured, not
// judged).
TEST_F(StationTest, LoAndDisplayFollowTheRadio) {
  DummyRig rig;
  ASSERT_TRUE(rig.start());
  ASSERT_TRUE(form->commands().tune_offset(1230));
  connect_radio(rig);
  for (std::int64_t hz : {14074000LL, 3573000LL, 7074000LL, 10136000LL}) {
    ASSERT_TRUE(test::rigctl(rig.port(), {"F", QString::number(hz)}).finished);
    QElapsedTimer since;
    since.start();
    const auto khz = static_cast<std::int32_t>(hz / 1000);
    ASSERT_TRUE(spin_until([&] { return state().lo_qrg == khz; })) << hz;
    std::printf("window: LO followed the radio to %lld Hz in %lld ms\n",
                static_cast<long long>(hz), static_cast<long long>(since.elapsed()));
    EXPECT_EQ(state().tune_offset, 1230);
    EXPECT_EQ(qrg(), shown_for(1230));
    EXPECT_TRUE(station->radio_status()->isVisibleTo(form.get()));
    EXPECT_TRUE(station->radio_status()->text().startsWith("Radio: ")) 
        << station->radio_status()->text().toStdString();
  }
}

struct ClientCase {
  const char* name;
  QStringList commands;
  QString out;
  std::function<void(const ReceiverState&)> after;
};

const ClientCase kClientCases[] = {
    {"read_frequency", {"f"}, "7074000\n", {}},
    {"set_and_read_frequency", {"F", "7080000", "f"}, "7080000\n",
     [](const ReceiverState& s) { EXPECT_EQ(s.tune_offset, 6000); }},
    {"read_mode", {"m"}, "LSB\n2400\n", {}},
    {"set_usb_with_passband", {"M", "USB", "2000"}, "",
     [](const ReceiverState& s) {
       EXPECT_EQ(s.mode, Mode::usb);
       EXPECT_EQ(s.ssbo, 2300);
     }},
    {"set_cw", {"M", "CW", "0"}, "",
     [](const ReceiverState& s) { EXPECT_EQ(s.mode, Mode::cw_upper); }},
    {"set_cwr", {"M", "CWR", "0"}, "",
     [](const ReceiverState& s) { EXPECT_EQ(s.mode, Mode::cw_lower); }},
};

class StationClientTest : public ::testing::WithParamInterface<ClientCase>, public StationTest {};

// rigctl reads and sets the window's receiver; the window's controls show it.
TEST_P(StationClientTest, RigctlReadsAndSetsTheWindow) {
  const ClientCase& c = GetParam();
  serve();
  const ReceiverState before = state();
  const test::RigctlRun run = ask_zerbin(c.commands);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.out.toStdString(), c.out.toStdString());
  if (c.after) {
    c.after(state());
  } else {
    EXPECT_EQ(state().tune_offset, before.tune_offset);
    EXPECT_EQ(state().mode, before.mode);
  }
  EXPECT_EQ(form->tunebar_->Position() * 10, state().tune_offset);
  EXPECT_EQ(qrg(), shown_for(state().tune_offset));
}

INSTANTIATE_TEST_SUITE_P(Table, StationClientTest, ::testing::ValuesIn(kClientCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Outside the band with no radio: refused, nothing moves.
TEST_F(StationTest, OutsideTheBandWithoutARadioIsRefused) {
  serve();
  const test::RigctlRun run = ask_zerbin({"F", "14074000", "f"});
  EXPECT_TRUE(run.out.contains("Invalid parameter")) << run.out.toStdString();
  EXPECT_TRUE(run.out.endsWith("7074000\n")) << run.out.toStdString();
  EXPECT_EQ(state().lo_qrg, 7074);
}

// A client sets a frequency outside the band: zerbin moves the dummy radio,
// the LO follows, the receiver tunes there.
TEST_F(StationTest, ClientOutsideTheBandDrivesTheRadio) {
  DummyRig rig;
  ASSERT_TRUE(rig.start());
  connect_radio(rig);
  serve();
  ASSERT_TRUE(spin_until([&] { return state().lo_qrg == 145000; }));  // the dummy's start
  for (std::int64_t hz : {14074000LL, 7040500LL}) {
    ASSERT_EQ(ask_zerbin({"F", QString::number(hz)}).out, "");
    ASSERT_TRUE(spin_until([&] { return std::int64_t{state().lo_qrg} * 1000 +
                                            state().tune_offset == hz; }))
        << hz;
    EXPECT_EQ(test::rigctl(rig.port(), {"f"}).out.trimmed().toLongLong(),
              std::int64_t{state().lo_qrg} * 1000);
    EXPECT_EQ(ask_zerbin({"f"}).out.trimmed().toLongLong(), hz);
    EXPECT_EQ(qrg(), shown_for(state().tune_offset));
  }
}

// Four clients, three misbehaving, while rigctl tunes: only rigctl's
// commands change the receiver.
TEST_F(StationTest, MisbehavingClientsLeaveTheWindowAlone) {
  serve();
  std::vector<std::unique_ptr<QTcpSocket>> clients;
  for (int i = 0; i < 3; ++i) {
    clients.push_back(std::make_unique<QTcpSocket>());
    clients.back()->connectToHost(QHostAddress::LocalHost, station->server().port());
  }
  ASSERT_TRUE(spin_until([&] { return station->server().client_count() == 3; }));
  clients[0]->write(QByteArray(5000, 'F'));       // overlong
  clients[1]->write(QByteArray("M\0US\xff" "B\n", 8));  // garbage
  clients[2]->write("F 7090000");                  // then gone mid-line
  clients[2]->abort();
  const test::RigctlRun run = ask_zerbin({"F", "7076000", "M", "USB", "0", "f"});
  EXPECT_EQ(run.out.toStdString(), "7076000\n");
  EXPECT_EQ(state().tune_offset, 2000);
  EXPECT_EQ(state().mode, Mode::usb);
  EXPECT_EQ(station->server().client_count(), 2);
}

// The radio goes away: the window says so and the receiver runs on; it
// comes back: the label and the LO follow again.
TEST_F(StationTest, RadioGoesAndComesBack) {
  auto rig = std::make_unique<DummyRig>();
  ASSERT_TRUE(rig->start());
  const std::uint16_t port = rig->port();
  connect_radio(*rig);
  rig.reset();
  ASSERT_TRUE(spin_until([&] { return station->radio_status()->text().startsWith("Radio lost"); }))
      << station->radio_status()->text().toStdString();
  EXPECT_TRUE(station->radio_status()->isVisibleTo(form.get()));
  DummyRig again(port);
  ASSERT_TRUE(again.start());
  ASSERT_TRUE(test::rigctl(port, {"F", "18100000"}).finished);
  ASSERT_TRUE(spin_until([&] { return state().lo_qrg == 18100; }));
  EXPECT_TRUE(station->radio_status()->text().startsWith("Radio: "));
}

// What the user switched in the menu comes back with the next window.
TEST_F(StationTest, MenuChoicesAreRememberedForTheNextStart) {
  DummyRig rig;
  ASSERT_TRUE(rig.start());
  const std::uint16_t port = test::free_port();
  ASSERT_EQ(station->set_rigctl_server(true, {"127.0.0.1", port}, true), "");
  station->connect_radio({2, rig.address().toStdString(), 0}, true);
  station->set_coupling({true, 2000, false}, true);
  station.reset();
  form.reset();

  const std::string settings = test::settings_text();
  open_window(settings.c_str());
  station = std::make_unique<StationControl>(*form, form->commands());
  EXPECT_EQ(station->start({}), "");
  EXPECT_TRUE(station->server().is_listening());
  EXPECT_EQ(station->server().port(), port);
  ASSERT_NE(station->radio(), nullptr);
  EXPECT_EQ(station->radio()->settings().port, rig.address().toStdString());
  EXPECT_EQ(station->coupling().lo_offset_hz, 2000);
  // The dummy stands at 145 MHz: LO = radio + 2 kHz.
  EXPECT_TRUE(spin_until([&] { return state().lo_qrg == 145002; }));
  // zerbin.ini keeps its LO.
  EXPECT_NE(read_file("zerbin.ini").find("LO_QRG=7074\r\n"), std::string::npos);
}

// A frequency typed outside the band moves the radio; the receiver tunes
// there once the LO has followed. Without a radio it is refused as before.
TEST_F(StationTest, TypedFrequencyOutsideTheBandMovesTheRadio) {
  EXPECT_FALSE(form->tuningInput().enter_frequency("14074"));
  DummyRig rig;
  ASSERT_TRUE(rig.start());
  connect_radio(rig);
  ASSERT_TRUE(spin_until([&] { return state().lo_qrg == 145000; }));
  EXPECT_TRUE(form->tuningInput().enter_frequency("14074"));
  ASSERT_TRUE(spin_until([&] {
    return std::int64_t{state().lo_qrg} * 1000 + state().tune_offset == 14074000;
  }));
  EXPECT_EQ(test::rigctl(rig.port(), {"f"}).out.trimmed().toLongLong(),
            std::int64_t{state().lo_qrg} * 1000);
  EXPECT_EQ(qrg(), shown_for(state().tune_offset));
}

// Bands: a first visit at the band's usual place and mode, a return where
// the user left it.
TEST_F(StationTest, BandsMoveTheRadioAndRememberWhereYouWere) {
  const auto band = [](std::string_view name) {
    for (const AmateurBand& b : kAmateurBands) {
      if (b.name == name) return &b;
    }
    return static_cast<const AmateurBand*>(nullptr);
  };
  const auto frequency = [&] { return std::int64_t{state().lo_qrg} * 1000 + state().tune_offset; };
  EXPECT_FALSE(station->go_to_band(*band("20 m")));  // no radio: the band stays
  EXPECT_EQ(frequency(), 7074000);

  DummyRig rig;
  ASSERT_TRUE(rig.start());
  connect_radio(rig);
  ASSERT_TRUE(spin_until([&] { return state().lo_qrg == 145000; }));
  ASSERT_TRUE(station->go_to_band(*band("20 m")));
  ASSERT_TRUE(spin_until([&] { return frequency() == 14200000; }));
  EXPECT_EQ(state().mode, Mode::usb);
  ASSERT_TRUE(form->commands().tune_frequency(14190000));
  ASSERT_TRUE(form->commands().set_mode(Mode::cw_upper));
  ASSERT_TRUE(station->go_to_band(*band("40 m")));
  ASSERT_TRUE(spin_until([&] { return frequency() == 7100000; }));
  EXPECT_EQ(state().mode, Mode::lsb);
  ASSERT_TRUE(station->go_to_band(*band("20 m")));
  ASSERT_TRUE(spin_until([&] { return frequency() == 14190000; }));
  EXPECT_EQ(state().mode, Mode::cw_upper);
}

// zerbin's own server as its radio would make it chase itself: refused.
TEST_F(StationTest, OwnServerIsNoRadio) {
  serve();
  const std::string port = std::to_string(station->server().port());
  for (const std::string& where : {"127.0.0.1:" + port, "localhost:" + port}) {
    EXPECT_NE(station->connect_radio({2, where, 0}, false), "") << where;
    EXPECT_EQ(station->radio(), nullptr) << where;
  }
}

TEST_F(StationTest, NothingRunsUntilSwitchedOn) {
  EXPECT_EQ(station->start({}), "");
  EXPECT_FALSE(station->server().is_listening());
  EXPECT_EQ(station->radio(), nullptr);
  EXPECT_FALSE(station->radio_status()->isVisibleTo(form.get()));
}

}  // namespace
}  // namespace zerbin

namespace zerbin {
namespace {

// Hamlib's mode names for the extra modes: refused while the user has them
// switched off (nothing changes), taken and read back once switched on,
// each with the channel width nearest the passband asked for (0 keeps the
// one in use), as its menu item picks it.
TEST_F(StationTest, RigctlSetsTheExtraModesOnlyWhileSwitchedOn) {
  serve();
  const test::RigctlRun refused = ask_zerbin({"M", "AM", "0"});
  ASSERT_TRUE(refused.finished);
  EXPECT_EQ(state().mode, Mode::lsb);
  // rigctl says so in its own words (RPRT -11 from zerbin).
  EXPECT_TRUE((refused.out + refused.err).contains("Feature not available"));

  form->extraModes().set_on(true);
  const struct {
    const char* name;
    const char* asked;
    Mode mode;
    const char* passband;
    std::int32_t audible;  // the markers' width
  } cases[] = {{"AM", "0", Mode::am, "6000", 6000},
               {"SAM", "0", Mode::sam, "6000", 6000},
               {"SAH", "0", Mode::sam_upper, "6000", 3000},
               {"SAL", "0", Mode::sam_lower, "6000", 3000},
               {"FM", "0", Mode::nfm, "12500", 11000},
               {"AM", "8000", Mode::am, "9000", 7200},
               {"SAM", "0", Mode::sam, "9000", 7200},
               {"FM", "30000", Mode::nfm, "25000", 16000},
               {"AM", "5000", Mode::am, "6000", 6000},
               {"FM", "13000", Mode::nfm, "12500", 11000},
               {"USB", "0", Mode::usb, "2400", 0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(ask_zerbin({"M", c.name, c.asked}).finished);
    // Read in a run of its own: Hamlib's client answers a read right after
    // its own set from its cache.
    const test::RigctlRun run = ask_zerbin({"m"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(state().mode, c.mode) << c.name;
    EXPECT_EQ(run.out.toStdString(), std::string(c.name) + "\n" + c.passband + "\n");
    EXPECT_EQ(form->commands().status().carrier_width, c.audible) << c.name << " " << c.asked;
    EXPECT_TRUE(form->extraModes().mode_action(Mode::am)->isChecked() == (c.mode == Mode::am));
  }
}

}  // namespace
}  // namespace zerbin
