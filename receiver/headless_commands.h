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

  // The extra modes (AM, SAM, NFM) with these channel widths; off until
  // switched on, as in the window.
  void switch_extra_modes_on(const CarrierWidths& widths) {
    extra_modes_ = true;
    widths_ = widths;
  }

 protected:
  void press_usb() override { receiver_.select_usb(); }
  void press_lsb() override { receiver_.select_lsb(); }
  void press_cw() override { receiver_.select_cw(); }
  bool press_extra_mode(Mode mode) override {
    return extra_modes_ && receiver_.select_carrier(mode, widths_);
  }
  void pick_carrier_channel(Mode mode, std::int32_t hz) override {
    // Snapped as the plan snaps it; the mode in use follows at once.
    const std::optional<CarrierDetector> detector = carrier_detector_of(mode);
    const std::int32_t picked = plan_carrier_channel(*detector, hz, receiver_.state.sample_rate).channel_hz;
    if (picked == 0) return;
    (mode == Mode::nfm ? widths_.fm_hz : widths_.am_hz) = picked;
    receiver_.select_carrier(mode, widths_);
  }

 private:
  HeadlessWindow& headless_;
  bool extra_modes_ = false;
  CarrierWidths widths_{};
};

}  // namespace zerbin
