#pragma once

// Kaiser-window FIR design for the filters of the carrier modes (AM,
// synchronous AM, narrow FM): the window trades length for stopband depth
// by one parameter, so each filter is asked for its edges and its depth
// and comes out as short as they allow. The receiver's own SSB and CW
// filters keep their raised-cosine design; these are new filters.
//
// Nothing is allocated: the caller passes the coefficient array.

#include <cstdint>

namespace zerbin {

// Taps (odd, so the filter's delay is a whole number of samples) that a
// Kaiser design needs for this transition width and stopband depth.
std::int32_t kaiser_taps(double transition_hz, double rate, double stopband_db);

// Low-pass with its passband up to pass_hz and its stopband from stop_hz,
// the stopband at least stopband_db down; unit gain at 0 Hz.
void design_kaiser_lowpass(double pass_hz, double stop_hz, double rate, double stopband_db,
                           std::int32_t taps, double* coefficients);

// Hilbert transformer (the 90-degree shifter) of odd length: coefficient
// k is 2 / (pi (k - centre)) for odd distances from the centre, 0 for even
// ones, under a Kaiser window of the given stopband depth. Its output lags
// its input by (taps - 1) / 2 samples.
void design_kaiser_hilbert(std::int32_t taps, double stopband_db, double* coefficients);

}  // namespace zerbin
