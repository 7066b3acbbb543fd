#include "platform/toolkit/up_down.h"

#include <QHBoxLayout>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <algorithm>

namespace zerbin {

namespace {

// A tool button whose arrow grows with the button: the style's own arrow
// glyph stays a few pixels small on a large tuning pair.
class ArrowButton : public QToolButton {
 public:
  using QToolButton::QToolButton;

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.arrowType = Qt::NoArrow;
    option.features &= ~QStyleOptionToolButton::Arrow;
    painter.drawComplexControl(QStyle::CC_ToolButton, option);

    const double half = std::max(3, std::min(width() / 2, height()) / 5);
    QPointF centre = QRectF(rect()).center();
    if (isDown()) centre += QPointF(1, 1);
    const double tip = arrowType() == Qt::LeftArrow ? -half : half;
    const QPointF triangle[] = {centre + QPointF(tip, 0),
                                centre + QPointF(-tip, -half),
                                centre + QPointF(-tip, half)};
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                     QPalette::ButtonText));
    painter.drawPolygon(triangle, 3);
  }
};

QToolButton* make_arrow(QWidget* parent, Qt::ArrowType arrow, const char* name) {
  auto* button = new ArrowButton(parent);
  button->setObjectName(name);
  button->setArrowType(arrow);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  button->setFocusPolicy(Qt::NoFocus);
  // Held down, the button repeats at a fixed interval, one step each time.
  button->setAutoRepeat(true);
  return button;
}

}  // namespace

UpDown::UpDown(QWidget* parent)
    : QWidget(parent),
      down_(make_arrow(this, Qt::LeftArrow, "down")),
      up_(make_arrow(this, Qt::RightArrow, "up")) {
  setFocusPolicy(Qt::NoFocus);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(down_);
  layout->addWidget(up_);

  // A step on the press itself, as a spin button does, and again on every
  // auto-repeat while held.
  connect(down_, &QToolButton::pressed, this, [this] { step(-1); });
  connect(up_, &QToolButton::pressed, this, [this] { step(+1); });
}

void UpDown::step(int delta) {
  const int next = std::clamp(position_ + delta, min_, max_);
  if (next == position_) return;
  position_ = next;
  if (OnClick) OnClick();
}

void UpDown::SetMin(int value) { SetRange(value, std::max(max_, value)); }

void UpDown::SetMax(int value) { SetRange(std::min(min_, value), value); }

void UpDown::SetRange(int min, int max) {
  min_ = min;
  max_ = std::max(min, max);
  position_ = std::clamp(position_, min_, max_);
}

void UpDown::SetPosition(int value) { position_ = std::clamp(value, min_, max_); }

}  // namespace zerbin
