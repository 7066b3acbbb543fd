/*
 * Replaces each 16-bit sample in place with the LMS predictor's prediction, saturated back into
 * range; the predictor's state carries over from call to call.
 */
#include "dsp/lms_noise_reduction.h"

#include "dsp/audio_level.h"

namespace zerbin {

LmsSettings lms_noise_reduction_settings() { return {64, 4, 0.05, 1e-5}; }

LmsNoiseReduction::LmsNoiseReduction() : lms_(lms_noise_reduction_settings()) {}

void LmsNoiseReduction::process(std::int16_t* samples, std::int32_t count) {
  for (std::int32_t j = 0; j < count; ++j) {
    samples[j] = saturate_sample(lms_.step(samples[j]).prediction);
  }
}

}  // namespace zerbin
