// Memories, "Start where I left off" and the CW station's frequency on the
// real window: the list's window and menu, the frequency scale, the
// window's closing and the next start, and Hamlib's own rigctl -m 2 as the
// client of the rigctl server and rigctld's dummy radio as the radio.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QLabel>
#include <filesystem>

#include "platform/toolkit/track_bar.h"
#include "receiver/memory_list.h"
#include "receiver/rigctl_server.h"
#include "tests/station/hamlib_programs.h"
#include "tests/ui/window_fixture.h"
#include "ui/cw_station_display.h"
#include "ui/frequency_scale.h"
#include "ui/left_off.h"
#include "ui/memory_control.h"
#include "ui/station_control.h"
#include "ui/tuning_input.h"
#include "ui/tuning_map.h"
#include "ui/view_extras.h"

namespace zerbin {
namespace {

using test::DummyRig;
using test::spin_until;

class MemoryTest : public test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    open();
  }
  void TearDown() override {
    close_parts();
    WindowTest::TearDown();
  }
  // The window and the station's parts as zerbin's main makes them.
  void open(bool keep_ini = false) {
    const std::string settings = test::settings_text();
    open_window(keep_ini ? nullptr : settings.c_str());
    left_off = new LeftOff(*form, form->commands());
    station = std::make_unique<StationControl>(*form, form->commands());
    memories = new MemoryControl(*form, form->commands());
  }
  void close_parts() {
    station.reset();
    form.reset();  // the memories and left_off with it
  }
  std::int64_t frequency() { return std::int64_t{state().lo_qrg} * 1000 + state().tune_offset; }
  std::string qrg() const { return form->QRG->text().toStdString(); }
  std::string shown_for(std::int32_t offset) const {
    return form->receiver().frequency_shown(offset);
  }
  QString path(const char* name) const {
    return QString::fromStdString((folder_ / name).string());
  }
  // The files in the test's folder but the preferences.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder_)) {
      if (e.path().filename() != "config") out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  LeftOff* left_off = nullptr;
  std::unique_ptr<StationControl> station;
  MemoryControl* memories = nullptr;
};

// Kept where the receiver is, recalled through the list's window: the
// tuning slider, the mode buttons and the display move as for the user.
TEST_F(MemoryTest, RecalledThroughTheListWindow) {
  ASSERT_TRUE(form->commands().tune_frequency(7080000));
  ASSERT_TRUE(form->commands().set_mode(Mode::usb));
  ASSERT_EQ(memories->add("FT8 40 m"), "");
  ASSERT_TRUE(form->commands().tune_frequency(7060000));
  ASSERT_TRUE(form->commands().set_mode(Mode::cw_lower));
  ASSERT_EQ(memories->add("CW"), "");
  form->Button3->click();  // LSB
  form->tunebar_->SetPosition(-100);

  memories->dialog()->show();
  ASSERT_EQ(memories->list()->count(), 2);
  memories->list()->setCurrentRow(0);
  memories->recall_button()->click();
  EXPECT_EQ(form->tunebar_->Position(), 600);
  EXPECT_EQ(state().mode, Mode::usb);
  EXPECT_EQ(qrg(), shown_for(6000));
  EXPECT_TRUE(errors.empty());

  // The menu's Recall list does the same.
  QMenu* recall = nullptr;
  for (QAction* a : memories->menu()->actions()) {
    if (a->menu() != nullptr && a->text() == "Recall") recall = a->menu();
  }
  ASSERT_NE(recall, nullptr);
  ASSERT_EQ(recall->actions().size(), 2);
  recall->actions()[1]->trigger();
  EXPECT_EQ(form->tunebar_->Position(), -1400);
  EXPECT_EQ(state().mode, Mode::cw_lower);
}

// Outside the band with no radio: refused with a reason, nothing moves.
TEST_F(MemoryTest, OutsideTheBandWithoutARadioIsRefused) {
  memories->dialog();
  const std::string csv = "name,frequency_hz,mode\n20 m,14074000,usb\n";
  write_file("far.csv", csv);
  ASSERT_EQ(memories->import_csv(path("far.csv")), "");
  const std::string problem = memories->recall(0);
  EXPECT_NE(problem.find("outside the band"), std::string::npos) << problem;
  EXPECT_EQ(frequency(), 7074000);
  EXPECT_EQ(state().mode, Mode::lsb);
}

// The list lives in the user's preferences: renamed and pruned, it is the
// same in the next window; zerbin.ini never holds it.
TEST_F(MemoryTest, ListIsKeptPerUser) {
  const std::string ini = read_file("zerbin.ini");
  ASSERT_EQ(memories->add("one"), "");
  ASSERT_TRUE(form->commands().tune_frequency(7090000));
  ASSERT_EQ(memories->add("two"), "");
  ASSERT_EQ(memories->add("three"), "");
  ASSERT_EQ(memories->rename(1, "  Two, \"quoted\"  "), "");
  EXPECT_NE(memories->rename(0, " "), "");  // an empty name is refused
  memories->dialog()->show();
  memories->list()->setCurrentRow(2);
  memories->delete_button()->click();
  const std::vector<Memory> expected = {{"one", 7074000, Mode::lsb},
                                        {"Two, \"quoted\"", 7090000, Mode::lsb}};
  EXPECT_EQ(memories->memories(), expected);

  close_parts();
  open(true);
  EXPECT_EQ(memories->memories(), expected);
  EXPECT_EQ(read_file("zerbin.ini"), ini);
}

