#pragma once

// A listener at the start of every input buffer: it sees the raw 16-bit
// I/Q frames as the sound card delivered them, before the signal path
// works on them. It runs inside the signal path's buffer handler, on
// whatever thread that runs on: it must not change the frames, block,
// allocate, or take long.

#include <cstdint>

namespace zerbin {

class IqTap {
 public:
  virtual ~IqTap() = default;

  // `frames` frames of 16-bit little-endian I, then Q.
  virtual void input_frames(const std::uint8_t* raw, std::int32_t frames) = 0;
};

}  // namespace zerbin
