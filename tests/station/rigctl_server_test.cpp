// The rigctl server against Hamlib's own client (rigctl -m 2) and against
// raw connections that misbehave: several at once, garbage, overlong lines,
// clients that vanish mid-line. The receiver is the small one of the
// protocol tests; the window's own is tested end to end in tests/ui.

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpSocket>
#include <memory>
#include <random>
#include <vector>

#include "receiver/listen_address.h"
#include "receiver/rigctl_server.h"
#include "tests/station/fake_receiver.h"
#include "tests/station/hamlib_programs.h"

namespace zerbin {
namespace {

using test::FakeReceiver;
using test::spin_until;

class RigctlServerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(server.listen("127.0.0.1", test::free_port()), ""); }

  // A raw client, connected.
  std::unique_ptr<QTcpSocket> connect_client() {
    auto s = std::make_unique<QTcpSocket>();
    s->connectToHost(QHostAddress::LocalHost, server.port());
    EXPECT_TRUE(spin_until([&] { return s->state() == QAbstractSocket::ConnectedState; }));
    return s;
  }

  // Sends `text` and waits for `lines` answer lines.
  static QByteArray ask(QTcpSocket& s, const QByteArray& text, int lines) {
    s.write(text);
    QByteArray got;
    spin_until([&] {
      got += s.readAll();
      return got.count('\n') >= lines;
    });
    return got;
  }

  FakeReceiver receiver;
  RigctlServer server{receiver};
};

struct ClientCase {
  const char* name;
  QStringList commands;
  QString out;
  std::int64_t frequency_after;
  Mode mode_after;
  bool refused = false;  // rigctl reports an error before `out`
};

const ClientCase kClientCases[] = {
    {"read_frequency", {"f"}, "7074000\n", 7074000, Mode::lsb},
    {"set_frequency", {"F", "7080000", "f"}, "7080000\n", 7080000, Mode::lsb},
    {"read_mode", {"m"}, "LSB\n2400\n", 7074000, Mode::lsb},
    {"set_mode_usb", {"M", "USB", "2000", "m"}, "USB\n2000\n", 7074000, Mode::usb},
    {"set_mode_cw", {"M", "CW", "300", "m"}, "CW\n300\n", 7074000, Mode::cw_upper},
    {"set_mode_cwr", {"M", "CWR", "0"}, "", 7074000, Mode::cw_lower},
    {"vfo_ptt_split", {"v", "t", "s"}, "VFOA\n0\n0\nVFOA\n", 7074000, Mode::lsb},
    {"outside_band_refused", {"F", "14074000", "f"}, "7074000\n", 7074000, Mode::lsb, true},
};

class RigctlClientTest : public ::testing::WithParamInterface<ClientCase>, public RigctlServerTest {};

// Hamlib's client opens the connection as WSJT-X and fldigi do (\chk_vfo,
// \dump_state), then reads and sets.
TEST_P(RigctlClientTest, HamlibsRigctlReadsAndSets) {
  const ClientCase& c = GetParam();
  const test::RigctlRun run = test::rigctl(server.port(), c.commands);
  ASSERT_TRUE(run.finished) << run.err.toStdString();
  if (c.refused) {
    EXPECT_TRUE(run.out.contains("Invalid parameter")) << run.out.toStdString();
    EXPECT_TRUE(run.out.endsWith(c.out)) << run.out.toStdString();
  } else {
    EXPECT_EQ(run.out.toStdString(), c.out.toStdString()) << run.err.toStdString();
  }
  EXPECT_EQ(receiver.status().frequency_hz(), c.frequency_after);
  EXPECT_EQ(receiver.status().mode, c.mode_after);
}

