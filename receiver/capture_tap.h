#pragma once

// A listener at the end of every input buffer: it sees the raw buffer as
// the sound card delivered it and the transform of the spectrum capture
// (the trimmed I/Q, before the mixer). It must not change either, and must
// return quickly: it runs inside the signal path's buffer handler.

#include <cstdint>

#include "dsp/spectrum.h"

namespace zerbin {

// The spectrum capture's length: the first 1024 frames of every buffer.
inline constexpr std::int32_t kMaxCapturePoints = 1024;

class CaptureTap {
 public:
  virtual ~CaptureTap() = default;

  // raw: size bytes of 16-bit I/Q frames. bins: the windowed (Hann)
  // transform of the first `points` frames after the trim filters, with
  // each bin's power.
  virtual void buffer_done(const std::uint8_t* raw, std::int32_t size, const SpectrumBins& bins,
                           std::int32_t points) = 0;
};

}  // namespace zerbin
