#pragma once

// Hamlib's own programs for the tests, each run in a temporary folder:
// rigctld with the dummy radio (model 1) as the radio beside the receiver,
// and rigctl with the network model (2) as a client. Both are waited for
// with the Qt event loop running, so a server in this process answers.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>

namespace zerbin::test {

// Runs Qt's events until `done` holds or `ms` have passed; whether it held.
bool spin_until(const std::function<bool()>& done, int ms = 20000);

// A TCP port on 127.0.0.1 that was free a moment ago.
std::uint16_t free_port();

// `rigctld -m 1 -T 127.0.0.1 -t PORT`, killed with the object.
class DummyRig {
 public:
  explicit DummyRig(std::uint16_t port = 0);
  ~DummyRig();
  // Starts it and waits until it takes connections; false if it did not.
  bool start();
  void kill();
  std::uint16_t port() const { return port_; }
  QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

 private:
  QTemporaryDir dir_;
  std::uint16_t port_;
  QProcess process_;
};

struct RigctlRun {
  bool finished = false;
  int exit_code = -1;
  QString out;
  QString err;
};

// `rigctl -m 2 -r 127.0.0.1:PORT COMMAND...`.
RigctlRun rigctl(std::uint16_t port, const QStringList& commands);

}  // namespace zerbin::test
