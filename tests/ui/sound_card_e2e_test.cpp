// The whole receiver on a real sound server (a private PulseAudio with null
// sinks, started by CTest): an I/Q tone is played into the source zerbin
// records from, and what zerbin plays is recorded from the sink it plays
// to. Compared by frequency and level, since the server's latency varies.
// The window's tests run twice: with the sound devices on the window's
// thread, and on an audio thread as the program runs them (the test's body
// then holds the handler lock as a window event would, and lets it go
// whenever it waits for events).

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>

#include "platform/audio/alsa_audio_in.h"
#include "platform/audio/alsa_audio_out.h"
#include "platform/audio/audio_thread.h"
#include "platform/audio/handler_lock.h"
#include "platform/toolkit/track_bar.h"
#include "tests/support/test_signals.h"
#include "tests/support/work_folder.h"
#include "ui/device_notice.h"
#include "ui/tform1.h"
#include "ui/trim_extras.h"

namespace zerbin {
namespace {

constexpr double kOutRate = 8000.0;

class SoundCardEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.valid());
  }
  void TearDown() override {
    for (QProcess* p : {&feeder_, &recorder_}) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(2000);
      }
    }
  }

  // Plays a complex tone at `offset` Hz from the band's centre into rx;
  // `imbalance` are zerbin-iqgen's options for an imperfect sound card.
  void play_iq_tone(int offset, const QStringList& imbalance = {}) {
    const QString tone = dir_.file("tone.wav");
    ASSERT_EQ(QProcess::execute(ZERBIN_IQGEN, QStringList{"--rate", "48000", "--seconds", "12",
                                                          "--tone", QString("%1:0.3").arg(offset),
                                                          tone} +
                                                  imbalance),
              0);
    feeder_.start("paplay", {"-d", "rx", tone});
    ASSERT_TRUE(feeder_.waitForStarted(3000));
  }

  void start_recording(const QString& name) {
    recorder_.setStandardOutputFile(dir_.file(name));
    recorder_.start("parec", {"-d", "tx.monitor", "--raw", "--format=s16le", "--rate=8000",
                              "--channels=1", "--latency-msec=20"});
    ASSERT_TRUE(recorder_.waitForStarted(3000));
  }

  // Lets the recorder take `seconds` of sound (however long it takes to
  // get going), stops it and returns the last `keep_seconds` of it: the
  // start may still carry what was in flight before.
  std::vector<double> record_for(const QString& name, double seconds, double keep_seconds) {
    const QString path = dir_.file(name);
    const qint64 wanted = static_cast<qint64>(seconds * kOutRate) * 2;
    const bool enough =
        test::run_until([&] { return QFileInfo(path).size() >= wanted; }, 15000);
    recorder_.terminate();
    recorder_.waitForFinished(2000);
    EXPECT_TRUE(enough) << "only " << QFileInfo(path).size() << " bytes recorded";
    std::ifstream raw(path.toStdString(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(raw)), {});
    std::vector<double> all =
        test::channel(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                      static_cast<std::int32_t>(bytes.size()), 1, 0);
    const auto keep = std::min(all.size(), static_cast<std::size_t>(keep_seconds * kOutRate));
    return std::vector<double>(all.end() - static_cast<std::ptrdiff_t>(keep), all.end());
  }

  test::WorkFolder dir_;
  QProcess feeder_;
  QProcess recorder_;
};

// true: the devices on an audio thread.
class SoundCardThreads : public ::testing::WithParamInterface<bool>, public SoundCardEndToEnd {
 protected:
  void SetUp() override {
    SoundCardEndToEnd::SetUp();
    if (GetParam()) thread_.emplace();
  }
  AudioThread* audio_thread() { return thread_ ? &*thread_ : nullptr; }

 private:
  std::optional<AudioThread> thread_;  // outlives the window made in the test
};

// A tone 1500 Hz above the band's centre is heard at 1500 Hz in USB and
// all but vanishes in LSB.
TEST_P(SoundCardThreads, UsbHearsTheToneAboveAndLsbSuppressesIt) {
  HandlerLock::Scope window_event;
  TForm1 form(std::make_unique<AlsaAudioIn>(), std::make_unique<AlsaAudioOut>(),
              [](const std::string& text) { ADD_FAILURE() << text; }, {}, audio_thread());
  play_iq_tone(1500);

  QTest::mouseClick(form.Button2, Qt::LeftButton);  // USB
  start_recording("usb.raw");
  const std::vector<double> usb = record_for("usb.raw", 3.0, 1.2);

  QTest::mouseClick(form.Button3, Qt::LeftButton);  // LSB
  start_recording("lsb.raw");
  const std::vector<double> lsb = record_for("lsb.raw", 3.0, 1.2);

  // Input and output run on their own clocks: now and then a block is
  // played twice or not at all, and the jumps smear the tone a little.
  EXPECT_NEAR(test::dominant_frequency(usb, kOutRate), 1500.0, 30.0);
  EXPECT_GT(test::rms(usb), 1000.0);
  // Measured about -40 dB here; the bound leaves room for the server.
  EXPECT_LT(test::rms(lsb), test::rms(usb) * 0.03)
      << "USB rms " << test::rms(usb) << ", LSB rms " << test::rms(lsb);
}

