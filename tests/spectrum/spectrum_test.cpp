#include "dsp/spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/canvas/qimage_canvas.h"
#include "tests/spectrum/recording_canvas.h"

namespace zerbin {
namespace {

using testing_support::CanvasCall;
using testing_support::RecordingCanvas;

constexpr int kN = 1024;
constexpr double kDecay = 0.3;
constexpr double kTwoPi = 6.283185307179586477;

// spec_hold lives for the whole program; every test starts it from zero.
class SpectrumPicture : public testing::Test {
 protected:
  void SetUp() override {
    spec_hold.fill(0.0);
    silence();
  }
  void TearDown() override { spec_hold.fill(0.0); }

  void silence() {
    re.fill(0.0);
    im.fill(0.0);
  }
  // A constant input a: after the Hann window and the transform bin 0 holds
  // a * N / 2, so the power at DC is a^2 / 4.
  void dc_with_power(double power) {
    silence();
    const double a = 2.0 * std::sqrt(power);
    for (int n = 0; n < kN; ++n) re[n] = a;
  }
  // A complex tone exactly on transform bin `bin` (negative: below DC).
  void tone(int bin, double amplitude) {
    for (int n = 0; n < kN; ++n) {
      re[n] = amplitude * std::cos(kTwoPi * bin * n / kN);
      im[n] = amplitude * std::sin(kTwoPi * bin * n / kN);
    }
  }

  // The trace's points: the LineTo calls after its start at (0, H).
  static std::vector<CanvasCall> trace(const RecordingCanvas& c) {
    std::vector<CanvasCall> points;
    std::size_t k = c.calls.size();
    while (k > 0 && c.calls[k - 1].kind == CanvasCall::kLineTo) --k;
    EXPECT_GT(k, 0u);
    if (k == 0) return points;
    const CanvasCall& start = c.calls[k - 1];
    EXPECT_EQ(start.kind, CanvasCall::kMoveTo);
    EXPECT_EQ(start.x, 0);
    EXPECT_EQ(start.y, c.Height());
    points.assign(c.calls.begin() + static_cast<long>(k), c.calls.end());
    return points;
  }

