#pragma once

// The receive passband and the tuning frequency, drawn over the spectrum
// picture: a red open frame over the passband and a blue dash-dot line at
// the tuning frequency.

#include "platform/canvas/canvas.h"
#include "receiver/receiver_state.h"

namespace zerbin {

// The columns of the markers on a picture `width` wide: the passband's
// edges and the tuning line.
struct MarkerColumns {
  int x_lo = 0;
  int x_hi = 0;
  int x_t = 0;
};
MarkerColumns marker_columns(const ReceiverState& state, int width);

// Draws the markers for the state's tune_offset, the mode's sideband, mark_lo,
// mark_hi and sample_rate (above 0) across the whole band, the band's
// centre in the middle of the image. The outline keeps the pen style the
// canvas has; the tuning line leaves the pen blue and dash-dot.
void display_fil(Canvas& image, const ReceiverState& state);

}  // namespace zerbin
