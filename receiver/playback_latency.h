#pragma once

// The delay from the sound card's input to its output, worked out each
// time a playback buffer is filled: how long ago the latest input block
// was handed over, how much of the signal was still in the input device
// and the block at that moment, what is queued between the two handlers
// ahead of this buffer, and what the output device still has to play.

#include <chrono>
#include <cstdint>

namespace zerbin {

class PlaybackLatency {
 public:
  using clock = std::chrono::steady_clock;

  // An input block has just been handed over, with the input device still
  // holding `input_delay_frames` at `input_rate`.
  void block_arrived(std::int64_t input_delay_frames, std::int32_t input_rate,
                     clock::time_point now = clock::now());

  // A playback buffer is being filled: `queued_samples` are ahead of its
  // first sample on the way from the block (the whole block where a
  // buffer starts with the block's first sample), and the output device
  // holds `output_delay_frames` at `output_rate`. Returns the latency in
  // seconds, or a negative value before the first block.
  double buffer_filled(std::int32_t queued_samples, std::int64_t output_delay_frames,
                       std::int32_t output_rate, clock::time_point now = clock::now());

  double seconds() const { return seconds_; }
  void reset() { *this = PlaybackLatency{}; }

 private:
  bool have_block_ = false;
  clock::time_point block_time_{};
  double input_delay_s_ = 0;
  double seconds_ = -1;
};

}  // namespace zerbin
