/*
 * A transparent child widget sized to the picture draws the dB labels and the readout box over it.
 * It watches the picture's Resize events to keep its size, and hides itself while neither labels
 * nor a readout is wanted. db_label_rects uses the same positions as paintEvent, so other overlays
 * can keep clear of the labels.
 */
#include "ui/picture_overlay.h"

#include <QEvent>
#include <QPainter>

#include "platform/numtext/round_half_even.h"

namespace zerbin {

namespace {

constexpr int kGridRows = 10;
constexpr int kDbPerRow = 10;

}  // namespace

PictureOverlay::PictureOverlay(QWidget* picture) : QWidget(picture) {
  // Clicks and moves reach the picture underneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setGeometry(picture->rect());
  picture->installEventFilter(this);
  hide();
}

bool PictureOverlay::eventFilter(QObject* watched, QEvent* event) {
  // Follows every resize of the picture, so the label rows keep matching its grid.
  if (event->type() == QEvent::Resize) setGeometry(static_cast<QWidget*>(watched)->rect());
  return QWidget::eventFilter(watched, event);
}

void PictureOverlay::set_db_labels(bool on) {
  db_labels_ = on;
  // Shown exactly when the labels are on or a readout is set.
  setVisible(db_labels_ || !readout_.isEmpty());
  update();
}

void PictureOverlay::set_readout(const QString& text) {
  // An unchanged text causes no repaint.
  if (text == readout_) return;
  readout_ = text;
  setVisible(db_labels_ || !readout_.isEmpty());
  update();
}

QString PictureOverlay::db_label_text(int row) {
  // Row 0 reads 100 dB, row 9 reads 10 dB.
  return QStringLiteral("%1 dB").arg((kGridRows - row) * kDbPerRow);
}

// On the top edge (100 dB) and the nine grid lines, just below each.
int PictureOverlay::db_label_top(int row) const {
  // Row j starts j tenths down the height plus one pixel; at a height of 300, row 3 starts at 91.
  return round_to_int(row * height() / static_cast<double>(kGridRows)) + 1;
}

std::vector<QRect> PictureOverlay::db_label_rects() const {
  std::vector<QRect> rects;
  const QFontMetrics metrics = fontMetrics();
  for (int j = 0; j < kGridRows; ++j) {
    rects.emplace_back(3, db_label_top(j), metrics.horizontalAdvance(db_label_text(j)),
                       metrics.height());
  }
  return rects;
}

void PictureOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QFontMetrics metrics = fontMetrics();
  if (db_labels_) {
    painter.setPen(QColor(170, 170, 170));
    for (int j = 0; j < kGridRows; ++j) {
      painter.drawText(3, db_label_top(j) + metrics.ascent(), db_label_text(j));
    }
  }
  if (!readout_.isEmpty()) {
    const int w = metrics.horizontalAdvance(readout_) + 8;
    // Right-aligned 2 px from the edge, 8 px wider than the text.
    const QRect box(width() - w - 2, 2, w, metrics.height() + 4);
    painter.fillRect(box, QColor(0, 0, 0));
    painter.setPen(QColor(255, 255, 255));
    painter.drawText(box, Qt::AlignCenter, readout_);
  }
}

}  // namespace zerbin
