#pragma once

// The spectrum picture's context menu (right click): where the user
// switches the extras on and off. Each feature adds its own submenu or
// actions; while nothing has been added a right click shows nothing, as
// the picture always did.

#include <QObject>
#include <QString>

class QMenu;
class QWidget;

namespace zerbin {

class SpectrumMenu : public QObject {
 public:
  explicit SpectrumMenu(QWidget* picture);

  // The whole menu, created with the window.
  QMenu* menu() const { return menu_; }

  // The submenu with this title, made (at the end of the menu) the first
  // time it is asked for.
  QMenu* submenu(const QString& title);

 private:
  void show_at(const QPoint& position);

  QWidget* picture_;
  QMenu* menu_;
};

}  // namespace zerbin
