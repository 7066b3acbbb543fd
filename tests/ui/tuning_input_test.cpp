// Click, wheel, typed and key tuning through the real window: every way
// ends in a move of the tuning slider, so the frequency display and the
// receiver's tuning follow as for a drag.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <vector>

#include "dsp/spectrum.h"
#include "platform/numtext/numtext.h"
#include "platform/toolkit/image_control.h"
#include "platform/toolkit/track_bar.h"
#include "platform/toolkit/up_down.h"
#include "tests/ui/window_fixture.h"
#include "ui/extra_modes.h"
#include "ui/tuning_input.h"

namespace zerbin::test {
namespace {

// Inside zerbin::test this enum hides zerbin::Mode, so the tests below must write zerbin::Mode to
// reach the receiver's modes. kCwUsb and kCwLsb mean CW switched on over that sideband.
enum class Mode { kUsb, kLsb, kCwUsb, kCwLsb };

class TuningTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    spec_hold.fill(0.0);  // no peak from an earlier test's pictures
  }
  void TearDown() override {
    // Cleared again on the way out, so no held peak is left for whatever test runs next.
    spec_hold.fill(0.0);
    WindowTest::TearDown();
  }

  // The 500 and 1000 are the CW passband edges whose 750 Hz centre the click table relies on. The
  // window starts in LSB, so the LSB modes click no sideband button. USB is clicked before CW so
  // that CW sits on the upper sideband.
  void open(int rate, Mode mode = Mode::kLsb) {
    open_window(settings_text(rate, 500, 1000).c_str());
    // Inside a void helper the assertion only returns from open(). errors.front() is read only
    // when the assertion fails, that is when errors is not empty.
    ASSERT_TRUE(errors.empty()) << errors.front();
    if (mode == Mode::kUsb || mode == Mode::kCwUsb) form->Button2->click();
    if (mode == Mode::kCwUsb || mode == Mode::kCwLsb) form->CWBTN->click();
  }

  // The tuning slider counts in 10 Hz steps, so 480 is +4800 Hz from the LO.
  int position() const { return form->tunebar_->Position(); }

  // Only the column decides the frequency; the row 40 just lands inside the picture.
  void click(int x) { QTest::mouseClick(form->spektrum_, Qt::LeftButton, {}, QPoint(x, 40)); }

  // The vertical angle delta carries the wheel turn, where 120 is one notch. sendEvent delivers it
  // synchronously, so the slider can be checked right after the call.
  void send_wheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers = {}) {
    QWheelEvent event(QPointF(20, 20), QPointF(20, 20), QPoint(), QPoint(0, delta),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
  }
};

// --- click to tune ------------------------------------------------------------

struct ClickCase {
  const char* name;
  int rate;
  Mode mode;
  int width;  // picture columns
  int x;      // clicked column
  int position;  // expected tunebar position (10 Hz steps)
};

// Hz at column x = (x - width div 2) * rate / width; CW adds -750 Hz in
// USB and +750 Hz in LSB (the CW passband 500..1000 Hz has its centre at
// 750 Hz); then rounded to 10 Hz and clamped to +-rate/20 steps.
const ClickCase kClickCases[] = {
    {"UsbRightOfCentre", 48000, Mode::kUsb, 1000, 600, 480},     // 4800 Hz
    {"LsbLeftOfCentre", 48000, Mode::kLsb, 1000, 437, -302},     // -3024 Hz
    {"CentreIsTheLo", 48000, Mode::kUsb, 1000, 500, 0},
    {"OddWidth", 48000, Mode::kLsb, 1001, 700, 959},             // 200*48000/1001 = 9590.4
    {"OddWidthLeftEdge", 48000, Mode::kUsb, 1001, 0, -2398},     // -23976.0
    {"At8000", 8000, Mode::kUsb, 1000, 437, -50},                // -504 Hz
    {"At8000Right", 8000, Mode::kLsb, 1000, 999, 399},           // 3992 Hz
    {"CwOnUsb", 48000, Mode::kCwUsb, 1000, 600, 405},            // 4800 - 750
    {"CwOnLsb", 48000, Mode::kCwLsb, 1000, 600, 555},            // 4800 + 750
    {"CwOnUsbClampedLow", 8000, Mode::kCwUsb, 1000, 0, -400},    // -4000 - 750
    {"CwOnLsbClampedHigh", 8000, Mode::kCwLsb, 1000, 999, 400},  // 3992 + 750
    {"CwAt8000", 8000, Mode::kCwLsb, 1001, 333, -58},            // -167*8000/1001 + 750 = -584.7
};

