#pragma once

// The spectrum picture: windowed transform, power in display order,
// smoothing against the previous picture, and the trace on a canvas.

#include <cstdint>

#include "dsp/fft.h"
#include "platform/canvas/canvas.h"

namespace zerbin {

// Power values of the previous picture, in display order; zero at program
// start and never cleared.
extern SpectrumArray spec_hold;

// Windows (Hann) and transforms re/im in place, then draws the background,
// the 10 dB grid and the power trace of N points on the image. Mode 1 shows
// the whole band with DC in the middle; mode 0 DC and the positive half
// across the width. decay is the share of a falling value's excess kept
// from the previous picture.
void draw_spectrum(SpectrumArray& re, SpectrumArray& im, Canvas& image,
                   double decay, std::int32_t N, std::int32_t mode);

// For i = 0..last: a value below its memory keeps the share decay of the
// difference; memory then takes the displayed value.
void smooth_spectrum(SpectrumArray& values, SpectrumArray& memory,
                     std::int32_t last, double decay);

}  // namespace zerbin
