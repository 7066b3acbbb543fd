#pragma once

// A listener at the end of every input buffer: it sees the raw buffer as
// the sound card delivered it and the spectrum capture (the trimmed I/Q,
// before the mixer). It must not change either, and must return quickly:
// it runs inside the signal path's buffer handler.

#include <cstdint>

#include "dsp/fft.h"

namespace zerbin {

// The spectrum capture's length: the first 1024 frames of every buffer.
inline constexpr std::int32_t kMaxCapturePoints = 1024;

class CaptureTap {
 public:
  virtual ~CaptureTap() = default;

  // raw: size bytes of 16-bit I/Q frames. re/im: the first points frames
  // after the trim filters; when transformed, the picture has already
  // windowed (Hann) and transformed them in place.
  virtual void buffer_done(const std::uint8_t* raw, std::int32_t size, const SpectrumArray& re,
                           const SpectrumArray& im, std::int32_t points, bool transformed) = 0;
};

}  // namespace zerbin
