#include "platform/toolkit/track_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionSlider>
#include <QTest>
#include <ostream>
#include <string>
#include <vector>

namespace zerbin {
namespace {

// Finds where the thumb is, so a test can grab it like a user.
class ProbedTrackBar : public TrackBar {
 public:
  QPoint thumb_centre() const {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    return style()
        ->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this)
        .center();
  }
};

class TrackBarTest : public testing::Test {
 protected:
  void SetUp() override {
    bar.resize(300, 40);
    bar.SetMin(0);
    bar.SetMax(100);
    bar.SetPosition(50);
    bar.OnChange = [this] { seen.push_back(bar.Position()); };
  }

  void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent event(type, at, bar.mapToGlobal(at), Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(&bar, &event);
  }
  void key(QEvent::Type type, int k, bool auto_repeat = false) {
    QKeyEvent event(type, k, Qt::NoModifier, QString(), auto_repeat);
    QApplication::sendEvent(&bar, &event);
  }

  ProbedTrackBar bar;
  std::vector<int> seen;  // Position() at each OnChange
};

TEST_F(TrackBarTest, IsAHorizontalBarWithTicksBelowThatTakesTabFocus) {
  EXPECT_EQ(bar.orientation(), Qt::Horizontal);
  EXPECT_EQ(bar.tickPosition(), QSlider::TicksBelow);
  EXPECT_TRUE(bar.focusPolicy() & Qt::TabFocus);
  bar.SetFrequency(25);
  EXPECT_EQ(bar.Frequency(), 25);
  EXPECT_EQ(bar.tickInterval(), 25);
}

struct CodeCase {
  const char* name;
  int start;  // position in 0..100 before the call
  enum Op { kPosition, kMin, kMax } op;
  int value;
  int min_after, max_after, position_after;
  bool reports;
};
void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

class TrackBarFromCode : public ::testing::WithParamInterface<CodeCase>, public TrackBarTest {};

// Set from code, the bar clamps its position into its range and reports
// only a change of position, before the setter returns.
TEST_P(TrackBarFromCode, ClampsAndReportsOnlyAChangeBeforeReturning) {
  const CodeCase& c = GetParam();
  bar.OnChange = nullptr;
  bar.SetPosition(c.start);
  bar.OnChange = [this] { seen.push_back(bar.Position()); };

  switch (c.op) {
    case CodeCase::kPosition: bar.SetPosition(c.value); break;
    case CodeCase::kMin: bar.SetMin(c.value); break;
    case CodeCase::kMax: bar.SetMax(c.value); break;
  }
  const std::vector<int> expected =
      c.reports ? std::vector<int>{c.position_after} : std::vector<int>{};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(bar.Min(), c.min_after);
  EXPECT_EQ(bar.Max(), c.max_after);
  EXPECT_EQ(bar.Position(), c.position_after);

  QApplication::processEvents();  // nothing deferred comes later
  EXPECT_EQ(seen, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Toolkit, TrackBarFromCode,
    testing::Values(
        CodeCase{"SamePosition", 50, CodeCase::kPosition, 50, 0, 100, 50, false},
        CodeCase{"NewPosition", 50, CodeCase::kPosition, 60, 0, 100, 60, true},
        CodeCase{"AboveMax", 50, CodeCase::kPosition, 150, 0, 100, 100, true},
        CodeCase{"BelowMin", 50, CodeCase::kPosition, -5, 0, 100, 0, true},
        CodeCase{"AboveMaxAtMax", 100, CodeCase::kPosition, 200, 0, 100, 100, false},
        CodeCase{"MaxBelowPosition", 50, CodeCase::kMax, 40, 0, 40, 40, true},
        CodeCase{"MaxAbovePosition", 50, CodeCase::kMax, 80, 0, 80, 50, false},
        CodeCase{"MinAbovePosition", 50, CodeCase::kMin, 70, 70, 100, 70, true},
        CodeCase{"MinBelowPosition", 50, CodeCase::kMin, 10, 10, 100, 50, false},
        CodeCase{"MinAboveMax", 50, CodeCase::kMin, 200, 200, 200, 200, true},
        CodeCase{"MaxBelowMin", 50, CodeCase::kMax, -30, -30, -30, -30, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct KeyCase {
  const char* name;
  int start;
  int key;
  std::vector<int> seen;  // the step's report, then the one at the key's release
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class TrackBarKeys : public ::testing::WithParamInterface<KeyCase>, public TrackBarTest {};

// Arrow keys step by 1, page keys by 2; each step reports, and so does the
// release of the key, unchanged. At an end the step cannot move the
// position and reports all the same, as in the middle.
TEST_P(TrackBarKeys, StepReportsAndReleaseReportsOnceMore) {
  const KeyCase& c = GetParam();
  bar.OnChange = nullptr;
  bar.SetPosition(c.start);
  bar.OnChange = [this] { seen.push_back(bar.Position()); };
  QTest::keyClick(&bar, static_cast<Qt::Key>(c.key));
  EXPECT_EQ(seen, c.seen);
}

INSTANTIATE_TEST_SUITE_P(
    Toolkit, TrackBarKeys,
    testing::Values(KeyCase{"Right", 50, Qt::Key_Right, {51, 51}},
                    KeyCase{"Left", 50, Qt::Key_Left, {49, 49}},
                    KeyCase{"PageUp", 50, Qt::Key_PageUp, {52, 52}},
                    KeyCase{"PageDown", 50, Qt::Key_PageDown, {48, 48}},
                    KeyCase{"PageUpNearMax", 99, Qt::Key_PageUp, {100, 100}},
                    // At an end the step cannot move, and is reported all the same.
                    KeyCase{"RightAtMax", 100, Qt::Key_Right, {100, 100}},
                    KeyCase{"LeftAtMin", 0, Qt::Key_Left, {0, 0}},
                    KeyCase{"PageDownAtMin", 0, Qt::Key_PageDown, {0, 0}},
                    KeyCase{"EndAtMax", 100, Qt::Key_End, {100, 100}},
                    KeyCase{"Home", 50, Qt::Key_Home, {0, 0}},
                    KeyCase{"OtherKey", 50, Qt::Key_A, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A held key repeats its step; the move ends once, when the key comes up.
TEST_F(TrackBarTest, HeldKeyReportsEveryStepAndItsEndOnce) {
  key(QEvent::KeyPress, Qt::Key_Right);
  key(QEvent::KeyRelease, Qt::Key_Right, true);
  key(QEvent::KeyPress, Qt::Key_Right, true);
  key(QEvent::KeyRelease, Qt::Key_Right, true);
  key(QEvent::KeyPress, Qt::Key_Right, true);
  key(QEvent::KeyRelease, Qt::Key_Right);
  EXPECT_EQ(seen, (std::vector<int>{51, 52, 53, 53}));
}

// A drag reports each new position it passes and, at the release, once
// more with the position it ended on.
TEST_F(TrackBarTest, DragReportsEveryNewPositionAndOnceMoreAtRelease) {
  QPoint at = bar.thumb_centre();
  mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
  EXPECT_TRUE(seen.empty());
  for (int step = 0; step < 5; ++step) {
    at += QPoint(12, 0);
    mouse(QEvent::MouseMove, at, Qt::LeftButton);
    mouse(QEvent::MouseMove, at, Qt::LeftButton);  // no new position: no report
  }
  mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);

  ASSERT_EQ(seen.size(), 6u);
  int last = 50;
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_GT(seen[k], last) << k;
    last = seen[k];
  }
  EXPECT_EQ(seen[5], seen[4]);
  EXPECT_EQ(bar.Position(), seen[5]);
}

// Each report tells whether the user's move goes on and which move it
// belongs to; the end report and reports from code do not go on.
TEST_F(TrackBarTest, ReportsTellTheirMoveAndWhetherItGoesOn) {
  std::vector<std::pair<int, bool>> moves;
  bar.OnChange = [&] { moves.emplace_back(bar.ReportingMove(), bar.MoveInProgress()); };
  QPoint at = bar.thumb_centre();
  mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
  at += QPoint(12, 0);
  mouse(QEvent::MouseMove, at, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
  key(QEvent::KeyPress, Qt::Key_Right);
  key(QEvent::KeyRelease, Qt::Key_Right, true);
  key(QEvent::KeyPress, Qt::Key_Right, true);
  key(QEvent::KeyRelease, Qt::Key_Right);
  bar.SetPosition(10);

  ASSERT_EQ(moves.size(), 6u);
  const int drag = moves[0].first;
  EXPECT_GT(drag, 0);
  EXPECT_EQ(moves[0], std::make_pair(drag, true));
  EXPECT_EQ(moves[1], std::make_pair(drag, false));
  EXPECT_EQ(moves[2], std::make_pair(drag + 1, true));
  EXPECT_EQ(moves[3], std::make_pair(drag + 1, true));
  EXPECT_EQ(moves[4], std::make_pair(drag + 1, false));
  EXPECT_EQ(moves[5], std::make_pair(0, false));
}

TEST_F(TrackBarTest, ClickOnTheThumbReportsOnceUnchanged) {
  const QPoint at = bar.thumb_centre();
  mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
  EXPECT_EQ(seen, std::vector<int>{50});
}

// A click beside the thumb moves it (a page or straight there, as the
// platform's style has it) and the release ends the move.
TEST_F(TrackBarTest, ClickBesideTheThumbReportsTheMoveAndItsEnd) {
  const QPoint at(bar.width() - 3, bar.thumb_centre().y());
  mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_GT(seen[0], 50);
  EXPECT_EQ(seen[1], seen[0]);
  EXPECT_EQ(bar.Position(), seen[0]);
}

TEST_F(TrackBarTest, WithoutHandlerNothingBreaks) {
  bar.OnChange = nullptr;
  QTest::keyClick(&bar, Qt::Key_Right);
  bar.SetPosition(10);
  EXPECT_EQ(bar.Position(), 10);
}

}  // namespace
}  // namespace zerbin
