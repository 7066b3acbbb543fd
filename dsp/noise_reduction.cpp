#include "dsp/noise_reduction.h"

#include "dsp/audio_level.h"

namespace zerbin {

LmsSettings noise_reduction_settings() { return {64, 4, 0.05, 1e-5}; }

NoiseReduction::NoiseReduction() : lms_(noise_reduction_settings()) {}

void NoiseReduction::process(std::int16_t* samples, std::int32_t count) {
  for (std::int32_t j = 0; j < count; ++j) {
    samples[j] = saturate_sample(lms_.step(samples[j]).prediction);
  }
}

}  // namespace zerbin
