#include "dsp/fir_block.h"

#include <algorithm>

#include "platform/numtext/round_half_even.h"

namespace zerbin {

// The slot the next input goes to holds the oldest of the ring's n inputs,
// so the n-1 newest start one slot after it.
void ring_to_history(const FilterArray& line, std::int32_t n, double* history) {
  std::int32_t r = round_to_int(line[n]);
  for (std::int32_t t = 0; t < n - 1; ++t) {
    if (++r > n - 1) r = 0;
    history[t] = line[r];
  }
}

void history_to_ring(const double* history, std::int32_t n, std::int32_t m, FilterArray& line) {
  const std::int32_t position = round_to_int(line[n]);
  const std::int32_t first = std::max(0, m - n);
  std::int32_t slot = (position + first) % n;
  for (std::int32_t i = first; i < m; ++i) {
    line[slot] = history[n - 1 + i];
    if (++slot > n - 1) slot = 0;
  }
  line[n] = static_cast<double>((position + m) % n);
}

double fir_last(const FilterArray& coefficients, std::int32_t n, const double* history,
                std::int32_t length) {
  double sum = 0.0;
  for (std::int32_t k = 0; k < n; ++k) sum = sum + coefficients[k] * history[length - 1 - k];
  return round_half_even_inline(sum);
}

}  // namespace zerbin
