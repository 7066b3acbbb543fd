#include "receiver/nco.h"

#include <cmath>

namespace zerbin {

void nco_sin_cos(const double* angle, double* sin_out, double* cos_out, std::int32_t count) {
  for (std::int32_t j = 0; j < count; ++j) {
    // One value for both calls (not two reads that the stores might
    // alias), so the compiler makes them the one call of sincos, as the
    // receiver has always made them.
    const double a = angle[j];
    sin_out[j] = std::sin(a);
    cos_out[j] = std::cos(a);
  }
}

}  // namespace zerbin
