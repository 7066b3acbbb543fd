#include "receiver/nco.h"

#include <cmath>

namespace zerbin {

void nco_sin_cos(const double* angle, double* sin_out, double* cos_out, std::int32_t count) {
  for (std::int32_t j = 0; j < count; ++j) {
    sin_out[j] = std::sin(angle[j]);
    cos_out[j] = std::cos(angle[j]);
  }
}

}  // namespace zerbin
