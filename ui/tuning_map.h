#pragma once

// Where a point of the spectrum picture lies in the band, and where the
// tuning slider must stand to receive it. The picture maps the band's
// centre to column W div 2 and shows W / sample_rate pixels per Hz, the
// mapping the markers use, so a click and the tuning line agree.
// Plain arithmetic on the receiver state: no widgets.

#include <cstdint>
#include <optional>

#include "dsp/fft.h"
#include "receiver/receiver_state.h"
#include "receiver/tuning_steps.h"

namespace zerbin {

// Hz from the band's centre at picture column x of a picture `width` wide.
double column_offset_hz(double x, int width, std::int32_t sample_rate);

// The picture column (not rounded) showing `offset_hz` from the centre.
double offset_column(double offset_hz, int width, std::int32_t sample_rate);

// The tuning offset that receives a signal at `signal_hz` from the centre:
// in USB and LSB the signal's own frequency (the tuning line lands on it);
// in CW the offset at which a carrier there is heard at the middle of the
// CW passband, (cwu + cwo) / 2 Hz, on the sideband CW uses.
double tuning_for_signal(double signal_hz, const ReceiverState& state);

// A clear peak of the displayed power near `near_hz`: the strongest point
// within `search_hz` that is a local maximum standing at least 10 dB above
// the median of the points around it. Its frequency is estimated between
// the transform's bins from the shape of the peak (a parabola through the
// logarithms of its three highest points). `power` holds N points in
// display order (point j at (j - N/2) x sample_rate / N Hz).
std::optional<double> clear_peak_near(const SpectrumArray& power, std::int32_t N,
                                      std::int32_t sample_rate, double near_hz,
                                      double search_hz);

}  // namespace zerbin
