#pragma once

// The receiver's oscillator and mixer, shared by the frame-by-frame and the
// block-wise signal path so that both form every value the same way.

#include <cstdint>

namespace zerbin {

// The oscillator's calibration: 6.28 for a full turn of the phase range
// 0..4294967295.
inline constexpr double kNcoTurn = 6.28;
inline constexpr double kNcoPhaseRange = 4294967295.0;

// Radians of a phase: multiplied first, divided second.
inline double nco_angle_of(std::uint32_t phase) {
  return static_cast<double>(phase) * kNcoTurn / kNcoPhaseRange;
}

struct MixerOutput {
  double i;
  double q;
};

// (I + jQ) * exp(-j angle): the component at +tune_offset lands at 0 Hz.
inline MixerOutput mix_down(double nco_cos, double nco_sin, double i, double q) {
  return {nco_cos * i + nco_sin * q, nco_cos * q - nco_sin * i};
}

}  // namespace zerbin
