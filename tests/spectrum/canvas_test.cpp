/*
 * Exercises QImageCanvas, a raster surface that keeps a pen colour, pen style, brush colour and
 * current position between calls: MoveTo sets the position, LineTo strokes from it while leaving
 * out the end point, and Rectangle fills with the brush and frames with the pen. The helpers
 * painted and row_text turn the surface into pixel sets or text rows, so each expectation reads as
 * a small picture. Parameterised suites cover line rasterisation and the pen rhythms. Further
 * tests check clipping against a larger surface, coordinates far outside, resizing and a
 * zero-sized surface. Because pen state carries over from one call to the next, each test sets
 * colour and style before it draws.
 */
#include "platform/canvas/qimage_canvas.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zerbin {
namespace {

constexpr TColor kWhite{255, 255, 255};
constexpr TColor kYellow{255, 255, 0};

using Pixels = std::set<std::pair<int, int>>;

// Every pixel that is not the black of a fresh canvas.
Pixels painted(const QImageCanvas& c) {
  // A pixel painted black is indistinguishable from an untouched one, so every expected set is
  // built from colours other than clBlack.
  Pixels out;
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x)
      if (!(c.Pixel(x, y) == clBlack)) out.insert({x, y});
  return out;
}

// A row as text: '#' pen colour, '.' brush colour, ' ' untouched black.
std::string row_text(const QImageCanvas& c, int y, TColor pen, TColor brush) {
  std::string s;
  for (int x = 0; x < c.Width(); ++x) {
    const TColor p = c.Pixel(x, y);
    // '?' marks any colour other than the three given, so a stray colour shows up directly in the
    // string comparison.
    s += p == pen ? '#' : p == brush ? '.' : p == clBlack ? ' ' : '?';
  }
  return s;
}

TEST(QImageCanvas, StartsBlackWithBlackSolidPenAndWhiteBrush) {
  QImageCanvas c(7, 5);
  EXPECT_EQ(c.Width(), 7);
  EXPECT_EQ(c.Height(), 5);
  EXPECT_TRUE(painted(c).empty());
  EXPECT_EQ(c.PenColor(), clBlack);
  EXPECT_EQ(c.PenStyle(), TPenStyle::psSolid);
  EXPECT_EQ(c.BrushColor(), kWhite);
}

struct LineCase {
  const char* name;
  int x0, y0, x1, y1;
  Pixels expected;
};

// GoogleTest uses this to name the parameter in failure output instead of dumping its bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class SolidLines : public testing::TestWithParam<LineCase> {};

// The end point is never drawn; the pixels are those nearest the ideal line.
TEST_P(SolidLines, DrawEveryPixelFromStartToBeforeTheEnd) {
  const LineCase& lc = GetParam();
  QImageCanvas c(10, 10);
  c.SetPenColor(clRed);
  c.MoveTo(lc.x0, lc.y0);
  c.LineTo(lc.x1, lc.y1);
  EXPECT_EQ(painted(c), lc.expected);
}

// Shallow, traced: the slope is 1/3, so the ideal y at x = 1, 2, 5 is 0.33, 0.67 and 1.67, which
// round to rows 0, 1 and 2; (6, 2) is the end point and stays blank.
INSTANTIATE_TEST_SUITE_P(
    Canvas, SolidLines,
    testing::Values(
        LineCase{"Rightwards", 2, 3, 6, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
        LineCase{"Leftwards", 6, 3, 2, 3, {{6, 3}, {5, 3}, {4, 3}, {3, 3}}},
        LineCase{"Upwards", 4, 6, 4, 2, {{4, 6}, {4, 5}, {4, 4}, {4, 3}}},
        LineCase{"Downwards", 4, 2, 4, 5, {{4, 2}, {4, 3}, {4, 4}}},
        LineCase{"Diagonal", 1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}}},
        LineCase{"Shallow", 0, 0, 6, 2,
                 {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}}},
        LineCase{"SteepUpwards", 5, 8, 3, 2,
                 {{5, 8}, {5, 7}, {4, 6}, {4, 5}, {4, 4}, {3, 3}}},
        LineCase{"ZeroLength", 4, 4, 4, 4, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QImageCanvas, LineToContinuesFromTheLastEndAndMoveToDrawsNothing) {
  QImageCanvas c(10, 10);
  c.SetPenColor(clRed);
  c.MoveTo(1, 1);
  c.LineTo(4, 1);  // (1,1) (2,1) (3,1)
  c.LineTo(4, 3);  // (4,1) (4,2)
  c.MoveTo(7, 7);
  c.LineTo(8, 7);  // (7,7)
  EXPECT_EQ(painted(c), (Pixels{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 2}, {7, 7}}));
}

struct PatternCase {
  TPenStyle style;
  // Holds '#' for the pen and '.' for a gap, in the form row_text produces.
  std::string row;  // 30 pixels from x = 0
};

void PrintTo(const PatternCase& c, std::ostream* os) {
  *os << "style " << static_cast<int>(c.style);
}

class PenStyles : public testing::TestWithParam<PatternCase> {};

