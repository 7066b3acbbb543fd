// The trim panel's extras with real widgets: off by default and then
// invisible to the window and the signal path; switched on, the readout of
// the image rejection and the gain number while the panel is open, and the
// one-click trim moving kfbar and delbar so that their handlers run.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "dsp/spectrum.h"
#include "platform/toolkit/image_control.h"
#include "platform/toolkit/track_bar.h"
#include "tests/support/iq_imbalance.h"
#include "tests/support/test_signals.h"
#include "tests/ui/window_fixture.h"
#include "ui/trim_extras.h"
#include "ui/user_settings.h"

namespace zerbin::test {
namespace {

// The whole text can be read: it fits the label's width.
bool fits(const QLabel* label) {
  return label->fontMetrics().horizontalAdvance(label->text()) <= label->width();
}

class TrimExtrasTest : public WindowTest {
 protected:
  // Feeds the recording to the window's receiver in sound-card buffers.
  void play(const std::vector<std::int16_t>& iq) {
    const std::size_t per_buffer = 2 * static_cast<std::size_t>(state().sample_rate / 8);
    for (std::size_t s = 0; s + per_buffer <= iq.size(); s += per_buffer) {
      std::vector<std::uint8_t> bytes = sample_bytes(iq.data() + s, per_buffer);
      auto size = static_cast<std::int32_t>(bytes.size());
      form->receiver().AudioIn1BufferFilled(bytes.data(), size);
    }
  }
  void switch_on() { form->trimExtras().toggle()->setChecked(true); }
  TrimExtras& extras() { return form->trimExtras(); }

