// Device choice and I/Q recording through the real test sound server,
// which has two I/Q inputs (rx, the default, and rx2) and two outputs (tx,
// the default, and tx2). ALSA reaches rx2 and tx2 by those names through
// the configuration the server writes, read by ALSA from XDG_CONFIG_HOME,
// and as the server's own "pulse:rx2.monitor" and "pulse:tx2".

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sndfile.h>

#include "platform/audio/alsa_audio_in.h"
#include "platform/audio/alsa_audio_out.h"
#include "platform/audio/sigmf_meta.h"
#include "platform/audio/sound_server_devices.h"
#include "tests/support/test_signals.h"
#include "tests/support/work_folder.h"
#include "ui/device_menu.h"
#include "ui/recording_control.h"
#include "ui/recording_names.h"
#include "ui/tform1.h"
#include "ui/user_settings.h"

namespace zerbin {
namespace {

constexpr double kOutRate = 8000.0;

std::string file_bytes(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class DevicesEndToEnd : public ::testing::Test {
 protected:
  // Before ALSA first reads its configuration, in this process and in the
  // programs it starts.
  static void SetUpTestSuite() { qputenv("XDG_CONFIG_HOME", ZERBIN_ALSA_CONFIG_HOME); }

  void SetUp() override {
    ASSERT_TRUE(dir_.valid());
  }
  void TearDown() override {
    for (const QString& module : modules_) QProcess::execute("pactl", {"unload-module", module});
    for (QProcess* p : processes_) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(2000);
      }
      delete p;
    }
  }

  QProcess* process() {
    processes_.push_back(new QProcess);
    return processes_.back();
  }

  // Plays an I/Q recording made by zerbin-iqgen into a null sink.
  void play_into(const QString& sink, const QStringList& iqgen_args) {
    const QString file = dir_.file(sink + ".wav");
    ASSERT_EQ(QProcess::execute(ZERBIN_IQGEN,
                                QStringList{"--rate", "48000", "--seconds", "15"} + iqgen_args +
                                    QStringList{file}),
              0);
    QProcess* feeder = process();
    feeder->start("paplay", {"-d", sink, file});
    ASSERT_TRUE(feeder->waitForStarted(3000));
  }

  // Records a source as raw 16-bit frames into a file of the test folder.
  QProcess* record(const QString& source, const QString& name, int rate, int channels) {
    QProcess* recorder = process();
    recorder->setStandardOutputFile(dir_.file(name));
    recorder->start("parec", {"-d", source, "--raw", "--format=s16le",
                              QString("--rate=%1").arg(rate),
                              QString("--channels=%1").arg(channels), "--latency-msec=20"});
    EXPECT_TRUE(recorder->waitForStarted(3000));
    return recorder;
  }

  static void stop(QProcess* p) {
    p->terminate();
    p->waitForFinished(2000);
  }

  std::vector<double> mono(const QString& name) {
    const std::string bytes = file_bytes(dir_.file(name));
    return test::channel(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                         static_cast<std::int32_t>(bytes.size()), 1, 0);
  }

  // A null sink with a description, as a sound card's sink has, taken
  // away again after the test.
  void add_named_sink(const QString& name, const QString& description) {
    QProcess pactl;
    pactl.start("pactl", {"load-module", "module-null-sink", "sink_name=" + name,
                          "sink_properties='device.description=\"" + description + "\"'"});
    ASSERT_TRUE(pactl.waitForFinished(5000));
    ASSERT_EQ(pactl.exitCode(), 0) << pactl.readAllStandardError().toStdString();
    modules_.push_back(QString::fromUtf8(pactl.readAllStandardOutput()).trimmed());
  }

  test::WorkFolder dir_;
  std::vector<QProcess*> processes_;
  QStringList modules_;
};

std::vector<double> last_seconds(const std::vector<double>& x, double seconds) {
  const auto keep = std::min(x.size(), static_cast<std::size_t>(seconds * kOutRate));
  return std::vector<double>(x.end() - static_cast<std::ptrdiff_t>(keep), x.end());
}

// The program started on the second card: it hears what comes into rx2
// (not rx) and plays on tx2 (not tx).
TEST_F(DevicesEndToEnd, ProgramRecordsAndPlaysOnTheDevicesNamedOnItsCommandLine) {
  play_into("rx", {"--tone", "-700:0.3"});
  play_into("rx2", {"--tone", "-1200:0.3"});
  QProcess* zerbin = process();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  zerbin->setProcessEnvironment(env);
  zerbin->setWorkingDirectory(dir_.path());
  zerbin->setProcessChannelMode(QProcess::ForwardedChannels);
  zerbin->start(ZERBIN_PROGRAM, {"--input", "rx2", "--output", "tx2"});
  ASSERT_TRUE(zerbin->waitForStarted(3000));

  QProcess* chosen = record("tx2.monitor", "tx2.raw", 8000, 1);
  QProcess* other = record("tx.monitor", "tx.raw", 8000, 1);
  ASSERT_TRUE(test::run_until(
      [&] { return QFileInfo(dir_.file("tx2.raw")).size() >= 3 * 16000; }, 15000));
  stop(chosen);
  stop(other);
  const std::vector<double> heard = last_seconds(mono("tx2.raw"), 1.2);
  const std::vector<double> elsewhere = last_seconds(mono("tx.raw"), 1.2);
  EXPECT_NEAR(test::dominant_frequency(heard, kOutRate), 1200.0, 30.0);
  EXPECT_GT(test::rms(heard), 1000.0);
  EXPECT_LT(test::rms(elsewhere), 1.0) << "the default output must stay silent";
}

QAction* device_action(QMenu* menu, const QString& section_device, int nth_section) {
  int section = -1;
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) ++section;
    else if (section == nth_section && action->data().toString() == section_device) return action;
  }
  return nullptr;
}

