#include "dsp/auto_notch.h"

#include "dsp/audio_level.h"

namespace zerbin {

LmsSettings auto_notch_settings() { return {64, 64, 0.005, 1e-6}; }

AutoNotch::AutoNotch() : lms_(auto_notch_settings()) {}

void AutoNotch::process(std::int16_t* samples, std::int32_t count) {
  for (std::int32_t j = 0; j < count; ++j) {
    samples[j] = saturate_sample(lms_.step(samples[j]).error);
  }
}

}  // namespace zerbin
