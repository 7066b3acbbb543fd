/*
 * Answers which instruction-set levels the running processor can use, picks the widest of them,
 * and maps a level to its FIR row function and to its name. For a value outside the enum, each
 * switch falls back to SSE2.
 */
#include "dsp/fir_rows.h"

namespace zerbin {

bool simd_level_supported(SimdLevel level) {
  // __builtin_cpu_supports also asks the operating system whether it saves
  // the wider registers.
  switch (level) {
    case SimdLevel::kSse2: return true;  // part of every x86-64 processor
    case SimdLevel::kAvx2: return __builtin_cpu_supports("avx2");
    case SimdLevel::kAvx512: return __builtin_cpu_supports("avx512f");
  }
  return false;
}

SimdLevel simd_level_best() {
  // Levels are tried widest first, so the first one supported wins.
  if (simd_level_supported(SimdLevel::kAvx512)) return SimdLevel::kAvx512;
  if (simd_level_supported(SimdLevel::kAvx2)) return SimdLevel::kAvx2;
  return SimdLevel::kSse2;
}

FirRowsFunction fir_rows_for(SimdLevel level) {
  switch (level) {
    case SimdLevel::kSse2: return fir_rows_sse2;
    case SimdLevel::kAvx2: return fir_rows_avx2;
    case SimdLevel::kAvx512: return fir_rows_avx512;
  }
  return fir_rows_sse2;
}

const char* simd_level_name(SimdLevel level) {
  switch (level) {
    case SimdLevel::kSse2: return "sse2";
    case SimdLevel::kAvx2: return "avx2";
    case SimdLevel::kAvx512: return "avx512";
  }
  return "sse2";
}

}  // namespace zerbin
