// The rigctl command parser against a small receiver: every answer in the
// form rigctld gives it, refused input changing nothing, and the same
// answers however the bytes are split.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "receiver/rigctl_protocol.h"
#include "tests/station/fake_receiver.h"

namespace zerbin {
namespace {

using test::FakeReceiver;

struct Case {
  const char* name;
  std::string input;
  std::string answer;
  // What the receiver must hold afterwards; none: exactly what it held.
  std::function<void(const ReceiverStatus&)> after;
};

void frequency_is(const ReceiverStatus& s, std::int64_t hz) { EXPECT_EQ(s.frequency_hz(), hz); }

const Case kCases[] = {
    {"get_freq", "f\n", "7074000\n", {}},
    {"get_freq_extended", "+f\n", "get_freq:\nFrequency: 7074000\nRPRT 0\n", {}},
    {"get_freq_long_extended", "+\\get_freq\n", "get_freq:\nFrequency: 7074000\nRPRT 0\n", {}},
    {"get_freq_semicolon", ";f\n", "get_freq:;Frequency: 7074000;RPRT 0\n", {}},
    {"get_freq_crlf", "f\r\n", "7074000\n", {}},
    {"set_freq", "F 7080000\n", "RPRT 0\n",
     [](const ReceiverStatus& s) { frequency_is(s, 7080000); }},
    {"set_freq_fraction_on_10hz_step", "F 7080012.4\n", "RPRT 0\n",
     [](const ReceiverStatus& s) { frequency_is(s, 7080010); }},
    {"set_freq_long_extended", "+\\set_freq 7060000\n", "set_freq: 7060000\nRPRT 0\n",
     [](const ReceiverStatus& s) { frequency_is(s, 7060000); }},
    {"set_then_get", "F 7090000\nf\n", "RPRT 0\n7090000\n",
     [](const ReceiverStatus& s) { frequency_is(s, 7090000); }},
    {"set_freq_outside_band_no_radio", "F 14074000\n", "RPRT -1\n", {}},
    {"set_freq_band_edge_beyond", "F 7098001\n", "RPRT -1\n", {}},
    {"set_freq_text", "F abc\n", "RPRT -1\n", {}},
    {"set_freq_negative", "F -7074000\n", "RPRT -1\n", {}},
    {"set_freq_nan", "F nan\n", "RPRT -1\n", {}},
    {"set_freq_inf", "F inf\n", "RPRT -1\n", {}},
    {"set_freq_huge", "F 1e300\n", "RPRT -1\n", {}},
    {"set_freq_trailing_junk", "F 7080000Hz\n", "RPRT -1\n", {}},
    {"set_freq_no_argument", "F\n", "RPRT -1\n", {}},
    {"set_freq_two_arguments", "F 7080000 7090000\n", "RPRT -1\n", {}},
    {"get_mode", "m\n", "LSB\n2400\n", {}},
    {"get_mode_extended", "+m\n", "get_mode:\nMode: LSB\nPassband: 2400\nRPRT 0\n", {}},
    {"set_mode_usb_normal_passband", "M USB 0\n", "RPRT 0\n",
     [](const ReceiverStatus& s) {
       EXPECT_EQ(s.mode, Mode::usb);
       EXPECT_EQ(s.ssb_high, 2700);
     }},
    {"set_mode_usb_width", "M USB 2000\n", "RPRT 0\n",
     [](const ReceiverStatus& s) {
       EXPECT_EQ(s.mode, Mode::usb);
       EXPECT_EQ(s.ssb_high, 2300);
     }},
    {"set_mode_cw_width", "+M CW 300\n", "set_mode: CW 300\nRPRT 0\n",
     [](const ReceiverStatus& s) {
       EXPECT_EQ(s.mode, Mode::cw_upper);
       EXPECT_EQ(s.cw_high - s.cw_low, 300);
     }},
    {"set_mode_cwr_keeps_width", "M CWR -1\nm\n", "RPRT 0\nCWR\n500\n",
     [](const ReceiverStatus& s) { EXPECT_EQ(s.mode, Mode::cw_lower); }},
    {"set_mode_data_usb", "M PKTUSB 0\n", "RPRT 0\n",
     [](const ReceiverStatus& s) { EXPECT_EQ(s.mode, Mode::usb); }},
    {"set_mode_switched_off", "M AM 0\n", "RPRT -11\n", {}},
    {"set_mode_unknown", "M FOO 0\n", "RPRT -1\n", {}},
    {"set_mode_lower_case", "M usb 0\n", "RPRT -1\n", {}},
    {"set_mode_no_passband", "M USB\n", "RPRT -1\n", {}},
    {"set_mode_bad_passband", "M USB wide\n", "RPRT -1\n", {}},
    {"set_mode_negative_passband", "M USB -2\n", "RPRT -1\n", {}},
    {"get_vfo", "v\n", "VFOA\n", {}},
    {"get_vfo_extended", "+v\n", "get_vfo:\nVFO: VFOA\nRPRT 0\n", {}},
    {"set_vfo", "V VFOA\n", "RPRT 0\n", {}},
    {"set_vfo_other", "V VFOB\n", "RPRT -1\n", {}},
    {"get_ptt", "t\n", "0\n", {}},
    {"get_ptt_extended", "+t\n", "get_ptt:\nPTT: 0\nRPRT 0\n", {}},
    {"set_ptt_receive", "T 0\n", "RPRT 0\n", {}},
    {"set_ptt_transmit", "T 1\n", "RPRT -11\n", {}},
    {"get_split", "s\n", "0\nVFOA\n", {}},
    {"get_split_extended", "+s\n", "get_split_vfo:\nSplit: 0\nTX VFO: VFOA\nRPRT 0\n", {}},
    {"chk_vfo", "\\chk_vfo\n", "0\n", {}},
    {"powerstat", "\\get_powerstat\n", "1\n", {}},
    {"powerstat_extended", "+\\get_powerstat\n", "get_powerstat:\nPower Status: 1\nRPRT 0\n", {}},
    {"lock_mode", "\\get_lock_mode\n", "0\n", {}},
    {"lock_mode_extended", "+\\get_lock_mode\n", "get_lock_mode:\nLocked: 0\nRPRT 0\n", {}},
    {"unknown_short", "X\n", "RPRT -11\n", {}},
    {"unknown_word", "zz\n", "RPRT -11\n", {}},
    {"unknown_long", "\\set_level AF 0.5\n", "RPRT -11\n", {}},
    {"lone_plus", "+\n", "RPRT -11\n", {}},
    {"blank_lines", "\n  \t\n\r\n", "", {}},
    {"nul_bytes", std::string("f\0\n", 3), "RPRT -11\n", {}},
    {"quit_ends_session", "q\nF 7080000\n", "", {}},
};

class RigctlProtocolTest : public ::testing::TestWithParam<Case> {};

TEST_P(RigctlProtocolTest, AnswersAndChangesAsRigctldWould) {
  const Case& c = GetParam();
  FakeReceiver receiver;
  const ReceiverStatus before = receiver.status();
  RigctlSession session(receiver);
  std::string out;
  session.feed(c.input, out);
  EXPECT_EQ(out, c.answer);
  if (c.after) {
    c.after(receiver.status());
  } else {
    EXPECT_EQ(receiver.changes, 0);
    EXPECT_EQ(receiver.status().frequency_hz(), before.frequency_hz());
    EXPECT_EQ(receiver.status().mode, before.mode);
  }
}

// A client's bytes arrive split anywhere: one byte at a time gives the
// very same answers and the very same receiver.
TEST_P(RigctlProtocolTest, SplitBytesGiveTheSameAnswers) {
  const Case& c = GetParam();
  FakeReceiver whole_receiver, split_receiver;
  RigctlSession whole(whole_receiver), split(split_receiver);
  std::string whole_out, split_out;
  whole.feed(c.input, whole_out);
  for (char byte : c.input) split.feed(std::string_view(&byte, 1), split_out);
  EXPECT_EQ(split_out, whole_out);
  EXPECT_EQ(split_receiver.status().frequency_hz(), whole_receiver.status().frequency_hz());
  EXPECT_EQ(split_receiver.status().mode, whole_receiver.status().mode);
}

INSTANTIATE_TEST_SUITE_P(Table, RigctlProtocolTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With the station's frequency switched on, CW reads and sets the station
// (dial + pitch on the upper sideband, dial - pitch on the lower; the small
// receiver's CW passband is 500..1000 Hz, a 750 Hz pitch); SSB stays the
// dial.
TEST(RigctlProtocol, CwStationFrequencyReadAndSet) {
  struct StationCase {
    Mode mode;
    std::int64_t read_hz;  // at the dial 7074000
    std::int64_t set_hz;
    std::int64_t dial_after;
  };
  const StationCase cases[] = {
      {Mode::cw_upper, 7074750, 7080750, 7080000},
      {Mode::cw_lower, 7073250, 7080000, 7080750},
      {Mode::usb, 7074000, 7080000, 7080000},
  };
  for (const StationCase& c : cases) {
    FakeReceiver receiver;
    receiver.set_mode(c.mode);
    RigctlSession session(receiver);
    session.set_cw_station(true);
    std::string out;
    session.feed("f\nF " + std::to_string(c.set_hz) + "\nf\n", out);
    EXPECT_EQ(out, std::to_string(c.read_hz) + "\nRPRT 0\n" + std::to_string(c.set_hz) + "\n")
        << mode_name(c.mode);
    EXPECT_EQ(receiver.status().frequency_hz(), c.dial_after) << mode_name(c.mode);
  }
}

TEST(RigctlProtocol, QuitClosesTheSession) {
  FakeReceiver receiver;
  RigctlSession session(receiver);
  std::string out;
  EXPECT_TRUE(session.feed("f\n", out));
  EXPECT_FALSE(session.feed("q\nF 7080000\n", out));
  EXPECT_FALSE(session.feed("F 7080000\n", out));
  EXPECT_EQ(out, "7074000\n");
  EXPECT_EQ(receiver.changes, 0);
}

// A line longer than the limit is answered with one error and dropped
// whole, even when a valid command starts it; the next line is served.
TEST(RigctlProtocol, OverlongLineIsDroppedWhole) {
  const std::size_t limit = RigctlSession::kMaxLine;
  struct Long {
    std::string line;
    bool taken;
  };
  const std::string set = "F 7080000";
  const Long lines[] = {
      {set + std::string(limit - set.size(), ' '), true},       // exactly the limit
      {set + std::string(limit - set.size() + 1, ' '), false},  // one byte more
      {set + std::string(100000, ' '), false},
      {std::string(5000, 'x'), false},
  };
  for (const Long& l : lines) {
    FakeReceiver receiver;
    RigctlSession session(receiver);
    std::string out;
    EXPECT_TRUE(session.feed(l.line + "\nf\n", out));
    const std::string served = std::to_string(receiver.status().frequency_hz()) + "\n";
    EXPECT_EQ(out, (l.taken ? "RPRT 0\n" : "RPRT -1\n") + served) << l.line.size();
    EXPECT_EQ(receiver.status().frequency_hz(), l.taken ? 7080000 : 7074000) << l.line.size();
  }
}

// Outside the band the radio is asked; its answer is the client's.
TEST(RigctlProtocol, OutsideTheBandDrivesTheFrontEnd) {
  struct Radio : FrontEnd {
    bool drive_to(std::int64_t hz) override {
      asked = hz;
      return connected;
    }
    bool connected = true;
    std::int64_t asked = 0;
  };
  for (bool connected : {true, false}) {
    FakeReceiver receiver;
    Radio radio;
    radio.connected = connected;
    RigctlSession session(receiver, &radio);
    std::string out;
    session.feed("F 14074000\nF 7075000\n", out);
    EXPECT_EQ(out, std::string(connected ? "RPRT 0\n" : "RPRT -1\n") + "RPRT 0\n");
    EXPECT_EQ(radio.asked, 14074000);  // inside the band the radio is not asked
    EXPECT_EQ(receiver.status().frequency_hz(), 7075000);
  }
}

// Every mode goes out under a name of its own that comes back as the same
// mode; names Hamlib does not use for a mode of ours are refused.
TEST(RigctlProtocol, ModeNamesGoBothWays) {
  std::set<std::string> seen;
  for (Mode m : {Mode::usb, Mode::lsb, Mode::cw_upper, Mode::cw_lower, Mode::am, Mode::sam,
                 Mode::sam_upper, Mode::sam_lower, Mode::nfm}) {
    const std::string_view name = hamlib_mode_name(m);
    EXPECT_TRUE(seen.insert(std::string(name)).second) << name;
    EXPECT_EQ(mode_from_hamlib_name(name), m) << name;
  }
  EXPECT_FALSE(mode_from_hamlib_name("WFM").has_value());
  EXPECT_FALSE(mode_from_hamlib_name("am").has_value());  // rigctl sends upper case
}

}  // namespace
}  // namespace zerbin
