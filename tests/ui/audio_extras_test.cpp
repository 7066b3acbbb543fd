// The listening extras in the window: the "Audio" submenu switches them,
// the audio panel appears only when asked for, every choice is remembered
// per user and none reaches zerbin.ini; with all of them off the window
// and the receiver are as they always were.

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QWidget>
#include <algorithm>
#include <map>
#include <string>

#include "tests/support/stderr_capture.h"
#include "tests/ui/window_fixture.h"
#include "ui/audio_extras.h"
#include "ui/meter_bar.h"
#include "ui/spectrum_menu.h"
#include "ui/user_settings.h"

namespace zerbin::test {
namespace {

class AudioExtrasTest : public WindowTest {
 protected:
  void open() { open_window(settings_text().c_str()); }
  AudioExtras& extras() { return form->audioExtras(); }
  void trigger(const char* text) {
    QAction* a = extras().action(text);
    ASSERT_NE(a, nullptr) << text;
    a->trigger();
  }
};

// Every widget's place, by object address, except the audio panel's own.
std::map<const QWidget*, QRect> geometries(QWidget* root, const QWidget* skip) {
  std::map<const QWidget*, QRect> all;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (skip != nullptr && (w == skip || skip->isAncestorOf(w))) continue;
    all[w] = w->geometry();
  }
  return all;
}

TEST_F(AudioExtrasTest, AllOffTheWindowLooksAndPlaysAsAlways) {
  open();
  form->show();
  EXPECT_FALSE(extras().panel()->isVisible());
  EXPECT_FALSE(form->receiver().listening.settings().anything_on());
  EXPECT_FALSE(form->receiver().low_latency());
  EXPECT_EQ(form->AudioOut1->BufferSize, 2000);

  // The hidden panel draws nothing and moves nothing: without it the
  // window is the same, pixel for pixel.
  QApplication::processEvents();
  const QImage with_panel = form->grab().toImage();
  const auto places = geometries(form.get(), extras().panel());
  delete extras().panel();
  QApplication::processEvents();
  const QImage without = form->grab().toImage();
  int differing = 0;
  for (int y = 0; y < without.height(); ++y) {
    for (int x = 0; x < without.width(); ++x) differing += without.pixel(x, y) != with_panel.pixel(x, y);
  }
  EXPECT_EQ(without.size(), with_panel.size());
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(geometries(form.get(), nullptr), places);

  // Nothing written to the user's preferences either.
  EXPECT_TRUE(open_user_settings()->allKeys().isEmpty());
}

TEST_F(AudioExtrasTest, MenuSwitchesReachTheReceiverAndAreRemembered) {
  open();
  const std::string ini = read_file("zerbin.ini");
  trigger("AGC fast (CW)");
  trigger("Noise reduction");
  trigger("Auto-notch (SSB)");
  trigger("Noise blanker");
  trigger("Blanker level 30 dB (blanks less)");
  const ListeningSettings s = form->receiver().listening.settings();
  EXPECT_TRUE(s.noise_blanker);
  EXPECT_EQ(s.blanker_db, 30.0);
  EXPECT_TRUE(s.agc);
  EXPECT_EQ(s.agc_speed, AgcSpeed::kFast);
  EXPECT_TRUE(s.noise_reduction);
  EXPECT_TRUE(s.notch);
  EXPECT_EQ(read_file("zerbin.ini"), ini);

  form.reset();
  open();
  const ListeningSettings again = form->receiver().listening.settings();
  EXPECT_TRUE(again.agc);
  EXPECT_EQ(again.agc_speed, AgcSpeed::kFast);
  EXPECT_TRUE(again.noise_reduction);
  EXPECT_TRUE(extras().action("AGC fast (CW)")->isChecked());
  EXPECT_TRUE(extras().action("Noise reduction")->isChecked());
  EXPECT_TRUE(again.noise_blanker);
  EXPECT_EQ(again.blanker_db, 30.0);
  EXPECT_TRUE(extras().action("Blanker level 30 dB (blanks less)")->isChecked());

  trigger("AGC off");
  trigger("Noise reduction");
  trigger("Auto-notch (SSB)");
  trigger("Noise blanker");
  EXPECT_FALSE(form->receiver().listening.settings().anything_on());
}

// Preferences edited by hand: a value that is not of its kind falls back to
// its default, said in one line naming the key and the file; the receiver
// stays audible (a volume of nan dB would silence it for good).
struct BadPreference {
  const char* key;
  const char* text;
};

void PrintTo(const BadPreference& c, std::ostream* os) { *os << c.key << "=" << c.text; }

class BadPreferenceTest : public ::testing::WithParamInterface<BadPreference>, public AudioExtrasTest {};

TEST_P(BadPreferenceTest, FallsBackToItsDefaultWithANotice) {
  open_user_settings()->setValue(GetParam().key, QString(GetParam().text));
  StderrCapture err;
  open();
  const std::string said = err.text();
  const std::string file = open_user_settings()->fileName().toStdString();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find(std::string(GetParam().key) + "=" + GetParam().text + " in " + file),
            std::string::npos)
      << said;

