#pragma once

// The spectrum picture's context menu (right click, the Menu key or
// Shift+F10): where the user switches the extras on and off. Each feature
// adds its own submenu or actions; while nothing has been added a right
// click shows nothing, as the picture always did.
//
// Every submenu gets an accelerator of its own (&View, &Audio, ...). In
// the submenus of switches (View, Audio, Trim, Player) a checkable item
// toggles without closing the menu, so that several extras are switched in
// one visit: the menu's own mouse release and Enter/Space on such an item
// are taken before QMenu closes the menu, and the action is triggered
// directly. Devices and Recording close as every menu does: their items
// open or close a sound device or a file and may answer with a message box.
// Alt+letter reaches a submenu even where the style closes menus on Alt.

#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QMenu;
class QPoint;
class QWidget;

namespace zerbin {

class SpectrumMenu : public QObject {
 public:
  explicit SpectrumMenu(QWidget* picture);

  // The whole menu, created with the window.
  QMenu* menu() const { return menu_; }

  // The submenu with this title (without its accelerator mark), made the
  // first time it is asked for, after the submenus made before it and
  // above the window's own items.
  QMenu* submenu(const QString& title);

  // An item of the window itself (help, quit), in the menu's last section.
  // The text carries its accelerator ("&Help"); no submenu takes it.
  QAction* add_window_item(const QString& text);

  // The Menu key or Shift+F10: the menu at the pointer when it is over the
  // picture, otherwise at the window's centre.
  void open_from_keyboard();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void popup_at(const QPoint& global_position);

  QWidget* picture_;
  QMenu* menu_;
  // The separator above the window's items (gone if the menu is cleared).
  QPointer<QAction> window_section_;
};

// The text with an accelerator on its first letter that no action of the
// menu uses yet (the text as it is when every letter is taken).
QString with_free_accelerator(const QString& text, const QMenu& menu);

}  // namespace zerbin