// Switching the input in the menu restarts only the input: the output
// plays on without a gap longer than one buffer, then with the new input.
TEST_F(DevicesEndToEnd, SwitchingTheInputFromTheMenuKeepsTheOutputGoing) {
  play_into("rx", {"--tone", "-700:0.3"});
  play_into("rx2", {"--tone", "-1500:0.3"});
  auto out_owned = std::make_unique<AlsaAudioOut>();
  AlsaAudioOut* out = out_owned.get();
  TForm1 form(std::make_unique<AlsaAudioIn>(), std::move(out_owned),
              [](const std::string& text) { ADD_FAILURE() << text; });
  DeviceMenu devices(form);
  QProcess* recorder = record("tx.monitor", "out.raw", 8000, 1);
  // The input's signal reaches the output after the server's latency
  // (about two seconds here): wait until a second of it is heard.
  ASSERT_TRUE(test::run_until(
      [&] {
        const std::vector<double> so_far = mono("out.raw");
        return so_far.size() > 8000 &&
               test::rms(last_seconds(so_far, 1.0)) > 1000.0;
      },
      15000));
  const std::int64_t underruns_before = out->Underruns();
  const qint64 switched_at = QFileInfo(dir_.file("out.raw")).size() / 2;

  emit devices.menu()->aboutToShow();  // the list as the user opens it
  QAction* rx2 = device_action(devices.menu(), "pulse:rx2.monitor", 0);
  ASSERT_NE(rx2, nullptr) << "rx2 is not listed among the inputs";
  EXPECT_TRUE(device_action(devices.menu(), "default", 0)->isChecked());
  rx2->trigger();

  // Long enough for the new input to come through the same latency.
  ASSERT_TRUE(test::run_until(
      [&] { return QFileInfo(dir_.file("out.raw")).size() / 2 >= switched_at + 5 * 8000; },
      15000));
  stop(recorder);
  EXPECT_EQ(out->Underruns(), underruns_before);
  EXPECT_EQ(open_user_settings()->value(kInputDeviceKey).toString(), "pulse:rx2.monitor");
  emit devices.menu()->aboutToShow();
  EXPECT_TRUE(device_action(devices.menu(), "pulse:rx2.monitor", 0)->isChecked());

  const std::vector<double> heard = mono("out.raw");
  const std::vector<double> before(heard.begin() + switched_at - 8000,
                                   heard.begin() + switched_at);
  EXPECT_NEAR(test::dominant_frequency(before, kOutRate), 700.0, 30.0);
  EXPECT_NEAR(test::dominant_frequency(last_seconds(heard, 1.0), kOutRate), 1500.0, 30.0);
  // From the first sound on, no run of near-zero samples (a gap) longer
  // than one output buffer (1000 samples, 125 ms), across the switch.
  std::size_t n = 0;
  while (n < heard.size() && std::abs(heard[n]) < 1000.0) ++n;
  std::size_t run = 0, longest = 0;
  for (; n < heard.size(); ++n) {
    run = std::abs(heard[n]) < 30.0 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_LE(longest, 1000u);
}

// The sound server's sinks and sources by their descriptions, in the
// program's list and in the menu, under the name --input/--output take;
// ALSA's plug-ins are not among them.
TEST_F(DevicesEndToEnd, DevicesAreListedByTheServersNamesInTheProgramAndTheMenu) {
  add_named_sink("station_rx", "Station receiver");
  QProcess zerbin;
  zerbin.start(ZERBIN_PROGRAM, {"--list-devices"});
  ASSERT_TRUE(zerbin.waitForFinished(10000));
  EXPECT_EQ(zerbin.exitCode(), 0);
  const QStringList lines = QString::fromUtf8(zerbin.readAllStandardOutput()).split('\n');
  for (const QString& expected :
       {QString("input\tdefault\tThe system's default device"),
        QString("output\tdefault\tThe system's default device"),
        QString("output\tpulse:station_rx\tStation receiver"),
        QString("input\tpulse:station_rx.monitor\tMonitor of Station receiver"),
        QString("input\tpulse:rx2.monitor\tMonitor of Null Output"),
        QString("output\tpulse:tx2\tNull Output")}) {
    EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << " is not in\n"
                                          << lines.join('\n').toStdString();
  }
  for (const QString& line : lines) {
    if (line.isEmpty()) continue;
    const QStringList fields = line.split('\t');
    ASSERT_EQ(fields.size(), 3) << line.toStdString();
    EXPECT_TRUE(fields[0] == "input" || fields[0] == "output") << line.toStdString();
    for (const char* plugin : {"jack", "oss", "speex", "upmix", "vdownmix", "lavrate", "samplerate"}) {
      EXPECT_NE(fields[1], plugin) << "a plug-in is listed as a device";
    }
  }

  TForm1 form(std::make_unique<AlsaAudioIn>(), std::make_unique<AlsaAudioOut>(),
              [](const std::string& text) { ADD_FAILURE() << text; });
  DeviceMenu devices(form);
  emit devices.menu()->aboutToShow();
  QAction* sink = device_action(devices.menu(), "pulse:station_rx", 1);
  ASSERT_NE(sink, nullptr);
  EXPECT_EQ(sink->text(), "Station receiver  (pulse:station_rx)");
  EXPECT_NE(device_action(devices.menu(), "pulse:station_rx.monitor", 0), nullptr);
  EXPECT_TRUE(devices.switch_output("pulse:station_rx"));
  EXPECT_EQ(open_user_settings()->value(kOutputDeviceKey).toString(), "pulse:station_rx");
  open_user_settings()->remove(kOutputDeviceKey);
}

// A server's name with characters ALSA's argument syntax would split on
// is passed in double quotes; ALSA opens the quoted form.
TEST_F(DevicesEndToEnd, ServerNamesThatNeedQuotingReachTheServer) {
  EXPECT_EQ(sound_server_device_name("tx2"), "pulse:tx2");
  EXPECT_EQ(sound_server_device_name("usb card:1,2 \"x\""), "pulse:\"usb card:1,2 \\\"x\\\"\"");
  TForm1 form(std::make_unique<AlsaAudioIn>(), std::make_unique<AlsaAudioOut>(),
              [](const std::string& text) { ADD_FAILURE() << text; });
  DeviceMenu devices(form);
  EXPECT_TRUE(devices.switch_output("pulse:\"tx2\""));
  // The receiver's stream is on the server's sink tx2.
  const auto lines = [](const QStringList& args) {
    QProcess pactl;
    pactl.start("pactl", args);
    pactl.waitForFinished(3000);
    return QString::fromUtf8(pactl.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  };
  QString tx2;
  for (const QString& line : lines({"list", "short", "sinks"})) {
    if (line.section('\t', 1, 1) == "tx2") tx2 = line.section('\t', 0, 0);
  }
  ASSERT_FALSE(tx2.isEmpty());
  EXPECT_TRUE(test::run_until(
      [&] {
        const QStringList inputs = lines({"list", "short", "sink-inputs"});
        return std::any_of(inputs.begin(), inputs.end(),
                           [&](const QString& l) { return l.section('\t', 1, 1) == tx2; });
      },
      10000));
  open_user_settings()->remove(kOutputDeviceKey);
}

// A device that cannot be opened is named in the window (a message that
// does not block it) and is not remembered; the stream goes back to the
// device it had, still ticked, and the other stream plays on.
TEST_F(DevicesEndToEnd, DeviceThatCannotBeOpenedIsNamedInTheWindowAndNotKept) {
  auto in_owned = std::make_unique<AlsaAudioIn>();
  AlsaAudioIn* in = in_owned.get();
  auto out_owned = std::make_unique<AlsaAudioOut>();
  AlsaAudioOut* out = out_owned.get();
  TForm1 form(std::move(in_owned), std::move(out_owned),
              [](const std::string& text) { ADD_FAILURE() << text; });
  DeviceMenu devices(form);
  form.show();
  ASSERT_TRUE(in->Running());
  EXPECT_FALSE(devices.switch_input("nosuch"));
  test::run_for(100);
  QMessageBox* message = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) message = box;
  }
  ASSERT_NE(message, nullptr);
  EXPECT_FALSE(message->isModal());
  EXPECT_TRUE(message->text().contains("cannot open sound input \"nosuch\""))
      << message->text().toStdString();
  EXPECT_TRUE(message->text().endsWith("; staying on \"default\"")) << message->text().toStdString();
  EXPECT_FALSE(message->text().contains('\n'));
  EXPECT_TRUE(in->Running());
  EXPECT_TRUE(out->Running());
  EXPECT_FALSE(open_user_settings()->contains(kInputDeviceKey));
  emit devices.menu()->aboutToShow();
  EXPECT_TRUE(device_action(devices.menu(), "default", 0)->isChecked());
  message->close();
}

