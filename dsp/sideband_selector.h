#pragma once

// Synchronous AM's choice of sidebands, on the complex audio whose carrier
// the loop has put at 0 Hz with phase 0: both sidebands are its real part;
// the upper alone is I - H{Q}, the lower alone I + H{Q}, H the Hilbert
// transformer and I delayed as much as H delays Q. One sideband alone
// leaves out interference on the other at the same loudness (a single tone
// gives the same level either way).
//
// Fixed size, nothing allocated.

#include <array>
#include <cstdint>

#include "dsp/decimating_fir.h"

namespace zerbin {

enum class Sidebands : std::uint8_t { kBoth, kUpper, kLower };

class SidebandSelector {
 public:
  // Hilbert transformer length at 8000 Hz: flat within 1 % from about
  // 250 Hz to 3750 Hz, so the unwanted sideband is 40 dB down there.
  static constexpr std::int32_t kHilbertTaps = 79;
  static constexpr double kHilbertStopbandDb = 40.0;

  SidebandSelector();
  void set(Sidebands sidebands) { sidebands_ = sidebands; }
  void reset();

  // `count` complex samples (I, Q interleaved) in, `count` audio samples
  // out; count <= DecimatingFir<1>::kPass.
  void process(const double* iq, std::int32_t count, double* out);

 private:
  static constexpr std::int32_t kDelay = (kHilbertTaps - 1) / 2;
  Sidebands sidebands_ = Sidebands::kBoth;
  DecimatingFir<1> hilbert_;
  std::array<double, kDelay> i_line_{};  // I of the last kDelay samples, a ring
  std::int32_t i_pos_ = 0;
  std::array<double, DecimatingFir<1>::kPass> q_{}, shifted_{};
};

}  // namespace zerbin
