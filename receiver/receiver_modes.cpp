// The three mode buttons. None of them designs filters or saves: the signal
// path picks up the new mode with the next input buffer, and that buffer's
// drawing moves the markers.

#include "receiver/receiver.h"

namespace zerbin {

void Receiver::select_usb() {
  state.mode = Mode::usb;
  state.mark_lo = state.ssbu;
  state.mark_hi = state.ssbo;
}

void Receiver::select_lsb() {
  state.mode = Mode::lsb;
  state.mark_lo = state.ssbu;
  state.mark_hi = state.ssbo;
}

// CW runs on whichever sideband was selected before.
void Receiver::select_cw() {
  state.mode = cw_on_sideband_of(state.mode);
  state.mark_lo = state.cwu;
  state.mark_hi = state.cwo;
}

}  // namespace zerbin
