#include "ui/markers.h"

#include "platform/numtext/round_half_even.h"
#include "platform/numtext/int32_arith.h"

namespace zerbin {

MarkerColumns marker_columns(const ReceiverState& state, int W) {
  // Passband edges in Hz from the band's centre: to the right of the tuning
  // frequency in the upper sideband (sign -1), to the left in the lower.
  const auto edge = [&](std::int32_t mark) {
    return wrapping_sub(state.tune_offset, static_cast<std::int32_t>(
                                               wrapping_mul_low_bits(sideband_sign_of(state.mode), mark)));
  };
  const std::int32_t f_lo = edge(state.mark_lo);
  const std::int32_t f_hi = edge(state.mark_hi);
  const double px = static_cast<double>(W) / state.sample_rate;  // pixels per Hz
  const int c = W / 2;
  return {c + round_to_int(f_lo * px), c + round_to_int(f_hi * px),
          c + round_to_int(state.tune_offset * px)};
}

void display_fil(Canvas& image, const ReceiverState& state) {
  const int H = image.Height();
  const MarkerColumns x = marker_columns(state, image.Width());

  // The outline deliberately keeps the pen's style: solid after a spectrum,
  // dash-dot after an earlier marker drawing.
  image.SetPenColor(clRed);
  image.MoveTo(x.x_lo, H);
  image.LineTo(x.x_lo, 10);
  image.LineTo(x.x_hi, 10);
  image.LineTo(x.x_hi, H);

  image.SetPenColor(clBlue);
  image.SetPenStyle(TPenStyle::psDashDot);
  image.MoveTo(x.x_t, H);
  image.LineTo(x.x_t, 0);
}

}  // namespace zerbin
