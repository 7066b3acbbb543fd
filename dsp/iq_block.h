#pragma once

// A block of complex samples as the block path hands it from one stage to
// the next: I and Q side by side, in arrays the producing stage owns (or
// the next stage's own input slots, when a stage writes straight into
// them).

#include <cstdint>

namespace zerbin {

struct IqBlock {
  const double* i = nullptr;
  const double* q = nullptr;
  std::int32_t count = 0;
};

}  // namespace zerbin
