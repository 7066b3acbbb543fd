#include "ui/markers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "dsp/spectrum.h"
#include "platform/canvas/qimage_canvas.h"
#include "tests/spectrum/recording_canvas.h"

namespace zerbin {
namespace {

using testing_support::CanvasCall;
using testing_support::RecordingCanvas;

constexpr int kHeight = 307;

struct MarkerCase {
  const char* name;
  int width;
  std::int32_t sample_rate, tune_offset;
  Mode mode;
  std::int32_t mark_lo, mark_hi;
  int x_lo, x_hi, x_t;
};

void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.name; }

ReceiverState state_for(const MarkerCase& m) {
  ReceiverState s;
  s.sample_rate = m.sample_rate;
  s.tune_offset = m.tune_offset;
  s.mode = m.mode;
  s.mark_lo = m.mark_lo;
  s.mark_hi = m.mark_hi;
  return s;
}

class Markers : public testing::TestWithParam<MarkerCase> {
 protected:
  void SetUp() override { spec_hold.fill(0.0); }
  void TearDown() override { spec_hold.fill(0.0); }

  // A picture as the receiver has it between buffers: a silent spectrum
  // drawn last, so the brush is black and the pen solid.
  static void draw_silent_spectrum(Canvas& c) {
    SpectrumArray re{}, im{};
    draw_spectrum(re, im, c, 0.3, 1024, 1);
  }
};

// The outline from the bottom edge up to y = 10, across and down again,
// then the tuning line from the bottom edge to y = 0.
TEST_P(Markers, DrawsTheOutlineAndTheTuningLineAtTheirColumns) {
  const MarkerCase& m = GetParam();
  RecordingCanvas c(m.width, kHeight);
  display_fil(c, state_for(m));
  const auto solid = TPenStyle::psSolid, dash_dot = TPenStyle::psDashDot;
  const std::vector<CanvasCall> expected{
      {CanvasCall::kMoveTo, m.x_lo, kHeight, 0, 0, clRed, solid},
      {CanvasCall::kLineTo, m.x_lo, 10, 0, 0, clRed, solid},
      {CanvasCall::kLineTo, m.x_hi, 10, 0, 0, clRed, solid},
      {CanvasCall::kLineTo, m.x_hi, kHeight, 0, 0, clRed, solid},
      {CanvasCall::kMoveTo, m.x_t, kHeight, 0, 0, clBlue, dash_dot},
      {CanvasCall::kLineTo, m.x_t, 0, 0, 0, clBlue, dash_dot},
  };
  EXPECT_EQ(c.calls, expected);
}

// The same on the surface, over a spectrum: solid red columns at the edges
// joined along row 10, and the dash-dot blue line, nothing else red or blue.
TEST_P(Markers, ShowOnTheSurfaceOverASpectrum) {
  const MarkerCase& m = GetParam();
  QImageCanvas c(m.width, kHeight);
  draw_silent_spectrum(c);
  display_fil(c, state_for(m));

  const int left = std::min(m.x_lo, m.x_hi), right = std::max(m.x_lo, m.x_hi);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < m.width; ++x) {
      const TColor p = c.Pixel(x, y);
      const bool outline = (y >= 10 && (x == m.x_lo || x == m.x_hi)) ||
                           (y == 10 && x >= left && x <= right);
      const bool tuning = x == m.x_t && y >= 1;  // its end point y = 0 is excluded
      if (outline) {
        ASSERT_EQ(p, clRed) << x << "," << y;
      } else if (tuning) {
        ASSERT_TRUE(p == clBlue || p == clBlack) << x << "," << y;
      } else {
        ASSERT_FALSE(p == clRed || p == clBlue) << x << "," << y;
      }
    }
  }
  int blue = 0;
  for (int y = 1; y < kHeight; ++y) blue += c.Pixel(m.x_t, y) == clBlue;
  EXPECT_GT(blue, kHeight / 2) << "dash-dot: mostly pen";
  EXPECT_LT(blue, kHeight - 1) << "dash-dot: with gaps";
}

