// The extra modes (AM, synchronous AM, narrow FM) in the receiver: their
// selection, and their audio into the output block.

#include <algorithm>
#include <cmath>

#include "platform/numtext/round_half_even.h"
#include "receiver/receiver.h"

namespace zerbin {

bool Receiver::select_carrier(Mode mode, const CarrierWidths& widths) {
  const std::optional<CarrierDetector> detector = carrier_detector_of(mode);
  if (!detector ||
      !carrier_->configure(*detector, channel_width_of(mode, widths), state.sample_rate)) {
    return false;
  }
  state.mode = mode;
  // Signed edges around the carrier (no sideband sign in these modes).
  const CarrierPassband band = carrier_passband(*detector, carrier_->plan());
  state.mark_lo = static_cast<std::int32_t>(std::lround(band.low_hz));
  state.mark_hi = static_cast<std::int32_t>(std::lround(band.high_hz));
  return true;
}

void Receiver::detect_carrier(const double* mixed_iq, std::int32_t m) {
  const std::int32_t made = carrier_->process_iq(mixed_iq, m, carrier_audio_.data());
  store_carrier_audio(carrier_audio_.data(), made);
}

void Receiver::store_carrier_audio(const double* audio, std::int32_t count) {
  for (std::int32_t k = 0; k < count && out_count < kOutputBlockSize; ++k) {
    // Rounded half to even, as every output sample (inline: no library
    // call a sample); beyond 16 bits it saturates.
    const double clamped = std::clamp(audio[k], -32768.0, 32767.0);
    out_samples[out_count] = static_cast<std::int16_t>(round_half_even_inline(clamped));
    out_count = out_count + 1;
  }
}

}  // namespace zerbin
