#pragma once

// The image control: shows a QImageCanvas and repaints after it has been
// drawn on. The surface follows the control's size, keeping what was drawn
// at the top left, so a larger window shows a larger spectrum at once.
//
// The surface is as large as the control in device pixels and is shown one
// to one: on a scaled screen (device pixel ratio above 1) every grid row
// and marker column lands on exactly one screen pixel instead of being
// enlarged by Qt, which would double some rows and widen the lines.

#include <QWidget>

#include "platform/canvas/qimage_canvas.h"

namespace zerbin {

class ImageControl : public QWidget {
 public:
  explicit ImageControl(QWidget* parent = nullptr);

  // The surface to draw on. Its size is the control's current size in
  // device pixels, also while the control is hidden (Qt defers resize
  // events until it is shown).
  Canvas& canvas() { return canvas_; }

  // The picture as it stands, at the control's current size in device
  // pixels.
  const QImage& image();

  // The control's size in device pixels: its size times the device pixel
  // ratio of the screen it is on, rounded.
  QSize device_size() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Hands every call to the QImageCanvas, after making it follow the
  // control's size, and asks for a repaint after each drawing.
  class FollowingCanvas final : public Canvas {
   public:
    explicit FollowingCanvas(ImageControl& owner) : owner_(owner) {}
    int Width() const override;
    int Height() const override;
    void SetPenColor(TColor color) override;
    void SetPenStyle(TPenStyle style) override;
    void SetBrushColor(TColor color) override;
    TColor PenColor() const override;
    TPenStyle PenStyle() const override;
    TColor BrushColor() const override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;

   private:
    ImageControl& owner_;
  };

  QImageCanvas& follow_size();
  void drawn();

  QImageCanvas surface_;
  FollowingCanvas canvas_{*this};
  // One update() per picture is enough; the flag avoids a thousand calls
  // while a spectrum trace is drawn.
  bool repaint_pending_ = false;
};

}  // namespace zerbin
