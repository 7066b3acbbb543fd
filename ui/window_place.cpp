#include "ui/window_place.h"

#include <QAction>
#include <QEvent>

#include "ui/spectrum_menu.h"
#include "ui/tform1.h"
#include "ui/user_settings.h"

namespace zerbin {

namespace {
const QString kRememberKey = QStringLiteral("window/remember");
const QString kGeometryKey = QStringLiteral("window/geometry");
}  // namespace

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