// The rhythm restarts with each stroke; the gaps take the brush colour.
TEST_P(PenStyles, HorizontalLineFollowsTheRhythmWithGapsInBrushColour) {
  QImageCanvas c(30, 3);
  c.SetPenColor(clRed);
  c.SetBrushColor(kYellow);
  c.SetPenStyle(GetParam().style);
  c.MoveTo(0, 1);
  c.LineTo(30, 1);
  EXPECT_EQ(row_text(c, 1, clRed, kYellow), GetParam().row);
  EXPECT_EQ(row_text(c, 0, clRed, kYellow), std::string(30, ' '));
}

TEST_P(PenStyles, VerticalLineFollowsTheSameRhythmDownwards) {
  QImageCanvas c(3, 30);
  c.SetPenColor(clRed);
  c.SetBrushColor(kYellow);
  c.SetPenStyle(GetParam().style);
  c.MoveTo(1, 0);
  c.LineTo(1, 30);
  std::string column;
  for (int y = 0; y < 30; ++y) {
    const TColor p = c.Pixel(1, y);
    column += p == clRed ? '#' : p == kYellow ? '.' : '?';
  }
  EXPECT_EQ(column, GetParam().row);
}

// psDot is 3 on and 3 off; psDashDot is 9 on, 6 off, 3 on, 6 off, which covers 24 pixels, so the
// last 6 of the 30 begin the next dash.
INSTANTIATE_TEST_SUITE_P(
    Canvas, PenStyles,
    testing::Values(
        PatternCase{TPenStyle::psSolid, std::string(30, '#')},
        PatternCase{TPenStyle::psDot, "###...###...###...###...###..."},
        PatternCase{TPenStyle::psDashDot, "#########......###......######"}));

// A stroke that starts off the surface keeps the rhythm it would have had.
TEST(QImageCanvas, ClippedStrokeKeepsItsRhythm) {
  QImageCanvas c(12, 2);
  c.SetPenColor(clRed);
  c.SetBrushColor(kYellow);
  c.SetPenStyle(TPenStyle::psDot);
  // The rhythm counts from x = -4: pixels -4 to -2 are on, -1 to 1 off, 2 to 4 on, 5 to 7 off, 8
  // to 10 on and 11 off, which gives "..###...###.".
  c.MoveTo(-4, 0);
  c.LineTo(100, 0);
  EXPECT_EQ(row_text(c, 0, clRed, kYellow), "..###...###.");
}

// Clipping must not change which pixels a line covers: a line drawn on a
// small surface shows exactly the window of the same line drawn on a large
// surface that holds it whole.
TEST(QImageCanvas, ClippingShowsTheSamePixelsAsAnUnclippedSurface) {
  // With endpoints drawn from -60 to kW + 59, shifting by kOff = 60 places every endpoint inside
  // the large surface (x from 0 to 142 of 143 columns), so the large canvas never clips.
  constexpr int kW = 23, kH = 17, kOff = 60;
  std::mt19937 gen(12345);
  std::uniform_int_distribution<int> xs(-kOff, kW + kOff - 1);
  std::uniform_int_distribution<int> ys(-kOff, kH + kOff - 1);
  const TPenStyle styles[] = {TPenStyle::psSolid, TPenStyle::psDot,
                              TPenStyle::psDashDot};
  for (int n = 0; n < 600; ++n) {
    const int x0 = xs(gen), y0 = ys(gen), x1 = xs(gen), y1 = ys(gen);
    // The styles cycle with n, so each of the three gets 200 of the 600 random lines.
    const TPenStyle style = styles[n % 3];
    QImageCanvas small(kW, kH), large(kW + 2 * kOff, kH + 2 * kOff);
    for (QImageCanvas* c : {&small, &large}) {
      c->SetPenColor(clRed);
      c->SetBrushColor(kYellow);
      c->SetPenStyle(style);
    }
    small.MoveTo(x0, y0);
    small.LineTo(x1, y1);
    large.MoveTo(x0 + kOff, y0 + kOff);
    large.LineTo(x1 + kOff, y1 + kOff);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        // ASSERT stops at the first differing pixel, and the message names the line and style
        // needed to reproduce it.
        ASSERT_EQ(small.Pixel(x, y), large.Pixel(x + kOff, y + kOff))
            << "line (" << x0 << "," << y0 << ")-(" << x1 << "," << y1
            << ") style " << n % 3 << " at (" << x << "," << y << ")";
      }
    }
  }
}

