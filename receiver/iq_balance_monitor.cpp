/*
 * Keeps two rings: one of raw frames for a later trim search, and one of per-buffer bin powers
 * whose sum feeds the image-rejection measurements. buffer_done feeds both rings and measures
 * again after each buffer. The power ring starts over whenever the state's gain or delay differs
 * from the pair it was averaged under.
 */
#include "receiver/iq_balance_monitor.h"

#include <algorithm>

namespace zerbin {

IqBalanceMonitor::IqBalanceMonitor(const ReceiverState& state) : state_(state) {}

void IqBalanceMonitor::remember_raw(const std::uint8_t* raw, std::int32_t frames) {
  for (std::int32_t f = 0; f < frames; ++f) {
    const std::uint8_t* p = raw + 4 * static_cast<std::ptrdiff_t>(f);
    // The cast to int16 turns the assembled 0..65535 value into a signed sample, so the bytes FF
    // FF read as -1.
    recent_[2 * recent_next_] = static_cast<std::int16_t>(p[0] | (p[1] << 8));
    recent_[2 * recent_next_ + 1] = static_cast<std::int16_t>(p[2] | (p[3] << 8));
    recent_next_ = (recent_next_ + 1) % kBalanceRecentFrames;
  }
  // The count stops at the ring size: after 10000 frames it stays 8192, and the oldest frames have
  // been overwritten.
  recent_count_ = std::min(kBalanceRecentFrames, recent_count_ + frames);
}

std::vector<std::int16_t> IqBalanceMonitor::recent_frames() const {
  std::vector<std::int16_t> out;
  out.reserve(2 * static_cast<std::size_t>(recent_count_));
  // Steps back recent_count_ slots from the write position; adding the ring size keeps the operand
  // non-negative before %. For example, next 100 and count 8192 give (100 - 8192 + 8192) % 8192 =
  // 100.
  std::int32_t f = (recent_next_ - recent_count_ + kBalanceRecentFrames) % kBalanceRecentFrames;
  for (std::int32_t n = 0; n < recent_count_; ++n) {
    out.push_back(recent_[2 * f]);
    out.push_back(recent_[2 * f + 1]);
    f = (f + 1) % kBalanceRecentFrames;
  }
  return out;
}

void IqBalanceMonitor::buffer_done(const std::uint8_t* raw, std::int32_t size,
                                   const SpectrumBins& bins, std::int32_t points) {
  ++buffers_seen_;
  // size is in bytes, at 4 per frame.
  remember_raw(raw, size / 4);
  // The cap keeps the copy within one history slot.
  points = std::min(points, kMaxCapturePoints);

  if (state_.iq_gain != averaged_gain_ || state_.iq_delay != averaged_delay_) {
    history_count_ = 0;
    averaged_gain_ = state_.iq_gain;
    averaged_delay_ = state_.iq_delay;
  }

  auto& slot = history_[history_next_];
  std::copy(bins.power.begin(), bins.power.begin() + points, slot.begin());
  history_next_ = (history_next_ + 1) % kBalanceAverageBuffers;
  history_count_ = std::min(kBalanceAverageBuffers, history_count_ + 1);

  std::fill(sum_.begin(), sum_.begin() + points, 0.0);
  for (std::int32_t b = 0; b < history_count_; ++b) {
    // b = 0 is the slot just written; after a reset only the buffers since then are summed.
    const auto& h = history_[(history_next_ - 1 - b + kBalanceAverageBuffers) %
                             kBalanceAverageBuffers];
    for (std::int32_t k = 0; k < points; ++k) sum_[k] += h[k];
  }
  latest_ = measure_image_rejection(sum_, points, state_.sample_rate, scratch_);
  every_count_ = measure_every_image_rejection(sum_, points, state_.sample_rate, every_.data(),
                                               kBalanceMaxSignals, scratch_);
}

RejectionSpread IqBalanceMonitor::spread() const {
  RejectionSpread s;
  s.count = every_count_;
  if (every_count_ == 0) return s;
  std::array<double, kBalanceMaxSignals> db{};
  for (std::int32_t k = 0; k < every_count_; ++k) db[k] = every_[k].rejection_db;
  std::sort(db.begin(), db.begin() + every_count_);
  s.worst_db = db[0];
  // The lower middle of an even count: the median never flatters.
  s.median_db = db[(every_count_ - 1) / 2];
  return s;
}

}  // namespace zerbin
