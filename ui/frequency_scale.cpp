/*
 * Draws the kHz scale under the spectrum. labels() picks a round step wide enough for the widest
 * possible label and places labels at the LO plus whole steps. mark_labels() places the
 * named-frequency marks, kept inside the widget. paintEvent draws the marks in gold and the grey
 * labels, skipping any label a mark overlaps. Columns come from offset_column with the widget
 * width and sample rate, and both label lists are empty when either value is not positive.
 */
#include "ui/frequency_scale.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/numtext/numtext.h"
#include "ui/tuning_map.h"

namespace zerbin {

namespace {

constexpr double kGapPx = 12.0;
constexpr int kTickPx = 4;
constexpr int kMarkTextPx = 120;  // a longer name is cut short with "…"
const QColor kMarkColour(255, 215, 0);

bool touch(const ScaleLabel& a, const ScaleLabel& b) {
  // Two extents touch when less than half a gap (6 px) separates them.
  return a.left < b.left + b.width + kGapPx / 2 && b.left < a.left + a.width + kGapPx / 2;
}

QString khz_text(double khz, int decimals) {
  QString text = QString::number(khz, 'f', decimals);
  // The decimal point is replaced by the locale's separator from numtext.
  return text.replace('.', QString::fromStdString(decimal_separator()));
}

}  // namespace

// Steps are tried as 0.01, 0.02, 0.05, 0.1 and so on. For example, with 2 px per kHz and 40 + 12
// px needed, 10 and 20 kHz are too small (20 and 40 px) and 50 kHz gives 100 px. 1e6 is returned
// when nothing fits.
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
  // For example, at 1000 px and 48000 Hz there are about 20.8 px per kHz and the half band is 24
  // kHz.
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
    // The epsilon keeps log10 rounding from adding a digit. For example, 0.5 kHz gives 1 decimal
    // and 0.05 or 0.02 give 2.
    decimals = static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    // Measured again with the decimals, since the wider labels may need a larger step, and the
    // decimals then follow that step.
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
    // Labels are dropped, not shifted, so a label never sits off its column.
    if (left < 0 || left + w > W) continue;
    out.push_back({x, text, left, w});
  }
  return out;
}

void FrequencyScale::set_marks(std::vector<ScaleMark> marks) {
  marks_ = std::move(marks);
  update();
}

std::vector<ScaleLabel> FrequencyScale::mark_labels() const {
  std::vector<ScaleLabel> out;
  const int W = width();
  if (state_.sample_rate <= 0 || W <= 0) return out;
  const QFontMetrics metrics = fontMetrics();
  for (const ScaleMark& mark : marks_) {
    // The LO is in kHz and is widened to 64 bits before the multiplication.
    const double offset_hz = static_cast<double>(mark.hz - std::int64_t{state_.lo_qrg} * 1000);
    if (std::abs(offset_hz) > state_.sample_rate / 2.0) continue;
    const int x = static_cast<int>(std::lround(offset_column(offset_hz, W, state_.sample_rate)));
    const QString text = metrics.elidedText(mark.text, Qt::ElideRight, kMarkTextPx);
    const int w = metrics.horizontalAdvance(text);
    // Kept inside the scale, the tick still at its column.
    const int left = std::clamp(x - w / 2, 0, std::max(0, W - w));
    const ScaleLabel label{x, text, left, w};
    // Marks earlier in the list win over later ones they would touch.
    if (std::none_of(out.begin(), out.end(), [&](const ScaleLabel& o) { return touch(o, label); })) {
      out.push_back(label);
    }
  }
  return out;
}

void FrequencyScale::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 0));
  const QFontMetrics metrics = fontMetrics();
  const std::vector<ScaleLabel> marks = mark_labels();
  painter.setPen(QColor(200, 200, 200));
  for (const ScaleLabel& label : labels()) {
    if (std::any_of(marks.begin(), marks.end(),
                    [&](const ScaleLabel& m) { return touch(m, label); })) {
      continue;
    }
    painter.drawLine(label.x, 0, label.x, kTickPx - 1);
    painter.drawText(label.left, kTickPx + metrics.ascent(), label.text);
  }
  painter.setPen(kMarkColour);
  for (const ScaleLabel& mark : marks) {
    painter.drawLine(mark.x, 0, mark.x, kTickPx - 1);
    painter.drawText(mark.left, kTickPx + metrics.ascent(), mark.text);
  }
}

}  // namespace zerbin
