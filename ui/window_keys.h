#pragma once

// The window's own keys: the Menu key and Shift+F10 open the spectrum's
// menu, F1 shows every key and gesture, Ctrl+Q closes the window. The menu
// ends with the same three items (Help, About, Quit). Quitting saves
// nothing: every setting was saved when it changed.

#include <QObject>
#include <QString>

class QMessageBox;

namespace zerbin {

class TForm1;

class WindowKeys : public QObject {
 public:
  explicit WindowKeys(TForm1& form);

  // The lines of the keys above, for the help.
  static QString help_text();

  // Every key and gesture of the window: the tuning input's and the above.
  static QString full_help_text();

  // Non-modal boxes, each shown once at a time and gone when closed.
  QMessageBox* show_help();
  QMessageBox* show_about();

 private:
  QMessageBox* show_box(const char* name, const QString& title, const QString& text);

  TForm1& form_;
};

}  // namespace zerbin
