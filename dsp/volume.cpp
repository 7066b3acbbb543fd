/*
 * Scales 16-bit samples by a clamped decibel gain, saturating at full scale; 0 dB returns early so
 * samples stay bit-identical.
 */
#include "dsp/volume.h"

#include <algorithm>

#include "dsp/audio_level.h"

namespace zerbin {

void apply_volume(std::int16_t* samples, std::int32_t count, double db) {
  db = std::clamp(db, kVolumeMinDb, kVolumeMaxDb);
  if (db == 0.0) return;  // identity, to the bit
  const double factor = db_to_factor(db);
  for (std::int32_t j = 0; j < count; ++j) samples[j] = saturate_sample(samples[j] * factor);
}

}  // namespace zerbin