// Each row gets its own fixture and so its own window.
class ClickTable : public ::testing::WithParamInterface<ClickCase>, public TuningTest {};

TEST_P(ClickTable, ClickedColumnSetsTheTuningSlider) {
  const ClickCase& c = GetParam();
  open(c.rate, c.mode);
  form->show();
  // The formula uses the canvas width, so the assertion makes sure the canvas followed the resize
  // before clicking.
  form->spektrum_->resize(c.width, 200);
  ASSERT_EQ(form->spektrum_->canvas().Width(), c.width);

  click(c.x);
  // For example, OddWidth: 1001 div 2 = 500, so column 700 is 200 columns right. 200 * 48000 /
  // 1001 = 9590.4 Hz, which rounds to 959 steps.
  EXPECT_EQ(position(), c.position);
  // Through the slider: its handler set the tuning and the display.
  EXPECT_EQ(state().tune_offset, c.position * 10);
  // TUNE is a second control that must mirror the slider.
  EXPECT_EQ(form->TUNE->Position(), c.position);
  // With position 480 the display must read 7074 + 4.8 = 7078.8 kHz, written with the locale's
  // separator.
  EXPECT_EQ(form->QRG->text().toStdString(),
            frequency_text(7074 + c.position * 10 / 1000.0, decimal_separator()));
}

