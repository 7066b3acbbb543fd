/*
 * Keeps each buffer with an in-ring flag and a count of those left, so empty() needs no scan;
 * next() walks the flags past removed buffers.
 */
#include "platform/audio/buffer_ring.h"

namespace zerbin {

void BufferRing::allocate(int count, std::int32_t bytes) {
  buffers_.assign(count, std::vector<std::uint8_t>(bytes, 0));
  in_ring_.assign(count, 1);
  bytes_ = bytes;
  left_ = count;
}

void BufferRing::release() {
  buffers_.clear();
  in_ring_.clear();
  bytes_ = 0;
  left_ = 0;
}

void BufferRing::remove(int index) {
  if (in_ring_[index]) {
    in_ring_[index] = 0;
    --left_;
  }
}

int BufferRing::next(int index) const {
  const int n = count();
  for (int step = 1; step <= n; ++step) {
    // With 4 buffers, next(3) tries 0, 1, 2, then 3 itself.
    const int candidate = ((index + step) % n + n) % n;
    if (in_ring_[candidate]) return candidate;
  }
  return -1;
}

}  // namespace zerbin
