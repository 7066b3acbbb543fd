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

// The transform of one buffer's capture: the bins in their natural order
// (bin 0 is DC) and each bin's power re^2 + im^2, worked out once and read
// by the picture, the waterfall and the image-rejection monitor.
struct SpectrumBins {
  SpectrumArray re{}, im{}, power{};
};

// Windows (Hann) a copy of the N captured points and transforms it into
// bins, with their power. The capture is left as it was.
void transform_capture(const SpectrumArray& capture_re, const SpectrumArray& capture_im,
                       std::int32_t N, SpectrumBins& bins);

// Draws the background, the 10 dB grid and the power trace of the N bins
// on the image (power / N^2, smoothed against the previous picture). Mode
// 1 shows the whole band with DC in the middle; mode 0 DC and the positive
// half across the width. decay is the share of a falling value's excess
// kept from the previous picture.
void draw_spectrum_bins(const SpectrumBins& bins, Canvas& image, double decay, std::int32_t N,
                        std::int32_t mode);

// Both in one: re/im, the capture, are left holding the bins.
void draw_spectrum(SpectrumArray& re, SpectrumArray& im, Canvas& image,
                   double decay, std::int32_t N, std::int32_t mode);

// For i = 0..last: a value below its memory keeps the share decay of the
// difference; memory then takes the displayed value.
void smooth_spectrum(SpectrumArray& values, SpectrumArray& memory,
                     std::int32_t last, double decay);

}  // namespace zerbin
