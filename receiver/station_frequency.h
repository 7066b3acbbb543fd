#pragma once

// The frequency of the station heard in CW. The dial (LO plus tuning
// offset) is the frequency of the CW pair's zero beat; a CW station is
// heard as a tone at the CW passband's centre (its pitch), so it lies that
// far above the dial on the upper sideband and that far below on the lower
// one. Transceivers show the station's frequency in CW; with the user's
// switch on, zerbin shows, reports (rigctl) and names recordings by it too,
// so all of them agree.

#include <cstdint>

#include "receiver/mode.h"
#include "receiver/receiver_commands.h"

namespace zerbin {

// The CW passband's centre (the pitch): the half hertz of an odd width
// dropped toward the lower edge, as the CW centre slider has it.
constexpr std::int64_t cw_pitch_hz(std::int32_t cw_low, std::int32_t cw_high) {
  return cw_low + (std::int64_t{cw_high} - cw_low) / 2;
}

// Station minus dial, Hz: the pitch on the upper sideband, minus the pitch
// on the lower one; 0 outside CW.
constexpr std::int64_t station_offset_hz(Mode mode, std::int32_t cw_low, std::int32_t cw_high) {
  if (!is_cw(mode)) return 0;
  return -sideband_sign_of(mode) * cw_pitch_hz(cw_low, cw_high);
}

// The frequency zerbin names: the dial, or in CW with `cw_station` the
// station's frequency.
inline std::int64_t named_frequency_hz(const ReceiverStatus& s, bool cw_station) {
  return s.frequency_hz() + (cw_station ? station_offset_hz(s.mode, s.cw_low, s.cw_high) : 0);
}

// The dial that puts a station at `hz` in the passband's centre (the
// inverse of named_frequency_hz for the mode in use).
inline std::int64_t dial_for_named_hz(const ReceiverStatus& s, bool cw_station, std::int64_t hz) {
  return hz - (cw_station ? station_offset_hz(s.mode, s.cw_low, s.cw_high) : 0);
}

}  // namespace zerbin