  // The goal's recording: 1 dB of gain error, 5 us of skew, +3 kHz.
  const std::vector<std::int16_t> goal = imbalanced_iq(48000, 1.0, {{3000.0, 0.3}}, 1.0, 5.0);
};

TEST_F(TrimExtrasTest, OffByDefaultThePanelAndTheSignalPathAreUntouched) {
  open_window(settings_text().c_str());
  form->trimmingClick();
  EXPECT_FALSE(extras().enabled());
  EXPECT_EQ(form->receiver().capture_tap, nullptr);
  // The panel holds its five components and nothing else.
  const QList<QWidget*> children = form->trimpan->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  EXPECT_EQ(children.size(), 5);
  for (QWidget* w : children) {
    EXPECT_TRUE(w == form->IQBAl || w == form->dellb || w == form->kfbar_ || w == form->delbar_ ||
                w == form->trbt);
  }
  EXPECT_EQ(extras().strip(), nullptr);
}

// Measuring reads the capture and changes nothing: the picture and the
// output samples are the same to the bit with the extras on or off.
TEST_F(TrimExtrasTest, SwitchedOnThePictureAndTheAudioStayTheSame) {
  auto run_once = [&](bool on) {
    spec_hold.fill(0.0);
    open_window(settings_text().c_str());
    if (on) switch_on();
    play(goal);
    std::vector<std::int16_t> audio(form->receiver().out_samples.begin(),
                                    form->receiver().out_samples.end());
    QImage picture = form->spektrum_->image().copy();
    form.reset();
    return std::make_pair(picture, audio);
  };
  const auto off = run_once(false);
  const auto on = run_once(true);
  EXPECT_TRUE(off.first == on.first);
  EXPECT_EQ(off.second, on.second);
}

TEST_F(TrimExtrasTest, TheReadoutShowsTheRejectionWhileThePanelIsOpen) {
  open_window(settings_text().c_str());
  switch_on();
  EXPECT_FALSE(extras().strip()->isVisibleTo(form->Panel2));  // panel still hidden
  form->trimmingClick();
  ASSERT_TRUE(extras().strip()->isVisibleTo(form->Panel2));
  EXPECT_EQ(extras().readout()->text(), "Image rejection: no input yet");
  EXPECT_TRUE(fits(extras().readout()));
  EXPECT_EQ(extras().gain_label()->text(), "gain 1.0000");
  // The strip lies directly below the panel, as wide as it.
  EXPECT_EQ(extras().strip()->geometry().top(), form->trimpan->geometry().bottom() + 1);
  EXPECT_EQ(extras().strip()->width(), form->trimpan->width());

  play(goal);
  extras().refresh_readout();
  EXPECT_EQ(extras().readout()->text(), "Image rejection 23 dB at +3.0 kHz");
  EXPECT_TRUE(fits(extras().readout()));

  // The readout follows by itself, at most twice a second.
  play(imbalanced_iq(48000, 1.0, {{-4000.0, 0.3}}, 0.5, 0.0));
  EXPECT_TRUE(run_until([&] { return extras().readout()->text().contains("-4.0 kHz"); }, 2000));
  EXPECT_EQ(extras().readout()->text(), "Image rejection 31 dB at -4.0 kHz");

  form->kfbar_->SetPosition(9441);
  EXPECT_EQ(extras().gain_label()->text(), "gain 0.9441");

  form->trbtClick();  // SAVE hides the panel, and the extras with it
  EXPECT_FALSE(extras().strip()->isVisibleTo(form->Panel2));
  EXPECT_FALSE(extras().gain_label()->isVisibleTo(form->trimpan));
}

TEST_F(TrimExtrasTest, OneClickMovesTheSlidersThroughTheirHandlersAndSavesNothing) {
  open_window(settings_text().c_str());
  switch_on();
  form->trimmingClick();
  play(goal);
  const std::string ini = read_file("zerbin.ini");

  QTest::mouseClick(extras().trim_button(), Qt::LeftButton);
  ASSERT_TRUE(extras().searching());  // the click returns before the search ends
  EXPECT_FALSE(extras().trim_button()->isEnabled());
  int turns = 0;
  while (extras().searching() && turns < 10000) {
    QApplication::processEvents();
    ++turns;
  }
  EXPECT_GE(turns, 2) << "the search is spread over several event-loop turns";
  EXPECT_FALSE(extras().searching());

  EXPECT_EQ(form->kfbar_->Position(), 8913);
  EXPECT_EQ(form->delbar_->Position(), 50);
  // What kfbarChange and delbarChange do: the gain, the delay, the label.
  EXPECT_DOUBLE_EQ(state().iq_gain, 0.8913);
  EXPECT_EQ(state().iq_delay, 50);
  EXPECT_EQ(form->dellb->text(), "5us");
  EXPECT_TRUE(extras().readout()->text().startsWith("Trimmed: > "))
      << extras().readout()->text().toStdString();
  EXPECT_TRUE(fits(extras().readout()));
  EXPECT_EQ(read_file("zerbin.ini"), ini);

  // The live input now shows the image gone into the noise.
  play(goal);
  extras().refresh_readout();
  EXPECT_TRUE(extras().readout()->text().startsWith("Image rejection > "))
      << extras().readout()->text().toStdString();
  EXPECT_TRUE(fits(extras().readout()));
  EXPECT_GE(extras().monitor().latest().rejection_db, 60.0);

  form->trbtClick();
  EXPECT_NE(read_file("zerbin.ini").find("delay=50\r\ngain=0.8913\r\n"), std::string::npos);
}

TEST_F(TrimExtrasTest, WithoutASignalTheButtonSaysSoAndMovesNothing) {
  open_window(settings_text().c_str());
  switch_on();
  form->trimmingClick();
  play(imbalanced_iq(48000, 1.0, {}, 1.0, 5.0));
  extras().start_trim();
  ASSERT_TRUE(run_until([&] { return !extras().searching(); }, 5000));
  EXPECT_EQ(extras().readout()->text(), "No usable signal: nothing moved");
  EXPECT_TRUE(fits(extras().readout()));
  extras().refresh_readout();
  EXPECT_EQ(extras().readout()->text(), "Image rejection: no usable signal");
  EXPECT_TRUE(fits(extras().readout()));
  EXPECT_EQ(form->kfbar_->Position(), 10000);
  EXPECT_EQ(form->delbar_->Position(), 0);
  EXPECT_EQ(form->dellb->text(), "dellb");  // delbarChange never ran
}

TEST_F(TrimExtrasTest, SwitchingOffDuringASearchDropsItAndMovesNothing) {
  open_window(settings_text().c_str());
  switch_on();
  form->trimmingClick();
  play(goal);
  extras().start_trim();
  ASSERT_TRUE(extras().searching());
  extras().toggle()->setChecked(false);
  EXPECT_FALSE(extras().searching());
  test::run_for(100);
  EXPECT_EQ(form->kfbar_->Position(), 10000);
  EXPECT_EQ(form->delbar_->Position(), 0);
  extras().toggle()->setChecked(true);
  EXPECT_TRUE(extras().trim_button()->isEnabled());
}

TEST_F(TrimExtrasTest, TheSwitchIsRememberedPerUser) {
  open_window(settings_text().c_str());
  switch_on();
  EXPECT_TRUE(open_user_settings()->value(kTrimExtrasKey).toBool());
  EXPECT_NE(form->receiver().capture_tap, nullptr);
  form.reset();
  open_window(settings_text().c_str());
  EXPECT_TRUE(extras().enabled());
  extras().toggle()->setChecked(false);
  EXPECT_EQ(form->receiver().capture_tap, nullptr);
  EXPECT_FALSE(open_user_settings()->value(kTrimExtrasKey).toBool());
}

}  // namespace
}  // namespace zerbin::test
