#pragma once

// The window's size and place, kept per user only once the user asks for
// it ("Remember size and place" at the end of the spectrum's menu): then
// they are saved when the item is switched on and whenever the window
// closes, and the next window opens there. Off, nothing is kept (the saved
// place is forgotten) and the window opens at its own size, where the
// desktop puts it.

#include <QObject>

class QAction;

namespace zerbin {

class TForm1;

class WindowPlace : public QObject {
 public:
  explicit WindowPlace(TForm1& form);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void set(bool on);
  void save() const;

  TForm1& form_;
  QAction* action_ = nullptr;
};

}  // namespace zerbin
