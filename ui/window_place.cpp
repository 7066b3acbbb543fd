#include "ui/window_place.h"

#include <QAction>
#include <QEvent>
#include <QScreen>
#include <algorithm>

#include "ui/spectrum_menu.h"
#include "ui/tform1.h"
#include "ui/user_settings.h"
#include "ui/view_extras.h"

namespace zerbin {

namespace {
const QString kRememberKey = QStringLiteral("window/remember");
const QString kGeometryKey = QStringLiteral("window/geometry");
// A title bar and borders, for a window not shown yet.
constexpr int kFrameAllowance = 32;
}  // namespace

void fit_to_screen(TForm1& form) {
  if (open_user_settings()->value(kRememberKey, false).toBool()) return;
  const QScreen* screen = form.screen();
  if (screen == nullptr) return;
  // The frame's own height is known once the window is shown; until then
  // the title bar and borders of a usual desktop are allowed for.
  const int frame = form.isVisible() ? form.frameGeometry().height() - form.height() : kFrameAllowance;
  fit_within(form, screen->availableGeometry().height() - frame);
}

void fit_within(TForm1& form, int height) {
  // Only what the extras added gives way: the window as designed is left
  // as it is on any screen.
  if (form.centralWidget()->minimumHeight() == 0) return;
  const int overflow = form.height() - height;
  if (overflow <= 0) return;
  const int rest = overflow - form.viewExtras().shrink_waterfall(overflow);
  if (rest > 0) {
    form.resize(form.width(), std::max(form.minimumSizeHint().height(),
                                       std::max(form.centralWidget()->minimumHeight(),
                                                form.height() - rest)));
  }
}

WindowPlace::WindowPlace(TForm1& form) : QObject(&form), form_(form) {
  const auto settings = open_user_settings();
  const bool on = settings->value(kRememberKey, false).toBool();
  if (on) form_.restoreGeometry(settings->value(kGeometryKey).toByteArray());
  action_ = form_.spectrumMenu().add_window_item(QStringLiteral("Re&member size and place"));
  action_->setCheckable(true);
  action_->setChecked(on);
  connect(action_, &QAction::toggled, this, [this](bool checked) { set(checked); });
  form_.installEventFilter(this);
}

void WindowPlace::set(bool on) {
  const auto settings = open_user_settings();
  if (on) {
    settings->setValue(kRememberKey, true);
    save();
  } else {
    settings->remove(kRememberKey);
    settings->remove(kGeometryKey);
  }
}

void WindowPlace::save() const {
  open_user_settings()->setValue(kGeometryKey, form_.saveGeometry());
}

bool WindowPlace::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &form_ && event->type() == QEvent::Close && action_->isChecked()) save();
  return QObject::eventFilter(watched, event);
}

}  // namespace zerbin