// An I/Q recording from the window holds exactly the bytes the sound
// server delivered: the same as a parec capture of the same source over
// the same time, from wherever the recording began.
TEST_F(DevicesEndToEnd, IqRecordingFromTheWindowIsByteIdenticalToTheServersSignal) {
  play_into("rx", {"--noise", "0.2"});
  auto in_owned = std::make_unique<AlsaAudioIn>();
  AlsaAudioIn* in = in_owned.get();
  TForm1 form(std::move(in_owned), std::make_unique<AlsaAudioOut>(),
              [](const std::string& text) { ADD_FAILURE() << text; });
  RecordingControl recording(form);
  set_recording_folder(dir_.file("recordings"));
  QProcess* reference = record("rx.monitor", "reference.raw", 48000, 2);
  test::run_for(700);

  QAction* record_iq = recording.menu()->actions().first();
  ASSERT_EQ(record_iq->text(), "Record I/Q input");
  record_iq->trigger();
  ASSERT_TRUE(test::run_until([&] { return recording.iq().frames_written() >= 2 * 48000; }, 15000));
  record_iq->trigger();
  test::run_for(700);
  stop(reference);
  EXPECT_EQ(in->Overruns(), 0);

  const QStringList files = QDir(dir_.file("recordings")).entryList({"*_iq.wav"});
  ASSERT_EQ(files.size(), 1);
  const QString path = dir_.file("recordings/" + files.first());
  const std::string wav = file_bytes(path);
  const std::int64_t offset = wav_data_offset(path.toStdString());
  ASSERT_GT(offset, 0);
  const std::string recorded = wav.substr(offset);
  const std::string delivered = file_bytes(dir_.file("reference.raw"));
  ASSERT_GE(recorded.size(), 2u * 48000 * 4);
  // Where the recording began within the reference: its first 256 bytes
  // of noise occur there once.
  const std::size_t start = delivered.find(recorded.substr(0, 256));
  ASSERT_NE(start, std::string::npos) << "the recording's start is not in the reference";
  EXPECT_EQ(start % 4, 0u);
  ASSERT_LE(start + recorded.size(), delivered.size());
  EXPECT_TRUE(delivered.compare(start, recorded.size(), recorded) == 0)
      << "the recording differs from what the server delivered";
}

