/*
 * Paints image-rejection measurements as green dots on a black plot. show_signals copies the
 * measurements, rate and spread, then schedules a repaint; paintEvent maps each signal's frequency
 * over the sample rate to x and its rejection in dB to y.
 */
#include "ui/rejection_plot.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace zerbin {

namespace {

constexpr double kTopDb = 100.0;

}  // namespace

RejectionPlot::RejectionPlot(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::black);
  p.setColor(QPalette::WindowText, QColor(0, 220, 0));
  setPalette(p);
}

void RejectionPlot::show_signals(const ImageMeasurement* measured, std::int32_t count,
                                 std::int32_t rate, const RejectionSpread& spread) {
  signals_.assign(measured, measured + count);
  rate_ = rate;
  spread_ = spread;
  update();
}

QString RejectionPlot::caption() const {
  // With no counted signal the caption says so instead of printing numbers.
  if (spread_.count == 0) return "Image rejection: no usable signal";
  return QString("%1 signals: worst %2 dB, median %3 dB")
      .arg(spread_.count)
      .arg(std::round(spread_.worst_db), 0, 'f', 0)
      .arg(std::round(spread_.median_db), 0, 'f', 0);
}

void RejectionPlot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int w = width(), h = height();
  // The centre line and the 60 dB line.
  painter.setPen(QColor(70, 70, 70));
  painter.drawLine(w / 2, 0, w / 2, h);
  // The same dB-to-y mapping as the dots: at height 101, 60 of 100 dB gives y = 100 - 60 = 40.
  const int y60 = static_cast<int>(std::lround(h - 1 - (h - 1) * 60.0 / kTopDb));
  painter.drawLine(0, y60, w, y60);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(rect().adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignTop, caption());
  // Without a rate no x can be computed, so only the grid and caption are drawn.
  if (rate_ <= 0) return;
  for (const ImageMeasurement& m : signals_) {
    // frequency / rate runs from -0.5 to 0.5 and maps onto 0 to w - 1: +12000 Hz at 48000 Hz on a
    // width of 401 gives 0.75 * 400 = 300.
    const double x = (m.frequency_hz / rate_ + 0.5) * (w - 1);
    // Clamped so that values outside 0 to 100 dB sit on the bottom or top edge.
    const double db = std::clamp(m.rejection_db, 0.0, kTopDb);
    const double y = h - 1 - (h - 1) * db / kTopDb;
    const QRectF dot(x - 2.0, y - 2.0, 4.0, 4.0);
    // A hollow dot marks a rejection that is only a lower bound.
    if (m.status == ImageStatus::kBelowNoise) {
      painter.setBrush(Qt::NoBrush);
    } else {
      painter.setBrush(palette().color(QPalette::WindowText));
    }
    painter.drawEllipse(dot);
  }
}

}  // namespace zerbin
