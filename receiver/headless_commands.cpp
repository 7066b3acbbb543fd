/*
 * Gives a headless receiver the window's controls. The constructor hooks each of the six bars to
 * the receiver method its slider calls, passing the bar's position. The destructor clears those
 * hooks.
 */
#include "receiver/headless_commands.h"

namespace zerbin {

HeadlessCommands::HeadlessCommands(Receiver& receiver, HeadlessWindow& window)
    : ControlCommands(receiver, window), headless_(window) {
  HeadlessWindow& w = headless_;
  Receiver& rx = receiver_;
  // The handlers reach the receiver and the window by reference, not through this object.
  w.tunebar_.on_change = [&rx, &w] { rx.tune_bar_moved(w.tunebar_.Position()); };
  w.SSBBAR_.on_change = [&rx, &w] { rx.ssb_bar_moved(w.SSBBAR_.Position()); };
  w.CWMIDbar_.on_change = [&rx, &w] { rx.cw_mid_bar_moved(w.CWMIDbar_.Position()); };
  w.CWWIDBAR_.on_change = [&rx, &w] { rx.cw_width_bar_moved(w.CWWIDBAR_.Position()); };
  w.kfbar_.on_change = [&rx, &w] { rx.gain_bar_moved(w.kfbar_.Position()); };
  w.delbar_.on_change = [&rx, &w] { rx.delay_bar_moved(w.delbar_.Position()); };
}

// The handlers go with the commands: the bars are left as they were found.
HeadlessCommands::~HeadlessCommands() {
  for (TrackBarValue* bar : {&headless_.tunebar_, &headless_.SSBBAR_, &headless_.CWMIDbar_,
                             &headless_.CWWIDBAR_, &headless_.kfbar_, &headless_.delbar_}) {
    bar->on_change = nullptr;
  }
}

}  // namespace zerbin