// --record-iq from the command line, and the program killed with SIGKILL
// while it records: the file opens and reads to its last whole buffer.
TEST_F(DevicesEndToEnd, ProgramRecordingIqKilledMidWayLeavesAFileToItsLastWholeBuffer) {
  play_into("rx", {"--noise", "0.2"});
  QProcess* zerbin = process();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  zerbin->setProcessEnvironment(env);
  zerbin->setWorkingDirectory(dir_.path());
  zerbin->setProcessChannelMode(QProcess::ForwardedChannels);
  zerbin->start(ZERBIN_PROGRAM, {"--record-iq", "iq.wav"});
  ASSERT_TRUE(zerbin->waitForStarted(3000));
  const QString path = dir_.file("iq.wav");
  ASSERT_TRUE(test::run_until([&] { return QFileInfo(path).size() > 5 * 24000; }, 15000));
  ::kill(static_cast<pid_t>(zerbin->processId()), SIGKILL);
  zerbin->waitForFinished(3000);
  EXPECT_EQ(zerbin->exitStatus(), QProcess::CrashExit);

  SF_INFO info{};
  SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_READ, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  EXPECT_EQ(info.samplerate, 48000);
  EXPECT_EQ(info.channels, 2);
  EXPECT_GE(info.frames, 5 * 6000);
  EXPECT_EQ(info.frames % 6000, 0) << info.frames;  // whole buffers of 6000 frames
  std::vector<short> all(static_cast<std::size_t>(info.frames) * 2);
  EXPECT_EQ(sf_readf_short(file, all.data(), info.frames), info.frames);
  sf_close(file);
  EXPECT_GT(std::count_if(all.end() - 1000, all.end(), [](short v) { return v != 0; }), 900)
      << "the last buffer holds the signal";

  SigmfRecording meta;
  ASSERT_EQ(read_sigmf_meta(dir_.file("iq.sigmf-meta").toStdString(), meta), "");
  EXPECT_EQ(meta.sample_rate, 48000);
  EXPECT_EQ(meta.frequency_hz, 7074000.0);
}

}  // namespace
}  // namespace zerbin
