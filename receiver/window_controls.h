#pragma once

// What start-up and the signal path need of the window, so the receiver
// runs (and is tested) with a real window or without one.

#include <string>

#include "platform/canvas/canvas.h"
#include "platform/toolkit/track_bar_control.h"

namespace zerbin {

class ReceiverWindow {
 public:
  virtual ~ReceiverWindow() = default;

  virtual TrackBarControl& tunebar() = 0;
  virtual TrackBarControl& SSBBAR() = 0;
  virtual TrackBarControl& CWWIDBAR() = 0;
  virtual TrackBarControl& CWMIDbar() = 0;
  virtual TrackBarControl& kfbar() = 0;
  virtual TrackBarControl& delbar() = 0;

  // The frequency display's text (UTF-8).
  virtual void SetQrgText(const std::string& text) = 0;

  // The spectrum picture's surface, or nullptr where there is no picture.
  virtual Canvas* spektrum() = 0;

  // Draws the passband outline and the tuning line on spektrum.
  virtual void display_fil() = 0;

  // Runs at the end of every input buffer, after the spectrum and the
  // markers: the capture arrays then hold the buffer's transform.
  virtual void spectrum_drawn() {}
};

}  // namespace zerbin