INSTANTIATE_TEST_SUITE_P(
    Spectrum, Markers,
    testing::Values(
        MarkerCase{"Usb32k", 1000, 32000, 0, Mode::usb, 300, 2700, 509, 584, 500},
        MarkerCase{"Lsb32k", 1000, 32000, 0, Mode::lsb, 300, 2700, 491, 416, 500},
        // 12.5 pixels round to the even 12; 37.5 to 38.
        MarkerCase{"Usb8kTuned100", 1000, 8000, 100, Mode::usb, 300, 2700, 550, 850, 512},
        MarkerCase{"Lsb8kTuned300", 1000, 8000, 300, Mode::cw_lower, 500, 1000, 475, 412, 538},
        MarkerCase{"WindowSize48k", 1077, 48000, -5000, Mode::cw_upper, 500, 1000, 437, 448, 426}),
    [](const auto& info) { return std::string(info.param.name); });

enum class Before { kFreshCanvas, kSpectrum, kMarkers };

struct CarryOverCase {
  const char* name;
  Before before;
  bool solid_outline;
  TColor gap;  // the brush colour the gaps take
};

void PrintTo(const CarryOverCase& c, std::ostream* os) { *os << c.name; }

class PenCarryOver : public testing::TestWithParam<CarryOverCase> {
 protected:
  void SetUp() override { spec_hold.fill(0.0); }
  void TearDown() override { spec_hold.fill(0.0); }
};

// The outline keeps the pen style the canvas has: solid at start-up and
// after a spectrum, dash-dot when a filter slider redraws the markers.
TEST_P(PenCarryOver, OutlineStyleFollowsWhatWasDrawnBefore) {
  ReceiverState s;
  s.sample_rate = 32000;
  s.mode = Mode::usb;
  s.mark_lo = 300;
  s.mark_hi = 2700;
  QImageCanvas c(1000, kHeight);
  if (GetParam().before == Before::kSpectrum) {
    SpectrumArray re{}, im{};
    draw_spectrum(re, im, c, 0.3, 1024, 1);
  } else if (GetParam().before == Before::kMarkers) {
    display_fil(c, s);
  }

  display_fil(c, s);

  int red = 0, gap = 0;
  for (int y = 11; y < kHeight; ++y) {
    const TColor p = c.Pixel(509, y);
    ASSERT_TRUE(p == clRed || p == GetParam().gap) << y;
    red += p == clRed;
    gap += p == GetParam().gap;
  }
  if (GetParam().solid_outline) {
    EXPECT_EQ(gap, 0);
  } else {
    EXPECT_GT(red, 0);
    EXPECT_GT(gap, 0);
  }
  EXPECT_EQ(c.PenColor(), clBlue);
  EXPECT_EQ(c.PenStyle(), TPenStyle::psDashDot);
}

INSTANTIATE_TEST_SUITE_P(
    Spectrum, PenCarryOver,
    testing::Values(
        // A fresh canvas has a white brush: start-up's tuning line has white gaps.
        CarryOverCase{"StartUp", Before::kFreshCanvas, true, TColor{255, 255, 255}},
        CarryOverCase{"AfterSpectrum", Before::kSpectrum, true, clBlack},
        CarryOverCase{"AfterMarkers", Before::kMarkers, false, TColor{255, 255, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

// The markers leave a dash-dot pen behind, so the next spectrum's frame is
// dash-dot, and the markers over it are solid again.
TEST(MarkersAndSpectrum, AlternateFrameAndOutlineStylesAsInTheRunningReceiver) {
  spec_hold.fill(0.0);
  ReceiverState s;
  s.sample_rate = 32000;
  s.mode = Mode::lsb;
  s.mark_lo = 300;
  s.mark_hi = 2700;
  QImageCanvas c(1000, kHeight);
  SpectrumArray re{}, im{};
  display_fil(c, s);  // start-up
  draw_spectrum(re, im, c, 0.3, 1024, 1);
  display_fil(c, s);  // end of the first buffer

  std::string top;
  for (int x = 0; x < 24; ++x) top += c.Pixel(x, 0) == clGreen ? '#' : '.';
  EXPECT_NE(top.find('.'), std::string::npos) << top;  // dash-dot frame
  for (int y = 11; y < kHeight; ++y) ASSERT_EQ(c.Pixel(491, y), clRed) << y;
  spec_hold.fill(0.0);
}

}  // namespace
}  // namespace zerbin
