#pragma once

// Sines and cosines of many angles at once, each the very value the C
// library's sin and cos give for it.
//
// sin_cos_libm is the C library itself, one angle at a time. The wider
// kernels work out several angles in the lanes of a vector register from a
// table of sin and cos at every 1/256 radian, held to about 106 bits, and a
// short series for the rest of the angle. They carry each result to about
// 2^-67 and know how far it can be from the double it rounds to; where that
// double could be in doubt (within 1/64 of a unit in the last place of the
// halfway point between two doubles, 1/128 for values of 0.5 and more, or
// very near zero), they ask the C library for that angle (about 4 % of the
// oscillator's angles). Anywhere else glibc's variant of sin and cos for
// processors with FMA gives that same double: it rounds to the nearest
// double on every angle the oscillator forms, except where the true value
// lies that close to a halfway point. tools/sin_cos_check
// (scripts/check-sin-cos) checks all 2^32 of them.
// glibc's plain variant strays further (up to about 0.52 units) and rounds
// some angles otherwise; a processor without FMA gets that variant, and
// the kernels, which need FMA for their exact products, do not run there.
// Where glibc is told to pick the plain variant on an FMA processor,
// sin_cos_for sees it at start-up and keeps to the library.

#include <cstdint>

#include "dsp/fir_rows.h"

namespace zerbin {

using SinCosFunction = void (*)(const double* angle, double* sin_out, double* cos_out,
                                std::int32_t count);

void sin_cos_libm(const double* angle, double* sin_out, double* cos_out, std::int32_t count);
void sin_cos_avx2(const double* angle, double* sin_out, double* cos_out, std::int32_t count);
void sin_cos_avx512(const double* angle, double* sin_out, double* cos_out, std::int32_t count);

// The kernels' own pass: NaN in sin_out for each angle the library is to
// give.
void sin_cos_avx2_where_sure(const double* angle, double* sin_out, double* cos_out,
                             std::int32_t count);
void sin_cos_avx512_where_sure(const double* angle, double* sin_out, double* cos_out,
                               std::int32_t count);

// The kernel for a level the processor runs: the C library for SSE2, or
// where the processor lacks fused multiply-add, or where the kernel does
// not agree with this C library on a sample of angles (checked once).
SinCosFunction sin_cos_for(SimdLevel level);

// The table the kernels read: sin and cos of k/256 radian, k = 0 ..
// kSinCosEntries - 1, each as a pair whose sum is the value to about 2^-106.
struct SinCosEntry {
  double sin_hi, sin_lo, cos_hi, cos_lo;
};
inline constexpr double kSinCosStepsPerRadian = 256.0;
// Up to 6.29 radian: the oscillator's angles run from 0 to 6.28.
inline constexpr std::int32_t kSinCosEntries = 1611;
const SinCosEntry* sin_cos_table();

}  // namespace zerbin
