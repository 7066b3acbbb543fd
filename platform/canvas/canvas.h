#pragma once

// The drawing surface of an image control: one pen (colour, style, width 1)
// and one brush (colour, solid) that keep their settings from one drawing
// to the next. Coordinates are pixels from the top-left corner; strokes
// outside the surface are clipped. Free of Qt, so the drawing routines in
// dsp/ can use it.

#include <cstdint>

namespace zerbin {

struct TColor {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const TColor&, const TColor&) = default;
};

inline constexpr TColor clBlack{0, 0, 0};
inline constexpr TColor clGreen{0, 128, 0};
inline constexpr TColor clRed{255, 0, 0};
inline constexpr TColor clBlue{0, 0, 255};

enum class TPenStyle { psSolid, psDot, psDashDot };

class Canvas {
 public:
  virtual ~Canvas() = default;

  // The image control's current size in pixels.
  virtual int Width() const = 0;
  virtual int Height() const = 0;

  virtual void SetPenColor(TColor color) = 0;
  virtual void SetPenStyle(TPenStyle style) = 0;
  virtual void SetBrushColor(TColor color) = 0;
  virtual TColor PenColor() const = 0;
  virtual TPenStyle PenStyle() const = 0;
  virtual TColor BrushColor() const = 0;

  // Fills x1..x2-1, y1..y2-1 with the brush and frames it with the pen.
  virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
  // Moves the pen position without drawing.
  virtual void MoveTo(int x, int y) = 0;
  // Draws from the pen position to (x, y), the end point excluded, and
  // leaves the pen position there.
  virtual void LineTo(int x, int y) = 0;
};

// A surface's pen and brush settings, kept from one drawing to the next;
// surfaces derive from it and add the drawing. A fresh one has a black
// solid pen and a white brush.
class CanvasWithPen : public Canvas {
 public:
  void SetPenColor(TColor color) override { pen_color_ = color; }
  void SetPenStyle(TPenStyle style) override { pen_style_ = style; }
  void SetBrushColor(TColor color) override { brush_color_ = color; }
  TColor PenColor() const override { return pen_color_; }
  TPenStyle PenStyle() const override { return pen_style_; }
  TColor BrushColor() const override { return brush_color_; }

 private:
  TColor pen_color_ = clBlack;
  TPenStyle pen_style_ = TPenStyle::psSolid;
  TColor brush_color_{255, 255, 255};
};

}  // namespace zerbin
