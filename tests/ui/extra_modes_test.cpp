// The extra modes in the window: off by default, and then the window, its
// pixels and the command interface are as without them; switched on in the
// Modes menu, each mode selects its detector, its passband around the
// carrier and its width, and the three buttons leave it as any mode.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <cmath>
#include <map>

#include "dsp/spectrum.h"
#include "platform/toolkit/image_control.h"
#include "platform/toolkit/track_bar.h"
#include "tests/ui/window_fixture.h"
#include "ui/extra_modes.h"
#include "ui/markers.h"
#include "ui/spectrum_menu.h"
#include "ui/view_extras.h"

namespace zerbin::test {
namespace {

class ExtraModesTest : public WindowTest {
 protected:
  // The spectrum's held peaks outlive a window: each picture starts clean.
  void SetUp() override {
    WindowTest::SetUp();
    spec_hold.fill(0.0);
  }
  void TearDown() override {
    spec_hold.fill(0.0);
    WindowTest::TearDown();
  }
  void open() {
    open_window(settings_text(48000).c_str());
    ASSERT_TRUE(errors.empty()) << errors.front();
    form->show();
  }
  ExtraModes& extra() { return form->extraModes(); }
  void feed(int buffers) { feed_carrier(3013.0, 2000.0, buffers, true); }

