#pragma once

// Sines and cosines of many angles at once, to within about 1e-11: for a
// mixer whose output only meets single-precision filters (the carrier
// modes' channel filter rounds to about 6e-8), where the C library's exact
// bits buy nothing and cost most of the mixer's time.
//
// Each angle is brought to -pi/4..pi/4 by the nearest multiple of pi/2,
// then the series of sin to the 11th power and of cos to the 12th give the
// two values, which the quadrant swaps and signs. Every lane takes the same
// operations in the same order (no fused multiply-add), so the plain and
// the AVX2 build give the same bits, and one angle alone gives what it
// gives among many. Meant for angles of at most a few turns (the
// oscillator's run from 0 to 6.28); the error grows with the angle's size.

#include <cstdint>

#include "dsp/fir_rows.h"
#include "dsp/sin_cos.h"

namespace zerbin {

void sin_cos_fast_sse2(const double* angle, double* sin_out, double* cos_out, std::int32_t count);
void sin_cos_fast_avx2(const double* angle, double* sin_out, double* cos_out, std::int32_t count);

// The build for a level the processor runs (AVX-512 takes AVX2's).
SinCosFunction sin_cos_fast_for(SimdLevel level);

}  // namespace zerbin
