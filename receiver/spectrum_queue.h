#pragma once

// The spectrum's way from the audio thread to the window's thread: each
// input buffer's bins, in order, through a ring of fixed slots with one
// writer (the signal path) and one reader (the window). Nothing is
// allocated and nothing waits on either side; a descriptor becomes
// readable when bins arrive, for the reader's event loop to watch.

#include <atomic>
#include <cstdint>
#include <memory>

#include "dsp/spectrum.h"

namespace zerbin {

class SpectrumQueue {
 public:
  // A second of pictures at eight a second: the window may fall that far
  // behind before bins are left out.
  static constexpr std::uint32_t kSlots = 8;

  SpectrumQueue();  // the slots and the descriptor, made once
  ~SpectrumQueue();
  SpectrumQueue(const SpectrumQueue&) = delete;
  SpectrumQueue& operator=(const SpectrumQueue&) = delete;

  // Writer: a copy of `bins` at the back, and the descriptor made
  // readable. With every slot taken they are left out (counted) and false
  // is returned.
  bool push(const SpectrumBins& bins);

  // Reader: the oldest bins into `out` and true, or false when empty.
  bool pop(SpectrumBins& out);

  // Readable while bins may be waiting; the reader calls acknowledge()
  // and then pops until empty.
  int wake_up_descriptor() const { return wake_up_; }
  void acknowledge();

  std::int64_t left_out() const { return left_out_.load(std::memory_order_relaxed); }

 private:
  std::unique_ptr<SpectrumBins[]> slots_;
  alignas(64) std::atomic<std::uint32_t> read_{0};   // pops so far
  alignas(64) std::atomic<std::uint32_t> write_{0};  // pushes so far
  std::atomic<std::int64_t> left_out_{0};
  int wake_up_ = -1;
};

}  // namespace zerbin
