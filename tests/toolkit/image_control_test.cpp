/*
 * Checks that ImageControl's canvas follows the widget's size while keeping what was drawn at the
 * top left, and that strokes drawn between repaints reach the screen in a single repaint.
 * CountingImageControl counts paintEvent calls for that last check.
 */
#include "platform/toolkit/image_control.h"

#include <gtest/gtest.h>

#include <QTest>

namespace zerbin {
namespace {

// Counts the control's repaints.
class CountingImageControl : public ImageControl {
 public:
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    ImageControl::paintEvent(event);
  }
};

TEST(ImageControl, SurfaceFollowsTheSizeKeepingTheTopLeft) {
  ImageControl control;  // hidden: Qt delivers no resize events yet
  control.resize(200, 100);
  Canvas& c = control.canvas();
  EXPECT_EQ(c.Width(), 200);
  EXPECT_EQ(c.Height(), 100);

  c.SetBrushColor(clRed);
  c.SetPenColor(clRed);
  c.Rectangle(0, 0, 50, 40);

  control.resize(300, 150);
  EXPECT_EQ(c.Width(), 300);
  EXPECT_EQ(c.Height(), 150);
  // The red rectangle covers pixels 0..49 by 0..39 and survives the growth; the new area is black.
  EXPECT_EQ(control.image().pixel(10, 10), qRgb(255, 0, 0));
  EXPECT_EQ(control.image().pixel(49, 39), qRgb(255, 0, 0));
  EXPECT_EQ(control.image().pixel(250, 120), qRgb(0, 0, 0));

  // Shrinking crops to the new size and keeps the top-left pixels.
  control.resize(30, 20);
  EXPECT_EQ(control.image().size(), QSize(30, 20));
  EXPECT_EQ(control.image().pixel(10, 10), qRgb(255, 0, 0));
  EXPECT_EQ(c.BrushColor(), clRed);  // the canvas keeps its settings
}

TEST(ImageControl, ShownControlFollowsItsWindow) {
  ImageControl control;
  control.resize(320, 90);
  control.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
  control.resize(400, 120);
  // A short wait lets the window system deliver the resize to the shown control.
  QTest::qWait(10);
  EXPECT_EQ(control.canvas().Width(), 400);
  EXPECT_EQ(control.canvas().Height(), 120);
}

// Drawing schedules a repaint, and the repaint shows the surface.
TEST(ImageControl, DrawingIsShownOnTheNextRepaint) {
  CountingImageControl control;
  control.resize(120, 60);
  control.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
  QTest::qWait(20);
  // The repaints of the first exposure are not counted.
  control.paints = 0;

  Canvas& c = control.canvas();
  c.SetPenColor(clBlue);
  for (int y = 5; y < 25; ++y) {  // many strokes, one picture
    c.MoveTo(0, y);
    c.LineTo(120, y);
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return control.paints > 0; }, 2000));
  // The extra wait would catch a second repaint; exactly one shows the twenty strokes were shown
  // together.
  QTest::qWait(20);
  EXPECT_EQ(control.paints, 1);

  const QImage shown = control.grab().toImage();
  EXPECT_EQ(shown.pixel(60, 10), qRgb(0, 0, 255));
  EXPECT_EQ(shown.pixel(60, 40), qRgb(0, 0, 0));
}

}  // namespace
}  // namespace zerbin