  SpectrumArray re{}, im{};
};

bool is_green(const QImageCanvas& c, int x, int y) { return c.Pixel(x, y) == clGreen; }

struct GridCase {
  int height;
  std::set<int> rows;
};
void PrintTo(const GridCase& c, std::ostream* os) { *os << "H=" << c.height; }

class GridRows : public ::testing::WithParamInterface<GridCase>, public SpectrumPicture {};

// Silence leaves the trace on the row just below the picture: only the
// background, the frame and the dotted grid show.
TEST_P(GridRows, SilenceShowsOnlyFrameAndDottedGridRows) {
  const int W = 200, H = GetParam().height;
  QImageCanvas c(W, H);
  draw_spectrum(re, im, c, kDecay, kN, 1);

  for (int x = 0; x < W; ++x) {
    ASSERT_TRUE(is_green(c, x, 0)) << x;
    ASSERT_TRUE(is_green(c, x, H - 1)) << x;
  }
  for (int y = 1; y < H - 1; ++y) {
    int green = 0, black = 0;
    for (int x = 1; x < W - 1; ++x) {
      if (is_green(c, x, y)) ++green;
      else if (c.Pixel(x, y) == clBlack) ++black;
    }
    if (GetParam().rows.count(y)) {
      EXPECT_GT(green, 0) << "grid row " << y;
      EXPECT_GT(black, 0) << "grid row " << y << " is not dotted";
      EXPECT_EQ(green + black, W - 2) << y;
    } else {
      EXPECT_EQ(black, W - 2) << "row " << y;
      EXPECT_TRUE(is_green(c, 0, y)) << "left frame at " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Spectrum, GridRows,
    testing::Values(
        // The fifth row falls on 153.5 and goes to the even 154.
        GridCase{307, {31, 61, 92, 123, 154, 184, 215, 246, 276}},
        GridCase{100, {10, 20, 30, 40, 50, 60, 70, 80, 90}},
        GridCase{25, {2, 5, 8, 10, 12, 15, 18, 20, 22}}));

struct LevelCase {
  double power;
  int y;  // with H = 307
};
void PrintTo(const LevelCase& c, std::ostream* os) { *os << "P=" << c.power; }

class TraceLevels : public ::testing::WithParamInterface<LevelCase>, public SpectrumPicture {};

// 10 dB per tenth of the height from the bottom edge: P = 10^k - 1 lands
// on the k-th grid row from the bottom.
TEST_P(TraceLevels, DcPowerIsDrawnAtItsRow) {
  RecordingCanvas c(kN, 307);
  dc_with_power(GetParam().power);
  draw_spectrum(re, im, c, kDecay, kN, 1);
  const auto points = trace(c);
  ASSERT_EQ(points.size(), static_cast<std::size_t>(kN));
  EXPECT_EQ(points[512].x, 512);
  EXPECT_EQ(points[512].y, GetParam().y);
}

INSTANTIATE_TEST_SUITE_P(Spectrum, TraceLevels,
                         testing::Values(LevelCase{0.0, 307}, LevelCase{9.0, 276},
                                         LevelCase{99.0, 246}, LevelCase{999.0, 215},
                                         LevelCase{9999.0, 184}));

TEST_F(SpectrumPicture, SilenceDrawsEveryPointOnTheRowBelowThePicture) {
  RecordingCanvas c(kN, 307);
  draw_spectrum(re, im, c, kDecay, kN, 1);
  for (const CanvasCall& p : trace(c)) ASSERT_EQ(p.y, 307) << p.x;
}

// On the surface: the DC point of P = 99 tops the trace at row 246.
TEST_F(SpectrumPicture, PowerOf99ReachesRow246OnTheSurface) {
  QImageCanvas c(kN, 307);
  dc_with_power(99.0);
  draw_spectrum(re, im, c, kDecay, kN, 1);
  EXPECT_TRUE(is_green(c, 512, 246));
  EXPECT_TRUE(is_green(c, 512, 247));
  EXPECT_EQ(c.Pixel(512, 245), clBlack);
}

// A signal above 100 dB runs off the top of the picture and is clipped there.
TEST_F(SpectrumPicture, PowerAbove100DbIsClippedAtTheTop) {
  RecordingCanvas rec(kN, 307);
  QImageCanvas c(kN, 307);
  dc_with_power(1e12);
  const SpectrumArray input_re = re;
  draw_spectrum(re, im, rec, 0.0, kN, 1);
  EXPECT_LT(trace(rec)[512].y, 0);

  re = input_re;
  im.fill(0.0);
  draw_spectrum(re, im, c, 0.0, kN, 1);
  // The peak itself is off the picture; the strokes up to it and down from
  // it cross the top edge beside the DC column.
  for (int y = 0; y < 100; ++y) {
    EXPECT_TRUE(is_green(c, 511, y)) << y;
    EXPECT_TRUE(is_green(c, 513, y)) << y;
  }
}

// Absurd input (a gain of 1e300 in the settings file) gives infinite or NaN
// power; the trace saturates at the ends of the integer range instead of
// converting them undefined: infinity far above the top, NaN on the bottom.
TEST_F(SpectrumPicture, InfiniteAndNaNPowerStayWithinTheIntegerRange) {
  constexpr int kAboveAll = 307 - 2147483647;
  RecordingCanvas huge(kN, 307);
  for (int k = 0; k < kN; ++k) re[k] = 1e200;  // its power overflows to infinity
  draw_spectrum(re, im, huge, kDecay, kN, 1);
  EXPECT_EQ(trace(huge)[512].y, kAboveAll);
  for (const CanvasCall& p : trace(huge)) EXPECT_TRUE(p.y == 307 || p.y == kAboveAll) << p.x;

  spec_hold.fill(0.0);
  silence();
  RecordingCanvas not_a_number(kN, 307);
  re[0] = std::numeric_limits<double>::infinity();  // the window's 0 times infinity
  draw_spectrum(re, im, not_a_number, kDecay, kN, 1);
  for (const CanvasCall& p : trace(not_a_number)) ASSERT_EQ(p.y, 307) << p.x;
}

struct MappingCase {
  int width;
  int mode;
  std::size_t points;
  int columns_per_point;
};
void PrintTo(const MappingCase& c, std::ostream* os) {
  *os << "W=" << c.width << " mode " << c.mode;
}

class HorizontalMapping : public ::testing::WithParamInterface<MappingCase>, public SpectrumPicture {};

// Mode 1 spreads all N points over the width, mode 0 the N/2 points from
// DC upwards; both start at x = 0.
TEST_P(HorizontalMapping, PointsLandOnEvenlySpacedColumns) {
  const MappingCase& m = GetParam();
  RecordingCanvas c(m.width, 307);
  draw_spectrum(re, im, c, kDecay, kN, m.mode);
  const auto points = trace(c);
  ASSERT_EQ(points.size(), m.points);
  for (std::size_t j = 0; j < points.size(); ++j) {
    ASSERT_EQ(points[j].x, static_cast<int>(j) * m.columns_per_point) << j;
    ASSERT_EQ(points[j].pen, clGreen);
    ASSERT_EQ(points[j].style, TPenStyle::psSolid);
  }
}

INSTANTIATE_TEST_SUITE_P(Spectrum, HorizontalMapping,
                         testing::Values(MappingCase{1024, 1, 1024, 1},
                                         MappingCase{1024, 0, 512, 2},
                                         MappingCase{2048, 1, 1024, 2},
                                         MappingCase{512, 0, 512, 1}));

struct ToneCase {
  int bin;
  int mode;
  int x;  // column of the peak with W = N = 1024
};
void PrintTo(const ToneCase& c, std::ostream* os) {
  *os << "bin " << c.bin << " mode " << c.mode;
}

class TonePosition : public ::testing::WithParamInterface<ToneCase>, public SpectrumPicture {};

// Negative frequencies on the left, DC in the middle (mode 1); DC on the
// left edge in mode 0.
TEST_P(TonePosition, PeakStandsAtItsFrequencysColumn) {
  RecordingCanvas c(kN, 307);
  tone(GetParam().bin, 1000.0);
  draw_spectrum(re, im, c, kDecay, kN, GetParam().mode);
  const auto points = trace(c);
  std::size_t top = 0;
  for (std::size_t j = 1; j < points.size(); ++j)
    if (points[j].y < points[top].y) top = j;
  EXPECT_EQ(points[top].x, GetParam().x);
}

INSTANTIATE_TEST_SUITE_P(Spectrum, TonePosition,
                         testing::Values(ToneCase{0, 1, 512}, ToneCase{100, 1, 612},
                                         ToneCase{-100, 1, 412}, ToneCase{-512, 1, 0},
                                         ToneCase{511, 1, 1023}, ToneCase{0, 0, 0},
                                         ToneCase{100, 0, 200}, ToneCase{511, 0, 1022}));

// End to end on the surface: a loud tone 100 bins above the centre is the
// highest thing in the picture, at column 612.
TEST_F(SpectrumPicture, ToneShowsAsThePeakOnTheSurface) {
  constexpr int W = kN, H = 307;
  const std::set<int> grid{31, 61, 92, 123, 154, 184, 215, 246, 276};
  QImageCanvas c(W, H);
  tone(100, 10000.0);
  draw_spectrum(re, im, c, kDecay, kN, 1);
  for (int y = 1; y < H - 1; ++y) {
    if (grid.count(y)) continue;
    std::vector<int> columns;
    for (int x = 1; x < W - 1; ++x)
      if (is_green(c, x, y)) columns.push_back(x);
    if (!columns.empty()) {
      EXPECT_EQ(columns, std::vector<int>{612}) << "top row " << y;
      return;
    }
  }
  FAIL() << "no trace above the bottom edge";
}

TEST_F(SpectrumPicture, LeavesPenGreenAndSolidAndBrushBlack) {
  QImageCanvas c(300, 100);
  c.SetPenStyle(TPenStyle::psDashDot);
  c.SetPenColor(clBlue);
  draw_spectrum(re, im, c, kDecay, kN, 1);
  EXPECT_EQ(c.PenColor(), clGreen);
  EXPECT_EQ(c.PenStyle(), TPenStyle::psSolid);
  EXPECT_EQ(c.BrushColor(), clBlack);
}

struct FrameCase {
  TPenStyle style_before;
  bool solid_frame;
};
void PrintTo(const FrameCase& c, std::ostream* os) {
  *os << "style " << static_cast<int>(c.style_before);
}

class FrameStyle : public ::testing::WithParamInterface<FrameCase>, public SpectrumPicture {};

// The background's frame keeps the style the pen already had: dash-dot in
// the running receiver, where the markers were drawn last.
TEST_P(FrameStyle, FrameIsDrawnInThePenStyleLeftBefore) {
  const int W = 300, H = 100;
  QImageCanvas c(W, H);
  c.SetPenStyle(GetParam().style_before);
  draw_spectrum(re, im, c, kDecay, kN, 1);
  int green = 0, black = 0;
  for (int x = 0; x < W - 1; ++x) {
    if (is_green(c, x, 0)) ++green;
    else if (c.Pixel(x, 0) == clBlack) ++black;
  }
  EXPECT_EQ(green + black, W - 1);
  if (GetParam().solid_frame) {
    EXPECT_EQ(black, 0);
  } else {
    EXPECT_GT(black, 0);
    EXPECT_GT(green, black);  // dash-dot: more pen than gap
  }
}

INSTANTIATE_TEST_SUITE_P(Spectrum, FrameStyle,
                         testing::Values(FrameCase{TPenStyle::psSolid, true},
                                         FrameCase{TPenStyle::psDashDot, false}));

struct SmoothCase {
  double memory;
  double value;
  double decay;
  double shown;
};
void PrintTo(const SmoothCase& c, std::ostream* os) {
  *os << "memory " << c.memory << " value " << c.value << " decay " << c.decay;
}

class Smoothing : public testing::TestWithParam<SmoothCase> {};

// A fall keeps the share `decay` of the excess; a rise or an equal value
// shows at once. The memory takes what is shown.
TEST_P(Smoothing, ShowsAndRemembers) {
  const SmoothCase& s = GetParam();
  SpectrumArray values{}, memory{};
  values[3] = s.value;
  memory[3] = s.memory;
  smooth_spectrum(values, memory, 3, s.decay);
  EXPECT_DOUBLE_EQ(values[3], s.shown);
  EXPECT_DOUBLE_EQ(memory[3], s.shown);
}

INSTANTIATE_TEST_SUITE_P(Spectrum, Smoothing,
                         testing::Values(SmoothCase{100, 0, 0.3, 30},
                                         SmoothCase{100, 150, 0.3, 150},
                                         SmoothCase{100, 100, 0.3, 100},
                                         SmoothCase{100, 50, 0.3, 65},
                                         SmoothCase{100, 0, 0.0, 0},
                                         SmoothCase{100, 0, 1.0, 100}));

TEST(SmoothSpectrum, FallsTo30Then9Then2Point7AndStopsAtLast) {
  SpectrumArray values{}, memory{};
  memory[0] = 100.0;
  memory[5] = 100.0;  // beyond `last`: neither shown nor remembered
  values[5] = 7.0;
  const double expected[] = {30.0, 9.0, 2.7};
  for (double want : expected) {
    values[0] = 0.0;
    smooth_spectrum(values, memory, 4, kDecay);
    EXPECT_NEAR(values[0], want, 1e-12);
    EXPECT_NEAR(memory[0], want, 1e-12);
  }
  EXPECT_EQ(values[5], 7.0);
  EXPECT_EQ(memory[5], 100.0);
}

// Through draw_spectrum: the picture remembers the last one in spec_hold,
// decays when the signal goes and rises at once when it comes back.
TEST_F(SpectrumPicture, PictureDecaysAfterTheSignalAndRisesAtOnce) {
  RecordingCanvas c(kN, 307);
  const double expected_hold[] = {99.0, 29.7, 8.91};
  std::vector<int> dc_rows;
  for (int call = 0; call < 3; ++call) {
    if (call == 0) dc_with_power(99.0); else silence();
    c.calls.clear();
    draw_spectrum(re, im, c, kDecay, kN, 1);
    EXPECT_NEAR(spec_hold[512], expected_hold[call], 1e-9) << call;
    dc_rows.push_back(trace(c)[512].y);
  }
  EXPECT_EQ(dc_rows[0], 246);
  EXPECT_LT(dc_rows[1], 307);  // still visible, lower down
  EXPECT_GT(dc_rows[1], dc_rows[0]);
  EXPECT_GT(dc_rows[2], dc_rows[1]);

  dc_with_power(99.0);
  c.calls.clear();
  draw_spectrum(re, im, c, kDecay, kN, 1);
  EXPECT_EQ(trace(c)[512].y, 246);
  EXPECT_NEAR(spec_hold[512], 99.0, 1e-9);
}

}  // namespace
}  // namespace zerbin

namespace zerbin {
namespace {

// The capture stays samples; the bins are the windowed transform of a copy
// and each bin's power is re^2 + im^2 of that very bin; drawing from the
// bins leaves the same calls and the same memory as drawing from the
// capture (which transforms in place).
TEST(TransformCapture, KeepsTheCaptureAndSharesOnePowerPerBin) {
  SpectrumArray capture_re{}, capture_im{};
  for (int n = 0; n < kN; ++n) {
    capture_re[n] = 900.0 * std::cos(kTwoPi * 37.0 * n / kN) + (n % 7) - 3.0;
    capture_im[n] = 900.0 * std::sin(kTwoPi * 37.0 * n / kN) - (n % 5) + 2.0;
  }
  const SpectrumArray kept_re = capture_re, kept_im = capture_im;
  SpectrumBins bins;
  transform_capture(capture_re, capture_im, kN, bins);
  EXPECT_EQ(capture_re, kept_re);
  EXPECT_EQ(capture_im, kept_im);

  SpectrumArray re = capture_re, im = capture_im;
  apply_window(re, im, kN, kWindowHanning);
  fft_forward(re, im, kN);
  for (int k = 0; k < kN; ++k) {
    ASSERT_EQ(bins.re[k], re[k]) << k;
    ASSERT_EQ(bins.im[k], im[k]) << k;
    ASSERT_EQ(bins.power[k], re[k] * re[k] + im[k] * im[k]) << k;
  }

  for (int mode : {0, 1}) {
    spec_hold.fill(5.0);
    RecordingCanvas from_bins(600, 250);
    draw_spectrum_bins(bins, from_bins, kDecay, kN, mode);
    const SpectrumArray hold_from_bins = spec_hold;
    spec_hold.fill(5.0);
    RecordingCanvas in_place(600, 250);
    SpectrumArray r = capture_re, i = capture_im;
    draw_spectrum(r, i, in_place, kDecay, kN, mode);
    EXPECT_EQ(from_bins.calls, in_place.calls) << "mode " << mode;
    EXPECT_EQ(spec_hold, hold_from_bins);
    EXPECT_EQ(r, bins.re);
    EXPECT_EQ(i, bins.im);
  }
  spec_hold.fill(0.0);
}

}  // namespace
}  // namespace zerbin
