#pragma once

// The carrier modes (AM, synchronous AM, narrow FM) as the receiver sees
// them: the detector a mode uses, the channel width the user picked for
// its kind, where its passband lies for the spectrum's markers, and the
// names Hamlib's rigctl gives the modes.
//
// In these modes the tuning offset is the carrier's frequency (the mixer
// puts it at 0 Hz), so a click on a carrier tunes to the click and the
// passband lies around it: both sides for AM, SAM and FM, one side for
// SAM on one sideband.

#include <cstdint>
#include <optional>
#include <string_view>

#include "dsp/carrier_demodulator.h"
#include "receiver/mode.h"

namespace zerbin {

// The detector of a carrier mode; nothing for USB, LSB and CW.
std::optional<CarrierDetector> carrier_detector_of(Mode mode);

inline bool is_carrier_mode(Mode mode) { return carrier_detector_of(mode).has_value(); }

// The channel widths the user picked: AM 6000 or 9000 Hz, FM 12500 or
// 25000 Hz.
struct CarrierWidths {
  std::int32_t am_hz = kAmNarrowHz;
  std::int32_t fm_hz = kFmNarrowHz;
};

// The width that applies to a carrier mode (AM's for AM and SAM).
std::int32_t channel_width_of(Mode mode, const CarrierWidths& widths);

// The passband's edges in Hz from the band's centre, for a carrier mode
// tuned to `tune_offset` at `sample_rate`; nothing for other modes or a
// rate the mode cannot run at.
struct PassbandEdges {
  double low_hz;
  double high_hz;
};
std::optional<PassbandEdges> carrier_passband_edges(Mode mode, const CarrierWidths& widths,
                                                    std::int32_t sample_rate,
                                                    std::int32_t tune_offset);


}  // namespace zerbin