// Export writes the list whole; a faulty import names its line and adds
// nothing; a good one adds the file's memories after the list's.
TEST_F(MemoryTest, ImportAndExport) {
  ASSERT_EQ(memories->add("here"), "");
  ASSERT_EQ(memories->add("here, again"), "");
  const std::vector<Memory> before = memories->memories();

  write_file("old.csv", "something the user had");
  ASSERT_EQ(memories->export_csv(path("old.csv")), "");
  EXPECT_EQ(read_file("old.csv"), memories_to_csv(before));

  // Into a folder that cannot exist: a message, nothing left behind.
  write_file("plain", "x");
  const std::string refused = memories->export_csv(path("plain") + "/list.csv");
  EXPECT_NE(refused.find("were not exported"), std::string::npos) << refused;

  write_file("bad.csv", "name,frequency_hz,mode\nok,7000000,usb\nbad,7 MHz,usb\n");
  const std::string bad = memories->import_csv(path("bad.csv"));
  EXPECT_NE(bad.find("No memory was imported"), std::string::npos) << bad;
  EXPECT_NE(bad.find("line 3"), std::string::npos) << bad;
  EXPECT_EQ(memories->memories(), before);
  const std::string missing = memories->import_csv(path("missing.csv"));
  EXPECT_NE(missing.find("Cannot read"), std::string::npos) << missing;

  ASSERT_EQ(memories->import_csv(path("old.csv")), "");
  EXPECT_EQ(memories->memories().size(), 4u);
  EXPECT_EQ(files(), (std::vector<std::string>{"bad.csv", "old.csv", "plain", "zerbin.ini"}));
}

// The scale: unchanged to the pixel while the memories are not shown on
// it; shown, each memory inside the band is labelled at its column.
TEST_F(MemoryTest, LabelsOnTheScaleOnlyWhenSwitchedOn) {
  close_parts();
  open();
  form->viewExtras().set(ViewExtras::kScale, true);
  form->resize(800, 600);
  form->show();
  FrequencyScale* scale = form->viewExtras().scale();
  const QImage plain = scale->grab().toImage();
  ASSERT_TRUE(form->commands().tune_frequency(7080000));
  ASSERT_EQ(memories->add("FT8"), "");
  write_file("far.csv", "name,frequency_hz,mode\nfar,14074000,usb\n");
  ASSERT_EQ(memories->import_csv(path("far.csv")), "");
  EXPECT_EQ(scale->grab().toImage(), plain);
  EXPECT_TRUE(scale->mark_labels().empty());

  memories->show_on_scale(true);
  const std::vector<ScaleLabel> labels = scale->mark_labels();
  ASSERT_EQ(labels.size(), 1u);  // 14074 kHz lies outside the band
  EXPECT_EQ(labels[0].text, "FT8");
  EXPECT_EQ(labels[0].x, std::lround(offset_column(6000, scale->width(), 48000)));
  EXPECT_NE(scale->grab().toImage(), plain);

  memories->show_on_scale(false);
  EXPECT_EQ(scale->grab().toImage(), plain);
}

