#pragma once

// The FM discriminator's inner loop: the angle between each complex
// sample and the one before it, in Hz, four samples at a time by
// fast_atan2_lanes, built once for plain x86-64 (SSE2) and once for AVX2.
// Every sample takes the same operations in the same order whichever build
// and however many samples a call holds, so the bits are the same.

#include <cstdint>

#include "dsp/fir_rows.h"

namespace zerbin {

// `count` samples (I, Q interleaved) in; `prev_re`, `prev_im` the sample
// before the first; their frequencies (angle times to_hz) out.
using FmAnglesFunction = void (*)(const double* iq, std::int32_t count, double prev_re,
                                  double prev_im, double to_hz, double* hz);

void fm_angles_sse2(const double* iq, std::int32_t count, double prev_re, double prev_im,
                    double to_hz, double* hz);
void fm_angles_avx2(const double* iq, std::int32_t count, double prev_re, double prev_im,
                    double to_hz, double* hz);

// The build for a level the processor runs (AVX-512 takes AVX2's).
FmAnglesFunction fm_angles_for(SimdLevel level);

}  // namespace zerbin
