#pragma once

// A canvas that only remembers what was asked of it, so a test can check
// the coordinates a drawing routine computes, apart from how they are
// rasterised.

#include <vector>

#include "platform/canvas/canvas.h"

namespace zerbin::testing_support {

struct CanvasCall {
  enum Kind { kMoveTo, kLineTo, kRectangle } kind;
  int x = 0, y = 0;    // MoveTo / LineTo target, Rectangle's first corner
  int x2 = 0, y2 = 0;  // Rectangle's second corner
  TColor pen{};
  TPenStyle style = TPenStyle::psSolid;
  friend bool operator==(const CanvasCall&, const CanvasCall&) = default;
};

class RecordingCanvas : public CanvasWithPen {
 public:
  RecordingCanvas(int width, int height) : width_(width), height_(height) {}

  int Width() const override { return width_; }
  int Height() const override { return height_; }

  void Rectangle(int x1, int y1, int x2, int y2) override {
    calls.push_back({CanvasCall::kRectangle, x1, y1, x2, y2, PenColor(), PenStyle()});
  }
  void MoveTo(int x, int y) override {
    calls.push_back({CanvasCall::kMoveTo, x, y, 0, 0, PenColor(), PenStyle()});
  }
  void LineTo(int x, int y) override {
    calls.push_back({CanvasCall::kLineTo, x, y, 0, 0, PenColor(), PenStyle()});
  }

  std::vector<CanvasCall> calls;

 private:
  int width_, height_;
};

}  // namespace zerbin::testing_support
