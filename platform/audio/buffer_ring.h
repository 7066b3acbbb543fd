#pragma once

// The ring of buffers every audio component works through: NumBuffers
// buffers of BufferSize bytes, used strictly in ring order. A buffer whose
// handler returned false leaves the ring for good; the stream ends when
// none is left.

#include <cstdint>
#include <vector>

namespace zerbin {

class BufferRing {
 public:
  // Allocates the buffers (zeroed); all of them are in the ring.
  void allocate(int count, std::int32_t bytes);
  void release();

  int count() const { return static_cast<int>(buffers_.size()); }
  std::int32_t bytes() const { return bytes_; }
  std::uint8_t* data(int index) { return buffers_[index].data(); }

  bool in_ring(int index) const { return in_ring_[index] != 0; }
  void remove(int index);
  bool empty() const { return left_ == 0; }

  // The buffer after `index` in ring order that is still in the ring;
  // -1 when the ring is empty. next(-1) is the first one.
  int next(int index) const;

 private:
  std::vector<std::vector<std::uint8_t>> buffers_;
  std::vector<char> in_ring_;
  std::int32_t bytes_ = 0;
  int left_ = 0;
};

}  // namespace zerbin
