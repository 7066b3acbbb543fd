/*
 * Runs Hamlib's rigctld and rigctl as child processes for tests, and waits on them without
 * stalling Qt. spin_until polls a condition while handling events in short slices, so a server
 * inside the test process keeps answering while a child talks to it. DummyRig keeps one rigctld in
 * a temporary folder and treats it as ready only once a TCP connect succeeds. rigctl runs a client
 * to its end, killing it on timeout, and hands back its exit code and output.
 */
#include "tests/station/hamlib_programs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace zerbin::test {

bool spin_until(const std::function<bool()>& done, int ms) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

std::uint16_t free_port() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

DummyRig::DummyRig(std::uint16_t port) : port_(port != 0 ? port : free_port()) {
  process_.setWorkingDirectory(dir_.path());
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.setStandardOutputFile(QProcess::nullDevice());
}

DummyRig::~DummyRig() { kill(); }

bool DummyRig::start() {
  process_.start(QStringLiteral("rigctld"),
                 {"-m", "1", "-T", "127.0.0.1", "-t", QString::number(port_)});
  if (!process_.waitForStarted(10000)) return false;
  // Ready once it takes a connection (it binds a moment after it starts).
  return spin_until([this] {
    // A server that has exited ends the wait at once; the state check after spin_until then turns
    // that into false.
    if (process_.state() != QProcess::Running) return true;
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port_);
    return probe.waitForConnected(200);
  }) && process_.state() == QProcess::Running;
}

void DummyRig::kill() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.kill();
  process_.waitForFinished(10000);
}

RigctlRun rigctl(std::uint16_t port, const QStringList& commands) {
  QTemporaryDir dir;
  QProcess process;
  process.setWorkingDirectory(dir.path());
  process.start(QStringLiteral("rigctl"),
                QStringList{"-m", "2", "-r", QStringLiteral("127.0.0.1:%1").arg(port)} + commands);
  RigctlRun run;
  if (!process.waitForStarted(10000)) return run;
  // Waits for spin_until's default 20 s. A client still running then is killed below, so the reads
  // that follow get whatever it wrote.
  run.finished = spin_until([&] { return process.state() == QProcess::NotRunning; });
  if (!run.finished) {
    process.kill();
    process.waitForFinished(10000);
  }
  run.exit_code = process.exitCode();
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  run.err = QString::fromUtf8(process.readAllStandardError());
  return run;
}

}  // namespace zerbin::test
