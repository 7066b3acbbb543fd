/*
 * Routes ControlCommands' hooks to the window: mode presses click its buttons, extra modes and
 * carrier widths go through extraModes, and an accepted LO also updates the view extras.
 */
#include "ui/window_commands.h"

#include <QPushButton>

#include "ui/extra_modes.h"
#include "ui/tform1.h"
#include "ui/view_extras.h"

namespace zerbin {

WindowCommands::WindowCommands(TForm1& form)
    : ControlCommands(form.receiver(), form), form_(form) {}

void WindowCommands::press_usb() { form_.Button2->click(); }
void WindowCommands::press_lsb() { form_.Button3->click(); }
void WindowCommands::press_cw() { form_.CWBTN->click(); }
bool WindowCommands::press_extra_mode(Mode mode) { return form_.extraModes().press(mode); }

void WindowCommands::pick_carrier_channel(Mode mode, std::int32_t hz) {
  // NFM sets the FM width; any other mode sets the AM width.
  if (mode == Mode::nfm) {
    form_.extraModes().set_fm_width(hz);
  } else {
    form_.extraModes().set_am_width(hz);
  }
}

bool WindowCommands::set_lo_khz(std::int32_t khz) {
  // A refused LO returns false and leaves the view extras as they were.
  if (!ControlCommands::set_lo_khz(khz)) return false;
  form_.viewExtras().lo_changed();
  return true;
}

}  // namespace zerbin
