/*
 * Lays out and paints the skimmer's text labels in a transparent child widget over the waterfall.
 * show_rows stores the rows and rate and calls lay_out, which turns each row into a Label with its
 * box, column and offset; paintEvent and mousePressEvent only read that list. The event filter on
 * the waterfall resizes this widget and lays out again on each resize, so the boxes match the
 * current width.
 */
#include "ui/skimmer_labels.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/tuning_map.h"

namespace zerbin {

namespace {
constexpr int kPadding = 3;   // text to the box's edge
constexpr int kGap = 4;       // between two boxes on one row
constexpr int kTickGap = 2;   // the signal's column to its box
const QColor kBox(0, 0, 0, 190);
const QColor kText(255, 255, 160);
const QColor kTick(255, 255, 160, 200);
}  // namespace

SkimmerLabels::SkimmerLabels(QWidget* waterfall, Tune tune)
    : QWidget(waterfall), tune_(std::move(tune)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_NoSystemBackground);
  QFont font = this->font();
  font.setPixelSize(11);
  font.setBold(true);
  setFont(font);
  setGeometry(waterfall->rect());
  waterfall->installEventFilter(this);
}

void SkimmerLabels::show_rows(const std::vector<SkimBoard::Row>& rows, std::int32_t sample_rate) {
  rows_ = rows;
  sample_rate_ = sample_rate;
  lay_out();
  update();
}

void SkimmerLabels::lay_out() {
  labels_.clear();
  // Without a rate or a width no column can be computed; the cleared list leaves nothing stale to
  // paint or click.
  if (sample_rate_ <= 0 || width() <= 0) return;
  const QFontMetrics metrics(font());
  const int box_height = metrics.height() + 2;
  std::vector<int> row_right;  // each row's rightmost box edge so far
  for (const SkimBoard::Row& row : rows_) {  // by frequency
    QString text = QString::fromStdString(row.recent).trimmed();
    if (text.isEmpty()) continue;
    // A long text keeps its last kShownCharacters characters behind an ellipsis, so the newest
    // text shows.
    if (text.size() > kShownCharacters) text = QString::fromUtf8("\u2026") + text.right(kShownCharacters);
    const int column = static_cast<int>(std::lround(offset_column(row.offset_hz, width(), sample_rate_)));
    // Signals whose rounded column falls outside the widget get no label.
    if (column < 0 || column >= width()) continue;
    const int box_width = metrics.horizontalAdvance(text) + 2 * kPadding;
    // Right of the signal; left of it where the right edge is too near.
    int left = column + kTickGap;
    // Flipped to the left when the box would cross the right edge, but never past x = 0.
    if (left + box_width > width()) left = std::max(0, column - kTickGap - box_width);
    std::size_t r = 0;
    while (r < row_right.size() && row_right[r] + kGap > left) ++r;
    const int top = 1 + static_cast<int>(r) * (box_height + 1);
    // With no row left the label is dropped and no row is added.
    if (top + box_height > height()) continue;  // no room left at this frequency
    if (r == row_right.size()) row_right.push_back(0);
    row_right[r] = left + box_width;
    labels_.push_back({QRect(left, top, box_width, box_height), column, text, row.offset_hz});
  }
}

void SkimmerLabels::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  for (const Label& label : labels_) {
    painter.setPen(kTick);
    // The tick runs from the top down to the box's bottom edge, joining the signal's column to its
    // box.
    painter.drawLine(label.column, 0, label.column, label.box.bottom());
    painter.fillRect(label.box, kBox);
    painter.setPen(kText);
    painter.drawText(label.box.adjusted(kPadding, 0, -kPadding, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     label.text);
  }
}

void SkimmerLabels::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  for (const Label& label : labels_) {
    // Only a left click on a box tunes; any other click is ignored and so goes on to the waterfall
    // below.
    if (label.box.contains(at) && event->button() == Qt::LeftButton) {
      tune_(label.offset_hz);
      event->accept();
      return;
    }
  }
  event->ignore();
}

bool SkimmerLabels::eventFilter(QObject* watched, QEvent* event) {
  // Only the waterfall's resizes matter; the event still goes on to the base filter.
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    lay_out();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace zerbin
