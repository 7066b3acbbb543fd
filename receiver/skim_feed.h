#pragma once

// The CW skimmer beside the live receiver. The signal path hands every
// input buffer's raw frames over (as the receiver's IqTap) into a ring of
// blocks allocated once: one producer (the signal path), one consumer (the
// skimmer's own worker thread), no lock. Handing over copies the frames
// and bumps two counters; it never blocks, allocates or waits for the
// worker. When the worker falls behind and the ring is full, the frames
// are dropped and counted, and the skimmer sees a gap.
//
// The worker runs the skimmer on the blocks in order and gives what was
// decoded, copied out, to a sink (on the worker thread; the sink passes it
// on to where it is shown). Qt-free.

#include <array>
#include <atomic>
#include <complex>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "receiver/cw_skimmer.h"
#include "receiver/iq_tap.h"

namespace zerbin {

// A skimmer event with its text copied, free of the skimmer's buffers.
struct SkimNote {
  SkimEvent::Kind kind = SkimEvent::Kind::kText;
  std::int32_t id = 0;
  std::string text;
  double offset_hz = 0.0;
  double wpm = 0.0;
  double snr_db = 0.0;
  double at_seconds = 0.0;
};

class SkimFeed final : public IqTap {
 public:
  static constexpr std::int32_t kBlockFrames = 4096;
  static constexpr std::uint64_t kBlocks = 64;  // a power of two: 5.4 s at 48000 Hz

  using Sink = std::function<void(std::vector<SkimNote>&& notes)>;

  SkimFeed();
  ~SkimFeed() override;
  SkimFeed(const SkimFeed&) = delete;
  SkimFeed& operator=(const SkimFeed&) = delete;

  // Starts the worker on a fresh skimmer for `rate`; blocks left over from
  // an earlier run are dropped. False (nothing started) for a rate the
  // skimmer cannot take.
  bool start(std::int32_t rate, Sink sink);
  // Stops and joins the worker. Frames handed over from now on are
  // ignored until the next start.
  void stop();
  bool running() const { return worker_.joinable(); }

  // IqTap: from the signal path.
  void input_frames(const std::uint8_t* raw, std::int32_t frames) override;

  // Handed over and not yet through the skimmer, in blocks.
  std::uint64_t blocks_waiting() const;
  // Frames dropped because the ring was full, since the feed was made.
  std::int64_t frames_dropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  struct Block {
    std::array<std::int16_t, 2 * kBlockFrames> iq;
    std::int32_t frames = 0;
  };
  void run();
  void pass_on_events();

  std::unique_ptr<Block[]> blocks_;
  std::atomic<std::uint64_t> head_{0};  // blocks handed over (producer)
  std::atomic<std::uint64_t> tail_{0};  // blocks through the skimmer (consumer)
  std::atomic<int> wake_{0};            // bumped to wake the worker
  std::atomic<bool> accepting_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<std::int64_t> dropped_{0};

  // The worker's own.
  CwSkimmer skimmer_;
  std::vector<std::complex<float>> samples_;
  std::vector<SkimEvent> events_;
  Sink sink_;
  std::thread worker_;
};

}  // namespace zerbin
