#pragma once

// The command interface of the programs without a window (zerbin-demod,
// and servers that run the receiver headless): the headless window's
// bars get the change handlers the window's sliders have, and the mode
// buttons are the receiver's own select_usb, select_lsb and select_cw.
// Commands then take the same steps as in the window. A handler's error
// (zerbin.ini that cannot be written) leaves the command as an AppError;
// what the handler did before it stays done, as in the window.
//
// Construct it before start-up (as the window connects its handlers
// before it) or after; the handlers of the filter and trim bars do
// nothing while start-up runs.

#include "receiver/control_commands.h"
#include "receiver/headless_window.h"

namespace zerbin {

class HeadlessCommands : public ControlCommands {
 public:
  HeadlessCommands(Receiver& receiver, HeadlessWindow& window);
  ~HeadlessCommands() override;
  HeadlessCommands(const HeadlessCommands&) = delete;
  HeadlessCommands& operator=(const HeadlessCommands&) = delete;

 protected:
  void press_usb() override { receiver_.select_usb(); }
  void press_lsb() override { receiver_.select_lsb(); }
  void press_cw() override { receiver_.select_cw(); }

 private:
  HeadlessWindow& headless_;
};

}  // namespace zerbin
