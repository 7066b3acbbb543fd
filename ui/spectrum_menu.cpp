/*
 * Builds the spectrum picture's context menu on demand and filters the events of the menu and of
 * every submenu it makes. A submenu is found by its title without the accelerator mark, or made
 * with a free accelerator and inserted above the separator that starts the window's items.
 * Submenus whose title is in the switch list get a property that the filter reads to trigger
 * checkable items itself, so the menu stays open. The filter also swallows Alt presses and
 * releases in all of these menus.
 */
#include "ui/spectrum_menu.h"

#include <QAction>
#include <QCursor>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QSet>
#include <QWidget>
#include <algorithm>
#include <array>

namespace zerbin {

namespace {

// The submenus whose checkable items are switches of the view and sound.
constexpr std::array<const char*, 5> kSwitchMenus = {"View", "Audio", "Trim", "Player", "Skimmer"};
// Set on those submenus.
constexpr const char* kSwitches = "zerbin_switches";

// Compares titles without accelerator marks, so an existing "&Radio" matches a request for
// "Radio".
QString plain_title(const QAction& action) { return QString(action.text()).remove('&'); }

}  // namespace

QString with_free_accelerator(const QString& text, const QMenu& menu) {
  QSet<QKeySequence> used;
  // Collects the mnemonic key of each existing action; an action whose text has no marked letter
  // adds an empty sequence.
  for (const QAction* action : menu.actions()) used.insert(QKeySequence::mnemonic(action->text()));
  // Tries each letter or digit in turn: for "Radio" with Alt+R already taken it returns "R&adio"
  // if Alt+A is free; spaces and punctuation never get the mark.
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (!text[i].isLetterOrNumber()) continue;
    QString marked = text;
    marked.insert(i, '&');
    if (!used.contains(QKeySequence::mnemonic(marked))) return marked;
  }
  return text;
}

SpectrumMenu::SpectrumMenu(QWidget* picture)
    : QObject(picture), picture_(picture), menu_(new QMenu(picture)) {
  // With the custom policy a right click emits a signal with a position local to the picture,
  // which is mapped to global coordinates for the popup.
  picture_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(picture_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& position) { popup_at(picture_->mapToGlobal(position)); });
  // The top menu never gets the switch property, so the filter only takes Alt there; its submenus
  // install the filter themselves when made.
  menu_->installEventFilter(this);
}

QMenu* SpectrumMenu::submenu(const QString& title) {
  for (QAction* action : menu_->actions()) {
    if (action->menu() != nullptr && plain_title(*action) == title) return action->menu();
  }
  auto* made = new QMenu(with_free_accelerator(title, *menu_), menu_);
  // While no window item exists the separator pointer is null and Qt appends, so submenus keep the
  // order they were asked for; once the separator exists, later submenus still land above it.
  menu_->insertMenu(window_section_, made);
  made->setProperty(kSwitches, std::find(kSwitchMenus.begin(), kSwitchMenus.end(), title) !=
                                   kSwitchMenus.end());
  made->installEventFilter(this);
  return made;
}

QAction* SpectrumMenu::add_window_item(const QString& text) {
  // The separator is made on the first window item only; if it is deleted the QPointer turns null
  // and the next item makes a new one.
  if (window_section_ == nullptr) window_section_ = menu_->addSeparator();
  return menu_->addAction(text);
}

void SpectrumMenu::open_from_keyboard() {
  const QPoint pointer = picture_->mapFromGlobal(QCursor::pos());
  // The pointer counts only while the picture is visible and under it; a hidden picture or a
  // pointer elsewhere opens the menu at the window's centre.
  if (picture_->isVisible() && picture_->rect().contains(pointer)) {
    popup_at(picture_->mapToGlobal(pointer));
    return;
  }
  QWidget* window = picture_->window();
  popup_at(window->mapToGlobal(window->rect().center()));
}

void SpectrumMenu::popup_at(const QPoint& global_position) {
  if (menu_->isEmpty()) return;
  menu_->popup(global_position);
}

bool SpectrumMenu::eventFilter(QObject* watched, QEvent* event) {
  auto* menu = qobject_cast<QMenu*>(watched);
  if (menu == nullptr) return false;
  const bool key_event = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
  // With styles that navigate menus with Alt (Fusion, Windows) QMenu
  // closes on Alt itself, before Alt+letter could reach an accelerator;
  // in this menu Alt only ever starts an accelerator.
  if (key_event && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Alt) return true;
  // Only switch submenus go further; other menus handle their clicks and keys themselves and close
  // as usual.
  if (!menu->property(kSwitches).toBool()) return false;
  QAction* action = nullptr;
  if (event->type() == QEvent::MouseButtonRelease) {
    const auto* e = static_cast<QMouseEvent*>(event);
    if (e->button() == Qt::LeftButton) action = menu->actionAt(e->position().toPoint());
  } else if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
      action = menu->activeAction();
    }
  }
  if (action == nullptr || !action->isCheckable() || !action->isEnabled() ||
      action->menu() != nullptr) {
    return false;
  }
  // Triggering toggles the check and emits triggered; returning true keeps QMenu from seeing the
  // release or key, so it does not close.
  action->trigger();
  return true;
}

}  // namespace zerbin
