#pragma once

// The playback side of a buffer ring: the buffers queued for playing, in
// the order they were filled, and the handler calls that fill them. Shared
// by the sound-card output and the WAV-file output, so both keep the same
// rules for Start() and for refilling.

#include <cstdint>
#include <vector>

#include "platform/audio/audio_component.h"
#include "platform/audio/buffer_ring.h"

namespace zerbin {

struct QueuedBuffer {
  int index = 0;                // ring buffer
  std::int32_t frames = 0;      // frames to play, as the handler left Size
  std::int32_t written = 0;     // frames handed to the device so far
  std::int64_t end = 0;         // stream position just after its last frame
};

class PlayQueue {
 public:
  void reset(int capacity);
  void push(int index, std::int32_t frames);
  QueuedBuffer pop();
  bool empty() const { return count_ == 0; }
  int size() const { return count_; }
  QueuedBuffer& at(int k) { return items_[(head_ + k) % items_.size()]; }
  const QueuedBuffer& front() const { return items_[head_]; }
  std::int64_t total_frames() const { return total_; }

 private:
  std::vector<QueuedBuffer> items_;
  int head_ = 0;
  int count_ = 0;
  std::int64_t total_ = 0;
};

// Raises OnFillBuffer for ring buffer `index` and queues it when the
// handler returns true; false takes it out of the ring. A Size beyond the
// buffer is cut to the buffer, and a trailing part of a frame is dropped.
// Returns the handler's result.
bool refill(TAudioOut& out, BufferRing& ring, PlayQueue& queue, int index,
            int bytes_per_frame);

// What Start() does before anything is played: every buffer filled in
// ring order. If the first handler call returns false nothing more is
// filled and the result is false (playback does not start).
bool fill_ring_at_start(TAudioOut& out, BufferRing& ring, PlayQueue& queue,
                        int bytes_per_frame);

}  // namespace zerbin
