// How long the receiver takes to learn that the radio has moved: from
// rigctld's answer to a new frequency (the dummy radio, as another program
// would set it) to the radio link's reading on the window's thread. The
// link reads five times a second, so the mean is about half of 200 ms
// plus one exchange with rigctld.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>

#include "receiver/radio_link.h"
#include "tests/station/hamlib_programs.h"

namespace {

void BM_RadioFollowDelay(benchmark::State& state) {
  zerbin::test::DummyRig rig;
  if (!rig.start()) {
    state.SkipWithError("rigctld did not start");
    return;
  }
  zerbin::RadioLink link({2, rig.address().toStdString(), 0}, {});
  if (!zerbin::test::spin_until([&] { return link.state().connected; })) {
    state.SkipWithError("the link did not connect");
    return;
  }
  QTcpSocket radio;
  radio.connectToHost(QHostAddress::LocalHost, rig.port());
  radio.waitForConnected(10000);
  std::int64_t hz = 14074000;
  for (auto _ : state) {
    hz = hz == 14074000 ? 7074000 : 14074000;
    radio.write(QByteArray("F ") + QByteArray::number(static_cast<qlonglong>(hz)) + "\n");
    QByteArray answer;
    zerbin::test::spin_until([&] {
      answer += radio.readAll();
      return answer.contains('\n');
    });
    QElapsedTimer since;
    since.start();
    if (!zerbin::test::spin_until([&] { return link.state().hz == hz; })) {
      state.SkipWithError("the link did not follow");
      return;
    }
    state.SetIterationTime(static_cast<double>(since.nsecsElapsed()) * 1e-9);
  }
}
BENCHMARK(BM_RadioFollowDelay)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
