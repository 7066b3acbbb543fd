#pragma once

// "Start where I left off" (in the Memories menu, remembered per user):
// when the window closes, where the user was is kept in the user's
// preferences (the receive frequency, the mode, the filter sliders'
// positions, and the LO when a radio had set it); at the next start it
// comes back through the command interface, so the sliders and buttons
// move and their handlers run as for the user's hand (a filter slider that
// moves saves zerbin.ini as it always does; zerbin.ini's LO stays the one
// it was started with). The LO a radio had set comes back only while a
// radio is linked again, which is also asked to return there. Switched
// off, every start is the receiver's usual one.

#include <QObject>
#include <QTimer>
#include <cstdint>

class QAction;

namespace zerbin {

class ReceiverCommands;
class TForm1;

class LeftOff : public QObject {
 public:
  // Made once start-up has run, before a radio is linked (the LO then is
  // the one zerbin.ini gave).
  LeftOff(TForm1& form, ReceiverCommands& commands);

  void set_on(bool on);
  bool is_on() const { return on_; }
  QAction* action() const { return action_; }

  // Where the user is, kept (the window's closing does it).
  void save();
  // Back to where the user was, if switched on and kept.
  void restore();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void drive_radio();

  TForm1& form_;
  ReceiverCommands& commands_;
  std::int32_t start_lo_khz_;
  bool on_ = false;
  QAction* action_ = nullptr;
  // A radio still connecting is asked again, a few times a second for a
  // while, until it takes the frequency.
  QTimer retry_;
  std::int64_t drive_hz_ = 0;
  int tries_left_ = 0;
};

}  // namespace zerbin
