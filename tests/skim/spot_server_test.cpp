// zerbin-skim --spot-server with real TCP clients: each that logs in gets
// the spot line; one that floods garbage and a line too long first still
// does; one that never logs in gets none; clients beyond the limit are
// turned away; the server listens on loopback.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include "receiver/spot_server.h"
#include "tests/skim/cw_corpus.h"
#include "tests/support/work_folder.h"

namespace zerbin::corpus {
namespace {

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "spot_server_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication instance(argc, argv);
  return instance;
}

std::uint16_t free_port() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// Reads what has come until `until` is in it or the time is up.
bool read_until(QTcpSocket& socket, QByteArray& got, const QByteArray& until, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!got.contains(until) && clock.elapsed() < ms) {
    socket.waitForReadyRead(100);
    got += socket.readAll();
  }
  return got.contains(until);
}

TEST(SpotServer, ClientsThatLogInGetTheSpots) {
  app();
  test::WorkFolder folder;
  ASSERT_TRUE(folder.valid());
  Band band;
  CwSignal s;
  s.text = "CQ DE DL1ABC DL1ABC K";
  s.wpm = 32.0;
  s.offset_hz = 2300.0;
  s.snr_db = 15.0;
  // Two seconds of noise first: the clients log in well before the call
  // comes, however busy the machine.
  s.start_s = 2.0;
  band.senders = {s};
  band.seconds = s.start_s + keyed_seconds(s) + 1.0;  // about 9 s, played as if live
  const std::string wav = folder.file("band.wav").toStdString();
  ASSERT_EQ(write_iq_wav(wav, band.rate, make_band(band)), "");

  const std::uint16_t port = free_port();
  QProcess skim;
  skim.start(ZERBIN_SKIM, {"--lo", "7000", "--spot-server", QString::number(port),
                           QString::fromStdString(wav)});
  ASSERT_TRUE(skim.waitForStarted(10000));
  // It says where it listens once it does.
  QElapsedTimer clock;
  clock.start();
  QByteArray err;
  while (!err.contains("spot server on 127.0.0.1:") && clock.elapsed() < 20000) {
    skim.waitForReadyRead(100);
    err += skim.readAllStandardError();
  }
  ASSERT_TRUE(err.contains("spot server on 127.0.0.1:" + QByteArray::number(port))) << err.toStdString();

  auto connect_client = [&] {
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(socket->waitForConnected(5000));
    return socket;
  };
  auto plain = connect_client();
  auto flooder = connect_client();
  auto silent = connect_client();
  QByteArray plain_got, flooder_got, silent_got;
  ASSERT_TRUE(read_until(*plain, plain_got, "Please enter your call: ", 5000));
  plain->write("OK1ZB\r\n");
  ASSERT_TRUE(read_until(*plain, plain_got, "OK1ZB de ZERBIN-# >", 5000)) << plain_got.toStdString();

  // Garbage: telnet negotiation, binary bytes and a line far too long (one
  // line: three bad logins would end the session), then a login.
  QByteArray garbage("\xff\xfd\x18\xff\xfb\x01", 6);
  for (int i = 0; i < 4096; ++i) {
    const char c = static_cast<char>(i * 37);
    if (c != '\r' && c != '\n') garbage += c;
  }
  garbage += QByteArray(20000, 'Z') + "\r\n";
  flooder->write(garbage);
  flooder->write("dl2xyz\r\n");
  ASSERT_TRUE(read_until(*flooder, flooder_got, "DL2XYZ de ZERBIN-# >", 5000)) << flooder_got.toStdString();

  // Beyond the limit a client is closed at once.
  std::vector<std::unique_ptr<QTcpSocket>> fill;
  for (int i = 3; i < SpotServer::kMaxClients; ++i) fill.push_back(connect_client());
  auto extra = connect_client();
  clock.restart();
  while (extra->state() == QAbstractSocket::ConnectedState && clock.elapsed() < 5000) extra->waitForDisconnected(100);
  EXPECT_NE(extra->state(), QAbstractSocket::ConnectedState);

  const QByteArray spot = "DX de ZERBIN-#:  7002.3  DL1ABC       CW ";
  EXPECT_TRUE(read_until(*plain, plain_got, spot, 20000)) << plain_got.toStdString();
  EXPECT_TRUE(read_until(*flooder, flooder_got, spot, 5000)) << flooder_got.toStdString();
  read_until(*silent, silent_got, "never", 500);
  EXPECT_EQ(silent_got, "Please enter your call: ");

  // At the end of the recording the summary, and the clients are let go.
  ASSERT_TRUE(skim.waitForFinished(30000));
  EXPECT_EQ(skim.exitCode(), 0);
  EXPECT_TRUE(skim.readAllStandardOutput().contains("\tCQ DE DL1ABC DL1ABC K\n"));
  plain->waitForDisconnected(5000);
  EXPECT_NE(plain->state(), QAbstractSocket::ConnectedState);
}

TEST(SpotServer, ListensOnLoopbackUnlessAnAddressIsNamed) {
  app();
  SpotServer server("ZERBIN-#");
  EXPECT_EQ(server.listen("127.0.0.1", 0), "");
  EXPECT_NE(server.listen("no.such.address", 0), "");
  EXPECT_NE(server.listen("127.0.0.1", server.port()).find("cannot listen"), std::string::npos);
}

}  // namespace
}  // namespace zerbin::corpus
