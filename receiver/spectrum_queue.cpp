/*
 * A ring of kSlots copies of spectrum bins, passed from one writer thread to one reader thread.
 * Two counters, write_ and read_, only ever grow, and the slot used is the counter modulo kSlots.
 * Each successful push adds one to an eventfd counter, so the reader's event loop wakes. The
 * reader calls acknowledge() to reset that counter and then pops until the ring is empty.
 */
#include "receiver/spectrum_queue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <stdexcept>

namespace zerbin {

SpectrumQueue::SpectrumQueue()
    : slots_(std::make_unique<SpectrumBins[]>(kSlots)),
      wake_up_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (wake_up_ < 0) throw std::runtime_error("cannot make the spectrum's wake-up descriptor");
}

SpectrumQueue::~SpectrumQueue() { close(wake_up_); }

bool SpectrumQueue::push(const SpectrumBins& bins) {
  const std::uint32_t w = write_.load(std::memory_order_relaxed);
  // Unsigned subtraction gives the fill level even after the counters wrap, because 8 divides
  // 2^32: with w = 3 and read_ = 0xFFFFFFFB the difference is 8, so the ring is full.
  if (w - read_.load(std::memory_order_acquire) == kSlots) {
    left_out_.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  slots_[w % kSlots] = bins;
  // The release store makes the copied slot visible before the reader's acquire load sees the new
  // count.
  write_.store(w + 1, std::memory_order_release);
  const std::uint64_t one = 1;
  // A full counter (never, in practice) still leaves it readable.
  [[maybe_unused]] const ssize_t written = write(wake_up_, &one, sizeof one);
  return true;
}

bool SpectrumQueue::pop(SpectrumBins& out) {
  const std::uint32_t r = read_.load(std::memory_order_relaxed);
  if (r == write_.load(std::memory_order_acquire)) return false;
  out = slots_[r % kSlots];
  read_.store(r + 1, std::memory_order_release);
  return true;
}

void SpectrumQueue::acknowledge() {
  std::uint64_t count = 0;
  // Reading an eventfd returns its summed count and resets it to zero; with EFD_NONBLOCK, a read
  // at zero fails at once instead of waiting.
  [[maybe_unused]] const ssize_t got = read(wake_up_, &count, sizeof count);
}

}  // namespace zerbin