// One click on "Trim" while the sound card runs: the sliders move to the
// gain and skew of the recording's imbalance, and neither the input nor
// the output runs dry or over while the search runs.
TEST_P(SoundCardThreads, OneClickTrimKeepsTheSoundGoing) {
  HandlerLock::Scope window_event;
  auto audio_in = std::make_unique<AlsaAudioIn>();
  auto audio_out = std::make_unique<AlsaAudioOut>();
  const AlsaAudioIn& in = *audio_in;
  const AlsaAudioOut& out = *audio_out;
  TForm1 form(std::move(audio_in), std::move(audio_out),
              [](const std::string& text) { ADD_FAILURE() << text; }, {}, audio_thread());
  form.trimExtras().toggle()->setChecked(true);
  form.trimming->trigger();
  play_iq_tone(3000, {"--noise", "0.0003", "--gain-error", "1", "--skew", "5"});
  ASSERT_TRUE(test::run_until(
      [&] { return form.trimExtras().readout()->text().startsWith("Image rejection 23 dB"); },
      8000))
      << form.trimExtras().readout()->text().toStdString();

  test::run_for(500);
  const std::int64_t underruns = out.Underruns();
  const std::int64_t overruns = in.Overruns();
  QTest::mouseClick(form.trimExtras().trim_button(), Qt::LeftButton);
  ASSERT_TRUE(test::run_until([&] { return !form.trimExtras().searching(); }, 5000));
  test::run_for(500);
  EXPECT_EQ(out.Underruns(), underruns);
  EXPECT_EQ(in.Overruns(), overruns);
  // 1 dB and 5 us: 8913 and 50, give or take the last step the sound
  // server's own rounding of the samples decides.
  EXPECT_NEAR(form.kfbar_->Position(), 8913, 2);
  EXPECT_NEAR(form.delbar_->Position(), 50, 1);
  test::run_for(1500);
  EXPECT_GE(form.trimExtras().monitor().latest().rejection_db, 60.0);
}

// The sound server restarts under the running receiver: the window says
// so while it is away, both streams come back by themselves, and the tone
// is heard again at the level it had, volume setting and all.
TEST_P(SoundCardThreads, ComesBackAtTheSameLevelAfterTheSoundServerRestarts) {
  HandlerLock::Scope window_event;
  TForm1 form(std::make_unique<AlsaAudioIn>(), std::make_unique<AlsaAudioOut>(),
              [](const std::string& text) { ADD_FAILURE() << text; }, {}, audio_thread());
  DeviceNotice notice(form);
  ListeningSettings quieter = form.receiver().listening.settings();
  quieter.volume_db = -6.0;
  form.receiver().listening.configure(quieter);
  QTest::mouseClick(form.Button2, Qt::LeftButton);  // USB
  play_iq_tone(1500);
  start_recording("before.raw");
  const std::vector<double> before = record_for("before.raw", 3.0, 1.2);

  const std::string socket = std::getenv("PULSE_SERVER");
  const QString dir = QString::fromStdString(
      socket.substr(socket.find(':') + 1, socket.rfind("/runtime/") - socket.find(':') - 1));
  feeder_.kill();
  feeder_.waitForFinished(2000);
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(QProcess::execute(ZERBIN_TEST_SOUND_SERVER, {"stop", dir}), 0);
  const QString lost = QString::fromUtf8("Sound output lost \u2014 reconnecting\u2026");
  ASSERT_TRUE(test::run_until(
      [&] { return notice.label()->isVisibleTo(&form) && notice.label()->text().contains(lost); },
      8000))
      << notice.label()->text().toStdString();
  ASSERT_EQ(QProcess::execute(ZERBIN_TEST_SOUND_SERVER, {"start", dir}), 0);
  ASSERT_TRUE(test::run_until([&] { return !notice.label()->isVisibleTo(&form); }, 8000))
      << notice.label()->text().toStdString();
  ::testing::internal::GetCapturedStderr();

  play_iq_tone(1500);
  start_recording("after.raw");
  const std::vector<double> after = record_for("after.raw", 3.0, 1.2);
  EXPECT_NEAR(test::dominant_frequency(after, kOutRate), 1500.0, 30.0);
  EXPECT_NEAR(test::rms(after), test::rms(before), 0.1 * test::rms(before))
      << "before " << test::rms(before) << ", after " << test::rms(after);
  EXPECT_EQ(form.receiver().listening.settings().volume_db, -6.0);
}

INSTANTIATE_TEST_SUITE_P(Devices, SoundCardThreads, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "OnAnAudioThread" : "OnTheWindowThread";
                         });

// The program itself, as started from a shell: in LSB (where it starts)
// a tone below the centre is heard, and --record keeps what was played.
TEST_F(SoundCardEndToEnd, ZerbinProgramPlaysLsbAndRecordsWhatItPlays) {
  play_iq_tone(-1200);
  QProcess zerbin;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("XDG_CONFIG_HOME", dir_.file("config"));  // not the user's own preferences
  zerbin.setProcessEnvironment(env);
  zerbin.setWorkingDirectory(dir_.path());
  zerbin.setProcessChannelMode(QProcess::ForwardedChannels);
  zerbin.start(ZERBIN_PROGRAM, {"--record", "played.wav"});
  ASSERT_TRUE(zerbin.waitForStarted(3000));

  start_recording("heard.raw");
  const std::vector<double> heard = record_for("heard.raw", 3.0, 1.2);
  zerbin.terminate();
  ASSERT_TRUE(zerbin.waitForFinished(3000));

  EXPECT_NEAR(test::dominant_frequency(heard, kOutRate), 1200.0, 30.0);
  EXPECT_GT(test::rms(heard), 1000.0);

  const test::WavContent played = test::read_wav(dir_.file("played.wav").toStdString());
  EXPECT_EQ(played.rate, 8000);
  EXPECT_EQ(played.channels, 1);
  ASSERT_GT(played.samples.size(), 16000u);
  const std::vector<double> tail(played.samples.end() - 8000, played.samples.end());
  EXPECT_NEAR(test::dominant_frequency(tail, kOutRate), 1200.0, 10.0);
}

}  // namespace
}  // namespace zerbin
