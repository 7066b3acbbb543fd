#pragma once

// Low-latency playback: a short queue of 8000 Hz samples between the
// input handler (which adds a block of 125 ms at a time) and the output
// handler (which takes short playback buffers), instead of every playback
// buffer copying the latest block. The queue is kept near a small target:
// just before a block arrives it should hold `target` samples, enough to
// ride out the jitter of the two devices. The two sound-card clocks drift
// apart slowly; when the (smoothed) level strays from the target, one
// single sample is dropped or repeated, never a block. Should the queue
// still run dry (the blocks came later than the target allows for), the
// target grows by 10 ms, up to 100 ms, so that a busy machine settles on
// a longer but unbroken queue. Fixed size.

#include <array>
#include <cstdint>

namespace zerbin {

class PlaybackFifo {
 public:
  static constexpr std::int32_t kCapacity = 16384;  // 2 s at 8000 Hz
  static constexpr std::int32_t kTargetStep = 80;    // 10 ms
  static constexpr std::int32_t kMaxTarget = 800;    // 100 ms

  // 40 ms: the jitter of blocks that a sound server hands on in 31 ms
  // pieces, with the output device's own buffers behind it.
  explicit PlaybackFifo(std::int32_t target = 320);

  // Empty and waiting for the first block, with the target as first set;
  // the counters start at 0.
  void reset();
  void set_target(std::int32_t samples);
  std::int32_t target() const { return target_; }

  // The input side: a block of samples. The first block after a start or
  // a run-dry is preceded by `target` samples of silence.
  void push(const std::int16_t* samples, std::int32_t count);

  // The output side: exactly `count` samples; silence for what is missing.
  void pull(std::int16_t* out, std::int32_t count);

  std::int32_t level() const { return level_; }
  double smoothed_low_level() const { return low_level_; }
  std::int64_t dropped() const { return dropped_; }
  std::int64_t repeated() const { return repeated_; }
  std::int64_t ran_dry() const { return ran_dry_; }
  std::int64_t overflowed() const { return overflowed_; }

 private:
  void put(std::int16_t sample);
  std::int16_t take();

  std::array<std::int16_t, kCapacity> ring_{};
  std::int32_t head_ = 0;  // oldest sample
  std::int32_t level_ = 0;
  std::int32_t target_;
  std::int32_t first_target_;
  bool primed_ = false;
  double low_level_ = 0;  // level just before a block arrives, averaged
  std::int64_t dropped_ = 0, repeated_ = 0, ran_dry_ = 0, overflowed_ = 0;
};

}  // namespace zerbin
