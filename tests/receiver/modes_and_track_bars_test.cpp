// The mode buttons, and the track bars of the headless window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "receiver/track_bar_value.h"
#include "receiver_rig.h"

namespace zerbin::test {
namespace {

// One button-sequence case: the presses made after start-up and the mode and marker bounds
// expected afterwards.
struct ModeCase {
  const char* name;
  std::vector<char> presses;  // 'U' USB, 'L' LSB, 'C' CW, after start-up
  Mode mode;
  std::int32_t mark_lo;
  std::int32_t mark_hi;
};

// Makes gtest print a case by its name in test names and failure messages rather than as raw
// bytes.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class ModeButtonTest : public ::testing::WithParamInterface<ModeCase>, public TempFolderTest {
 protected:
  Rig rig;
};

TEST_P(ModeButtonTest, SetsSidebandFilterAndMarkers) {
  const ModeCase& c = GetParam();
  // Sets cwu to 450 and ssbo to 3000, the same numbers the table expects as the CW lower marker
  // and the SSB upper marker.
  write_file("zerbin.ini", ini_text(with(with(default_settings(), "cwu", "450"), "ssbo", "3000")));
  ASSERT_NO_THROW(rig.rx.initsys());
  // Presses are made in order; any other character is skipped.
  for (char press : c.presses) {
    if (press == 'U') rig.rx.select_usb();
    if (press == 'L') rig.rx.select_lsb();
    if (press == 'C') rig.rx.select_cw();
  }
  EXPECT_EQ(rig.rx.state.mode, c.mode);
  EXPECT_EQ(rig.rx.state.mark_lo, c.mark_lo);
  EXPECT_EQ(rig.rx.state.mark_hi, c.mark_hi);
}

// CW takes its sideband from the mode before it: from LSB it becomes cw_lower, from USB cw_upper,
// and a second CW press keeps cw_upper. SSB modes expect markers 300..3000, CW modes 450..1000.
INSTANTIATE_TEST_SUITE_P(
    Presses, ModeButtonTest,
    ::testing::Values(ModeCase{"AfterStartup", {}, Mode::lsb, 300, 3000},
                      ModeCase{"Usb", {'U'}, Mode::usb, 300, 3000},
                      ModeCase{"UsbThenLsb", {'U', 'L'}, Mode::lsb, 300, 3000},
                      ModeCase{"CwFromLsb", {'C'}, Mode::cw_lower, 450, 1000},
                      ModeCase{"CwFromUsb", {'U', 'C'}, Mode::cw_upper, 450, 1000},
                      ModeCase{"UsbFromCw", {'C', 'U'}, Mode::usb, 300, 3000},
                      ModeCase{"CwTwice", {'U', 'C', 'C'}, Mode::cw_upper, 450, 1000}));

// ---------------------------------------------------------------------------

class TrackBarValueTest : public ::testing::Test {
 protected:
  // Range -100..100, starting at position 10.
  TrackBarValue bar{-100, 100, 10};
  std::vector<int> reports;
  void SetUp() override {
    // Records the position at each change callback, so reports holds the history of changed
    // positions.
    bar.on_change = [this] { reports.push_back(bar.Position()); };
  }
};

TEST_F(TrackBarValueTest, PositionIsClampedIntoTheRange) {
  bar.SetPosition(500);
  EXPECT_EQ(bar.Position(), 100);
  bar.SetPosition(-500);
  EXPECT_EQ(bar.Position(), -100);
  EXPECT_EQ(reports, (std::vector<int>{100, -100}));
}

TEST_F(TrackBarValueTest, ReportsOnlyAChangedPosition) {
  bar.SetPosition(10);
  bar.SetPosition(20);
  bar.SetPosition(20);
  bar.SetPosition(200);
  bar.SetPosition(300);  // clamped to the same 100
  // 10 equals the start position, so it is not reported; the repeated 20 and the 300 clamped to
  // 100 are not changes either.
  EXPECT_EQ(reports, (std::vector<int>{20, 100}));
}

TEST_F(TrackBarValueTest, NarrowingTheRangeMovesAndReportsThePosition) {
  // Trace: max 5 pulls position 10 down to 5; min -3 leaves it; min 8 lifts max and position to 8;
  // max 2 drops min and position to 2.
  bar.SetMax(5);
  EXPECT_EQ(bar.Position(), 5);
  bar.SetMin(-3);
  EXPECT_EQ(bar.Position(), 5);
  bar.SetMin(8);
  EXPECT_EQ(bar.Min(), 8);
  EXPECT_EQ(bar.Max(), 8);  // raised with the minimum
  EXPECT_EQ(bar.Position(), 8);
  bar.SetMax(2);
  EXPECT_EQ(bar.Min(), 2);
  EXPECT_EQ(bar.Position(), 2);
  EXPECT_EQ(reports, (std::vector<int>{5, 8, 2}));
}

TEST_F(TrackBarValueTest, WideningTheRangeLeavesThePositionAndReportsNothing) {
  bar.SetMax(2400);
  bar.SetMin(-2400);
  EXPECT_EQ(bar.Position(), 10);
  EXPECT_TRUE(reports.empty());
}

TEST(HeadlessWindowTest, HasTheWindowsRangesAndPositions) {
  HeadlessWindow w;
  struct Expected {
    TrackBarControl& bar;
    int min, max, position;
  };
  // Each bar's expected minimum, maximum and starting position in the headless window.
  const Expected bars[] = {{w.tunebar(), -1600, 1600, 0},  {w.SSBBAR(), 1600, 3800, 2700},
                           {w.CWMIDbar(), 500, 1000, 750}, {w.CWWIDBAR(), 200, 800, 500},
                           {w.kfbar(), 2000, 18000, 10000}, {w.delbar(), -200, 200, 0}};
  for (const Expected& e : bars) {
    EXPECT_EQ(e.bar.Min(), e.min);
    EXPECT_EQ(e.bar.Max(), e.max);
    EXPECT_EQ(e.bar.Position(), e.position);
  }
  EXPECT_EQ(w.spektrum(), nullptr);
  EXPECT_EQ(w.QrgText(), "0,000");
}

}  // namespace
}  // namespace zerbin::test
