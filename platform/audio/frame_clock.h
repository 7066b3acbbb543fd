#pragma once

// Where a stream of frames at a fixed rate stands against the monotonic
// clock. Every time is computed from the start and a frame count, never
// by adding up intervals, so a long run does not drift.

#include <chrono>
#include <cstdint>

namespace zerbin {

class FrameClock {
 public:
  using time_point = std::chrono::steady_clock::time_point;

  void start(std::int32_t rate, time_point now = std::chrono::steady_clock::now()) {
    rate_ = rate;
    start_ = now;
  }

  // The moment the frame with this stream position is due.
  time_point due(std::int64_t frames) const {
    const std::int64_t whole = frames / rate_;
    const std::int64_t part = frames % rate_;
    return start_ + std::chrono::seconds(whole) +
           std::chrono::nanoseconds(part * 1'000'000'000 / rate_);
  }

  // Milliseconds from `now` until `frames` is due, rounded up, at least 0.
  int ms_until(std::int64_t frames, time_point now = std::chrono::steady_clock::now()) const {
    const auto wait = due(frames) - now;
    if (wait <= wait.zero()) return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
  }

  // Moves the start so that `frames` is due at `now` (after a stall, to
  // go on at the normal pace instead of catching up in a burst).
  void restart_at(std::int64_t frames, time_point now = std::chrono::steady_clock::now()) {
    start_ = now - (due(frames) - start_);
  }

 private:
  std::int32_t rate_ = 1;
  time_point start_{};
};

}  // namespace zerbin
