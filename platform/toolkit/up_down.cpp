#include "platform/toolkit/up_down.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <algorithm>

namespace zerbin {

namespace {

QToolButton* make_arrow(QWidget* parent, Qt::ArrowType arrow, const char* name) {
  auto* button = new QToolButton(parent);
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
