#pragma once

// The receiver's window without a screen: track bars with the window's
// ranges and starting positions, the frequency text as a string, and no
// spectrum picture. zerbin-demod and the tests run the receiver on it.

#include <string>

#include "receiver/track_bar_value.h"
#include "receiver/window_controls.h"

namespace zerbin {

class HeadlessWindow : public ReceiverWindow {
 public:
  TrackBarControl& tunebar() override { return tunebar_; }
  TrackBarControl& SSBBAR() override { return SSBBAR_; }
  TrackBarControl& CWWIDBAR() override { return CWWIDBAR_; }
  TrackBarControl& CWMIDbar() override { return CWMIDbar_; }
  TrackBarControl& kfbar() override { return kfbar_; }
  TrackBarControl& delbar() override { return delbar_; }

  void SetQrgText(const std::string& text) override { qrg_text_ = text; }
  const std::string& QrgText() const { return qrg_text_; }

  // No picture to draw on, so the markers have nowhere to go either.
  Canvas* spektrum() override { return nullptr; }
  void display_fil() override {}

  // The bars themselves, for wiring change callbacks.
  TrackBarValue tunebar_{-1600, 1600, 0};
  TrackBarValue SSBBAR_{1600, 3800, 2700};
  TrackBarValue CWMIDbar_{500, 1000, 750};
  TrackBarValue CWWIDBAR_{200, 800, 500};
  TrackBarValue kfbar_{2000, 18000, 10000};
  TrackBarValue delbar_{-200, 200, 0};

 private:
  std::string qrg_text_ = "0,000";  // the display's text until start-up writes it
};

}  // namespace zerbin
