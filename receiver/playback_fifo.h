#pragma once

// Low-latency playback: a short queue of 8000 Hz samples between the
// input handler (which adds a block of 125 ms at a time) and the output
// handler (which takes short playback buffers), instead of every playback
// buffer copying the latest block. The first block is preceded by
// `target` samples of silence: enough to ride out the jitter of the two
// devices.
//
// The two sound-card clocks drift apart slowly, a fraction of a sample per
// second; where input and output share one clock they do not drift at all.
// So the queue corrects only drift it has measured. Over every 64 blocks
// (8 s, from one block's arrival to another's) it works out the mean level
// in time, so the saw-tooth of the blocks and the bursts in which a sound
// server takes playback buffers average out whatever their phase. The
// second such mean after a start is the set point (the first holds the
// devices settling). Drift is the mean's change per second without the
// corrections, over the last minute. Only when the mean strays more
// than kOuterBand from the set point does the queue leave out or repeat
// single samples, spread evenly, as many as the measured drift plus a
// third of the distance each 8 s, and it stops once back within
// kInnerBand. Two clocks that agree thus never see a correction.
//
// Should the queue still run dry (the blocks came later than the target
// allows for), the target grows by 10 ms, up to 100 ms, so that a busy
// machine settles on a longer but unbroken queue. Fixed size.

#include <array>
#include <chrono>
#include <cstdint>

namespace zerbin {

class PlaybackFifo {
 public:
  using clock = std::chrono::steady_clock;
  static constexpr std::int32_t kCapacity = 16384;  // 2 s at 8000 Hz
  static constexpr std::int32_t kTargetStep = 80;    // 10 ms
  static constexpr std::int32_t kMaxTarget = 800;    // 100 ms
  // The blocks over which the level is averaged: 8 s.
  static constexpr int kWindowBlocks = 64;
  // How far the mean level may stray from the set point before a
  // correction (6 ms), and how close it must come back (1 ms).
  static constexpr double kOuterBand = 48.0;
  static constexpr double kInnerBand = 8.0;
  // Windows over which the drift is measured (a minute).
  static constexpr int kDriftWindows = 8;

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
  void push(const std::int16_t* samples, std::int32_t count,
            clock::time_point now = clock::now());

  // The output side: exactly `count` samples; silence for what is missing.
  void pull(std::int16_t* out, std::int32_t count, clock::time_point now = clock::now());

  std::int32_t level() const { return level_; }
  // The drift measured, in samples per second the input runs ahead of the
  // output (negative: behind), over the windows measured so far; 0 before
  // the second window.
  double measured_drift() const;
  std::int64_t dropped() const { return dropped_; }
  std::int64_t repeated() const { return repeated_; }
  std::int64_t ran_dry() const { return ran_dry_; }
  std::int64_t overflowed() const { return overflowed_; }

 private:
  void put(std::int16_t sample);
  std::int16_t take();
  // The level as it stood since the last event, into the window's sums.
  void add_time(clock::time_point now);
  // At the end of a window: the drift, and the corrections for the next.
  void plan_corrections(double mean_level, double mean_uncorrected, double seconds);
  // Forgets the set point and the windows (after a start or a run-dry).
  void restart_measuring();

  std::array<std::int16_t, kCapacity> ring_{};
  std::int32_t head_ = 0;  // oldest sample
  std::int32_t level_ = 0;
  std::int32_t target_;
  std::int32_t first_target_;
  bool primed_ = false;

  // The current window: level and uncorrected level (the level with every
  // correction undone) integrated over time (sample seconds).
  double sum_level_ = 0, sum_uncorrected_ = 0;
  double window_seconds_ = 0;
  int window_blocks_ = -1;  // -1: not started (it starts at a block)
  clock::time_point last_event_{};
  // Means of the uncorrected level of the last windows, oldest first, and
  // when each window ended (seconds since the first).
  std::array<double, kDriftWindows> history_{};
  std::array<double, kDriftWindows> history_end_{};
  double measured_seconds_ = 0;
  int history_count_ = 0;
  bool first_window_done_ = false;
  bool have_set_point_ = false;
  double set_point_ = 0;
  bool correcting_ = false;
  // Corrections per second (positive: leave out, negative: repeat), and
  // the share of one already due.
  double correction_rate_ = 0;
  double correction_due_ = 0;

  std::int64_t dropped_ = 0, repeated_ = 0, ran_dry_ = 0, overflowed_ = 0;
};

}  // namespace zerbin