  // Every visible widget with its place.
  std::map<QWidget*, QRect> geometries() {
    std::map<QWidget*, QRect> out;
    for (QWidget* w : form->findChildren<QWidget*>()) {
      if (w->isVisible()) out[w] = w->geometry();
    }
    return out;
  }
};

TEST_F(ExtraModesTest, OffByDefaultTheMenuOffersOnlyTheSwitchAndCommandsRefuseTheModes) {
  open();
  EXPECT_FALSE(extra().is_on());
  EXPECT_FALSE(extra().switch_action()->isChecked());
  for (QAction* a : extra().menu()->actions()) {
    EXPECT_EQ(a->isVisible(), a == extra().switch_action()) << a->text().toStdString();
  }
  for (const Mode m : ExtraModes::kModes) {
    EXPECT_FALSE(form->commands().set_mode(m)) << mode_name(m);
    EXPECT_EQ(state().mode, Mode::lsb);
  }
  // The three buttons are as they were.
  for (QPushButton* b : {form->CWBTN, form->Button2, form->Button3}) {
    EXPECT_FALSE(b->isCheckable());
  }
}

// The window as a person sees it (every widget's pixels, the spectrum
// picture with its markers) is the same whether the extra modes were never
// touched, are switched on but unused, or were used and switched off again.
TEST_F(ExtraModesTest, TheWindowsPixelsAreTheSameWithTheSwitchOffOnOrUsedAndOff) {
  open();
  const auto places = geometries();
  feed(4);
  const QImage plain = form->grab().toImage();
  const QImage picture = form->spektrum_->image().copy();
  form.reset();
  spec_hold.fill(0.0);

  for (const bool used : {false, true}) {
    open();
    extra().set_on(true);
    if (used) {
      ASSERT_TRUE(form->commands().set_mode(Mode::am));
      feed(2);
      extra().set_on(false);
      EXPECT_EQ(state().mode, Mode::lsb);  // back to the mode every run starts in
      spec_hold.fill(0.0);
      form.reset();
      open();
    }
    EXPECT_EQ(geometries().size(), places.size());
    feed(4);
    EXPECT_EQ(form->spektrum_->image(), picture) << "used " << used;
    EXPECT_EQ(form->grab().toImage(), plain) << "used " << used;
    form.reset();
    spec_hold.fill(0.0);
  }
}

struct ModeCase {
  Mode mode;
  CarrierDetector detector;
  std::int32_t width;     // the width picked for the mode's kind
  double low_hz, high_hz;  // the passband around the carrier
};

class ExtraModeCaseTest : public ::testing::WithParamInterface<ModeCase>, public ExtraModesTest {};

// Each mode from its menu item: its detector with the width picked, the
// markers around the carrier (the tuning frequency), the menu's mark, the
// mode shown; then USB, LSB and CW leave it as they leave any mode.
TEST_P(ExtraModeCaseTest, MenuItemSelectsTheDetectorWidthAndMarkers) {
  const ModeCase& c = GetParam();
  open();
  extra().set_on(true);
  form->viewExtras().set(ViewExtras::kMode, true);
  if (c.mode == Mode::nfm) {
    extra().set_fm_width(c.width);
  } else {
    extra().set_am_width(c.width);
  }
  ASSERT_TRUE(form->commands().tune_offset(-5000));
  extra().mode_action(c.mode)->trigger();
  ASSERT_EQ(state().mode, c.mode);
  const CarrierDemodulator& carrier = form->receiver().carrier();
  EXPECT_EQ(carrier.detector(), c.detector);
  EXPECT_EQ(carrier.plan(), plan_carrier_channel(c.detector, c.width, 48000));
  EXPECT_EQ(state().mark_lo, c.low_hz);
  EXPECT_EQ(state().mark_hi, c.high_hz);
  EXPECT_EQ(form->commands().status().carrier_width, c.high_hz - c.low_hz);

  // The markers on the picture: 1077 columns for 48000 Hz.
  feed(1);
  const int width = form->spektrum_->image().width();
  const MarkerColumns x = marker_columns(state(), width);
  const double px = static_cast<double>(width) / 48000;
  EXPECT_EQ(x.x_t, width / 2 + std::lround(-5000 * px));
  EXPECT_EQ(x.x_lo, width / 2 + std::lround((-5000 + c.low_hz) * px));
  EXPECT_EQ(x.x_hi, width / 2 + std::lround((-5000 + c.high_hz) * px));

  for (const Mode m : ExtraModes::kModes) {
    EXPECT_EQ(extra().mode_action(m)->isChecked(), m == c.mode) << mode_name(m);
  }
  // The mode shown names the extra mode; none of the three buttons is set.
  EXPECT_TRUE(form->viewExtras().sideband_indicator()->isVisible());
  for (QPushButton* b : {form->CWBTN, form->Button2, form->Button3}) EXPECT_FALSE(b->isChecked());

  // The CW button from an extra mode: CW on the lower sideband.
  form->CWBTN->click();
  EXPECT_EQ(state().mode, Mode::cw_lower);
  EXPECT_FALSE(extra().mode_action(c.mode)->isChecked());
  EXPECT_EQ(state().mark_lo, state().cwu);
  ASSERT_TRUE(form->commands().set_mode(c.mode));  // through the command interface
  form->Button2->click();
  EXPECT_EQ(state().mode, Mode::usb);
  EXPECT_EQ(state().mark_hi, state().ssbo);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ExtraModeCaseTest,
    ::testing::Values(ModeCase{Mode::am, CarrierDetector::kEnvelope, 6000, -3000, 3000},
                      ModeCase{Mode::am, CarrierDetector::kEnvelope, 9000, -3600, 3600},
                      ModeCase{Mode::sam, CarrierDetector::kSynchronous, 6000, -3000, 3000},
                      ModeCase{Mode::sam_upper, CarrierDetector::kSynchronousUpper, 9000, 0, 3600},
                      ModeCase{Mode::sam_lower, CarrierDetector::kSynchronousLower, 6000, -3000, 0},
                      ModeCase{Mode::nfm, CarrierDetector::kFm, 12500, -5500, 5500},
                      ModeCase{Mode::nfm, CarrierDetector::kFm, 25000, -8000, 8000}),
    [](const auto& info) {
      return std::string(mode_name(info.param.mode)) + "_" + std::to_string(info.param.width);
    });

// A new width while its kind of mode is in use takes effect at once; the
// switch and the widths come back after a restart, from the user's
// preferences, and zerbin.ini is not touched.
TEST_F(ExtraModesTest, SwitchAndWidthsAreRememberedOutsideTheSettingsFile) {
  open();
  const std::string ini = read_file("zerbin.ini");
  extra().set_on(true);
  ASSERT_TRUE(form->commands().set_mode(Mode::sam));
  extra().set_am_width(9000);
  EXPECT_EQ(form->receiver().carrier().plan(),
            plan_carrier_channel(CarrierDetector::kSynchronous, 9000, 48000));
  extra().set_fm_width(25000);  // not FM's turn: SAM keeps its plan
  EXPECT_EQ(form->receiver().carrier().detector(), CarrierDetector::kSynchronous);
  form.reset();
  EXPECT_EQ(read_file("zerbin.ini"), ini);

  open();
  EXPECT_TRUE(extra().is_on());
  EXPECT_TRUE(extra().switch_action()->isChecked());
  EXPECT_EQ(extra().widths().am_hz, 9000);
  EXPECT_EQ(extra().widths().fm_hz, 25000);
  EXPECT_EQ(state().mode, Mode::lsb);  // every run starts in LSB
  ASSERT_TRUE(form->commands().set_mode(Mode::nfm));
  EXPECT_EQ(form->receiver().carrier().plan(),
            plan_carrier_channel(CarrierDetector::kFm, 25000, 48000));
}

// A width in the preferences that is not offered falls back to the
// narrow one, with a word on standard error (read_choice's rule).
TEST_F(ExtraModesTest, AWidthThatIsNotOfferedFallsBackToTheNarrowOne) {
  {
    QSettings settings;
    settings.setValue("modes/extra", true);
    settings.setValue("modes/am_width", 7000);
    settings.setValue("modes/fm_width", "wide");
  }
  open();
  EXPECT_EQ(extra().widths().am_hz, kAmNarrowHz);
  EXPECT_EQ(extra().widths().fm_hz, kFmNarrowHz);
}

// At 8000 Hz the band cannot hold an FM channel: FM is greyed out and
// refused, the AM modes run.
TEST_F(ExtraModesTest, FmIsGreyedOutWhereTheSampleRateCannotHoldItsChannel) {
  open_window(settings_text(8000).c_str());
  ASSERT_TRUE(errors.empty()) << errors.front();
  extra().set_on(true);
  extra().menu()->popup(QPoint(0, 0));  // about to show: the marks follow
  for (const Mode m : ExtraModes::kModes) {
    EXPECT_EQ(extra().mode_action(m)->isEnabled(), m != Mode::nfm) << mode_name(m);
    EXPECT_EQ(form->commands().set_mode(m), m != Mode::nfm) << mode_name(m);
  }
  extra().menu()->hide();
}

// Click tuning in a carrier mode puts the carrier where the click was: in
// the passband's centre.
TEST_F(ExtraModesTest, ClickOnACarrierTunesToIt) {
  open();
  extra().set_on(true);
  ASSERT_TRUE(form->commands().set_mode(Mode::am));
  feed(2);
  // The carrier's column, as the spectrum shows it.
  const int width = form->spektrum_->image().width();
  const int column = width / 2 + static_cast<int>(std::lround(3013.0 * width / 48000.0));
  ASSERT_EQ(form->spektrum_->width(), width);
  QTest::mouseClick(form->spektrum_, Qt::LeftButton, {}, QPoint(column, 40));
  EXPECT_NEAR(state().tune_offset, 3013, 48000.0 / width + 10);
  const MarkerColumns x = marker_columns(state(), width);
  EXPECT_EQ(x.x_lo + x.x_hi, 2 * x.x_t);
}

}  // namespace
}  // namespace zerbin::test