  const AudioPreferences loaded = AudioPreferences::load();
  const AudioPreferences defaults;
  EXPECT_EQ(loaded.agc, defaults.agc);
  EXPECT_EQ(loaded.volume_db, defaults.volume_db);
  EXPECT_EQ(loaded.notch, defaults.notch);
  EXPECT_EQ(loaded.smeter_offset_db, defaults.smeter_offset_db);
  const ListeningSettings s = form->receiver().listening.settings();
  EXPECT_EQ(s.volume_db, 0.0);
  EXPECT_FALSE(s.anything_on());
}

INSTANTIATE_TEST_SUITE_P(
    Values, BadPreferenceTest,
    ::testing::Values(BadPreference{"audio/volume_db", "nan"},
                      BadPreference{"audio/volume_db", "inf"},
                      BadPreference{"audio/volume_db", "-1e999"},
                      BadPreference{"audio/volume_db", "25"},
                      BadPreference{"audio/volume_db", "loud"},
                      BadPreference{"audio/smeter_offset_db", "nan"},
                      BadPreference{"audio/smeter_offset_db", "1e300"},
                      BadPreference{"audio/agc", "medium"},
                      BadPreference{"audio/notch", "maybe"}));

TEST_F(AudioExtrasTest, MeterAloneShowsOnlyTheBar) {
  open();
  form->show();
  trigger("Signal meter");
  EXPECT_TRUE(extras().panel()->isVisible());
  EXPECT_TRUE(extras().meter_bar()->isVisible());
  EXPECT_FALSE(extras().volume_slider()->isVisible());
  EXPECT_TRUE(form->receiver().listening.settings().meter);
  // A block through the receiver and the bar reads it.
  std::vector<std::uint8_t> silence(form->AudioIn1->BufferSize, 0);
  std::int32_t size = static_cast<std::int32_t>(silence.size());
  form->receiver().AudioIn1BufferFilled(silence.data(), size);
  extras().refresh();
  EXPECT_TRUE(extras().meter_bar()->text().startsWith("S0")) << extras().meter_bar()->text().toStdString();
  trigger("Signal meter");
  EXPECT_FALSE(extras().panel()->isVisible());
}

TEST_F(AudioExtrasTest, PanelVolumeAndLatency) {
  open();
  form->show();
  trigger("Audio panel (volume, latency)");
  EXPECT_TRUE(extras().volume_slider()->isVisible());
  EXPECT_FALSE(extras().meter_bar()->isVisible());
  EXPECT_EQ(extras().latency_label()->text(), QString::fromUtf8("Latency \u2013"));
  extras().volume_slider()->setValue(-12);
  EXPECT_EQ(form->receiver().listening.settings().volume_db, -12.0);
  EXPECT_EQ(open_user_settings()->value("audio/volume_db").toDouble(), -12.0);
  EXPECT_EQ(latency_text(0.6149), "Latency 0.61 s");
  // The playback's underruns beside the latency, as the output counts them.
  EXPECT_TRUE(extras().underrun_label()->isVisible());
  extras().refresh();
  EXPECT_EQ(extras().underrun_label()->text(), underrun_text(form->AudioOut1->Underruns()));
  EXPECT_EQ(underrun_text(3), "Underruns 3");
}

TEST_F(AudioExtrasTest, LowLatencyRestartsPlaybackWithShortBuffersAndBack) {
  open();
  trigger("Low-latency playback");
  EXPECT_TRUE(form->receiver().low_latency());
  EXPECT_EQ(form->AudioOut1->BufferSize, 160);
  EXPECT_EQ(form->AudioOut1->NumBuffers, 6);
  trigger("Low-latency playback");
  EXPECT_FALSE(form->receiver().low_latency());
  EXPECT_EQ(form->AudioOut1->BufferSize, 2000);
  EXPECT_EQ(form->AudioOut1->NumBuffers, 4);
}

}  // namespace
}  // namespace zerbin::test
