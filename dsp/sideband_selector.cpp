#include "dsp/sideband_selector.h"

#include "dsp/kaiser_fir.h"

namespace zerbin {

SidebandSelector::SidebandSelector() {
  std::array<double, kHilbertTaps> h{};
  design_kaiser_hilbert(kHilbertTaps, kHilbertStopbandDb, h.data());
  hilbert_.set(h.data(), kHilbertTaps, 1);
}

void SidebandSelector::reset() {
  hilbert_.reset();
  i_line_.fill(0.0);
  i_pos_ = 0;
}

void SidebandSelector::process(const double* iq, std::int32_t count, double* out) {
  // The Hilbert transformer and the delay line of I run whatever the
  // choice, so a change of choice starts on full histories.
  for (std::int32_t n = 0; n < count; ++n) q_[n] = iq[2 * n + 1];
  hilbert_.process(q_.data(), count, shifted_.data());
  const double sign = sidebands_ == Sidebands::kUpper ? -1.0 : 1.0;
  for (std::int32_t n = 0; n < count; ++n) {
    const double delayed_i = i_line_[i_pos_];
    i_line_[i_pos_] = iq[2 * n];
    if (++i_pos_ == kDelay) i_pos_ = 0;
    // Both sidebands need no transformer, and so no delay.
    out[n] = sidebands_ == Sidebands::kBoth ? iq[2 * n] : delayed_i + sign * shifted_[n];
  }
}

}  // namespace zerbin
