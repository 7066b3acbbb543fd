/*
 * Sets up the window-wide shortcuts and the trailing menu items, both leading to the same
 * handlers. show_box keeps at most one box per name as a direct child of the form. A second F1
 * therefore raises the open help box instead of opening another one.
 */
#include "ui/window_keys.h"

#include <QAction>
#include <QKeySequence>
#include <QMessageBox>
#include <QShortcut>

#include "platform/cli/program_exit.h"
#include "ui/spectrum_menu.h"
#include "ui/tform1.h"
#include "ui/tuning_input.h"

namespace zerbin {

WindowKeys::WindowKeys(TForm1& form) : QObject(&form), form_(form) {
  // Each shortcut is a child of the form and fires while the form's window is active, whichever
  // child has focus; passing this as the context ends the connection when WindowKeys goes.
  const auto key = [this](const QKeySequence& sequence, auto action) {
    auto* shortcut = new QShortcut(sequence, &form_);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, action);
  };
  const auto open_menu = [this] { form_.spectrumMenu().open_from_keyboard(); };
  key(QKeySequence(Qt::Key_Menu), open_menu);
  // Both keys open the same menu from the keyboard.
  key(QKeySequence(Qt::SHIFT | Qt::Key_F10), open_menu);
  key(QKeySequence(Qt::Key_F1), [this] { show_help(); });
  key(QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { form_.close(); });

  SpectrumMenu& menu = form_.spectrumMenu();
  // The text after the tab only shows the key in the menu; the key itself works through the
  // shortcut made above.
  connect(menu.add_window_item("&Help\tF1"), &QAction::triggered, this, [this] { show_help(); });
  connect(menu.add_window_item("A&bout zerbin"), &QAction::triggered, this,
          [this] { show_about(); });
  connect(menu.add_window_item("&Quit\tCtrl+Q"), &QAction::triggered, this,
          [this] { form_.close(); });
}

QString WindowKeys::help_text() {
  return QStringLiteral(
      "F1: this help\n"
      "Ctrl+Q: quit (every setting was saved when it changed)");
}

QString WindowKeys::full_help_text() {
  // The tuning input's lines come first, then this window's keys, joined by a newline.
  return TuningInput::help_text() + '\n' + help_text();
}

QMessageBox* WindowKeys::show_help() {
  return show_box("help", QStringLiteral("%1 keys and mouse").arg(kProgramName),
                  full_help_text());
}

QMessageBox* WindowKeys::show_about() {
  return show_box("about", QStringLiteral("About %1").arg(kProgramName),
                  QStringLiteral("A software receiver for radio amateurs.\n\n") +
                      QString::fromStdString(cli::version_text(kProgramName)).trimmed());
}

QMessageBox* WindowKeys::show_box(const char* name, const QString& title, const QString& text) {
  // A box that was closed has already been deleted (WA_DeleteOnClose), so it is not found and a
  // new one is made; a box still open keeps the title and text it was made with.
  auto* box = form_.findChild<QMessageBox*>(name, Qt::FindDirectChildrenOnly);
  if (box == nullptr) {
    box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Close, &form_);
    box->setObjectName(name);
    // Plain text, so the help and version text are never read as rich text.
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
  }
  // Brings an existing box to the front as well as showing a new one.
  box->show();
  box->raise();
  box->activateWindow();
  return box;
}

}  // namespace zerbin
