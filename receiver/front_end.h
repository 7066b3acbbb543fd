#pragma once

// A radio (or a programmable oscillator board) that sets the frequency the
// I/Q front end is mixed down from. The rigctl server and the band and
// memory controls ask it to move when a frequency lies outside the band the
// local oscillator gives; the radio link implements it with Hamlib.
//
// Calls come on the thread the window's controls live on.

#include <cstdint>

namespace zerbin {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // Moves the radio so that `hz` lies inside the band, and tunes there once
  // the local oscillator has followed. False when no radio that takes a
  // frequency is connected (nothing changes then).
  virtual bool drive_to(std::int64_t hz) = 0;
};

}  // namespace zerbin
