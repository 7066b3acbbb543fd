#pragma once

// A Canvas on a QImage (RGB32). Lines are rasterised here, one pixel wide,
// rather than by QPainter, so that every pixel is predictable: the spectrum
// grid, the trace and the markers land on exact rows and columns.

#include <QImage>
#include <array>
#include <span>

#include "platform/canvas/canvas.h"

namespace zerbin {

// On/off run lengths of a patterned pen, in pixels along the line's longer
// axis, starting with "on". The pattern restarts with every stroke. Gaps are
// painted in the brush colour, as the original platform did.
std::span<const int> pen_pattern(TPenStyle style);

class QImageCanvas : public CanvasWithPen {
 public:
  // A fresh canvas: content black, pen black and solid at (0, 0), brush white.
  QImageCanvas(int width, int height);

  int Width() const override { return image_.width(); }
  int Height() const override { return image_.height(); }

  void Rectangle(int x1, int y1, int x2, int y2) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;

  // Changes the surface's size; the old content stays at the top left and
  // new area is black. Pen, brush and pen position are kept.
  void Resize(int width, int height);

  const QImage& image() const { return image_; }
  TColor Pixel(int x, int y) const;

 private:
  // Pixels of the stroke from (x0, y0) towards (x1, y1), the end excluded,
  // clipped to the surface, patterned with the current pen.
  void stroke(long long x0, long long y0, long long x1, long long y1);

  QImage image_;
  int pen_x_ = 0;
  int pen_y_ = 0;
};

}  // namespace zerbin
