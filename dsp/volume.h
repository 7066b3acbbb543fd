#pragma once

// The listening volume: a fixed gain from -40 to +20 dB on the audio.
// 0 dB leaves every sample as it is; louder samples saturate at full scale
// instead of wrapping.

#include <cstdint>

namespace zerbin {

inline constexpr double kVolumeMinDb = -40.0;
inline constexpr double kVolumeMaxDb = 20.0;

// `db` is clamped to the range above.
void apply_volume(std::int16_t* samples, std::int32_t count, double db);

}  // namespace zerbin
