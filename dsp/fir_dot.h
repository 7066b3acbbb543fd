#pragma once

// The inner product of the carrier modes' FIR filters (DecimatingFir), one
// output at a time, built once for plain x86-64 (SSE2) and once for AVX2;
// fir_dot_for() gives the processor's. Both builds form each output by the
// same operations in the same order (eight lanes of partial sums, summed
// last in a fixed order, no fused multiply-add), so they give the same bits.
//
// The arithmetic is in single precision: twice the lanes of double, and
// its rounding (about 1e-7 of full scale, -140 dB) lies far below the
// 16-bit input's own and the filters' 70 dB stopbands.
//
// x is the history from the oldest input the output reads; the
// coefficients are reversed (the first meets the oldest input). A
// symmetric filter adds the two inputs that share a coefficient before
// multiplying. On two channels (I and Q interleaved) each coefficient is
// stored twice, side by side, so it meets both channels in place.

#include <cstdint>

#include "dsp/fir_rows.h"

namespace zerbin {

using FirDotReal = void (*)(const float* x, const float* reversed, std::int32_t taps,
                            bool symmetric, double* out);
using FirDotPair = void (*)(const float* x, const float* reversed_twice, std::int32_t taps,
                            bool symmetric, double* out);

struct FirDotKernels {
  FirDotReal real;
  FirDotPair pair;
};

void fir_dot_real_sse2(const float*, const float*, std::int32_t, bool, double*);
void fir_dot_pair_sse2(const float*, const float*, std::int32_t, bool, double*);
void fir_dot_real_avx2(const float*, const float*, std::int32_t, bool, double*);
void fir_dot_pair_avx2(const float*, const float*, std::int32_t, bool, double*);

// The kernels for a level the processor runs (AVX-512 takes AVX2's).
FirDotKernels fir_dot_for(SimdLevel level);

}  // namespace zerbin
