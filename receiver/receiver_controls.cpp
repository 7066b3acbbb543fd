// What the tuning slider, the filter sliders and the trim sliders do to the
// receiver, once the window has written their labels. The window's
// handlers and the headless window's bars both end here, so a slider moved
// by the user, by code or by a command takes the same steps.

#include "platform/numtext/int32_arith.h"
#include "platform/numtext/numtext.h"
#include "receiver/receiver.h"
#include "receiver/trim_search.h"
#include "receiver/tuning_steps.h"

namespace zerbin {

namespace {

// The CW passband's centre, the half hertz of an odd width dropped toward
// cwu; 32-bit sums wrap, so extreme values from the file are no fault.
std::int32_t cw_centre(const ReceiverState& st) {
  return wrapping_add(st.cwu, wrapping_sub(st.cwo, st.cwu) / 2);
}

}  // namespace

std::string Receiver::frequency_shown(std::int32_t offset_hz) const {
  return frequency_text(state.lo_qrg + offset_hz / 1000.0, decimal_separator());
}

void Receiver::tune_bar_moved(std::int32_t position) {
  const std::int32_t offset = position * kTunebarHzPerStep;
  window_.SetQrgText(frequency_shown(offset));
  state.tune_offset = offset;
}

void Receiver::ssb_bar_moved(std::int32_t position) {
  if (state.init_busy) return;
  state.ssbo = position;
  genfil();
  // Moving the SSB edge selects SSB with the sideband in use.
  state.mode = ssb_on_sideband_of(state.mode);
  state.mark_lo = state.ssbu;
  state.mark_hi = state.ssbo;
  save_settings();
  window_.display_fil();
}

void Receiver::cw_mid_bar_moved(std::int32_t position) {
  if (state.init_busy) return;
  const std::int32_t shift = wrapping_sub(position, cw_centre(state));
  state.cwo = wrapping_add(state.cwo, shift);
  state.cwu = wrapping_add(state.cwu, shift);
  state.mode = cw_on_sideband_of(state.mode);
  state.mark_lo = state.cwu;
  state.mark_hi = state.cwo;
  genfil();
  save_settings();
  window_.display_fil();
}

void Receiver::cw_width_bar_moved(std::int32_t position) {
  if (state.init_busy) return;
  const std::int32_t centre = cw_centre(state);
  state.cwo = wrapping_add(centre, position / 2);
  state.cwu = wrapping_sub(centre, position / 2);
  state.mode = cw_on_sideband_of(state.mode);
  state.mark_lo = state.cwu;
  state.mark_hi = state.cwo;
  genfil();
  window_.display_fil();  // drawn before the save: a failing save leaves them drawn
  save_settings();
}

void Receiver::gain_bar_moved(std::int32_t position) {
  if (state.init_busy) return;
  state.iq_gain = gain_at_position(position);
}

void Receiver::delay_bar_moved(std::int32_t position) {
  if (state.init_busy) return;
  state.iq_delay = position;
  design_trim_pair();
}

bool Receiver::set_lo_qrg(std::int32_t khz) {
  if (state.init_busy || khz < 0) return false;
  state.lo_qrg = khz;
  window_.SetQrgText(frequency_shown(state.tune_offset));
  window_.display_fil();
  return true;
}

}  // namespace zerbin
