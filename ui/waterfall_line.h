#pragma once

// One line of the waterfall from the power of the spectrum's bins: the power of
// each display point in the picture's dB scale (10 log10(P + 1), 0 to
// 100 dB), the strongest point of each column, coloured through a
// perceptual colour map. Plain arithmetic, nothing allocated: it runs for
// every input buffer.

#include <array>
#include <cstdint>

#include "dsp/fft.h"

namespace zerbin {

inline constexpr int kColourMapSize = 256;
using ColourMap = std::array<std::uint32_t, kColourMapSize>;  // 0xffRRGGBB

// The "inferno" map of matplotlib (dark blue-black through red to pale
// yellow): brightness rises evenly, and it stays readable in grey.
const ColourMap& inferno_map();

// The picture's level of display point j, in dB: power holds the power of
// the N bins of the transform (SpectrumBins::power), point j shows bin
// (j + N/2) mod N.
double point_level_db(const SpectrumArray& power, std::int32_t N, std::int32_t j);

// Writes `width` pixels: column x shows the strongest of the points that
// fall into it (point j lies in column j * width div N), or the point
// under it when columns outnumber points.
void waterfall_line(const SpectrumArray& power, std::int32_t N, std::uint32_t* row, int width, const ColourMap& map);

}  // namespace zerbin
