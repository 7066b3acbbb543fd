/*
 * Carries out control commands by reading the receiver's state for status and by setting the
 * window's sliders, leaving the rest of the work to their change handlers. A tuning request is
 * checked against the tuning slider's range in Hz before the slider moves; a request outside that
 * range returns false and changes nothing. Mode changes call the protected press hooks that a
 * subclass supplies.
 */
#include "receiver/control_commands.h"

#include <cmath>
#include <limits>

#include "receiver/trim_search.h"
#include "receiver/tuning_steps.h"

namespace zerbin {

ReceiverStatus ControlCommands::status() const {
  const ReceiverState& st = receiver_.state;
  ReceiverStatus s;
  s.sample_rate = st.sample_rate;
  s.lo_khz = st.lo_qrg;
  s.tune_offset = st.tune_offset;
  // The tuning range in Hz is the slider's range times kTunebarHzPerStep.
  s.tune_lowest = window_.tunebar().Min() * kTunebarHzPerStep;
  s.tune_highest = window_.tunebar().Max() * kTunebarHzPerStep;
  s.mode = st.mode;
  s.ssb_low = st.ssbu;
  s.ssb_high = st.ssbo;
  s.cw_low = st.cwu;
  s.cw_high = st.cwo;
  // Carrier width and channel are filled in only for carrier modes; in other modes they keep the
  // values a default ReceiverStatus has.
  if (is_carrier_mode(st.mode)) {
    // The width is the span between the two passband markers.
    s.carrier_width = st.mark_hi - st.mark_lo;
    s.carrier_channel = receiver_.carrier().plan().channel_hz;
  }
  s.iq_gain = st.iq_gain;
  s.iq_delay = st.iq_delay;
  s.started = receiver_.startup_complete();
  return s;
}

bool ControlCommands::tune_offset(std::int32_t hz) {
  TrackBarControl& bar = window_.tunebar();
  // The range is computed in 64 bits, so multiplying a bar end by the step size cannot overflow
  // int.
  const std::int64_t lowest = std::int64_t{bar.Min()} * kTunebarHzPerStep;
  const std::int64_t highest = std::int64_t{bar.Max()} * kTunebarHzPerStep;
  if (hz < lowest || hz > highest) return false;
  // SetPosition runs the slider's change handler only if the position actually moves.
  bar.SetPosition(tunebar_position_for(hz, bar.Min(), bar.Max()));
  return true;
}

bool ControlCommands::tune_frequency(std::int64_t hz) {
  // lo_qrg is in kHz: 7100000 Hz with the oscillator at 7000 kHz gives an offset of 100000 Hz.
  const std::int64_t offset = hz - std::int64_t{receiver_.state.lo_qrg} * 1000;
  // An offset that does not fit in int32 is refused before the range check.
  if (offset < std::numeric_limits<std::int32_t>::min() ||
      offset > std::numeric_limits<std::int32_t>::max()) {
    return false;
  }
  return tune_offset(static_cast<std::int32_t>(offset));
}

bool ControlCommands::set_mode(Mode mode) {
  if (is_cw(mode)) {
    // The sideband's button first, unless that sideband is in use already
    // (pressing it then would change nothing).
    if (sideband_sign_of(receiver_.state.mode) != sideband_sign_of(mode)) {
      // The recursive call presses USB or LSB for the CW mode's sideband, so the CW button that
      // follows acts on that sideband.
      set_mode(ssb_on_sideband_of(mode));
    }
    press_cw();
    return true;
  }
  switch (mode) {
    case Mode::usb: press_usb(); return true;
    case Mode::lsb: press_lsb(); return true;
    // AM, SAM and NFM go to the extra mode hook, which returns false where there is no such
    // button.
    default: return press_extra_mode(mode);
  }
}

// The slider clamps the value and runs its own change handler.
void ControlCommands::set_ssb_high(std::int32_t hz) { window_.SSBBAR().SetPosition(hz); }
void ControlCommands::set_cw_centre(std::int32_t hz) { window_.CWMIDbar().SetPosition(hz); }
void ControlCommands::set_cw_width(std::int32_t hz) { window_.CWWIDBAR().SetPosition(hz); }

bool ControlCommands::set_carrier_channel(std::int32_t hz) {
  const Mode mode = receiver_.state.mode;
  // Outside a carrier mode there is no channel width item to pick, so the request is refused.
  if (!is_carrier_mode(mode)) return false;
  pick_carrier_channel(mode, hz);
  return true;
}

void ControlCommands::set_trim(double gain, std::int32_t delay) {
  TrackBarControl& kfbar = window_.kfbar();
  // A NaN gain leaves kfbar alone; the delay is set in either case.
  if (!std::isnan(gain)) {
    kfbar.SetPosition(trim_gain_position(gain, kfbar.Min(), kfbar.Max()));
  }
  window_.delbar().SetPosition(delay);
}

// Whether the value is accepted is the receiver's decision.
bool ControlCommands::set_lo_khz(std::int32_t khz) { return receiver_.set_lo_qrg(khz); }

}  // namespace zerbin
