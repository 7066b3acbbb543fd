#pragma once

// The quick ways to tune and to change mode, all acting through the
// window's own controls: a click or a drag on the spectrum, the mouse wheel
// over the spectrum and the frequency display, a typed frequency, and
// window-wide keys. All of them go through the window's commands
// (TForm1::commands()): tuning moves `tunebar`, so tunebarChange runs as
// for a user's move; a mode key presses its buttons.
//
// Mouse and keys (also in the README and the spectrum's tooltip):
//   left click / drag on the spectrum   tune there (CW: hear it at the
//                                       CW passband's centre)
//   wheel over spectrum or frequency    10 Hz a notch, Shift 100 Hz, Ctrl 1 kHz
//   double click frequency, Ctrl+F      type a frequency in kHz
//   U, L, C                             USB, LSB, CW
//   + or =, -                           10 Hz up, down
//   Ctrl++ or Ctrl+=, Ctrl+-            1 kHz up, down
//   right click, Menu, Shift+F10        the spectrum's menu (ui/window_keys.h)

#include <QObject>
#include <QPointF>
#include <QString>

class QLabel;
class QLineEdit;
class QWheelEvent;

namespace zerbin {

class FrontEnd;
class TForm1;

class TuningInput : public QObject {
 public:
  explicit TuningInput(TForm1& form);

  // The controls above as one tooltip text.
  static QString help_text();

  // Tunes to what the spectrum shows at this point of the picture widget.
  void tune_to_picture_point(QPointF point);

  // One wheel event's delta (1/8 degree, 120 a notch) with its modifiers;
  // steps the slider once a whole notch has been gathered.
  void wheel(int delta, Qt::KeyboardModifiers modifiers);

  // Moves the tuning slider by this many 10 Hz steps.
  void step(int steps);

  // The C key: CW on the sideband in use, as the CW button gives it.
  void press_cw();

  // The typed-frequency editor over the frequency display.
  void open_editor();
  // Tunes to the editor's text, or says in one line why not. True when it
  // tuned (the editor closes).
  bool enter_frequency(const QString& text);
  // A radio that moves the band: a typed frequency outside the band goes
  // to it (null: none, the frequency is refused).
  void set_front_end(FrontEnd* front_end) { front_end_ = front_end; }
  FrontEnd* front_end() const { return front_end_; }
  void cancel_editor();
  QLineEdit* editor() const { return editor_; }
  QLabel* editor_message() const { return message_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void add_shortcuts();
  void create_editor();
  void say(const QString& text);

  TForm1& form_;
  FrontEnd* front_end_ = nullptr;
  int wheel_rest_ = 0;  // gathered delta short of a whole notch
  QLineEdit* editor_ = nullptr;
  QLabel* message_ = nullptr;
};

}  // namespace zerbin
