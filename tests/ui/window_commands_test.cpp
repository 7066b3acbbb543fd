// The window's commands (TForm1::commands()) work the window's own
// controls: the tuning slider and its up-down, the mode buttons, the filter
// and trim sliders, with their labels, filter designs, saves and markers.
// The headless programs' commands take the same steps on the same sequence.

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/numtext/numtext.h"
#include "platform/toolkit/image_control.h"
#include "platform/toolkit/track_bar.h"
#include "platform/toolkit/up_down.h"
#include "receiver/headless_commands.h"
#include "receiver/null_audio.h"
#include "tests/support/tiny_file_size_limit.h"
#include "tests/ui/window_fixture.h"
#include "ui/view_extras.h"

namespace zerbin::test {
namespace {

// Replaces only the first '.' with the locale's separator from decimal_separator(), so expected
// display texts can be written with '.'; "7074.700" becomes "7074,700" where the separator is ','.
std::string with_separator(std::string text) {
  const auto dot = text.find('.');
  if (dot != std::string::npos) text.replace(dot, 1, decimal_separator());
  return text;
}

// The columns of row `y` of the picture drawn in pure red (the passband
// outline), first and last; -1 where there is none.
std::pair<int, int> red_span(const QImage& image, int y) {
  int first = -1, last = -1;
  for (int x = 0; x < image.width(); ++x) {
    // Masking with 0xFFFFFF drops the alpha byte, so only pure red counts whatever the alpha;
    // first is set at the first hit and last moves on at each hit, so a single red pixel gives
    // first == last.
    if ((image.pixel(x, y) & 0xFFFFFF) == 0xFF0000) {
      if (first < 0) first = x;
      last = x;
    }
  }
  return {first, last};
}

int red_in_column(const QImage& image, int x) {
  int count = 0;
  // Counts the pure red pixels down column x with the same alpha-free test as red_span; a vertical
  // marker edge gives a count near the picture's height.
  for (int y = 0; y < image.height(); ++y) count += (image.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
  return count;
}

// The picture column of `hz` from the band's centre: W / rate pixels per
// Hz, the centre at W div 2.
int column_of(double hz, int width, int rate) {
  // The product hz * width is taken in double before lround, which rounds halves away from zero;
  // for example hz -3000, width 1024 and rate 48000 give 512 + lround(-64.0) = 448.
  return width / 2 + static_cast<int>(std::lround(hz * width / rate));
}

// Adds to WindowTest a window opened on a 48000 Hz settings file, the window's command interface
// and the frequency display's text.
class CommandsTest : public WindowTest {
 protected:
  void open() {
    open_window(settings_text(48000).c_str());
    // errors.front() is only streamed when the assertion fails, that is when errors holds at least
    // one entry.
    ASSERT_TRUE(errors.empty()) << errors.front();
  }
  ReceiverCommands& commands() { return form->commands(); }
  std::string qrg() const { return form->QRG->text().toStdString(); }
};

// --- tuning ---------------------------------------------------------------------

struct TuneCase {
  const char* name;
  // The requested offset from the LO in Hz, which tune_offset takes as a 32-bit value.
  std::int32_t hz;
  // What tune_offset is expected to return: false when the offset lies outside the slider's range.
  bool taken;
  int position;     // the slider's position afterwards
  const char* qrg;  // the frequency display afterwards ('.' for the separator)
};

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const TuneCase& c, std::ostream* os) { *os << c.name; }

class TuneCommand : public ::testing::WithParamInterface<TuneCase>, public CommandsTest {};

// From 700 Hz, so that a refused tune can be seen to leave everything.
TEST_P(TuneCommand, MovesTheSliderAndTunebarChangeRuns) {
  const TuneCase& c = GetParam();
  open();
  // Position 70 at 10 Hz a step is a 700 Hz offset, so the display reads the 7074 kHz LO plus
  // 0.700 kHz.
  form->tunebar_->SetPosition(70);
  ASSERT_EQ(qrg(), with_separator("7074.700"));

  EXPECT_EQ(commands().tune_offset(c.hz), c.taken);
  // A refused tune must leave the slider at 70; an accepted one moves it to the nearest 10 Hz
  // step.
  EXPECT_EQ(form->tunebar_->Position(), c.position);
  EXPECT_EQ(form->TUNE->Position(), c.position);  // tunebarChange moved the up-down
  // The offset in the state is always ten times the slider position, whether or not the command
  // was taken.
  EXPECT_EQ(state().tune_offset, c.position * 10);
  EXPECT_EQ(qrg(), with_separator(c.qrg));
  EXPECT_EQ(commands().status().tune_offset, c.position * 10);
  EXPECT_TRUE(errors.empty());
}

// At 48000 Hz the slider spans ±2400 steps (±24000 Hz, half the rate); 1235 Hz is 123.5 steps and
// goes to 124, 1225 Hz is 122.5 and goes to 122, so halves go to the even step; the int32 minimum
// must be refused like any value past the edge.
INSTANTIATE_TEST_SUITE_P(
    Table, TuneCommand,
    ::testing::Values(TuneCase{"Up", 1230, true, 123, "7075.230"},
                      TuneCase{"Down", -5000, true, -500, "7069.000"},
                      TuneCase{"NearestStep", 1234, true, 123, "7075.230"},
                      TuneCase{"HalfStepToEvenUp", 1235, true, 124, "7075.240"},
                      TuneCase{"HalfStepToEvenDown", 1225, true, 122, "7075.220"},
                      TuneCase{"Centre", 0, true, 0, "7074.000"},
                      TuneCase{"UpperEdge", 24000, true, 2400, "7098.000"},
                      TuneCase{"LowerEdge", -24000, true, -2400, "7050.000"},
                      TuneCase{"JustPastTheUpperEdge", 24001, false, 70, "7074.700"},
                      TuneCase{"JustPastTheLowerEdge", -24001, false, 70, "7074.700"},
                      TuneCase{"FarOutside", std::numeric_limits<std::int32_t>::min(), false, 70,
                               "7074.700"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FrequencyCase {
  const char* name;
  // An absolute frequency in Hz; the offset is this minus the LO times 1000, so 7075230 - 7074000
  // = 1230 Hz, slider 123.
  std::int64_t hz;
  bool taken;
  int position;
};

void PrintTo(const FrequencyCase& c, std::ostream* os) { *os << c.name; }

class TuneFrequencyCommand : public ::testing::WithParamInterface<FrequencyCase>, public CommandsTest {};

TEST_P(TuneFrequencyCommand, TunesToTheFrequencyOfTheLoPlusTheOffset) {
  const FrequencyCase& c = GetParam();
  open();
  form->tunebar_->SetPosition(70);
  EXPECT_EQ(commands().tune_frequency(c.hz), c.taken);
  EXPECT_EQ(form->tunebar_->Position(), c.position);
  EXPECT_EQ(state().tune_offset, c.position * 10);
  // The resulting frequency is checked only for taken cases, since a refused one keeps the old
  // offset of 700 Hz.
  if (c.taken) EXPECT_EQ(commands().status().frequency_hz(), c.hz);
}

// 7049990 Hz is an offset of -24010 Hz, one step past the lower edge; the int64 maximum must be
// refused without wrapping into the range.
INSTANTIATE_TEST_SUITE_P(
    Table, TuneFrequencyCommand,
    ::testing::Values(FrequencyCase{"AboveTheLo", 7075230, true, 123},
                      FrequencyCase{"BelowTheLo", 7060000, true, -1400},
                      FrequencyCase{"LowestInTheBand", 7050000, true, -2400},
                      FrequencyCase{"BelowTheBand", 7049990, false, 70},
                      FrequencyCase{"Zero", 0, false, 70},
                      FrequencyCase{"BeyondAnyOffset", std::numeric_limits<std::int64_t>::max(),
                                    false, 70}),
    [](const auto& info) { return std::string(info.param.name); });

// --- modes ----------------------------------------------------------------------

struct ModeCommandCase {
  const char* name;
  // Clicked before the counters are connected, so they set the starting mode without being
  // counted.
  std::vector<QString> before;  // buttons clicked first, by caption
  Mode wanted;
  bool taken;
  // How often the command itself clicks each button, counted by the handlers connected after the
  // setup clicks.
  int usb_clicks, lsb_clicks, cw_clicks;  // by the command
  Mode after;
};

void PrintTo(const ModeCommandCase& c, std::ostream* os) { *os << c.name; }

class ModeCommand : public ::testing::WithParamInterface<ModeCommandCase>, public CommandsTest {
 protected:
  QPushButton* button(const QString& caption) {
    // Any caption other than "USB" or "LSB" selects the CW button.
    return caption == "USB" ? form->Button2 : caption == "LSB" ? form->Button3 : form->CWBTN;
  }
};

TEST_P(ModeCommand, PressesTheModeButtons) {
  const ModeCommandCase& c = GetParam();
  open();
  form->viewExtras().set(ViewExtras::kMode, true);  // the buttons show the mode
  for (const QString& caption : c.before) button(caption)->click();
  int usb = 0, lsb = 0, cw = 0;
  // These counters are connected only now, so the setup clicks in the loop above are not counted.
  QObject::connect(form->Button2, &QPushButton::clicked, [&] { ++usb; });
  QObject::connect(form->Button3, &QPushButton::clicked, [&] { ++lsb; });
  QObject::connect(form->CWBTN, &QPushButton::clicked, [&] { ++cw; });

  EXPECT_EQ(commands().set_mode(c.wanted), c.taken);
  EXPECT_EQ(usb, c.usb_clicks);
  EXPECT_EQ(lsb, c.lsb_clicks);
  EXPECT_EQ(cw, c.cw_clicks);
  EXPECT_EQ(state().mode, c.after);
  EXPECT_EQ(commands().status().mode, c.after);
  const bool cw_on = c.after == Mode::cw_upper || c.after == Mode::cw_lower;
  // CW modes mark the cwu/cwo edges from settings_text (500 and 1000); the other modes mark
  // ssbu/ssbo (300 and 2700).
  EXPECT_EQ(state().mark_lo, cw_on ? 500 : 300);
  EXPECT_EQ(state().mark_hi, cw_on ? 1000 : 2700);
  // The mode shown follows the clicks.
  EXPECT_EQ(form->CWBTN->isChecked(), cw_on);
  EXPECT_EQ(form->Button2->isChecked(), c.after == Mode::usb);
  EXPECT_EQ(form->Button3->isChecked(), c.after == Mode::lsb);
  // isVisibleTo(form) asks whether the indicator would show with the window shown, as the window
  // itself is never shown here.
  EXPECT_EQ(form->viewExtras().sideband_indicator()->isVisibleTo(form.get()), cw_on);
}

// The window starts in LSB; reaching CW upper from there takes a USB click then a CW click (1, 0,
// 1), while CW lower needs the CW button alone; refused modes click nothing and leave the mode as
// the setup made it.
INSTANTIATE_TEST_SUITE_P(
    Table, ModeCommand,
    ::testing::Values(
        ModeCommandCase{"UsbFromStart", {}, Mode::usb, true, 1, 0, 0, Mode::usb},
        ModeCommandCase{"LsbFromStart", {}, Mode::lsb, true, 0, 1, 0, Mode::lsb},
        ModeCommandCase{"CwUpperFromLsb", {}, Mode::cw_upper, true, 1, 0, 1, Mode::cw_upper},
        ModeCommandCase{"CwLowerFromLsbIsTheCwButton", {}, Mode::cw_lower, true, 0, 0, 1,
                        Mode::cw_lower},
        ModeCommandCase{"CwUpperFromUsb", {"USB"}, Mode::cw_upper, true, 0, 0, 1,
                        Mode::cw_upper},
        ModeCommandCase{"CwLowerFromCwUpper", {"USB", "CW"}, Mode::cw_lower, true, 0, 1, 1,
                        Mode::cw_lower},
        ModeCommandCase{"UsbFromCwLower", {"CW"}, Mode::usb, true, 1, 0, 0, Mode::usb},
        ModeCommandCase{"AmIsRefused", {"USB"}, Mode::am, false, 0, 0, 0, Mode::usb},
        ModeCommandCase{"SamIsRefused", {"CW"}, Mode::sam_lower, false, 0, 0, 0, Mode::cw_lower},
        ModeCommandCase{"NfmIsRefused", {}, Mode::nfm, false, 0, 0, 0, Mode::lsb}),
    [](const auto& info) { return std::string(info.param.name); });

// Buttons and filter sliders in sequence: the mode, and the markers the
// next buffer draws, on the side of the tuning line the sideband puts them.
struct ModeSequenceCase {
  const char* name;
  // For the three buttons the number is ignored; for a slider name it is the position to set.
  std::vector<std::pair<QString, int>> steps;  // "USB", "LSB", "CW", or a slider and position
  Mode mode;
  int mark_lo, mark_hi;
};

void PrintTo(const ModeSequenceCase& c, std::ostream* os) { *os << c.name; }

class ModeSequence : public ::testing::WithParamInterface<ModeSequenceCase>, public CommandsTest {};

TEST_P(ModeSequence, GivesTheModeAndTheMarkersSide) {
  const ModeSequenceCase& c = GetParam();
  open();
  form->show();
  // Placing the tuning line off centre keeps the markers apart from the picture's centre column.
  form->tunebar_->SetPosition(-300);  // -3000 Hz: the markers clear of the centre
  // Each step name matches at most one of these branches; a name that matches none does nothing.
  for (const auto& [what, position] : c.steps) {
    if (what == "USB") form->Button2->click();
    if (what == "LSB") form->Button3->click();
    if (what == "CW") form->CWBTN->click();
    if (what == "SSBBAR") form->SSBBAR_->SetPosition(position);
    if (what == "CWMIDbar") form->CWMIDbar_->SetPosition(position);
    if (what == "CWWIDBAR") form->CWWIDBAR_->SetPosition(position);
  }
  EXPECT_EQ(state().mode, c.mode);
  EXPECT_EQ(state().mark_lo, c.mark_lo);
  EXPECT_EQ(state().mark_hi, c.mark_hi);
  EXPECT_TRUE(errors.empty());

  // The markers are only checked in the picture once a buffer has gone through the input handler.
  feed_carrier(5000.0, 100.0, 1);  // the buffer redraws spectrum and markers
  const QImage& picture = form->spektrum_->image();
  const int width = picture.width();
  // Upper sideband: the passband lies above the tuning frequency.
  const int side = c.mode == Mode::usb || c.mode == Mode::cw_upper ? 1 : -1;
  // The marker offsets are mirrored below the tuning line in the lower sideband; for LSB with 300
  // and 2700 the columns are those of -3300 and -5700 Hz, so b lies left of a, hence the min and
  // max below.
  const int a = column_of(-3000.0 + side * c.mark_lo, width, 48000);
  const int b = column_of(-3000.0 + side * c.mark_hi, width, 48000);
  // The red outline's span across row 10 must run exactly from one marker column to the other.
  const auto [first, last] = red_span(picture, 10);
  EXPECT_EQ(first, std::min(a, b));
  EXPECT_EQ(last, std::max(a, b));
  const int tuning = column_of(-3000.0, width, 48000);
  // The whole passband lies strictly on the sideband's side of the tuning column.
  if (side > 0) {
    EXPECT_GT(first, tuning);
  } else {
    EXPECT_LT(last, tuning);
  }
}

// CW edges follow the CW sliders: centre 800 with the 500 Hz width gives 550 and 1050, width 300
// around the 750 Hz centre gives 600 and 900; the SSB slider leaves CW for the plain sideband it
// was on, and its 3200 leaves the CW edges alone.
INSTANTIATE_TEST_SUITE_P(
    Table, ModeSequence,
    ::testing::Values(
        ModeSequenceCase{"StartIsLsb", {}, Mode::lsb, 300, 2700},
        ModeSequenceCase{"Usb", {{"USB", 0}}, Mode::usb, 300, 2700},
        ModeSequenceCase{"CwKeepsLsb", {{"CW", 0}}, Mode::cw_lower, 500, 1000},
        ModeSequenceCase{"CwKeepsUsb", {{"USB", 0}, {"CW", 0}}, Mode::cw_upper, 500, 1000},
        ModeSequenceCase{"SsbSliderLeavesCwOnItsSideband",
                         {{"USB", 0}, {"CW", 0}, {"SSBBAR", 3000}}, Mode::usb, 300, 3000},
        ModeSequenceCase{"SsbSliderFromCwLower", {{"CW", 0}, {"SSBBAR", 2000}}, Mode::lsb, 300,
                         2000},
        ModeSequenceCase{"CwCentreSelectsCwOnUsb", {{"USB", 0}, {"CWMIDbar", 800}},
                         Mode::cw_upper, 550, 1050},
        ModeSequenceCase{"CwWidthSelectsCwOnLsb", {{"CWWIDBAR", 300}}, Mode::cw_lower, 600, 900},
        ModeSequenceCase{"LsbAfterCwUpper", {{"USB", 0}, {"CWMIDbar", 800}, {"LSB", 0}},
                         Mode::lsb, 300, 2700},
        ModeSequenceCase{"CwAfterSliders",
                         {{"USB", 0}, {"SSBBAR", 3200}, {"CWWIDBAR", 400}, {"LSB", 0}, {"CW", 0}},
                         Mode::cw_lower, 550, 950}),
    [](const auto& info) { return std::string(info.param.name); });

// --- filter edges and trims -------------------------------------------------------

struct FilterCase {
  const char* name;
  // Run on the window's commands; it must end up moving the one slider the case names.
  std::function<void(ReceiverCommands&)> command;
  Mode mode;
  int ssbo, cwu, cwo;
  // Found anywhere in the file afterwards, so the expected line needs its CR LF.
  const char* saved;  // a line zerbin.ini holds afterwards
  // Picks the label the command's slider writes to.
  std::function<QString(TForm1&)> label;
  const char* label_text;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class FilterCommand : public ::testing::WithParamInterface<FilterCase>, public CommandsTest {};

TEST_P(FilterCommand, MovesTheSliderWhichDesignsSavesAndDraws) {
  const FilterCase& c = GetParam();
  open();
  form->show();
  // After the USB click, the CW commands select CW upper, as the table's mode column shows.
  form->Button2->click();  // USB: the CW sliders keep it
  const FilterArray cw_before = form->receiver().cw_coef;
  const FilterArray ssb_before = form->receiver().ssb_i_coef;
  // copy() takes the pixels as they are now; the reference image() returns is redrawn by the
  // command.
  const QImage before = form->spektrum_->image().copy();

  c.command(commands());
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(state().mode, c.mode);
  EXPECT_EQ(state().ssbo, c.ssbo);
  EXPECT_EQ(state().cwu, c.cwu);
  EXPECT_EQ(state().cwo, c.cwo);
  EXPECT_EQ(c.label(*form).toStdString(), c.label_text);
  EXPECT_NE(read_file("zerbin.ini").find(c.saved), std::string::npos) << read_file("zerbin.ini");
  // Designed anew from the new edges.
  EXPECT_FALSE(form->receiver().cw_coef == cw_before &&
               form->receiver().ssb_i_coef == ssb_before);
  // Drawn at once, without waiting for a buffer: the outline's edges above
  // the tuning line at the centre, where start-up drew nothing.
  const QImage& after = form->spektrum_->image();
  // With the tuning line at the centre, each marker's column is just column_of(mark); red over
  // more than a quarter of the height there means a vertical edge of the outline was drawn.
  for (const int mark : {state().mark_lo, state().mark_hi}) {
    const int x = column_of(mark, after.width(), 48000);
    EXPECT_EQ(red_in_column(before, x), 0) << mark;
    EXPECT_GT(red_in_column(after, x), after.height() / 4) << mark;
  }
}

// 9000 Hz clamps to the slider's 3800 maximum; centre 820 keeps the 500 Hz width (570 to 1070);
// width 301 gives 600 to 900, an even passband around 750; 50 clamps to the 200 Hz minimum (650 to
// 850).
INSTANTIATE_TEST_SUITE_P(
    Table, FilterCommand,
    ::testing::Values(
        FilterCase{"SsbHigh", [](ReceiverCommands& c) { c.set_ssb_high(3000); }, Mode::usb, 3000,
                   500, 1000, "ssbo=3000\r\n", [](TForm1& f) { return f.ssbLb->text(); },
                   "3000Hz"},
        FilterCase{"SsbHighClampedToTheSlider",
                   [](ReceiverCommands& c) { c.set_ssb_high(9000); }, Mode::usb, 3800, 500, 1000,
                   "ssbo=3800\r\n", [](TForm1& f) { return f.ssbLb->text(); }, "3800Hz"},
        FilterCase{"CwCentre", [](ReceiverCommands& c) { c.set_cw_centre(820); },
                   Mode::cw_upper, 2700, 570, 1070, "cwu=570\r\ncwo=1070\r\n",
                   [](TForm1& f) { return f.CWMIDLB->text(); }, "820Hz"},
        FilterCase{"CwWidthOdd", [](ReceiverCommands& c) { c.set_cw_width(301); },
                   Mode::cw_upper, 2700, 600, 900, "cwu=600\r\ncwo=900\r\n",
                   [](TForm1& f) { return f.CWWIDLB->text(); }, "301Hz"},
        FilterCase{"CwWidthClampedToTheSlider", [](ReceiverCommands& c) { c.set_cw_width(50); },
                   Mode::cw_upper, 2700, 650, 850, "cwu=650\r\ncwo=850\r\n",
                   [](TForm1& f) { return f.CWWIDLB->text(); }, "200Hz"}),
    [](const auto& info) { return std::string(info.param.name); });

// A command is one more move of the slider: a save that fails is shown
// as for the user's move, and the caller goes on.
TEST_F(CommandsTest, AFailedSaveIsShownAndTheCommandReturns) {
  open();
  const std::string before = read_file("zerbin.ini");
  {
    // Only the command inside this scope runs under the size limit; the limit ends with the scope.
    TinyFileSizeLimit full_disk;
    commands().set_ssb_high(3000);
  }
  ASSERT_EQ(errors.size(), 1u);
  // The state takes the new edge although the file keeps its old bytes.
  EXPECT_EQ(state().ssbo, 3000);
  EXPECT_EQ(read_file("zerbin.ini"), before);
  // With the limit gone, the next command saves again and adds no further error.
  commands().set_ssb_high(3100);  // the next move saves
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_NE(read_file("zerbin.ini").find("ssbo=3100\r\n"), std::string::npos);
}

TEST_F(CommandsTest, TrimMovesBothSlidersAndSavesNothing) {
  open();
  const std::string file = read_file("zerbin.ini");
  const FilterArray del_before = form->receiver().del_i_coef;

  // The gain sets kfbar at ten thousand steps per unit (1.05 gives 10500); the delay is in tenths
  // of a microsecond, so 25 reads 2.5us.
  commands().set_trim(1.05, 25);
  EXPECT_EQ(form->kfbar_->Position(), 10500);
  EXPECT_EQ(form->delbar_->Position(), 25);
  EXPECT_EQ(state().iq_gain, 10500 / 10000.0);
  EXPECT_EQ(state().iq_delay, 25);
  EXPECT_EQ(form->dellb->text().toStdString(), with_separator("2.5us"));  // delbarChange ran
  EXPECT_NE(form->receiver().del_i_coef, del_before);                     // and designed
  EXPECT_EQ(commands().status().iq_delay, 25);

  // Not a number: the gain stays; past the ends: the sliders' ends.
  commands().set_trim(std::nan(""), -30);
  EXPECT_EQ(form->kfbar_->Position(), 10500);
  EXPECT_EQ(form->delbar_->Position(), -30);
  // Gain 5.0 clamps to kfbar's 18000, that is 1.8; delay 999 clamps to 200.
  commands().set_trim(5.0, 999);
  EXPECT_EQ(form->kfbar_->Position(), 18000);
  EXPECT_EQ(state().iq_gain, 1.8);
  EXPECT_EQ(form->delbar_->Position(), 200);

  // Trim commands move sliders whose handlers do not save, so the file must be unchanged byte for
  // byte.
  EXPECT_EQ(read_file("zerbin.ini"), file);
  EXPECT_TRUE(errors.empty());
}

// Every gain a kfbar position stands for comes back to that position.
TEST_F(CommandsTest, TrimGainReturnsToItsPosition) {
  open();
  // Walks every position in kfbar's own range, so a gain whose floating-point division lands just
  // below a step must still round back to that step.
  for (int position = form->kfbar_->Min(); position <= form->kfbar_->Max(); ++position) {
    commands().set_trim(position / 10000.0, 0);
    // ASSERT stops at the first position that fails instead of reporting every later one.
    ASSERT_EQ(form->kfbar_->Position(), position);
  }
}

// --- the LO -------------------------------------------------------------------------

TEST_F(CommandsTest, NewLoKeepsTheOffsetAndStaysOutOfTheSettingsFile) {
  open();
  ASSERT_TRUE(commands().tune_offset(1230));
  EXPECT_TRUE(commands().set_lo_khz(14074));
  // The new LO keeps the 1230 Hz offset, so the display reads 14074 kHz plus 1.230 kHz.
  EXPECT_EQ(qrg(), with_separator("14075.230"));
  EXPECT_EQ(state().tune_offset, 1230);
  EXPECT_EQ(form->tunebar_->Position(), 123);
  EXPECT_EQ(commands().status().frequency_hz(), 14075230);
  // Tuning goes on from the new LO.
  ASSERT_TRUE(commands().tune_frequency(14070000));
  // Absolute tuning now subtracts the new LO: 14070000 - 14074000 = -4000 Hz.
  EXPECT_EQ(state().tune_offset, -4000);
  EXPECT_EQ(qrg(), with_separator("14070.000"));

  // A negative LO is refused and leaves both the LO and the display as they were.
  EXPECT_FALSE(commands().set_lo_khz(-1));
  EXPECT_EQ(state().lo_qrg, 14074);
  EXPECT_EQ(qrg(), with_separator("14070.000"));

  // A save (the SSB slider) writes the LO the file had.
  commands().set_ssb_high(3000);
  const std::string file = read_file("zerbin.ini");
  // The file still holds the LO it was read with, not the 14074 the command set.
  EXPECT_NE(file.find("LO_QRG=7074\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("ssbo=3000\r\n"), std::string::npos) << file;
  EXPECT_TRUE(errors.empty());
}

TEST_F(CommandsTest, AfterAFailedStartUpTheLoIsRefusedAndTheFiltersStay) {
  // LO_QRG=x fails start-up with one error, so settings read after it, ssbo among them, stay at
  // their start values.
  open_window("samplefrequenz=48000\r\nLO_QRG=x\r\n");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_FALSE(commands().status().started);
  EXPECT_FALSE(commands().set_lo_khz(7000));
  commands().set_ssb_high(3000);  // the handler returns at once
  // ssbo stays 0 because the failed start-up never read it and the SSB handler returns before
  // setting it.
  EXPECT_EQ(state().ssbo, 0);
  // The tuning slider's handler works even after a failed start-up, unlike the filter sliders'
  // handlers.
  EXPECT_TRUE(commands().tune_offset(100));  // tuning still acts
  EXPECT_EQ(state().tune_offset, 100);
}

// --- the headless commands agree --------------------------------------------------

// The current folder for as long as it lives.
class InFolder {
 public:
  // Switches the process's working folder on construction and restores it on destruction, so it is
  // restored also when an assertion returns from the test early.
  explicit InFolder(const std::filesystem::path& folder)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

struct Step {
  const char* name;
  // Returns the command's own result; commands that return nothing are wrapped to return true, so
  // both sides still compare equal.
  std::function<bool(ReceiverCommands&)> run;
};

TEST_F(CommandsTest, HeadlessCommandsLeaveTheSameStateAfterEveryStep) {
  open();
  const std::filesystem::path headless_folder = folder_ / "headless";
  // The headless receiver gets its own folder and its own copy of the same settings, so each side
  // saves to a separate zerbin.ini that can be compared.
  std::filesystem::create_directories(headless_folder);
  write_file((headless_folder / "zerbin.ini").string(), settings_text(48000));
  HeadlessWindow window;
  NullAudioIn in;
  NullAudioOut out;
  Receiver rx(window, in, out);
  HeadlessCommands headless(rx, window);
  {
    // The headless start-up runs with headless_folder as the working folder, where its zerbin.ini
    // was written, and not in the window's folder.
    InFolder there(headless_folder);
    ASSERT_NO_THROW(rx.initsys());
  }

  // Includes refused steps ("am", and "outside" at 99999 Hz, beyond the ±24000 Hz range) and ends
  // with a CW width move from USB, which selects CW upper.
  const std::vector<Step> steps{
      {"tune", [](ReceiverCommands& c) { return c.tune_offset(1230); }},
      {"cw upper", [](ReceiverCommands& c) { return c.set_mode(Mode::cw_upper); }},
      {"cw width", [](ReceiverCommands& c) { c.set_cw_width(301); return true; }},
      {"cw centre", [](ReceiverCommands& c) { c.set_cw_centre(820); return true; }},
      {"ssb high", [](ReceiverCommands& c) { c.set_ssb_high(3100); return true; }},
      {"cw lower", [](ReceiverCommands& c) { return c.set_mode(Mode::cw_lower); }},
      {"lsb", [](ReceiverCommands& c) { return c.set_mode(Mode::lsb); }},
      {"am", [](ReceiverCommands& c) { return c.set_mode(Mode::am); }},
      {"trim", [](ReceiverCommands& c) { c.set_trim(0.95, -12); return true; }},
      {"frequency", [](ReceiverCommands& c) { return c.tune_frequency(7070000); }},
      {"lo", [](ReceiverCommands& c) { return c.set_lo_khz(7000); }},
      {"outside", [](ReceiverCommands& c) { return c.tune_offset(99999); }},
      {"usb", [](ReceiverCommands& c) { return c.set_mode(Mode::usb); }},
      {"cw width again", [](ReceiverCommands& c) { c.set_cw_width(800); return true; }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // The window runs each step first, then the headless side from its own folder, so its saves go
    // to its own file.
    const bool in_window = step.run(commands());
    bool in_headless = false;
    {
      InFolder there(headless_folder);
      in_headless = step.run(headless);
    }
    EXPECT_EQ(in_window, in_headless);

    const ReceiverState& a = state();
    const ReceiverState& b = rx.state;
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.tune_offset, b.tune_offset);
    EXPECT_EQ(a.lo_qrg, b.lo_qrg);
    EXPECT_EQ(a.ssbu, b.ssbu);
    EXPECT_EQ(a.ssbo, b.ssbo);
    EXPECT_EQ(a.cwu, b.cwu);
    EXPECT_EQ(a.cwo, b.cwo);
    EXPECT_EQ(a.mark_lo, b.mark_lo);
    EXPECT_EQ(a.mark_hi, b.mark_hi);
    EXPECT_EQ(a.iq_gain, b.iq_gain);
    EXPECT_EQ(a.iq_delay, b.iq_delay);
    EXPECT_EQ(form->receiver().cw_coef, rx.cw_coef);
    EXPECT_EQ(form->receiver().ssb_q_coef, rx.ssb_q_coef);
    EXPECT_EQ(form->receiver().del_i_coef, rx.del_i_coef);
    EXPECT_EQ(qrg(), window.QrgText());
    // Pointers to ReceiverWindow's slider accessors, applied to both the form and the headless
    // window, so each of the six sliders is compared pair by pair.
    for (auto bar : {&ReceiverWindow::tunebar, &ReceiverWindow::SSBBAR,
                     &ReceiverWindow::CWMIDbar, &ReceiverWindow::CWWIDBAR,
                     &ReceiverWindow::kfbar, &ReceiverWindow::delbar}) {
      EXPECT_EQ(((*form).*bar)().Position(), (window.*bar)().Position());
    }
    const ReceiverStatus sa = commands().status(), sb = headless.status();
    EXPECT_EQ(sa.frequency_hz(), sb.frequency_hz());
    EXPECT_EQ(sa.tune_lowest, sb.tune_lowest);
    EXPECT_EQ(sa.tune_highest, sb.tune_highest);
    EXPECT_EQ(sa.started, sb.started);
    // After every step, the two settings files must be equal byte for byte.
    EXPECT_EQ(read_file("zerbin.ini"), read_file((headless_folder / "zerbin.ini").string()));
  }
  EXPECT_EQ(state().mode, Mode::cw_upper);  // the sequence ended where it should
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace zerbin::test
