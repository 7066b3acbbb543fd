#pragma once

// The window's command interface (TForm1::commands()): tunes, filter edges
// and trims move the window's own sliders, so tunebarChange, SSBBARChange,
// CWMIDbarChange, CWWIDBARChange, kfbarChange and delbarChange run as for
// the user's move (labels, design, save, markers, and an error shown in a
// message box); a mode clicks the mode buttons, so their handlers and
// everything else listening to a click (the mode shown) run; an extra mode
// (AM, SAM, FM) is pressed in the window's extra modes, which refuse it
// while the user has them switched off. A new LO is
// shown in the frequency display, the markers and the frequency scale.

#include "receiver/control_commands.h"

namespace zerbin {

class TForm1;

class WindowCommands : public ControlCommands {
 public:
  explicit WindowCommands(TForm1& form);

  bool set_lo_khz(std::int32_t khz) override;

 protected:
  void press_usb() override;
  void press_lsb() override;
  void press_cw() override;
  bool press_extra_mode(Mode mode) override;
  void pick_carrier_channel(Mode mode, std::int32_t hz) override;

 private:
  TForm1& form_;
};

}  // namespace zerbin
