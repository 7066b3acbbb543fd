/*
 * Keeps a QImageCanvas sized to the control in device pixels and shows it one to one. Every read
 * of the surface's size and every drawing call goes through follow_size, which resizes the surface
 * whenever the control's device size differs from it. After a drawing, drawn schedules at most one
 * update, and the flag it sets stays until the next paintEvent clears it.
 */
#include "platform/toolkit/image_control.h"

#include <QPainter>
#include <cmath>

namespace zerbin {

// surface_ is built at the device size the control has at construction; the QWidget base is
// already constructed, so width() and height() can be read here.
ImageControl::ImageControl(QWidget* parent)
    : QWidget(parent), surface_(device_size().width(), device_size().height()) {
  // The surface covers the whole control: nothing to erase first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

const QImage& ImageControl::image() { return follow_size().image(); }

QSize ImageControl::device_size() const {
  // Each dimension is rounded to the nearest integer: a 101 by 50 control at ratio 1.5 gives 152
  // by 75, since 151.5 rounds up.
  const qreal ratio = devicePixelRatioF();
  return QSize(static_cast<int>(std::lround(width() * ratio)),
               static_cast<int>(std::lround(height() * ratio)));
}

QImageCanvas& ImageControl::follow_size() {
  const QSize size = device_size();
  // The surface is resized only when a dimension differs, so repeated calls between resizes cost
  // two comparisons.
  if (surface_.Width() != size.width() || surface_.Height() != size.height()) {
    surface_.Resize(size.width(), size.height());
  }
  return surface_;
}

void ImageControl::drawn() {
  // While a repaint is pending, further drawings add nothing.
  if (repaint_pending_) return;
  repaint_pending_ = true;
  update();
}

void ImageControl::paintEvent(QPaintEvent*) {
  // The flag is cleared before painting, so any drawing after this paint schedules another update.
  repaint_pending_ = false;
  QPainter painter(this);
  // The target is the surface's size in logical pixels, so that the
  // painter's scaling to device pixels maps surface pixels one to one.
  const QImage& picture = follow_size().image();
  const qreal ratio = devicePixelRatioF();
  // For example, a surface of 200 by 100 device pixels at ratio 2 fills a logical rectangle of 100
  // by 50.
  painter.drawImage(QRectF(0, 0, picture.width() / ratio, picture.height() / ratio), picture);
}

void ImageControl::resizeEvent(QResizeEvent* event) {
  // The surface is resized as soon as the size changes, so the next paint and any image() call see
  // the new size.
  follow_size();
  QWidget::resizeEvent(event);
}

int ImageControl::FollowingCanvas::Width() const { return owner_.follow_size().Width(); }
int ImageControl::FollowingCanvas::Height() const { return owner_.follow_size().Height(); }
// Pen, brush and MoveTo calls go to the surface without a resize or a repaint, since they put
// nothing on it.
void ImageControl::FollowingCanvas::SetPenColor(TColor c) { owner_.surface_.SetPenColor(c); }
void ImageControl::FollowingCanvas::SetPenStyle(TPenStyle s) { owner_.surface_.SetPenStyle(s); }
void ImageControl::FollowingCanvas::SetBrushColor(TColor c) { owner_.surface_.SetBrushColor(c); }
TColor ImageControl::FollowingCanvas::PenColor() const { return owner_.surface_.PenColor(); }
TPenStyle ImageControl::FollowingCanvas::PenStyle() const { return owner_.surface_.PenStyle(); }
TColor ImageControl::FollowingCanvas::BrushColor() const { return owner_.surface_.BrushColor(); }
void ImageControl::FollowingCanvas::MoveTo(int x, int y) { owner_.surface_.MoveTo(x, y); }

void ImageControl::FollowingCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  // The surface is resized before drawing so that the coordinates apply to the current size, and
  // then a repaint is scheduled.
  owner_.follow_size().Rectangle(x1, y1, x2, y2);
  owner_.drawn();
}

void ImageControl::FollowingCanvas::LineTo(int x, int y) {
  owner_.follow_size().LineTo(x, y);
  owner_.drawn();
}

}  // namespace zerbin
