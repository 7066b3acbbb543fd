#pragma once

#include <cstdint>

#include "receiver/mode.h"

namespace zerbin {

// The receiver's settings and mode, shared by start-up, the signal path,
// the markers and the window's handlers. Everything else starts at 0 / false.
struct ReceiverState {
  std::int32_t sample_rate = 0;    // Hz, input sample rate
  std::int32_t lo_qrg = 0;         // kHz, the radio's local oscillator
  std::int32_t tune_offset = 0;    // Hz from the band's centre: tunebar x 10
  // USB, LSB or CW on either sideband (sideband_sign_of, is_cw). Start-up
  // selects LSB again; before it nothing demodulates or draws markers.
  Mode mode = Mode::lsb;
  std::int32_t ssbu = 0, ssbo = 0; // SSB passband edges, Hz
  std::int32_t cwu = 0, cwo = 0;   // CW passband edges, Hz
  std::int32_t mark_lo = 0, mark_hi = 0;  // passband edges drawn by the markers
  double iq_gain = 0.0;            // factor applied to I before anything else
  std::int32_t iq_delay = 0;       // 0.1 us, skew of I against Q
  bool init_busy = false;          // start-up running (or failed): guarded handlers do nothing
  std::int32_t decim_limit = 0;    // sample_rate div 8000 - 1
  std::int32_t nco_step = 0;       // oscillator phase step per Hz
};

}  // namespace zerbin
