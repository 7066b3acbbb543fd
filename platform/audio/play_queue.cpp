/*
 * A fixed-size circular queue of filled ring buffers, each stamped with the running frame total at
 * its end, plus the handler calls that fill them. refill raises OnFillBuffer inside an EventGate
 * scope, then either queues the buffer's whole frames or takes the buffer out of the ring;
 * fill_ring_at_start runs refill over the ring in order.
 */
#include "platform/audio/play_queue.h"

#include <algorithm>

#include "platform/audio/event_gate.h"

namespace zerbin {

void PlayQueue::reset(int capacity) {
  // At least one slot, so the modulo in push and at never divides by zero.
  items_.assign(std::max(capacity, 1), QueuedBuffer{});
  head_ = 0;
  count_ = 0;
  total_ = 0;
}

void PlayQueue::push(int index, std::int32_t frames) {
  total_ += frames;
  // push does not check count_ against capacity; the caller must never queue more buffers than
  // reset gave slots.
  QueuedBuffer& b = items_[(head_ + count_) % items_.size()];
  b = QueuedBuffer{index, frames, 0, total_};
  ++count_;
}

QueuedBuffer PlayQueue::pop() {
  const QueuedBuffer b = items_[head_];
  head_ = (head_ + 1) % static_cast<int>(items_.size());
  --count_;
  return b;
}

bool refill(TAudioOut& out, BufferRing& ring, PlayQueue& queue, int index,
            int bytes_per_frame) {
  std::int32_t size = ring.bytes();
  bool keep = true;
  {
    EventGate::Scope handler_running;
    if (out.OnFillBuffer) keep = out.OnFillBuffer(ring.data(index), size);
  }
  if (keep) {
    size = std::clamp(size, 0, ring.bytes());
    // Integer division drops a partial frame: 1001 bytes at 4 bytes a frame queue 250 frames.
    queue.push(index, size / bytes_per_frame);
  } else {
    ring.remove(index);
  }
  return keep;
}

bool fill_ring_at_start(TAudioOut& out, BufferRing& ring, PlayQueue& queue,
                        int bytes_per_frame) {
  for (int index = 0; index < ring.count(); ++index) {
    if (!refill(out, ring, queue, index, bytes_per_frame) && index == 0) {
      return false;
    }
  }
  return true;
}

}  // namespace zerbin