INSTANTIATE_TEST_SUITE_P(Table, RigctlClientTest, ::testing::ValuesIn(kClientCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The extra modes take the channel width nearest the passband a client
// asks for (0 keeps the one in use), and read back the width they took.
// The read is a run of its own: Hamlib's client answers a read right after
// its own set from its cache.
TEST_F(RigctlServerTest, ExtraModesTakeTheNearestChannelWidth) {
  receiver.extra_modes = true;
  const struct {
    QStringList set;
    Mode mode;
    const char* read;
  } cases[] = {
      {{"M", "AM", "8000"}, Mode::am, "AM\n9000\n"},
      {{"M", "AM", "0"}, Mode::am, "AM\n9000\n"},
      {{"M", "AM", "7000"}, Mode::am, "AM\n6000\n"},
      {{"M", "SAL", "12000"}, Mode::sam_lower, "SAL\n9000\n"},
      {{"M", "FM", "20000"}, Mode::nfm, "FM\n25000\n"},
      {{"M", "SAH", "-1"}, Mode::sam_upper, "SAH\n9000\n"},  // AM's width, kept
      {{"M", "FM", "0"}, Mode::nfm, "FM\n25000\n"},
      {{"M", "FM", "15000"}, Mode::nfm, "FM\n12500\n"},
      {{"M", "USB", "2000"}, Mode::usb, "USB\n2000\n"},
  };
  for (const auto& c : cases) {
    const std::string what = c.set.join(' ').toStdString();
    ASSERT_TRUE(test::rigctl(server.port(), c.set).finished) << what;
    const test::RigctlRun run = test::rigctl(server.port(), {"m"});
    ASSERT_TRUE(run.finished) << what;
    EXPECT_EQ(run.out.toStdString(), c.read) << what;
    EXPECT_EQ(receiver.status().mode, c.mode) << what;
  }
}

// Four clients at once, three of them misbehaving between the well-behaved
// one's commands: each misbehaviour stays with its own client.
TEST_F(RigctlServerTest, MisbehavingClientsDisturbNoOther) {
  auto good = connect_client();
  auto garbage = connect_client();
  auto flooder = connect_client();
  auto quitter = connect_client();
  ASSERT_TRUE(spin_until([&] { return server.client_count() == 4; }));

  EXPECT_EQ(ask(*good, "F 70", 0), "");  // half a line first
  std::mt19937 random(21);
  QByteArray noise;
  for (int i = 0; i < 3000; ++i) noise.append(static_cast<char>(random() % 256));
  noise.replace('\n', 'x');
  EXPECT_EQ(ask(*garbage, noise + "\n", 1), "RPRT -1\n");  // too long: one error
  flooder->write(QByteArray(200000, 'F'));
  quitter->write("F 7090000");  // and gone before the line ends
  quitter->abort();
  EXPECT_EQ(ask(*good, "80000\nf\n", 2), "RPRT 0\n7080000\n");
  EXPECT_EQ(ask(*garbage, "zz\x01\n+f\n", 4), "RPRT -11\nget_freq:\nFrequency: 7080000\nRPRT 0\n");
  EXPECT_EQ(ask(*flooder, "\nf\n", 2), "RPRT -1\n7080000\n");
  EXPECT_TRUE(spin_until([&] { return server.client_count() == 3; }));
  EXPECT_EQ(receiver.status().frequency_hz(), 7080000);
  EXPECT_EQ(receiver.changes, 1);

  // A client that asks to quit is closed after its answers.
  EXPECT_EQ(ask(*good, "f\nq\n", 1), "7080000\n");
  EXPECT_TRUE(spin_until([&] { return good->state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_TRUE(spin_until([&] { return server.client_count() == 2; }));
}

// Beyond the most clients it serves, a new one is closed at once; those
// it serves go on.
TEST_F(RigctlServerTest, TurnsAwayClientsBeyondItsMost) {
  std::vector<std::unique_ptr<QTcpSocket>> clients;
  for (int i = 0; i < RigctlServer::kMaxClients; ++i) clients.push_back(connect_client());
  ASSERT_TRUE(spin_until([&] { return server.client_count() == RigctlServer::kMaxClients; }));
  auto extra = std::make_unique<QTcpSocket>();
  extra->connectToHost(QHostAddress::LocalHost, server.port());
  EXPECT_TRUE(spin_until([&] { return extra->state() == QAbstractSocket::UnconnectedState; }));
  for (auto& c : clients) EXPECT_EQ(ask(*c, "f\n", 1), "7074000\n");
}

TEST_F(RigctlServerTest, ListensOnTheAddressNamedOnly) {
  RigctlServer second(receiver);
  const std::string taken = second.listen("127.0.0.1", server.port());
  EXPECT_NE(taken.find(std::to_string(server.port())), std::string::npos) << taken;
  EXPECT_FALSE(second.is_listening());
  EXPECT_NE(second.listen("localhost-ish", 4532), "");
}

TEST(ListenAddress, ReadsAddressAndPort) {
  struct Case {
    const char* text;
    bool ok;
    const char* address;
    int port;
  };
  const Case cases[] = {
      {"4532", true, "127.0.0.1", 4532},
      {"0.0.0.0:4533", true, "0.0.0.0", 4533},
      {"192.168.1.5:1", true, "192.168.1.5", 1},
      {"[::1]:65535", true, "::1", 65535},
      {"", false, "", 0},
      {"0", false, "", 0},
      {"65536", false, "", 0},
      {"-1", false, "", 0},
      {"45 32", false, "", 0},
      {":4532", false, "", 0},
      {"127.0.0.1:", false, "", 0},
      {"127.0.0.1", false, "", 0},
  };
  for (const Case& c : cases) {
    ListenAddress a;
    std::string error;
    ASSERT_EQ(parse_listen_address(c.text, a, error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(a.address, c.address) << c.text;
      EXPECT_EQ(a.port, c.port) << c.text;
    } else {
      EXPECT_NE(error, "") << c.text;
    }
  }
}

}  // namespace
}  // namespace zerbin
