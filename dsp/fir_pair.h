#pragma once

// Two FIR filters of the same length stepped together, as the signal path
// steps its I and Q filters. Each output is formed exactly as fir_step
// forms it (same products, same order of additions, same rounding), so the
// results are identical to the bit; but the two running sums are
// independent, so the processor overlaps their additions instead of
// waiting for each one in turn. This halves the time of the receiver's
// inner loop.

#include <cstdint>

#include "dsp/dspfil.h"
#include "platform/numtext/round_half_even.h"

namespace zerbin {

struct FirPairOutput {
  double a;
  double b;
};

inline FirPairOutput fir_step_pair(const FilterArray& coef_a, FilterArray& line_a, double x_a,
                                   const FilterArray& coef_b, FilterArray& line_b, double x_b,
                                   std::int32_t n) {
  const std::int32_t p = round_to_int(line_a[n]);
  if (p != round_to_int(line_b[n])) {
    // Lines that have drifted apart (never in the receiver): one by one.
    const double a = fir_step(coef_a, line_a, n, x_a);
    return {a, fir_step(coef_b, line_b, n, x_b)};
  }
  line_a[p] = x_a;
  line_b[p] = x_b;
  line_a[n] = line_a[n] + 1.0;
  if (line_a[n] > n - 1) line_a[n] = 0.0;
  line_b[n] = line_b[n] + 1.0;
  if (line_b[n] > n - 1) line_b[n] = 0.0;

  // Newest sample first: slots p down to 0, then n-1 down to p+1. Two
  // plain runs instead of a wrap test on every tap.
  double sum_a = 0.0;
  double sum_b = 0.0;
  std::int32_t k = 0;
  for (std::int32_t r = p; r >= 0; --r, ++k) {
    sum_a = sum_a + coef_a[k] * line_a[r];
    sum_b = sum_b + coef_b[k] * line_b[r];
  }
  for (std::int32_t r = n - 1; k < n; --r, ++k) {
    sum_a = sum_a + coef_a[k] * line_a[r];
    sum_b = sum_b + coef_b[k] * line_b[r];
  }
  return {round_half_even(sum_a), round_half_even(sum_b)};
}

}  // namespace zerbin
