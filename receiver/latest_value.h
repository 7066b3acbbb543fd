#pragma once

// A value handed from one thread to another without a lock and without
// allocating: the writer publishes whole values, the reader takes the
// newest one published when it chooses (at a block boundary) and never
// sees one half written. Three slots: the writer's, the reader's, and the
// one between them, which each side swaps with its own atomically. One
// writer and one reader.

#include <array>
#include <atomic>

namespace zerbin {

template <class T>
class LatestValue {
 public:
  // Writer: fill back(), then publish() it.
  T& back() { return slots_[back_]; }
  void publish() { back_ = middle_.exchange(back_ | kFresh, std::memory_order_acq_rel) & kIndex; }

  // Reader: true when a value was published since the last take; front()
  // is then the newest one, and stays as it is until the next take.
  bool take() {
    if ((middle_.load(std::memory_order_relaxed) & kFresh) == 0) return false;
    front_ = middle_.exchange(front_, std::memory_order_acq_rel) & kIndex;
    return true;
  }
  const T& front() const { return slots_[front_]; }

 private:
  static constexpr unsigned kIndex = 3;
  static constexpr unsigned kFresh = 4;
  std::array<T, 3> slots_{};
  unsigned back_ = 0;
  std::atomic<unsigned> middle_{1};
  unsigned front_ = 2;
};

}  // namespace zerbin
