#pragma once

// Many outputs of one FIR filter at once, for a signal path that works a
// buffer at a time instead of a frame at a time.
//
// Output o is  round(sum over k = 0..n-1 of coefficients[k] * src[tap_offset[k] + o])
// with the sum started at 0.0 and taken in the order k = 0, 1, ..., n-1,
// rounded half to even: exactly the sum fir_step forms, to the bit. Only the
// outputs are spread over the lanes of the processor's vector registers;
// each lane adds its own products in tap order, without fused
// multiply-add, so every lane gives what the scalar loop gives.
//
// tap_offset says where the sample that meets coefficient k lies for
// output 0; output o reads o places further on. With a linear history
// (oldest first) and tap_offset[k] = n - 1 - k, output o is the filter
// after input n - 1 + o. Other offsets let a decimating caller read the
// inputs of every D-th output from a history laid out in D rows.
//
// Built three times, for the plain x86-64 instruction set (SSE2, two
// lanes), for AVX2 (four) and for AVX-512 (eight); simd_level_best() says
// which of them the processor can run.

#include <cstdint>

namespace zerbin {

enum class SimdLevel { kSse2, kAvx2, kAvx512 };

using FirRowsFunction = void (*)(const double* coefficients, std::int32_t n, const double* src,
                                 const std::int32_t* tap_offset, std::int32_t outputs,
                                 double* out);

void fir_rows_sse2(const double* coefficients, std::int32_t n, const double* src,
                   const std::int32_t* tap_offset, std::int32_t outputs, double* out);
void fir_rows_avx2(const double* coefficients, std::int32_t n, const double* src,
                   const std::int32_t* tap_offset, std::int32_t outputs, double* out);
void fir_rows_avx512(const double* coefficients, std::int32_t n, const double* src,
                     const std::int32_t* tap_offset, std::int32_t outputs, double* out);

// True when this processor (and its operating system) can run the level.
bool simd_level_supported(SimdLevel level);
// The widest level this processor runs.
SimdLevel simd_level_best();
// The kernel of a level; the caller has checked that it is supported.
FirRowsFunction fir_rows_for(SimdLevel level);
// "sse2", "avx2", "avx512".
const char* simd_level_name(SimdLevel level);

}  // namespace zerbin
