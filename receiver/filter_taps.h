#pragma once

// The receive filters' lengths.

#include <cstdint>

namespace zerbin {

inline constexpr std::int32_t kTrimTaps = 41;   // the trim pair, at the input rate
inline constexpr std::int32_t kSsbTaps = 100;   // the SSB pair, at the input rate
inline constexpr std::int32_t kCwTaps = 200;    // the CW filter, at 8000 Hz

}  // namespace zerbin
