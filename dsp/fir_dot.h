#pragma once

// The inner product of the carrier modes' FIR filters (DecimatingFir), one
// output at a time, built once for plain x86-64 (SSE2) and once for AVX2;
// fir_dot_for() gives the processor's. Both builds form each output by the
// same operations in the same order (four lanes of partial sums, summed
// last in a fixed order, no fused multiply-add), so they give the same bits.
//
// x is the history from the oldest input the output reads; the
// coefficients are reversed (the first meets the oldest input). A
// symmetric filter adds the two inputs that share a coefficient before
// multiplying. On two channels (I and Q interleaved) each coefficient is
// stored twice, side by side, so it meets both channels in place.

#include <cstdint>

#include "dsp/fir_rows.h"

namespace zerbin {

using FirDotReal = void (*)(const double* x, const double* reversed, std::int32_t taps,
                            bool symmetric, double* out);
using FirDotPair = void (*)(const double* x, const double* reversed_twice, std::int32_t taps,
                            bool symmetric, double* out);

struct FirDotKernels {
  FirDotReal real;
  FirDotPair pair;
};

void fir_dot_real_sse2(const double*, const double*, std::int32_t, bool, double*);
void fir_dot_pair_sse2(const double*, const double*, std::int32_t, bool, double*);
void fir_dot_real_avx2(const double*, const double*, std::int32_t, bool, double*);
void fir_dot_pair_avx2(const double*, const double*, std::int32_t, bool, double*);

// The kernels for a level the processor runs (AVX-512 takes AVX2's).
FirDotKernels fir_dot_for(SimdLevel level);

}  // namespace zerbin
