#include "platform/toolkit/track_bar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QApplication>

namespace zerbin {

namespace {

// The platform's look, with the thumb 20 pixels long.
class ThumbLengthStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    if (metric == PM_SliderLength) return 20;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

// One style for all track bars, owned by the application object so that it
// goes with it.
QStyle* thumb_length_style() {
  static QPointer<QStyle> style;
  if (!style) {
    style = new ThumbLengthStyle;
    style->setParent(qApp);
  }
  return style;
}

bool is_navigation_key(int key) {
  switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
      return true;
    default:
      return false;
  }
}

}  // namespace

TrackBar::TrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setTickPosition(QSlider::TicksBelow);
  setTickInterval(1);
  setSingleStep(1);
  setPageStep(2);
  setFocusPolicy(Qt::StrongFocus);
  setStyle(thumb_length_style());

  // Every change the user makes arrives here; changes made from code are
  // reported by the setters themselves, only when the position moved.
  connect(this, &QAbstractSlider::valueChanged, this, [this](int) {
    if (!setting_from_code_) raise_change();
  });
}

void TrackBar::raise_change() {
  if (OnChange) OnChange();
}

template <typename Set>
void TrackBar::set_from_code(Set set) {
  const int before = value();
  const bool outer = setting_from_code_;
  setting_from_code_ = true;
  set();
  setting_from_code_ = outer;
  if (value() != before) raise_change();
}

void TrackBar::SetMin(int v) {
  set_from_code([&] { setRange(v, std::max(maximum(), v)); });
}

void TrackBar::SetMax(int v) {
  set_from_code([&] { setRange(std::min(minimum(), v), v); });
}

void TrackBar::SetPosition(int v) {
  set_from_code([&] { setValue(v); });
}

void TrackBar::mousePressEvent(QMouseEvent* event) {
  QSlider::mousePressEvent(event);
  // The slider accepts a press that starts a drag or a page step.
  if (event->isAccepted()) mouse_move_active_ = true;
}

void TrackBar::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  if (mouse_move_active_ && event->buttons() == Qt::NoButton) {
    mouse_move_active_ = false;
    raise_change();  // the end of the move
  }
}

// A key step that cannot move the position (at an end of the range) is
// still a step of the user's move and reported like one in the middle.
void TrackBar::keyPressEvent(QKeyEvent* event) {
  const int before = value();
  QSlider::keyPressEvent(event);
  if (event->isAccepted() && is_navigation_key(event->key()) && value() == before) {
    raise_change();
  }
}

void TrackBar::keyReleaseEvent(QKeyEvent* event) {
  QSlider::keyReleaseEvent(event);
  if (!event->isAutoRepeat() && is_navigation_key(event->key())) {
    raise_change();  // the end of the move
  }
}

}  // namespace zerbin
