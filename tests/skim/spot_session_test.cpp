// The spot server's rules for one client, without sockets: login, the
// bytes and lines it drops, SH/DX and BYE.

#include <gtest/gtest.h>

#include "receiver/spot_session.h"

namespace zerbin {
namespace {

const std::deque<std::string> kRecent = {"DX de ZERBIN-#:  7023.4  DL1ABC       CW 18 dB 24 WPM CQ             1234Z",
                                         "DX de ZERBIN-#: 14025.0  OK2XYZ       CW 9 dB 30 WPM DE              1235Z"};

struct Step {
  std::string in;
  std::string reply;  // exactly what is answered
  bool open;
  bool logged_in;
};

struct SessionCase {
  const char* name;
  std::vector<Step> steps;
};

class SpotSessionTest : public ::testing::TestWithParam<SessionCase> {};

TEST_P(SpotSessionTest, AnswersAsAClusterNode) {
  SpotSession session("ZERBIN-#");
  EXPECT_EQ(session.greeting(), "Please enter your call: ");
  for (const Step& step : GetParam().steps) {
    std::string reply;
    EXPECT_EQ(session.feed(step.in, reply, kRecent), step.open) << step.in;
    EXPECT_EQ(reply, step.reply) << step.in;
    EXPECT_EQ(session.logged_in(), step.logged_in) << step.in;
  }
}

const std::string kHello = "Hello OK1ZB, this is ZERBIN-#, a zerbin CW skimmer.\r\nOK1ZB de ZERBIN-# >\r\n";

INSTANTIATE_TEST_SUITE_P(
    Table, SpotSessionTest,
    ::testing::Values(
        SessionCase{"login", {{"ok1zb\r\n", kHello, true, true}}},
        SessionCase{"login_in_pieces", {{"OK1", "", true, false}, {"ZB\n", kHello, true, true}}},
        // Telnet negotiation (IAC WILL ECHO) and control bytes are dropped.
        SessionCase{"telnet_bytes", {{"\xff\xfb\x01OK\x07" "1ZB\r\n", kHello, true, true}}},
        SessionCase{"bad_logins",
                    {{"hello world\r\n", "That is no callsign. Please enter your call: ", true, false},
                     {"\r\n", "", true, false},
                     {"X\r\n", "That is no callsign. Please enter your call: ", true, false},
                     {"%%%\r\n", "Sorry, that is no callsign.\r\n", false, false}}},
        // A line too long is dropped whole, and the next one counts.
        SessionCase{"overlong_line",
                    {{std::string(5000, 'A'), "", true, false},
                     {"OK1ZB\r\n", "", true, false},
                     {"OK1ZB\r\n", kHello, true, true}}},
        SessionCase{"show_dx",
                    {{"OK1ZB\r\n", kHello, true, true},
                     {"sh/dx\r\n", kRecent[1] + "\r\n" + kRecent[0] + "\r\nOK1ZB de ZERBIN-# >\r\n", true, true},
                     {"set/name Jan\r\n", "", true, true},
                     {"bye\r\n", "73 de ZERBIN-#\r\n", false, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zerbin
