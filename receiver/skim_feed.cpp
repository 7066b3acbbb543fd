/*
 * Moves raw frames from the signal path to a CwSkimmer on a worker thread, through a
 * single-producer, single-consumer ring of kBlocks blocks. input_frames turns the little-endian
 * 16-bit pairs into blocks and advances head_. run converts each block to complex floats, runs the
 * skimmer, passes the events to the sink and only then advances tail_. wake_ is a counter the
 * worker waits on; every handover and stop bump it. Frames are taken only while accepting_ is set,
 * between start and stop.
 */
#include "receiver/skim_feed.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "receiver/le16.h"

namespace zerbin {

namespace {
constexpr float kFullScale = 32768.0f;  // 16-bit samples to +-1.0, as zerbin-skim reads them
// The worker yields to the receiver's own threads on a busy machine: a
// skimmer that falls behind skips input, audio that falls behind is heard.
constexpr int kWorkerNiceness = 10;
}  // namespace

SkimFeed::SkimFeed()
    : blocks_(std::make_unique<Block[]>(kBlocks)),
      samples_(kBlockFrames),
      events_(CwSkimmer::kMaxEvents) {}

SkimFeed::~SkimFeed() { stop(); }

bool SkimFeed::start(std::int32_t rate, Sink sink) {
  stop();
  if (!skimmer_.set_up(rate)) return false;
  sink_ = std::move(sink);
  tail_.store(head_.load(std::memory_order_acquire), std::memory_order_release);
  stopping_.store(false);
  worker_ = std::thread([this] { run(); });
  accepting_.store(true, std::memory_order_release);
  return true;
}

void SkimFeed::stop() {
  accepting_.store(false, std::memory_order_release);
  if (!worker_.joinable()) return;
  stopping_.store(true, std::memory_order_release);
  wake_.fetch_add(1, std::memory_order_release);
  wake_.notify_one();
  worker_.join();
  sink_ = nullptr;
}

void SkimFeed::input_frames(const std::uint8_t* raw, std::int32_t frames) {
  if (!accepting_.load(std::memory_order_acquire)) return;
  std::uint64_t head = head_.load(std::memory_order_relaxed);
  for (std::int32_t done = 0; done < frames;) {
    // The counters only grow. Because kBlocks is a power of two, head & (kBlocks - 1) picks the
    // slot. E.g. head 70, tail 6: 64 blocks are waiting, so the ring is full and the rest of the
    // input is counted as dropped.
    if (head - tail_.load(std::memory_order_acquire) >= kBlocks) {
      dropped_.fetch_add(frames - done, std::memory_order_relaxed);
      break;
    }
    Block& block = blocks_[head & (kBlocks - 1)];
    const std::int32_t n = std::min(kBlockFrames, frames - done);
    const std::uint8_t* from = raw + static_cast<std::ptrdiff_t>(done) * 4;
    for (std::int32_t k = 0; k < 2 * n; ++k) block.iq[k] = read_le16(from + 2 * k);
    block.frames = n;
    head_.store(++head, std::memory_order_release);
    done += n;
  }
  wake_.fetch_add(1, std::memory_order_release);
  wake_.notify_one();
}

std::uint64_t SkimFeed::blocks_waiting() const {
  return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_acquire);
}

void SkimFeed::run() {
  // Linux gives each thread its own niceness; failing to lower it is harmless.
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNiceness);
  for (;;) {
    // Read before the checks, so a bump that comes after them makes wait return at once instead of
    // sleeping through it.
    const int seen = wake_.load(std::memory_order_acquire);
    if (stopping_.load(std::memory_order_acquire)) return;
    const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load(std::memory_order_acquire)) {
      wake_.wait(seen, std::memory_order_acquire);
      continue;
    }
    const Block& block = blocks_[tail & (kBlocks - 1)];
    for (std::int32_t k = 0; k < block.frames; ++k) {
      samples_[k] = {block.iq[2 * k] / kFullScale, block.iq[2 * k + 1] / kFullScale};
    }
    skimmer_.process(samples_.data(), block.frames);
    pass_on_events();
    // Only now: a block counts as waiting until what it decoded is passed on.
    tail_.store(tail + 1, std::memory_order_release);
  }
}

void SkimFeed::pass_on_events() {
  const int count = skimmer_.take_events(events_.data(), static_cast<int>(events_.size()));
  if (count == 0 || !sink_) return;
  std::vector<SkimNote> notes;
  notes.reserve(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    const SkimEvent& e = events_[k];
    notes.push_back({e.kind, e.id, e.text != nullptr ? e.text : "", e.offset_hz, e.wpm, e.snr_db,
                     e.at_seconds});
  }
  sink_(std::move(notes));
}

}  // namespace zerbin
