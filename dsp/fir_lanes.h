#pragma once

// The carrier modes' FIR filters (DecimatingFir), many kept outputs at
// once with one output in each vector lane (four complex outputs or eight
// real ones a register of eight floats), built once for plain x86-64
// (SSE2) and once for AVX2; fir_lanes_for() gives the processor's. Every
// output is formed by the same operations in the same order whichever
// build, however many outputs a call holds and in which lane it lies: from
// 0, one coefficient after the other (a symmetric filter adds the two
// inputs that share a coefficient first), no fused multiply-add. So the
// results are the same on every run, processor and split of the input.
// No sum across lanes is needed at the end, which is where a product per
// output spent most of its time.
//
// The arithmetic is in single precision: its rounding (about 1e-7 of full
// scale, -140 dB) lies far below the 16-bit input's own and the filters'
// 70 dB stopbands.
//
// Layout: the inputs an output reads lie in `rows` (channels floats a
// frame): output o, coefficient k reads the frame at
// rows + tap_offset[k] + o * channels, so that the outputs of one
// coefficient lie side by side (for a decimating filter the history is
// split into one row per phase). Reads may run up to seven floats past the
// last output's frames (lanes whose results are dropped).

#include <cstdint>

#include "dsp/fir_rows.h"

namespace zerbin {

using FirLanesFunction = void (*)(const float* rows, const std::int32_t* tap_offset,
                                  const float* coefficients, std::int32_t taps, bool symmetric,
                                  std::int32_t channels, std::int32_t outputs, double* out);

void fir_lanes_sse2(const float* rows, const std::int32_t* tap_offset, const float* coefficients,
                    std::int32_t taps, bool symmetric, std::int32_t channels,
                    std::int32_t outputs, double* out);
void fir_lanes_avx2(const float* rows, const std::int32_t* tap_offset, const float* coefficients,
                    std::int32_t taps, bool symmetric, std::int32_t channels,
                    std::int32_t outputs, double* out);

// The build for a level the processor runs (AVX-512 takes AVX2's).
FirLanesFunction fir_lanes_for(SimdLevel level);

}  // namespace zerbin