// Switched on, the next start comes back to the frequency, the mode and
// the filter sliders the window was closed with; zerbin.ini keeps its LO.
// Switched off, the next start is the receiver's usual one.
TEST_F(MemoryTest, StartWhereILeftOff) {
  left_off->set_on(true);
  ASSERT_TRUE(form->commands().tune_frequency(7081230));
  form->CWMIDbar_->SetPosition(800);
  form->CWWIDBAR_->SetPosition(400);
  form->Button2->click();  // USB
  form->CWBTN->click();    // CW on the upper sideband
  form->close();
  close_parts();

  // zerbin.ini as it was before those moves: the sliders come back from
  // the preferences and save zerbin.ini as a move of theirs does.
  open();
  EXPECT_EQ(state().mode, Mode::lsb);  // before restore: the usual start
  left_off->restore();
  EXPECT_EQ(form->tunebar_->Position(), 723);
  EXPECT_EQ(state().mode, Mode::cw_upper);
  EXPECT_EQ(form->CWMIDbar_->Position(), 800);
  EXPECT_EQ(form->CWWIDBAR_->Position(), 400);
  EXPECT_EQ(state().cwu, 600);
  EXPECT_EQ(state().cwo, 1000);
  EXPECT_EQ(qrg(), shown_for(7230));
  const std::string ini = read_file("zerbin.ini");
  EXPECT_NE(ini.find("LO_QRG=7074\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("cwu=600\r\n"), std::string::npos) << ini;

  left_off->set_on(false);
  form->close();
  close_parts();
  open();
  left_off->restore();
  EXPECT_EQ(form->tunebar_->Position(), 0);
  EXPECT_EQ(state().mode, Mode::lsb);
}

// The LO a radio had set comes back with the radio, which returns there.
TEST_F(MemoryTest, LeftOffWithARadio) {
  DummyRig rig;
  ASSERT_TRUE(rig.start());
  left_off->set_on(true);
  ASSERT_EQ(station->connect_radio({2, rig.address().toStdString(), 0}, true), "");
  ASSERT_TRUE(spin_until([&] { return state().lo_qrg == 145000; }));  // the dummy's start
  ASSERT_TRUE(test::rigctl(rig.port(), {"F", "14074000"}).finished);
  ASSERT_TRUE(spin_until([&] { return state().lo_qrg == 14074; }));
  ASSERT_TRUE(form->commands().tune_frequency(14076000));
  form->close();
  close_parts();
  // Meanwhile the radio went elsewhere.
  ASSERT_TRUE(test::rigctl(rig.port(), {"F", "3573000"}).finished);

  open(true);
  EXPECT_EQ(station->start({}), "");  // the remembered radio
  left_off->restore();
  ASSERT_TRUE(spin_until([&] {
    return frequency() == 14076000 &&
           test::rigctl(rig.port(), {"f"}).out.trimmed().toLongLong() == 14074000;
  }));
  EXPECT_EQ(state().tune_offset, 2000);
  EXPECT_NE(read_file("zerbin.ini").find("LO_QRG=7074\r\n"), std::string::npos);
}

struct StationCase {
  const char* name;
  Mode mode;
  std::int32_t shown_offset;  // the display's, at the tuning offset 1000 Hz
};

// The CW passband 500..1000 Hz: a 750 Hz pitch.
const StationCase kStationCases[] = {
    {"cw_upper", Mode::cw_upper, 1750},
    {"cw_lower", Mode::cw_lower, 250},
    {"usb", Mode::usb, 1000},
    {"lsb", Mode::lsb, 1000},
};

class CwStationTest : public ::testing::WithParamInterface<StationCase>, public MemoryTest {};

// Switched on, the display, rigctl, a memory and a recording's name all
// give the station's frequency in CW, the dial elsewhere; switched off,
// the display is the dial again.
TEST_P(CwStationTest, DisplayRigctlAndMemoriesAgree) {
  const StationCase& c = GetParam();
  ASSERT_TRUE(form->commands().tune_offset(1000));
  ASSERT_TRUE(form->commands().set_mode(c.mode));
  EXPECT_EQ(qrg(), shown_for(1000));  // off: the dial
  station->set_cw_station(true);
  EXPECT_EQ(qrg(), shown_for(c.shown_offset));
  const std::int64_t named = 7074000 + c.shown_offset;
  EXPECT_EQ(named_frequency_now(*form), named);

  ASSERT_EQ(station->set_rigctl_server(true, {"127.0.0.1", test::free_port()}, false), "");
  const std::uint16_t port = station->server().port();
  EXPECT_EQ(test::rigctl(port, {"f"}).out.trimmed().toLongLong(), named);
  ASSERT_TRUE(test::rigctl(port, {"F", QString::number(named + 5000)}).finished);
  EXPECT_EQ(state().tune_offset, 6000);
  EXPECT_EQ(qrg(), shown_for(c.shown_offset + 5000));

  ASSERT_EQ(memories->add("station"), "");
  EXPECT_EQ(memories->memories().back().hz, named + 5000);
  ASSERT_TRUE(form->commands().tune_offset(-3000));
  ASSERT_EQ(memories->recall(0), "");
  EXPECT_EQ(state().tune_offset, 6000);

  // A typed frequency is the station's too.
  form->tuningInput().open_editor();
  ASSERT_TRUE(form->tuningInput().enter_frequency(
      QString::number(static_cast<double>(named + 2000) / 1000.0, 'f', 3)));
  EXPECT_EQ(state().tune_offset, 3000);

  station->set_cw_station(false);
  EXPECT_EQ(qrg(), shown_for(3000));
  EXPECT_EQ(test::rigctl(port, {"f"}).out.trimmed().toLongLong(), 7077000);
}

INSTANTIATE_TEST_SUITE_P(Table, CwStationTest, ::testing::ValuesIn(kStationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The station's frequency as the user moves things by hand: the tuning
// slider, the CW centre slider and the mode buttons.
TEST_F(MemoryTest, CwStationDisplayFollowsTheControls) {
  station->set_cw_station(true);
  form->Button2->click();
  form->CWBTN->click();
  EXPECT_EQ(qrg(), shown_for(750));
  form->tunebar_->SetPosition(100);
  EXPECT_EQ(qrg(), shown_for(1750));
  form->CWMIDbar_->SetPosition(600);
  EXPECT_EQ(qrg(), shown_for(1600));
  form->Button3->click();  // LSB: the dial
  EXPECT_EQ(qrg(), shown_for(1000));
  form->CWBTN->click();    // CW on the lower sideband
  EXPECT_EQ(qrg(), shown_for(400));
  // Remembered for the next window.
  close_parts();
  open(true);
  EXPECT_TRUE(station->cw_station());
}

}  // namespace
}  // namespace zerbin
