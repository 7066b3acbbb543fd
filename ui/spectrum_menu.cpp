#include "ui/spectrum_menu.h"

#include <QMenu>
#include <QWidget>

namespace zerbin {

SpectrumMenu::SpectrumMenu(QWidget* picture)
    : QObject(picture), picture_(picture), menu_(new QMenu(picture)) {
  picture_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(picture_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& position) { show_at(position); });
}

QMenu* SpectrumMenu::submenu(const QString& title) {
  for (QAction* action : menu_->actions()) {
    if (action->menu() != nullptr && action->text() == title) return action->menu();
  }
  return menu_->addMenu(title);
}

void SpectrumMenu::show_at(const QPoint& position) {
  if (menu_->isEmpty()) return;
  menu_->popup(picture_->mapToGlobal(position));
}

}  // namespace zerbin