// The name field becomes the test's name, so a failing row is named in the output.
INSTANTIATE_TEST_SUITE_P(Columns, ClickTable, ::testing::ValuesIn(kClickCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The odd width 1077 puts columns 538 and 539 on either side of the centre. Both must get the line
// exactly, with no rounding to a neighbour.
TEST_F(TuningTest, UsbAndLsbPutTheTuningLineOnTheClickedColumn) {
  for (const Mode mode : {Mode::kUsb, Mode::kLsb}) {
    open(48000, mode);
    form->show();
    form->spektrum_->resize(1077, 300);
    for (const int x : {3, 200, 538, 539, 777, 1076}) {
      click(x);
      // The picture is redrawn so that it carries the new tuning line before its pixels are read.
      form->display_fil();
      const QImage& picture = form->spektrum_->image();
      // The blue line is dash-dot; its first dash starts at the bottom.
      EXPECT_EQ(picture.pixelColor(x, 299), QColor(0, 0, 255)) << x;
    }
  }
}

// Pressing at column 600 gives 100 * 48 = 4800 Hz, which is 480 steps.
TEST_F(TuningTest, DragKeepsTuningWhileTheButtonIsHeld) {
  open(48000, Mode::kUsb);
  form->show();
  form->spektrum_->resize(1000, 200);
  QTest::mousePress(form->spektrum_, Qt::LeftButton, {}, QPoint(600, 40));
  EXPECT_EQ(position(), 480);
  // The held buttons (LeftButton), not the event's own button (NoButton), are what make a move
  // count as a drag. Column 650 is 150 * 48 = 7200 Hz, which is 720 steps.
  QMouseEvent move(QEvent::MouseMove, QPointF(650, 40), form->spektrum_->mapToGlobal(QPointF(650, 40)),
                   Qt::NoButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(form->spektrum_, &move);
  EXPECT_EQ(position(), 720);
  QTest::mouseRelease(form->spektrum_, Qt::LeftButton, {}, QPoint(650, 40));
  // Moving with no button held tunes nothing.
  QMouseEvent hover(QEvent::MouseMove, QPointF(100, 40), form->spektrum_->mapToGlobal(QPointF(100, 40)),
                    Qt::NoButton, Qt::NoButton, {});
  QCoreApplication::sendEvent(form->spektrum_, &hover);
  EXPECT_EQ(position(), 720);
}

TEST_F(TuningTest, RightClickDoesNotTune) {
  open(48000, Mode::kUsb);
  form->show();
  form->spektrum_->resize(1000, 200);
  // The right button is left to the context menu and must not retune.
  QTest::mouseClick(form->spektrum_, Qt::RightButton, {}, QPoint(600, 40));
  EXPECT_EQ(position(), 0);
}

// A column is 48 Hz wide here: a click beside a CW carrier takes the
// carrier's frequency from the picture, so it is heard within 10 Hz of the
// passband's centre, on either sideband.
TEST_F(TuningTest, CwClickNearACarrierTakesThePeakBetweenBins) {
  for (const Mode mode : {Mode::kCwUsb, Mode::kCwLsb}) {
    for (const double carrier : {3013.0, -7331.0, 11111.0}) {
      open(48000, mode);
      form->show();
      form->spektrum_->resize(1000, 200);
      // Each mode and carrier pair reopens the window, so no earlier picture adds a peak.
      feed_carrier(carrier, 3000.0, 3);
      // A column is 48 Hz, so 3013 Hz gives round(62.77) = 63, which is column 563. The clicks at
      // plus and minus 2 columns must all find the same carrier.
      const int column = 500 + static_cast<int>(std::lround(carrier / 48.0));
      for (const int x : {column - 2, column, column + 2}) {
        // Reset before each click, so every click starts from the LO.
        form->tunebar_->SetPosition(0);
        click(x);
        const int sign = sideband_sign_of(state().mode);
        // The sign turns the offset from the carrier into the audible pitch on either sideband.
        // The pitch must come out within 10 Hz of the 750 Hz passband centre.
        const double heard = sign * (state().tune_offset - carrier);
        EXPECT_NEAR(heard, 750.0, 10.0) << carrier << " at column " << x << " sign " << sign;
      }
    }
  }
}

TEST_F(TuningTest, CwClickFarFromAPeakCountsTheColumn) {
  open(48000, Mode::kCwUsb);
  form->show();
  form->spektrum_->resize(1000, 200);
  feed_carrier(3013.0, 3000.0, 3);
  click(700);  // 9600 Hz, far from the carrier
  // 200 columns * 48 = 9600 Hz, minus 750 for CW on USB, gives 8850 Hz, which is 885 steps.
  EXPECT_EQ(position(), 885);
}

TEST_F(TuningTest, UsbClickNearACarrierTakesTheColumn) {
  open(48000, Mode::kUsb);
  form->show();
  form->spektrum_->resize(1000, 200);
  feed_carrier(3013.0, 3000.0, 3);
  click(564);  // 3072 Hz: in SSB the click itself counts
  // 64 columns * 48 = 3072 Hz, which rounds to 307 steps even though the carrier is at 3013 Hz.
  EXPECT_EQ(position(), 307);
}

// --- wheel --------------------------------------------------------------------

struct WheelCase {
  const char* name;
  std::vector<int> deltas;
  Qt::KeyboardModifiers modifiers;
  std::vector<int> positions;  // after each delta
};

// Deltas add up until a full notch of 120. A notch moves 1 step (10 Hz), or 10 steps with Shift,
// or 100 steps with Ctrl. A change of direction drops what was left over. In 80, -40, 80 each
// reversal starts the sum again, so it never reaches 120. In 240, 60, 60 the 240 gives two steps
// and the two 60s make a third.
const WheelCase kWheelCases[] = {
    {"OneNotch", {120}, {}, {1}},
    {"ThreeThirds", {40, 40, 40}, {}, {0, 0, 1}},
    {"NotchDown", {-120}, {}, {-1}},
    {"ShiftNotch", {120}, Qt::ShiftModifier, {10}},
    {"ShiftThirds", {40, 40, 40}, Qt::ShiftModifier, {0, 0, 10}},
    {"ShiftDown", {-120}, Qt::ShiftModifier, {-10}},
    {"CtrlNotch", {120}, Qt::ControlModifier, {100}},
    {"CtrlThirds", {40, 40, 40}, Qt::ControlModifier, {0, 0, 100}},
    {"CtrlDown", {-120}, Qt::ControlModifier, {-100}},
    {"ReversalForgetsTheRest", {80, -40, 80}, {}, {0, 0, 0}},
    {"TwoNotchesAtOnce", {240, 60, 60}, {}, {2, 2, 3}},
};

class WheelTable : public ::testing::WithParamInterface<WheelCase>, public TuningTest {};

TEST_P(WheelTable, NotchesStepTheSlider) {
  const WheelCase& c = GetParam();
  // Both the picture and the frequency display must step the same way. The window is reopened for
  // each, so neither starts from the other's position or leftover delta.
  for (const bool on_display : {false, true}) {
    open(48000);
    // The cast gives both branches of the conditional one type.
    QWidget* target = on_display ? static_cast<QWidget*>(form->QRG) : form->spektrum_;
    for (std::size_t i = 0; i < c.deltas.size(); ++i) {
      send_wheel(target, c.deltas[i], c.modifiers);
      EXPECT_EQ(position(), c.positions[i]) << i << (on_display ? " display" : " picture");
    }
    EXPECT_EQ(state().tune_offset, c.positions.back() * 10);
  }
}

INSTANTIATE_TEST_SUITE_P(Deltas, WheelTable, ::testing::ValuesIn(kWheelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// At 8000 Hz the slider ends at 8000 / 20 = 400 steps. From 395 a Shift notch of +10 stops at 400,
// that is 4000 Hz.
TEST_F(TuningTest, WheelStopsAtTheSliderEnd) {
  open(8000);
  form->tunebar_->SetPosition(395);
  send_wheel(form->spektrum_, 120, Qt::ShiftModifier);
  EXPECT_EQ(position(), 400);
  EXPECT_EQ(state().tune_offset, 4000);
}

// --- typed frequency -------------------------------------------------------------

std::string with_separator(const std::string& text) {
  // Only the first '.' is replaced. Where the locale uses '.', the row is the same as "Inside".
  std::string out = text;
  const auto dot = out.find('.');
  if (dot != std::string::npos) out.replace(dot, 1, decimal_separator());
  return out;
}

struct TypedCase {
  const char* name;
  std::string text;
  bool tunes;
  int position;
  const char* says;  // part of the one-line reason
};

// LO 7074 kHz at 48000 Hz: the band is 7050.000 to 7098.000 kHz.
const TypedCase kTypedCases[] = {
    {"Inside", "7080.5", true, 650, ""},
    {"InsideLocaleSeparator", with_separator("7080.5"), true, 650, ""},
    {"SnapsDown", "7074.004", true, 0, ""},
    {"SnapsUp", "7074.006", true, 1, ""},
    {"Below", "7069.99", true, -401, ""},
    {"Whole", " 7060 ", true, -1400, ""},
    {"UpperEdge", "7098", true, 2400, ""},
    {"LowerEdge", "7050.000", true, -2400, ""},
    {"JustAbove", "7098.01", false, 0, "outside the band"},
    {"FarBelow", "3500", false, 0, "outside the band"},
    {"Negative", "-7080", false, 0, "outside the band"},
    {"Letters", "abc", false, 0, "not a frequency"},
    {"NotANumber", "nan", false, 0, "not a frequency"},
    {"Infinite", "inf", false, 0, "not a frequency"},
    {"Empty", "", false, 0, "not a frequency"},
    {"TrailingUnit", "7080kHz", false, 0, "not a frequency"},
    {"TwoSeparators", "7080.5.1", false, 0, "not a frequency"},
};

class TypedTable : public ::testing::WithParamInterface<TypedCase>, public TuningTest {};

TEST_P(TypedTable, EnterTunesInsideTheBandOrSaysWhy) {
  const TypedCase& c = GetParam();
  open(48000);
  form->show();
  TuningInput& input = form->tuningInput();
  // The editor is opened directly here; the double click is tested below.
  input.open_editor();
  ASSERT_TRUE(input.editor()->isVisible());
  input.editor()->setText(QString::fromStdString(c.text));
  // For example, 7080.5 is 6.5 kHz above the LO, so 650 steps. 7074.004 is 4 Hz and rounds to 0,
  // while 7074.006 rounds to 1. 7069.99 is -4010 Hz, which is -401 steps.
  QTest::keyClick(input.editor(), Qt::Key_Return);

  EXPECT_EQ(position(), c.position);
  EXPECT_EQ(state().tune_offset, c.position * 10);
  // A refused text leaves the editor and its message showing; an accepted one hides both.
  EXPECT_EQ(input.editor()->isVisible(), !c.tunes);
  EXPECT_EQ(input.editor_message()->isVisible(), !c.tunes);
  if (!c.tunes) {
    const QString message = input.editor_message()->text();
    EXPECT_TRUE(message.contains(c.says)) << message.toStdString();
    // The reason must fit on one line.
    EXPECT_FALSE(message.contains('\n'));
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, TypedTable, ::testing::ValuesIn(kTypedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TuningTest, DoubleClickOnTheFrequencyOpensTheEditorAndEscapeCancels) {
  open(48000);
  form->show();
  form->tunebar_->SetPosition(123);
  QTest::mouseDClick(form->QRG, Qt::LeftButton);
  QLineEdit* editor = form->tuningInput().editor();
  ASSERT_TRUE(editor->isVisible());
  // The editor starts with the text the display shows.
  EXPECT_EQ(editor->text(), form->QRG->text());
  editor->setText("7090");
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_FALSE(editor->isVisible());
  // Escape drops the typed 7090 and keeps 123 steps.
  EXPECT_EQ(position(), 123);

  // A refused text keeps the editor open for a second try.
  QTest::mouseDClick(form->QRG, Qt::LeftButton);
  editor->clear();
  QTest::keyClicks(editor, "9999");
  // The keypad Enter is taken like Return, and 9999 kHz lies outside the band.
  QTest::keyClick(editor, Qt::Key_Enter);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(position(), 123);
  editor->clear();
  QTest::keyClicks(editor, "7090");
  QTest::keyClick(editor, Qt::Key_Enter);
  EXPECT_FALSE(editor->isVisible());
  EXPECT_FALSE(form->tuningInput().editor_message()->isVisible());
  // 7090 - 7074 = 16 kHz, which is 1600 steps.
  EXPECT_EQ(position(), 1600);
}

// --- keys ------------------------------------------------------------------------

class KeyTest : public TuningTest {
 protected:
  void open_active() {
    open(48000);
    form->show();
    form->activateWindow();
    // The window's keys are tested only after the window has become active, so the key clicks
    // reach it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
};

TEST_F(KeyTest, ModeKeysPressTheModeButtons) {
  open_active();
  int usb = 0, lsb = 0, cw = 0;
  // The counters show that each key works by clicking its button once, not by setting the mode
  // some other way.
  QObject::connect(form->Button2, &QPushButton::clicked, [&] { ++usb; });
  QObject::connect(form->Button3, &QPushButton::clicked, [&] { ++lsb; });
  QObject::connect(form->CWBTN, &QPushButton::clicked, [&] { ++cw; });
  form->tunebar_->setFocus();

  QTest::keyClick(form->tunebar_, Qt::Key_U);
  EXPECT_EQ(state().mode, zerbin::Mode::usb);
  QTest::keyClick(form->tunebar_, Qt::Key_C);
  EXPECT_EQ(state().mode, zerbin::Mode::cw_upper);
  // C in LSB-then-USB order gives CW with its passband's low edge at 500 from the settings.
  EXPECT_EQ(state().mark_lo, 500);
  QTest::keyClick(form->tunebar_, Qt::Key_L);
  EXPECT_EQ(state().mode, zerbin::Mode::lsb);
  EXPECT_EQ(usb, 1);
  EXPECT_EQ(lsb, 1);
  EXPECT_EQ(cw, 1);
  EXPECT_EQ(position(), 0);
}

// The extra modes' keys: nothing while the extra modes are off (the mode
// stays, no button runs), each its mode once they are on, and U, L, C
// still the three buttons.
TEST_F(KeyTest, ExtraModeKeysActOnlyWhileSwitchedOn) {
  open_active();
  int presses = 0;
  for (QPushButton* b : {form->Button2, form->Button3, form->CWBTN}) {
    QObject::connect(b, &QPushButton::clicked, [&] { ++presses; });
  }
  form->tunebar_->setFocus();
  struct Press {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    zerbin::Mode mode;
  };
  // Shift+U and Shift+L are the synchronous sidebands, while plain U and L stay the USB and LSB
  // buttons.
  const Press keys[] = {{Qt::Key_A, Qt::NoModifier, zerbin::Mode::am},
                               {Qt::Key_S, Qt::NoModifier, zerbin::Mode::sam},
                               {Qt::Key_U, Qt::ShiftModifier, zerbin::Mode::sam_upper},
                               {Qt::Key_L, Qt::ShiftModifier, zerbin::Mode::sam_lower},
                               {Qt::Key_F, Qt::NoModifier, zerbin::Mode::nfm}};
  for (const Press& p : keys) {
    QTest::keyClick(form->tunebar_, p.key, p.modifiers);
    // While the extra modes are off, every key leaves the mode at LSB.
    EXPECT_EQ(state().mode, zerbin::Mode::lsb) << mode_name(p.mode);
  }
  EXPECT_EQ(presses, 0);

  form->extraModes().set_on(true);
  for (const Press& p : keys) {
    QTest::keyClick(form->tunebar_, p.key, p.modifiers);
    EXPECT_EQ(state().mode, p.mode) << mode_name(p.mode);
    EXPECT_TRUE(form->extraModes().mode_action(p.mode)->isChecked()) << mode_name(p.mode);
  }
  QTest::keyClick(form->tunebar_, Qt::Key_U);
  EXPECT_EQ(state().mode, zerbin::Mode::usb);
  EXPECT_EQ(presses, 1);

  form->extraModes().set_on(false);
  QTest::keyClick(form->tunebar_, Qt::Key_A);
  EXPECT_EQ(state().mode, zerbin::Mode::usb);
}

// Ctrl moves 100 steps (1 kHz). From 1 that gives 101, and two Ctrl+minus presses give -99, which
// is -990 Hz.
TEST_F(KeyTest, TuningKeysStepTheSlider) {
  open_active();
  form->SSBBAR_->setFocus();
  QTest::keyClick(form->SSBBAR_, Qt::Key_Plus);
  EXPECT_EQ(position(), 1);
  QTest::keyClick(form->SSBBAR_, Qt::Key_Equal);
  EXPECT_EQ(position(), 2);
  QTest::keyClick(form->SSBBAR_, Qt::Key_Minus);
  EXPECT_EQ(position(), 1);
  QTest::keyClick(form->SSBBAR_, Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_EQ(position(), 101);
  QTest::keyClick(form->SSBBAR_, Qt::Key_Minus, Qt::ControlModifier);
  QTest::keyClick(form->SSBBAR_, Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_EQ(position(), -99);
  EXPECT_EQ(state().tune_offset, -990);
  EXPECT_EQ(state().ssbo, 2700);  // the focused slider did not move
}

// The track bars keep their own keys while the window's keys act.
TEST_F(KeyTest, AFocusedTrackBarKeepsItsOwnKeys) {
  open_active();
  form->SSBBAR_->setFocus();
  QTest::keyClick(form->SSBBAR_, Qt::Key_U);
  EXPECT_EQ(state().mode, zerbin::Mode::usb);
  QTest::keyClick(form->SSBBAR_, Qt::Key_Right);
  // Right moves the focused slider by 1 and PageUp by 2, so 2701 becomes 2703. End goes to its
  // maximum of 3800.
  EXPECT_EQ(state().ssbo, 2701);
  QTest::keyClick(form->SSBBAR_, Qt::Key_PageUp);
  EXPECT_EQ(state().ssbo, 2703);
  QTest::keyClick(form->SSBBAR_, Qt::Key_End);
  EXPECT_EQ(state().ssbo, 3800);
  EXPECT_EQ(position(), 0);

  form->tunebar_->setFocus();
  QTest::keyClick(form->tunebar_, Qt::Key_Right);
  // PageDown then moves -2 to -1, and Home goes to -2400, the lower end at 48000 Hz.
  EXPECT_EQ(position(), 1);  // one step, not one from the window as well
  QTest::keyClick(form->tunebar_, Qt::Key_PageDown);
  EXPECT_EQ(position(), -1);
  QTest::keyClick(form->tunebar_, Qt::Key_Home);
  EXPECT_EQ(position(), -2400);
}

TEST_F(KeyTest, CtrlFOpensTheEditorAndLettersThenGoIntoIt) {
  open_active();
  form->tunebar_->setFocus();
  // Ctrl+F must also move the focus into the editor, so that letters typed next do not act as the
  // window's keys.
  QTest::keyClick(form->tunebar_, Qt::Key_F, Qt::ControlModifier);
  QLineEdit* editor = form->tuningInput().editor();
  ASSERT_TRUE(editor->isVisible());
  ASSERT_TRUE(editor->hasFocus());
  editor->clear();
  // Typed into the editor, these are text, not the window's keys.
  QTest::keyClicks(editor, "c-u");
  EXPECT_EQ(editor->text(), "c-u");
  EXPECT_EQ(state().mode, zerbin::Mode::lsb);
  EXPECT_EQ(position(), 0);
}

TEST_F(TuningTest, TheSpectrumTooltipListsTheControls) {
  open(48000);
  const QString tip = form->spektrum_->toolTip();
  // Each listed phrase must appear in the picture's tooltip.
  for (const char* part : {"Click", "Wheel", "Shift", "Ctrl", "Ctrl+F", "U, L, C", "+ or =", "1 kHz"}) {
    EXPECT_TRUE(tip.contains(part)) << part;
  }
}

}  // namespace
}  // namespace zerbin::test
