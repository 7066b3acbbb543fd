/*
 * Draws a horizontal level meter. set_reading stores the level, the peak and the text and
 * schedules a repaint; paintEvent maps each dBFS value onto the widget's width.
 */
#include "ui/meter_bar.h"

#include <QPainter>
#include <algorithm>

namespace zerbin {

namespace {
constexpr double kBottomDbfs = -100.0;

// Linear from -100 dBFS (0) to 0 dBFS (1), clamped; -40 dBFS gives 0.6 of the width.
double fraction(double dbfs) { return std::clamp((dbfs - kBottomDbfs) / -kBottomDbfs, 0.0, 1.0); }
}  // namespace

MeterBar::MeterBar(QWidget* parent) : QWidget(parent) {}

void MeterBar::set_reading(double level_dbfs, double peak_dbfs, const QString& text) {
  level_ = level_dbfs;
  peak_ = peak_dbfs;
  text_ = text;
  update();
}

void MeterBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Shrunk by one pixel so the gray frame drawn last falls inside the widget.
  const QRect r = rect().adjusted(0, 0, -1, -1);
  p.fillRect(r, Qt::black);
  const int bar = static_cast<int>(fraction(level_) * r.width());
  p.fillRect(QRect(r.left(), r.top(), bar, r.height()), QColor(0, 170, 0));
  // The peak tick is placed the same way as the bar's end, so a peak equal to the level sits on
  // the bar's edge.
  const int peak = r.left() + static_cast<int>(fraction(peak_) * r.width());
  p.setPen(QPen(Qt::yellow, 2));
  p.drawLine(peak, r.top(), peak, r.bottom());
  p.setPen(Qt::white);
  p.drawText(r.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignRight, text_);
  p.setPen(Qt::gray);
  p.drawRect(r);
}

}  // namespace zerbin
