/*
 * Keeps the waterfall's lines in a ring image, one row per buffer. add_line steps newest_ back one
 * row and writes the new line there, so reading forward from newest_ goes from the newest line to
 * the oldest. paintEvent draws the ring in two stretched pieces, and history copies it out in that
 * same order. The image is made at the first resize that gives a width; before that, lines are
 * dropped.
 */
#include "ui/waterfall.h"

#include <QPainter>

#include "ui/markers.h"
#include "ui/waterfall_line.h"

namespace zerbin {

Waterfall::Waterfall(const ReceiverState& state, QWidget* parent)
    : QWidget(parent), state_(state) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void Waterfall::resizeEvent(QResizeEvent*) {
  // A new width rescales the lines kept, row for row (each row is one
  // buffer, so the ring's order stays as it is); the height only scales
  // the picture.
  const int new_width = std::max(1, width());
  // Only a new width changes the image; a new height is handled by paintEvent's scaling.
  if (lines_.width() == new_width) return;
  if (lines_.isNull()) {
    lines_ = QImage(new_width, kWaterfallLines, QImage::Format_RGB32);
    // A fresh ring starts with the map's lowest colour, the colour of a 0 dB level.
    lines_.fill(inferno_map()[0]);
    newest_ = 0;
    return;
  }
  lines_ = lines_.scaled(new_width, kWaterfallLines, Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation)
               .convertToFormat(QImage::Format_RGB32);
}

void Waterfall::add_line(const SpectrumArray& power, std::int32_t N) {
  if (lines_.isNull()) return;
  // Stepping back with wraparound: with 240 lines, newest_ 0 becomes 239, then 238, and so on.
  newest_ = (newest_ + kWaterfallLines - 1) % kWaterfallLines;
  waterfall_line(power, N, reinterpret_cast<std::uint32_t*>(lines_.scanLine(newest_)),
                 lines_.width(), inferno_map());
  update();
}

QImage Waterfall::history() const {
  QImage out(lines_.size(), lines_.format());
  for (int y = 0; y < lines_.height(); ++y) {
    // Output row y is ring row (newest_ + y) mod kWaterfallLines; with newest_ 239, row 0 comes
    // from 239 and row 1 from 0.
    std::copy_n(lines_.constScanLine((newest_ + y) % kWaterfallLines), lines_.bytesPerLine(),
                out.scanLine(y));
  }
  return out;
}

void Waterfall::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const double row_height = static_cast<double>(height()) / kWaterfallLines;
  // The ring in two pieces: newest_ .. end, then 0 .. newest_ - 1.
  const int first = kWaterfallLines - newest_;
  painter.drawImage(QRectF(0, 0, width(), first * row_height), lines_,
                    QRectF(0, newest_, lines_.width(), first));
  if (newest_ > 0) {
    painter.drawImage(QRectF(0, first * row_height, width(), newest_ * row_height), lines_,
                      QRectF(0, 0, lines_.width(), newest_));
  }
  // Without a sample rate the marker columns cannot be placed, so only the lines are drawn.
  if (state_.sample_rate <= 0) return;
  const MarkerColumns x = marker_columns(state_, width());
  painter.setPen(QPen(QColor(255, 0, 0), 1));
  painter.drawLine(x.x_lo, 0, x.x_lo, height());
  painter.drawLine(x.x_hi, 0, x.x_hi, height());
  painter.setPen(QPen(QColor(0, 0, 255), 1, Qt::DashDotLine));
  painter.drawLine(x.x_t, 0, x.x_t, height());
}

}  // namespace zerbin
