// The window's handlers acting on the receiver, driven through the real
// widgets.

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <sys/resource.h>
#include <sys/stat.h>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "dsp/dspfil.h"
#include "dsp/spectrum.h"
#include "platform/numtext/numtext.h"
#include "platform/toolkit/image_control.h"
#include "platform/toolkit/track_bar.h"
#include "platform/toolkit/up_down.h"
#include "tests/support/tiny_file_size_limit.h"
#include "tests/support/stderr_capture.h"
#include "tests/ui/fsync_counter.h"
#include "tests/ui/window_fixture.h"
#include "ui/markers.h"

namespace zerbin::test {
namespace {

std::string with_separator(const std::string& text) {
  std::string out = text;
  const auto dot = out.find('.');
  if (dot != std::string::npos) out.replace(dot, 1, decimal_separator());
  return out;
}

// --- filter sliders ---------------------------------------------------------------

TEST_F(WindowTest, CwCentreAndWidthKeepTheirArithmetic) {
  open_window(settings_text(48000, 400, 900).c_str());
  ASSERT_TRUE(errors.empty()) << errors.front();

  form->CWMIDbar_->SetPosition(700);
  EXPECT_EQ(state().cwu, 450);
  EXPECT_EQ(state().cwo, 950);
  EXPECT_EQ(form->CWMIDLB->text(), "700Hz");

  // An odd width shows as set but keeps an even passband around the centre.
  form->CWWIDBAR_->SetPosition(301);
  EXPECT_EQ(state().cwu, 550);
  EXPECT_EQ(state().cwo, 850);
  EXPECT_EQ(form->CWWIDLB->text(), "301Hz");
  EXPECT_EQ(state().mode, Mode::cw_lower);
  EXPECT_EQ(state().mark_lo, 550);
  EXPECT_EQ(state().mark_hi, 850);
  EXPECT_NE(read_file("zerbin.ini").find("cwu=550\r\ncwo=850\r\n"), std::string::npos);
}

// Every filter slider designs the filters anew from the edges it has set
// and saves them, whichever of the three it is.
struct FilterSliderCase {
  const char* name;
  TrackBar* TForm1::*bar;
  int position;
  std::int32_t cwu, cwo, ssbo;  // the edges after the move
  const char* saved;            // what the file then holds
};
void PrintTo(const FilterSliderCase& c, std::ostream* os) { *os << c.name; }

class FilterSliders : public ::testing::WithParamInterface<FilterSliderCase>, public WindowTest {};

TEST_P(FilterSliders, DesignTheNewFiltersAndSave) {
  const FilterSliderCase& c = GetParam();
  open_window(settings_text(48000, 500, 1000).c_str());
  ASSERT_TRUE(errors.empty()) << errors.front();
  ASSERT_EQ(read_file("zerbin.ini").find(c.saved), std::string::npos);

  (form.get()->*c.bar)->SetPosition(c.position);
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(state().cwu, c.cwu);
  EXPECT_EQ(state().cwo, c.cwo);
  EXPECT_EQ(state().ssbo, c.ssbo);

  FilterArray cw{}, ssb_i{}, ssb_q{};
  design_bandpass(kCwTaps, 8000, c.cwu, c.cwo, 0, 0, cw);
  design_bandpass(kSsbTaps, 48000, 300, c.ssbo, 0, 0, ssb_i);
  design_bandpass(kSsbTaps, 48000, 300, c.ssbo, 0, 1, ssb_q);
  const Receiver& rx = form->receiver();
  EXPECT_TRUE(std::equal(cw.begin(), cw.begin() + kCwTaps, rx.cw_coef.begin()));
  EXPECT_TRUE(std::equal(ssb_i.begin(), ssb_i.begin() + kSsbTaps, rx.ssb_i_coef.begin()));
  EXPECT_TRUE(std::equal(ssb_q.begin(), ssb_q.begin() + kSsbTaps, rx.ssb_q_coef.begin()));
  EXPECT_NE(read_file("zerbin.ini").find(c.saved), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Window, FilterSliders,
    testing::Values(
        FilterSliderCase{"SSB", &TForm1::SSBBAR_, 3100, 500, 1000, 3100, "ssbo=3100\r\n"},
        FilterSliderCase{"CwMid", &TForm1::CWMIDbar_, 900, 650, 1150, 2700,
                         "cwu=650\r\ncwo=1150\r\n"},
        FilterSliderCase{"CwWidth", &TForm1::CWWIDBAR_, 300, 600, 900, 2700,
                         "cwu=600\r\ncwo=900\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Extreme edges from the file: the centre and the shifts wrap modulo 2^32
// as the receiver's 32-bit integers do, rather than overflowing.
TEST_F(WindowTest, CwSlidersWrapExtremeEdgesFromTheFile) {
  open_window(settings_text(48000, -2147483647 - 1, 2147483647).c_str());
  ASSERT_TRUE(errors.empty()) << errors.front();
  // Centre: cwu + (-1 div 2) = cwu; shift 700 - cwu wraps to -2147482948.
  form->CWMIDbar_->SetPosition(700);
  EXPECT_EQ(state().cwu, 700);
  EXPECT_EQ(state().cwo, 699);
  // Centre 700 + (-1 div 2) = 700.
  form->CWWIDBAR_->SetPosition(300);
  EXPECT_EQ(state().cwu, 550);
  EXPECT_EQ(state().cwo, 850);
}

void send_key(QWidget* to, QEvent::Type type, int key, bool auto_repeat = false) {
  QKeyEvent event(type, key, Qt::NoModifier, QString(), auto_repeat);
  QApplication::sendEvent(to, &event);
}

// A held arrow key: the first press, repeats, then the release.
void hold_key(QWidget* to, int key, int repeats) {
  send_key(to, QEvent::KeyPress, key);
  for (int k = 0; k < repeats; ++k) {
    send_key(to, QEvent::KeyRelease, key, true);
    send_key(to, QEvent::KeyPress, key, true);
  }
  send_key(to, QEvent::KeyRelease, key);
}

// Every report of a move saves the file at once, but only the report at
// the move's end waits for the disk.
TEST_F(WindowTest, SavesDuringAMoveWaitForTheDiskOnlyAtItsEnd) {
  open_window(settings_text().c_str());
  const int before = fsync_calls();
  send_key(form->SSBBAR_, QEvent::KeyPress, Qt::Key_Right);
  EXPECT_EQ(state().ssbo, 2701);
  EXPECT_NE(read_file("zerbin.ini").find("ssbo=2701\r\n"), std::string::npos);
  for (int k = 0; k < 3; ++k) {
    send_key(form->SSBBAR_, QEvent::KeyRelease, Qt::Key_Right, true);
    send_key(form->SSBBAR_, QEvent::KeyPress, Qt::Key_Right, true);
  }
  EXPECT_NE(read_file("zerbin.ini").find("ssbo=2704\r\n"), std::string::npos);
  EXPECT_EQ(fsync_calls(), before);

  send_key(form->SSBBAR_, QEvent::KeyRelease, Qt::Key_Right);
  EXPECT_GT(fsync_calls(), before);
  EXPECT_NE(read_file("zerbin.ini").find("ssbo=2704\r\n"), std::string::npos);

  // "SAVE" always waits for the disk.
  const int after_move = fsync_calls();
  form->trbt->click();
  EXPECT_GT(fsync_calls(), after_move);
  ASSERT_TRUE(errors.empty()) << errors.front();
}

// When saving keeps failing (a file size limit stands in for a full disk),
// a move shows one error, not one for each of its reports.
TEST_F(WindowTest, FailingSavesShowOneErrorPerMove) {
  open_window(settings_text().c_str());
  std::size_t after_first_move = 0;
  {
    const TinyFileSizeLimit full_disk;
    hold_key(form->CWMIDbar_, Qt::Key_Right, 4);
    after_first_move = errors.size();
    hold_key(form->CWMIDbar_, Qt::Key_Left, 2);
  }

  EXPECT_EQ(after_first_move, 1u);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1], "Stream-Write-Fehler.");
  EXPECT_EQ(read_file("zerbin.ini"), settings_text());
}

// A save that fails part-way through a filter slider's handler ends the
// handler there: the SSB and CW centre sliders save before they draw the
// markers, so the picture keeps the old ones; the CW width slider draws
// them first, so the new ones are there. Each shows its one error.
struct FailingSaveCase {
  const char* name;
  TrackBar* TForm1::*bar;
  int position;
  bool markers_drawn;
};
void PrintTo(const FailingSaveCase& c, std::ostream* os) { *os << c.name; }

class FailingSaveMarkers : public ::testing::WithParamInterface<FailingSaveCase>, public WindowTest {};

TEST_P(FailingSaveMarkers, DrawnOnlyWhereTheHandlerDrawsBeforeItSaves) {
  const FailingSaveCase& c = GetParam();
  open_window(settings_text(48000, 500, 1000).c_str());
  ASSERT_TRUE(errors.empty()) << errors.front();
  const QImage& picture = form->spektrum_->image();
  const MarkerColumns before = marker_columns(state(), picture.width());
  const QColor red(255, 0, 0);
  const int row = picture.height() / 2;
  {
    const TinyFileSizeLimit full_disk;
    (form.get()->*c.bar)->SetPosition(c.position);
  }
  ASSERT_EQ(errors, std::vector<std::string>{"Stream-Write-Fehler."});
  // The edges moved in the state either way; where the new edge is drawn
  // (a column no marker held before) tells whether display_fil ran.
  const MarkerColumns after = marker_columns(state(), picture.width());
  int column = after.x_lo != before.x_lo && after.x_lo != before.x_hi ? after.x_lo : after.x_hi;
  ASSERT_NE(column, before.x_lo);
  ASSERT_NE(column, before.x_hi);
  ASSERT_NE(column, before.x_t);
  EXPECT_EQ(form->spektrum_->image().pixelColor(column, row) == red, c.markers_drawn)
      << "column " << column;
  EXPECT_EQ(read_file("zerbin.ini"), settings_text(48000, 500, 1000));
}

INSTANTIATE_TEST_SUITE_P(
    Window, FailingSaveMarkers,
    testing::Values(FailingSaveCase{"SSB", &TForm1::SSBBAR_, 3300, false},
                    FailingSaveCase{"CwMid", &TForm1::CWMIDbar_, 900, false},
                    FailingSaveCase{"CwWidth", &TForm1::CWWIDBAR_, 300, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, CwCentreKeepsAnOddWidth) {
  open_window(settings_text(48000, 500, 801).c_str());
  // Centre 500 + 301 div 2 = 650 drops the half hertz towards cwu.
  form->CWMIDbar_->SetPosition(700);
  EXPECT_EQ(state().cwu, 550);
  EXPECT_EQ(state().cwo, 851);
}

TEST_F(WindowTest, SsbSliderSetsTheUpperEdgeSavesAndLeavesCw) {
  open_window(settings_text().c_str());
  form->Button2->click();
  form->CWBTN->click();
  ASSERT_EQ(state().mode, Mode::cw_upper);

  form->SSBBAR_->SetPosition(3000);
  EXPECT_EQ(state().ssbo, 3000);
  EXPECT_EQ(state().mode, Mode::usb);
  EXPECT_EQ(state().mark_lo, 300);
  EXPECT_EQ(state().mark_hi, 3000);
  EXPECT_EQ(form->ssbLb->text(), "3000Hz");
  EXPECT_NE(read_file("zerbin.ini").find("ssbo=3000\r\n"), std::string::npos);
}

TEST_F(WindowTest, KeyboardStepOnASliderActsThroughItsHandler) {
  open_window(settings_text().c_str());
  form->show();
  form->SSBBAR_->setFocus();
  QTest::keyClick(form->SSBBAR_, Qt::Key_Right);
  EXPECT_EQ(state().ssbo, 2701);
  EXPECT_NE(read_file("zerbin.ini").find("ssbo=2701\r\n"), std::string::npos);
}

// --- mode buttons -----------------------------------------------------------------

struct ModeCase {
  const char* name;
  std::vector<const char*> presses;
  Mode mode;
  int mark_lo, mark_hi;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class ModeButtons : public ::testing::WithParamInterface<ModeCase>, public WindowTest {};

TEST_P(ModeButtons, SetSidebandCwAndMarkers) {
  open_window(settings_text().c_str());
  for (const char* caption : GetParam().presses) {
    QPushButton* button = caption == std::string("CW")    ? form->CWBTN
                          : caption == std::string("USB") ? form->Button2
                                                          : form->Button3;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  EXPECT_EQ(state().mode, GetParam().mode);
  EXPECT_EQ(state().mark_lo, GetParam().mark_lo);
  EXPECT_EQ(state().mark_hi, GetParam().mark_hi);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ModeButtons,
    ::testing::Values(ModeCase{"start_is_lsb", {}, Mode::lsb, 300, 2700},
                      ModeCase{"usb", {"USB"}, Mode::usb, 300, 2700},
                      ModeCase{"cw_from_usb_keeps_minus", {"USB", "CW"}, Mode::cw_upper, 500, 1000},
                      ModeCase{"cw_from_lsb_keeps_plus", {"LSB", "CW"}, Mode::cw_lower, 500, 1000},
                      ModeCase{"lsb_after_cw", {"USB", "CW", "LSB"}, Mode::lsb, 300, 2700}),
    [](const auto& info) { return std::string(info.param.name); });

// --- tuning -----------------------------------------------------------------------

TEST_F(WindowTest, UpDownRunsPastTheSliderEndAndBack) {
  open_window(settings_text(32000).c_str());
  ASSERT_EQ(form->tunebar_->Max(), 1600);
  form->show();
  form->TUNE->SetPosition(1599);  // from code: nothing runs

  QTest::mouseClick(form->TUNE->up_button(), Qt::LeftButton);
  EXPECT_EQ(form->tunebar_->Position(), 1600);
  EXPECT_EQ(state().tune_offset, 16000);
  const QString at_end = form->QRG->text();
  EXPECT_EQ(at_end.toStdString(), with_separator("7090.000"));

  QTest::mouseClick(form->TUNE->up_button(), Qt::LeftButton);
  EXPECT_EQ(form->TUNE->Position(), 1601);
  EXPECT_EQ(form->tunebar_->Position(), 1600);
  EXPECT_EQ(state().tune_offset, 16000);
  EXPECT_EQ(form->QRG->text(), at_end);

  QTest::mouseClick(form->TUNE->down_button(), Qt::LeftButton);
  EXPECT_EQ(form->TUNE->Position(), 1600);
  EXPECT_EQ(form->tunebar_->Position(), 1600);
  QTest::mouseClick(form->TUNE->down_button(), Qt::LeftButton);
  EXPECT_EQ(form->tunebar_->Position(), 1599);
  EXPECT_EQ(state().tune_offset, 15990);
  EXPECT_EQ(form->QRG->text().toStdString(), with_separator("7089.990"));
}

TEST_F(WindowTest, SliderMovesTheUpDownAndTheFrequency) {
  open_window(settings_text().c_str());
  form->tunebar_->SetPosition(123);
  EXPECT_EQ(form->TUNE->Position(), 123);
  EXPECT_EQ(state().tune_offset, 1230);
  EXPECT_EQ(form->QRG->text().toStdString(), with_separator("7075.230"));
  form->tunebar_->SetPosition(-5);
  EXPECT_EQ(form->QRG->text().toStdString(), with_separator("7073.950"));
  EXPECT_EQ(state().tune_offset, -50);
}

// --- start-up and the guard ---------------------------------------------------------

TEST_F(WindowTest, StartUpPositionsSlidersWithoutRunningTheirHandlers) {
  const std::string settings = settings_text(48000, 500, 1500, "foreign line\r\n");
  open_window(settings.c_str());
  ASSERT_TRUE(errors.empty());
  EXPECT_EQ(form->CWWIDBAR_->Position(), 800);  // clamped from 1000
  EXPECT_EQ(form->CWMIDbar_->Position(), 900);
  EXPECT_EQ(form->kfbar_->Position(), 10000);
  // The guarded handlers did nothing: design texts, no save, edges as read.
  EXPECT_EQ(form->CWMIDLB->text(), "750Hz");
  EXPECT_EQ(form->CWWIDLB->text(), "500Hz");
  EXPECT_EQ(form->ssbLb->text(), "2700Hz");
  EXPECT_EQ(form->dellb->text(), "dellb");
  EXPECT_EQ(state().cwo - state().cwu, 1000);
  EXPECT_EQ(read_file("zerbin.ini"), settings);
  EXPECT_EQ(form->QRG->text().toStdString(), with_separator("7074.000"));
  EXPECT_FALSE(state().init_busy);
}

TEST_F(WindowTest, AfterAFailedStartUpOnlyTheUnguardedControlsAct) {
  const std::string settings =
      "samplefrequenz=48000\r\nLO_QRG=7074\r\ngain=1\r\ncwu=500\r\ncwo=1000\r\n"
      "ssbu=300\r\nssbo=2700\r\n";  // no "delay"
  open_window(settings.c_str());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "'' ist kein gültiger Integerwert.");
  EXPECT_TRUE(state().init_busy);
  EXPECT_EQ(form->QRG->text(), "0,000");  // start-up never reached the display

  form->SSBBAR_->SetPosition(3000);
  EXPECT_EQ(state().ssbo, 2700);
  form->CWBTN->click();
  EXPECT_TRUE(is_cw(state().mode));
  form->tunebar_->SetPosition(10);
  EXPECT_EQ(state().tune_offset, 100);

  // Saving would write the unread keys as 0: refused, panel left open.
  form->trimming->trigger();
  form->trbt->click();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1], "Settings not saved: start-up did not complete.");
  EXPECT_TRUE(form->trimpan->isVisibleTo(form.get()));
  EXPECT_EQ(read_file("zerbin.ini"), settings);
}

TEST_F(WindowTest, MissingSettingsFileIsReportedAndTheWindowStillOpens) {
  open_window(nullptr);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Datei zerbin.ini kann nicht geöffnet werden.");
  form->show();
  EXPECT_TRUE(form->isVisible());
}

// A start-up that fails keeps its box as it is and says on standard error,
// in one line, which file in which folder and what to do about it ({folder}
// and {sep} stand for the test's folder and the locale's separator).
struct StartupHintCase {
  const char* name;
  const char* settings;  // nullptr: no zerbin.ini at all; "<fifo>": a FIFO in its place
  const char* box;       // the message box's text
  const char* line;      // the line on standard error, {folder} standing for the folder
};

void PrintTo(const StartupHintCase& c, std::ostream* os) { *os << c.name; }

class StartupHintTest : public ::testing::WithParamInterface<StartupHintCase>, public WindowTest {};

TEST_P(StartupHintTest, BoxAsAlwaysAndOneLineNamingFileFolderAndFix) {
  std::string expected = GetParam().line;
  const std::string folder = std::filesystem::current_path().string();
  expected.replace(expected.find("{folder}"), 8, folder);
  if (const auto again = expected.find("{folder}"); again != std::string::npos) {
    expected.replace(again, 8, folder);
  }
  if (const auto sep = expected.find("{sep}"); sep != std::string::npos) {
    expected.replace(sep, 5, decimal_separator());
  }
  const bool fifo = GetParam().settings != nullptr && GetParam().settings == std::string("<fifo>");
  if (fifo) ASSERT_EQ(mkfifo("zerbin.ini", 0600), 0);
  StderrCapture err;
  open_window(fifo ? nullptr : GetParam().settings);
  const std::string said = err.text();
  EXPECT_EQ(errors, std::vector<std::string>{GetParam().box});
  EXPECT_EQ(said, "zerbin: " + expected + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, StartupHintTest,
    ::testing::Values(
        StartupHintCase{"NoFile", nullptr, "Datei zerbin.ini kann nicht geöffnet werden.",
                        "no zerbin.ini in {folder}: start zerbin-launcher, or make run in "
                        "zerbin's source folder, or copy a zerbin.ini into {folder}"},
        StartupHintCase{"GainNotANumber",
                        "samplefrequenz=48000\r\nLO_QRG=7074\r\ndelay=0\r\ngain=abc\r\n"
                        "cwu=500\r\ncwo=1000\r\nssbu=300\r\nssbo=2700\r\n",
                        "'abc' ist kein gültiger Gleitkommawert.",
                        "gain='abc' in {folder}/zerbin.ini is not a decimal number written "
                        "with '{sep}' (this locale's decimal separator): correct that line"},
        StartupHintCase{"CwoNotAWholeNumber",
                        "samplefrequenz=48000\r\nLO_QRG=7074\r\ndelay=0\r\ngain=1\r\n"
                        "cwu=500\r\ncwo=1000.5\r\nssbu=300\r\nssbo=2700\r\n",
                        "'1000.5' ist kein gültiger Integerwert.",
                        "cwo='1000.5' in {folder}/zerbin.ini is not a whole number: correct "
                        "that line"},
        StartupHintCase{"DelayMissing",
                        "samplefrequenz=48000\r\nLO_QRG=7074\r\ngain=1\r\n"
                        "cwu=500\r\ncwo=1000\r\nssbu=300\r\nssbo=2700\r\n",
                        "'' ist kein gültiger Integerwert.",
                        "delay has no value in {folder}/zerbin.ini (no line delay=..., or an "
                        "empty one): add the line, as zerbin-launcher's zerbin.ini has it"},
        StartupHintCase{"Fifo", "<fifo>",
                        "File zerbin.ini is a FIFO, not a regular file, and is not read.",
                        "{folder}/zerbin.ini cannot be used (File zerbin.ini is a FIFO, not a "
                        "regular file, and is not read): put a zerbin.ini there as "
                        "zerbin-launcher makes it"}),
    [](const auto& info) { return std::string(info.param.name); });

// Start-up sets kfbar from the gain; its handler must not act back on the
// gain then: 2.5 and 0.1 lie outside the slider's range (they would come
// back as 1.8 and 0.2), 1.23456 between its steps (it would come back as
// 1.2346). The gain stays the file's, and a save writes it unchanged.
class StartupGain : public ::testing::WithParamInterface<const char*>, public WindowTest {};

TEST_P(StartupGain, StaysAsTheFileSays) {
  std::string text = settings_text();
  text.replace(text.find("gain=1\r\n"), 8, "gain=" + with_separator(GetParam()) + "\r\n");
  open_window(text.c_str());
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(state().iq_gain, std::stod(GetParam()));
  EXPECT_EQ(read_file("zerbin.ini"), text);
  form->SSBBAR_->SetPosition(2800);  // a save
  const std::string saved = read_file("zerbin.ini");
  EXPECT_NE(saved.find("gain=" + with_separator(GetParam()) + "\r\n"), std::string::npos) << saved;
}

INSTANTIATE_TEST_SUITE_P(Gains, StartupGain, testing::Values("2.5", "0.1", "1.23456"));

// The trace falls 70 % of the way per buffer: after a tone, silent buffers
// through the input handler leave 0.3, 0.09 and 0.027 of it, point by
// point. Trim and SSB filters pass the input unchanged here, so a silent
// buffer carries nothing of the tone.
TEST_F(WindowTest, SpectrumTraceDecaysByThreeTenthsPerSilentBuffer) {
  open_window(settings_text().c_str());
  ASSERT_TRUE(errors.empty()) << errors.front();
  Receiver& rx = form->receiver();
  for (FilterArray* f : {&rx.del_i_coef, &rx.del_q_coef, &rx.ssb_i_coef, &rx.ssb_q_coef}) {
    f->fill(0.0);
    (*f)[0] = 1.0;
  }
  spec_hold.fill(0.0);
  feed_carrier(3000.0, 8000.0, 1);
  const SpectrumArray tone = spec_hold;
  const auto peak = std::max_element(tone.begin(), tone.begin() + 1024) - tone.begin();
  ASSERT_GT(tone[peak], 1000.0);
  for (const double expected : {0.3, 0.09, 0.027}) {
    feed_carrier(0.0, 0.0, 1);
    for (int j = 0; j < 1024; ++j) {
      ASSERT_NEAR(spec_hold[j], expected * tone[j], 1e-12 * tone[j]) << "point " << j;
    }
  }
}

// --- trim panel ---------------------------------------------------------------------

TEST_F(WindowTest, TrimPanelShowsSetsGainAndDelayAndSaveHidesIt) {
  open_window(settings_text().c_str());
  EXPECT_FALSE(form->trimpan->isVisibleTo(form.get()));
  form->trimming->trigger();
  form->trimming->trigger();  // a second choice changes nothing
  EXPECT_TRUE(form->trimpan->isVisibleTo(form.get()));

  form->kfbar_->SetPosition(15000);
  EXPECT_EQ(state().iq_gain, 1.5);
  EXPECT_EQ(read_file("zerbin.ini"), settings_text());  // trim moves do not save

  struct { int position; const char* label; } delays[] = {{5, "0.5us"}, {-200, "-20us"}, {0, "0us"}};
  for (const auto& d : delays) {
    form->delbar_->SetPosition(d.position);
    EXPECT_EQ(state().iq_delay, d.position);
    EXPECT_EQ(form->dellb->text().toStdString(), with_separator(d.label));
  }
  form->delbar_->SetPosition(7);
  // The trim pair follows the delay: the delayed member differs from the plain one.
  EXPECT_NE(form->receiver().del_i_coef, form->receiver().del_q_coef);

  QTest::mouseClick(form->trbt, Qt::LeftButton);
  EXPECT_FALSE(form->trimpan->isVisibleTo(form.get()));
  const std::string saved = read_file("zerbin.ini");
  EXPECT_NE(saved.find("gain=" + with_separator("1.5") + "\r\n"), std::string::npos);
  EXPECT_NE(saved.find("delay=7\r\n"), std::string::npos);
}

// A save that breaks off (a file size limit stands in for a full disk)
// leaves the panel open and the previous file whole.
TEST_F(WindowTest, FailedSaveLeavesThePanelOpenAndTheFileWhole) {
  open_window(settings_text().c_str());
  form->trimming->trigger();
  form->kfbar_->SetPosition(12000);

  {
    const TinyFileSizeLimit full_disk;
    form->trbt->click();
  }

  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Stream-Write-Fehler.");
  EXPECT_TRUE(form->trimpan->isVisibleTo(form.get()));
  EXPECT_EQ(read_file("zerbin.ini"), settings_text());
}

}  // namespace
}  // namespace zerbin::test
