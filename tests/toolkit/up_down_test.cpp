/*
 * Tests UpDown, two arrow buttons side by side that step a position by 1 inside a range: its start
 * state, single clicks, clamping set from code, and repeating while an arrow is held. UpDownTest
 * shows the control and records Position() at each OnClick; the parameterised fixtures add their
 * cases through ClickCase and HoldCase, whose PrintTo gives gtest the case name.
 */
#include "platform/toolkit/up_down.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace zerbin {
namespace {

class UpDownTest : public testing::Test {
 protected:
  void SetUp() override {
    arrows.resize(200, 40);
    arrows.show();
    arrows.OnClick = [this] { seen.push_back(arrows.Position()); };
  }

  UpDown arrows;
  std::vector<int> seen;  // Position() at each OnClick
};

TEST_F(UpDownTest, StartsAtZeroInTheTuningRangeAndTakesNoFocus) {
  EXPECT_EQ(arrows.Min(), -2400);
  EXPECT_EQ(arrows.Max(), 2400);
  EXPECT_EQ(arrows.Position(), 0);
  EXPECT_EQ(arrows.focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(arrows.down_button()->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(arrows.up_button()->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(arrows.down_button()->arrowType(), Qt::LeftArrow);
  EXPECT_EQ(arrows.up_button()->arrowType(), Qt::RightArrow);
  // Side by side: down on the left.
  EXPECT_LT(arrows.down_button()->geometry().right(), arrows.up_button()->geometry().left());
}

struct ClickCase {
  const char* name;
  int start;
  bool up;
  // The reports expected in order; empty means no report, and then the position must stay at
  // start.
  std::vector<int> seen;
};
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class UpDownClicks : public ::testing::WithParamInterface<ClickCase>, public UpDownTest {};

// One click, one step of 1, reported after the position changed; at an end
// nothing changes and nothing is reported.
TEST_P(UpDownClicks, StepOnceOrNotAtAll) {
  const ClickCase& c = GetParam();
  arrows.SetPosition(c.start);
  QTest::mouseClick(c.up ? arrows.up_button() : arrows.down_button(), Qt::LeftButton);
  EXPECT_EQ(seen, c.seen);
  EXPECT_EQ(arrows.Position(), c.seen.empty() ? c.start : c.seen.back());
}

INSTANTIATE_TEST_SUITE_P(
    Toolkit, UpDownClicks,
    testing::Values(ClickCase{"Up", 0, true, {1}}, ClickCase{"Down", 0, false, {-1}},
                    ClickCase{"UpToMax", 2399, true, {2400}},
                    ClickCase{"UpAtMax", 2400, true, {}},
                    ClickCase{"DownAtMin", -2400, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpDownTest, SettingFromCodeClampsSilently) {
  arrows.SetPosition(123);
  EXPECT_EQ(arrows.Position(), 123);
  arrows.SetPosition(99999);
  EXPECT_EQ(arrows.Position(), 2400);
  // Narrowing the range to -10..10 pulls the position 2400 down to 10.
  arrows.SetRange(-10, 10);
  EXPECT_EQ(arrows.Position(), 10);
  // A minimum of 20 above the maximum 10 lifts the maximum and the position to 20 as well; none of
  // these setters reports.
  arrows.SetMin(20);
  EXPECT_EQ(arrows.Min(), 20);
  EXPECT_EQ(arrows.Max(), 20);
  EXPECT_EQ(arrows.Position(), 20);
  EXPECT_TRUE(seen.empty());
}

struct HoldCase {
  const char* name;
  int start;
  bool up;
};
void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class UpDownHold : public ::testing::WithParamInterface<HoldCase>, public UpDownTest {};

// Held down, an arrow repeats steps of exactly 1, each reported, and stops
// at the end of the range.
TEST_P(UpDownHold, RepeatsStepsOfOneUntilTheEnd) {
  const HoldCase& c = GetParam();
  QToolButton* button = c.up ? arrows.up_button() : arrows.down_button();
  // A 20 ms delay and 10 ms interval let the 300 ms hold produce many repeats.
  button->setAutoRepeatDelay(20);
  button->setAutoRepeatInterval(10);
  arrows.SetPosition(c.start);
  QTest::mousePress(button, Qt::LeftButton);
  QTest::qWait(300);
  QTest::mouseRelease(button, Qt::LeftButton);

  // At least three reports show the arrow repeated, not just clicked.
  ASSERT_GE(seen.size(), 3u);
  const int step = c.up ? 1 : -1;
  int expected = c.start;
  // Each report must be exactly one step past the one before, starting from start.
  for (int p : seen) {
    expected += step;
    ASSERT_EQ(p, expected);
  }
  const int end = c.up ? arrows.Max() : arrows.Min();
  // The end must be reached only when it is under 10 steps away: from 2397 three steps reach 2400,
  // and later repeats report nothing.
  if (std::abs(end - c.start) < 10) {
    EXPECT_EQ(seen.back(), end);
  }
  EXPECT_EQ(arrows.Position(), seen.back());
}

INSTANTIATE_TEST_SUITE_P(Toolkit, UpDownHold,
                         testing::Values(HoldCase{"Up", 0, true}, HoldCase{"Down", 0, false},
                                         HoldCase{"UpToMax", 2397, true},
                                         HoldCase{"DownToMin", -2396, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zerbin
