#include "receiver/playback_latency.h"

#include <algorithm>

namespace zerbin {

namespace {
constexpr double kAudioRate = 8000.0;  // the output block's rate
}

void PlaybackLatency::block_arrived(std::int64_t input_delay_frames, std::int32_t input_rate,
                                    clock::time_point now) {
  have_block_ = true;
  block_time_ = now;
  input_delay_s_ = static_cast<double>(input_delay_frames) / std::max(input_rate, 1);
}

double PlaybackLatency::buffer_filled(std::int32_t queued_samples,
                                      std::int64_t output_delay_frames,
                                      std::int32_t output_rate, clock::time_point now) {
  if (!have_block_) return seconds_;
  // A sample `queued_samples` back from the end of the block left the
  // input device that much before the block was handed over.
  const double since_block = std::chrono::duration<double>(now - block_time_).count();
  seconds_ = since_block + input_delay_s_ + queued_samples / kAudioRate +
             static_cast<double>(output_delay_frames) / std::max(output_rate, 1);
  return seconds_;
}

}  // namespace zerbin
