#pragma once

// Watches the receiver's input for the I/Q balance: after every buffer it
// adds the spectrum capture's bin powers to an average over about one
// second and measures the image rejection on it, and it keeps the most
// recent raw frames for a trim search. Fixed-size storage only: it runs
// inside the signal path's buffer handler.

#include <array>
#include <cstdint>
#include <vector>

#include "dsp/fft.h"
#include "dsp/image_rejection.h"
#include "receiver/capture_tap.h"
#include "receiver/receiver_state.h"

namespace zerbin {

inline constexpr std::int32_t kBalanceAverageBuffers = 8;  // one second of buffers
inline constexpr std::int32_t kBalanceRecentFrames = 8192;
inline constexpr std::int32_t kBalanceMaxSignals = 64;

// The rejection over every signal measured: the worst, and the median.
struct RejectionSpread {
  std::int32_t count = 0;  // signals measured; none: the two figures mean nothing
  double worst_db = 0.0;
  double median_db = 0.0;
};

class IqBalanceMonitor : public CaptureTap {
 public:
  explicit IqBalanceMonitor(const ReceiverState& state);

  void buffer_done(const std::uint8_t* raw, std::int32_t size, const SpectrumBins& bins,
                   std::int32_t points) override;

  // The measurement on the buffers since the trim last changed (at most
  // about one second of them).
  const ImageMeasurement& latest() const { return latest_; }
  // Every signal on the same average (measure_every_image_rejection), from
  // the lowest offset up, and their spread.
  const ImageMeasurement* every() const { return every_.data(); }
  std::int32_t every_count() const { return every_count_; }
  RejectionSpread spread() const;
  std::int32_t averaged_buffers() const { return history_count_; }

  // Counts every buffer seen, for callers that show results less often.
  std::int64_t buffers_seen() const { return buffers_seen_; }

  // The most recent raw frames, oldest first, interleaved I, Q.
  std::vector<std::int16_t> recent_frames() const;

 private:
  void remember_raw(const std::uint8_t* raw, std::int32_t frames);

  const ReceiverState& state_;
  ImageMeasurement latest_;
  std::array<ImageMeasurement, kBalanceMaxSignals> every_{};
  std::int32_t every_count_ = 0;
  std::int64_t buffers_seen_ = 0;

  // Bin powers of the last buffers, a ring; cleared when the trim changes,
  // so the average never mixes two trims.
  std::array<std::array<double, kMaxCapturePoints>, kBalanceAverageBuffers> history_{};
  std::int32_t history_count_ = 0;
  std::int32_t history_next_ = 0;
  double averaged_gain_ = 0.0;
  std::int32_t averaged_delay_ = 0;

  SpectrumArray sum_{};
  SpectrumArray scratch_{};  // the measurements' own

  std::array<std::int16_t, 2 * kBalanceRecentFrames> recent_{};
  std::int32_t recent_next_ = 0;
  std::int32_t recent_count_ = 0;
};

}  // namespace zerbin
