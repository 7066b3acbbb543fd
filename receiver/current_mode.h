#pragma once

// The mode the receiver is in, read from the state the mode buttons set:
// the one place that turns the CW flag and the sideband sign into a Mode.
// The lower sideband unless the sign says upper (start-up sets +1).

#include "receiver/mode.h"
#include "receiver/receiver_state.h"

namespace zerbin {

inline Mode current_mode(const ReceiverState& state) {
  const bool upper = state.sideband_sign < 0;
  if (state.cw_mode) return upper ? Mode::cw_upper : Mode::cw_lower;
  return upper ? Mode::usb : Mode::lsb;
}

}  // namespace zerbin
