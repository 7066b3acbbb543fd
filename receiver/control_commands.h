#pragma once

// ReceiverCommands carried out on the receiver's own controls: a tune
// moves the tuning slider, a filter edge or a trim moves its slider, and
// the slider's change handler does the rest (display, filter design, save,
// markers), exactly as for the user's hand. A slider already standing
// where a command puts it does not move, and its handler does not run.
// The mode buttons are pressed by the window that owns them: the window
// (ui/window_commands.h) and the headless programs (headless_commands.h)
// each say how.

#include "receiver/receiver.h"
#include "receiver/receiver_commands.h"
#include "receiver/window_controls.h"

namespace zerbin {

class ControlCommands : public ReceiverCommands {
 public:
  ControlCommands(Receiver& receiver, ReceiverWindow& window)
      : receiver_(receiver), window_(window) {}

  ReceiverStatus status() const override;
  bool tune_offset(std::int32_t hz) override;
  bool tune_frequency(std::int64_t hz) override;
  // USB and LSB press their button; CW on a sideband presses that
  // sideband's button (where another sideband is in use) and then CW, so
  // CW on the sideband in use is the CW button alone. AM, SAM and NFM
  // press their extra mode button (false where the extra modes are off).
  bool set_mode(Mode mode) override;
  void set_ssb_high(std::int32_t hz) override;
  void set_cw_centre(std::int32_t hz) override;
  void set_cw_width(std::int32_t hz) override;
  bool set_carrier_channel(std::int32_t hz) override;
  // The gain goes to kfbar's nearest position (a gain that is not a
  // number leaves kfbar alone), then the delay to delbar.
  void set_trim(double gain, std::int32_t delay) override;
  bool set_lo_khz(std::int32_t khz) override;

 protected:
  // The three mode buttons' handlers, as a press of the button runs them.
  virtual void press_usb() = 0;
  virtual void press_lsb() = 0;
  virtual void press_cw() = 0;
  // An extra mode's button; false (nothing pressed) where there is none.
  virtual bool press_extra_mode(Mode) { return false; }
  // The channel width item of the carrier mode in use (AM's or FM's).
  virtual void pick_carrier_channel(Mode, std::int32_t) {}

  Receiver& receiver_;
  ReceiverWindow& window_;
};

}  // namespace zerbin
