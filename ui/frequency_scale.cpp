#include "ui/frequency_scale.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

#include "platform/numtext/numtext.h"
#include "ui/tuning_map.h"

namespace zerbin {

namespace {

constexpr double kGapPx = 12.0;
constexpr int kTickPx = 4;

QString khz_text(double khz, int decimals) {
  QString text = QString::number(khz, 'f', decimals);
  return text.replace('.', QString::fromStdString(decimal_separator()));
}

}  // namespace

double scale_step_khz(double px_per_khz, double label_px, double gap_px) {
  for (double decade = 0.01; decade < 1e6; decade *= 10.0) {
    for (const double mantissa : {1.0, 2.0, 5.0}) {
      const double step = decade * mantissa;
      if (step * px_per_khz >= label_px + gap_px) return step;
    }
  }
  return 1e6;
}

FrequencyScale::FrequencyScale(const ReceiverState& state, QWidget* parent)
    : QWidget(parent), state_(state) {}

QSize FrequencyScale::sizeHint() const {
  return {0, fontMetrics().height() + kTickPx + 4};
}

std::vector<ScaleLabel> FrequencyScale::labels() const {
  std::vector<ScaleLabel> out;
  const int W = width();
  if (state_.sample_rate <= 0 || W <= 0) return out;
  const double px_per_khz = 1000.0 * W / state_.sample_rate;
  const double half_band_khz = state_.sample_rate / 2000.0;
  // Measure the widest label this band can have, with room for decimals.
  const QFontMetrics metrics = fontMetrics();
  const auto widest = [&](int decimals) {
    return std::max(metrics.horizontalAdvance(khz_text(state_.lo_qrg - half_band_khz, decimals)),
                    metrics.horizontalAdvance(khz_text(state_.lo_qrg + half_band_khz, decimals)));
  };
  double step = scale_step_khz(px_per_khz, widest(0), kGapPx);
  int decimals = 0;
  if (step < 1.0) {
    decimals = static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    step = scale_step_khz(px_per_khz, widest(decimals), kGapPx);
    decimals = step < 1.0 ? static_cast<int>(std::ceil(-std::log10(step) - 1e-9)) : 0;
  }
  // Labels at the LO plus whole steps, as far as the picture reaches.
  const int reach = static_cast<int>(std::floor(half_band_khz / step));
  for (int k = -reach; k <= reach; ++k) {
    const double offset_khz = k * step;
    const int x = static_cast<int>(
        std::lround(offset_column(offset_khz * 1000.0, W, state_.sample_rate)));
    const QString text = khz_text(state_.lo_qrg + offset_khz, decimals);
    const int w = metrics.horizontalAdvance(text);
    const int left = x - w / 2;
    if (left < 0 || left + w > W) continue;
    out.push_back({x, text, left, w});
  }
  return out;
}

void FrequencyScale::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 0));
  painter.setPen(QColor(200, 200, 200));
  const QFontMetrics metrics = fontMetrics();
  for (const ScaleLabel& label : labels()) {
    painter.drawLine(label.x, 0, label.x, kTickPx - 1);
    painter.drawText(label.left, kTickPx + metrics.ascent(), label.text);
  }
}

}  // namespace zerbin
