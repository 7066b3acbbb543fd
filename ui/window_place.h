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

// Before the window is first shown: unless its size and place are
// remembered, a window taller than the screen's free area is made to fit
// it (a laptop's 768 lines with every extra on). The waterfall gives up
// rows first, then the picture, down to the window's minimum size.
void fit_to_screen(TForm1& form);
// The same for a window (without its frame) of at most `height` pixels.
void fit_within(TForm1& form, int height);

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