// Coordinates may lie far outside (a loud trace, a marker off the band):
// only the visible part is drawn, and without walking the invisible part.
TEST(QImageCanvas, StrokesFromFarOutsideDrawOnlyTheirVisiblePart) {
  // Two billion is close to the int maximum, so the distance between the endpoints, four billion,
  // lies outside the int range.
  constexpr int kBig = 2'000'000'000;
  QImageCanvas c(40, 30);
  c.SetPenColor(clRed);
  c.MoveTo(-kBig, 5);
  c.LineTo(kBig, 5);
  c.MoveTo(-kBig / 2, -kBig / 2);
  c.LineTo(kBig / 2, kBig / 2);
  c.MoveTo(33, 30);
  c.LineTo(33, -kBig);
  // Runs the full int range on row -3, above the surface, so nothing may be painted.
  c.MoveTo(std::numeric_limits<int>::min(), -3);  // wholly above the surface
  c.LineTo(std::numeric_limits<int>::max(), -3);

  Pixels expected;
  for (int x = 0; x < 40; ++x) expected.insert({x, 5});
  // The diagonal from (-1e9, -1e9) to (1e9, 1e9) crosses the surface exactly on (k, k).
  for (int k = 0; k < 30; ++k) expected.insert({k, k});
  // The vertical stroke starts at y = 30, one row below a surface 30 high, so rows 0 to 29 are its
  // visible part.
  for (int y = 0; y < 30; ++y) expected.insert({33, y});
  EXPECT_EQ(painted(c), expected);
}

TEST(QImageCanvas, RectangleFillsWithTheBrushAndFramesWithThePen) {
  QImageCanvas c(12, 10);
  c.SetPenColor(clRed);
  c.SetBrushColor(clBlue);
  c.Rectangle(2, 3, 8, 7);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 12; ++x) {
      // The second corner is exclusive: Rectangle(2, 3, 8, 7) covers columns 2 to 7 and rows 3 to
      // 6.
      const bool inside = x >= 2 && x < 8 && y >= 3 && y < 7;
      const bool border = inside && (x == 2 || x == 7 || y == 3 || y == 6);
      const TColor want = border ? clRed : inside ? clBlue : clBlack;
      EXPECT_EQ(c.Pixel(x, y), want) << x << "," << y;
    }
  }
}

TEST(QImageCanvas, RectangleFrameUsesThePenStyleAndLeavesThePenPosition) {
  QImageCanvas c(30, 8);
  c.SetPenColor(clRed);
  c.SetBrushColor(kYellow);
  c.SetPenStyle(TPenStyle::psDot);
  // The position is set before Rectangle, so the LineTo below shows that Rectangle does not move
  // it.
  c.MoveTo(0, 7);
  c.Rectangle(0, 0, 30, 6);
  // The top side in the dot rhythm (its last pixel belongs to the next side).
  EXPECT_EQ(row_text(c, 0, clRed, kYellow).substr(0, 29),
            "###...###...###...###...###..");
  // Row 2 lies inside the frame, so its columns 1 to 28 take the yellow brush fill.
  EXPECT_EQ(row_text(c, 2, clRed, kYellow).substr(1, 28), std::string(28, '.'));
  c.SetPenStyle(TPenStyle::psSolid);
  // Drawn solid from (0, 7) to (3, 7) with the end point left out, this paints exactly columns 0
  // to 2.
  c.LineTo(3, 7);  // still from (0, 7)
  EXPECT_EQ(row_text(c, 7, clRed, kYellow), "###" + std::string(27, ' '));
}

TEST(QImageCanvas, RectangleLargerThanTheSurfaceFillsItWithoutFrame) {
  QImageCanvas c(9, 6);
  c.SetPenColor(clRed);
  c.SetBrushColor(clBlue);
  // All four frame sides lie off the surface (at -5 and 19), so only the fill is visible.
  c.Rectangle(-5, -5, 20, 20);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 9; ++x) ASSERT_EQ(c.Pixel(x, y), clBlue) << x << "," << y;
}

TEST(QImageCanvas, ResizeKeepsTheTopLeftAndFillsNewAreaBlack) {
  QImageCanvas c(6, 4);
  c.SetPenColor(clRed);
  c.SetBrushColor(clBlue);
  c.SetPenStyle(TPenStyle::psDot);
  c.Rectangle(0, 0, 6, 4);
  // copy() takes a separate snapshot of the pixels for comparison after the canvas changes.
  const QImage before = c.image().copy();

  c.Resize(10, 7);
  ASSERT_EQ(c.Width(), 10);
  ASSERT_EQ(c.Height(), 7);
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 10; ++x) {
      // The area outside the old 6 by 4 picture must come out black.
      const QRgb want = (x < 6 && y < 4) ? before.pixel(x, y) : qRgb(0, 0, 0);
      ASSERT_EQ(c.image().pixel(x, y), want) << x << "," << y;
    }
  }
  // Resizing keeps the pen and brush settings as they were.
  EXPECT_EQ(c.PenColor(), clRed);
  EXPECT_EQ(c.PenStyle(), TPenStyle::psDot);
  EXPECT_EQ(c.BrushColor(), clBlue);

  // Shrinking keeps only the top-left 3 by 2 block of the old picture.
  c.Resize(3, 2);
  EXPECT_EQ(c.image().copy(), before.copy(0, 0, 3, 2));
}

TEST(QImageCanvas, EmptySurfaceIgnoresDrawing) {
  // A zero-sized surface has no pixels; the test passes if these calls return and the size stays
  // zero.
  QImageCanvas c(0, 0);
  c.Rectangle(0, 0, 10, 10);
  c.MoveTo(-5, -5);
  c.LineTo(5, 5);
  EXPECT_EQ(c.Width(), 0);
  EXPECT_EQ(c.Height(), 0);
}

}  // namespace
}  // namespace zerbin
