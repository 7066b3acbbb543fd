#pragma once

// Finding the trim slider positions (I gain, I/Q skew) that give the best
// image rejection on the signal in a short piece of recorded input.
//
// Each candidate pair of positions is tried off the signal path: a trim
// pair is designed with design_delay_pair exactly as the delay slider
// designs it, the recorded frames go through it with fir_step exactly as
// the signal path sends them, and the image is measured on the result.
// So the positions found give, live, the rejection measured here.
//
// The search runs one candidate per step(), so a caller on the UI thread
// spreads it over several event-loop turns and the audio never waits.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/dspfil.h"
#include "dsp/fft.h"
#include "platform/numtext/round_half_even.h"
#include "dsp/image_rejection.h"

namespace zerbin {

// Positions of the gain slider kfbar (gain x 10000) and of the delay
// slider delbar (0.1 us).
struct TrimPositions {
  std::int32_t gain = 10000;
  std::int32_t delay = 0;
  bool operator==(const TrimPositions&) const = default;
};

// The sliders' ranges.
struct TrimLimits {
  std::int32_t gain_min = 2000, gain_max = 18000;
  std::int32_t delay_min = -200, delay_max = 200;
};

// The gain a kfbar position stands for, as the gain slider sets it.
inline double gain_at_position(std::int32_t position) { return position / 10000.0; }

// The kfbar position nearest to a gain, inside min..max: the inverse of
// gain_at_position for every position.
inline std::int32_t trim_gain_position(double gain, std::int32_t min, std::int32_t max) {
  const double position = round_half_even(gain * 10000.0);
  return static_cast<std::int32_t>(
      std::clamp(position, static_cast<double>(min), static_cast<double>(max)));
}

// Points of each transform and the frames a search takes at most.
inline constexpr std::int32_t kTrimPoints = 1024;
inline constexpr std::int32_t kTrimWarmUpFrames = 64;
inline constexpr std::int32_t kSearchBlocks = 4;
inline constexpr std::int32_t kSearchFrames = kTrimWarmUpFrames + kSearchBlocks * kTrimPoints;

// Runs a copy of recorded frames through candidate trim pairs.
class TrimEvaluator {
 public:
  // interleaved: I, Q, I, Q ... 16-bit frames as recorded (before the gain).
  // Uses whole blocks of kTrimPoints after a warm-up; at most max_blocks.
  TrimEvaluator(std::int32_t rate, const std::int16_t* interleaved, std::int32_t frames,
                std::int32_t max_blocks = kSearchBlocks);

  // Enough frames for at least one block.
  bool usable() const { return blocks_ > 0; }
  std::int32_t rate() const { return rate_; }

  // Summed bin powers of the frames trimmed with these positions (or with
  // any gain, as zerbin.ini may hold one between two slider positions).
  const SpectrumArray& power_with(TrimPositions p);
  const SpectrumArray& power_with(double gain, std::int32_t delay);
  ImageMeasurement measure(TrimPositions p);
  ImageMeasurement measure(double gain, std::int32_t delay);
  double image_to_signal(TrimPositions p, std::int32_t bin);

 private:
  std::int32_t rate_;
  std::int32_t blocks_;
  std::vector<std::int16_t> frames_;
  FilterArray i_coef_{}, q_coef_{}, i_line_{}, q_line_{};
  SpectrumArray re_{}, im_{}, power_{};
  SpectrumArray scratch_{};  // the measurements' own
};

struct TrimSearchResult {
  bool usable = false;          // a signal strong enough was there
  TrimPositions best;           // the positions to move the sliders to
  ImageMeasurement before;      // with the starting positions
  ImageMeasurement after;       // with best
  std::int32_t evaluations = 0; // candidate pairs tried
};

class TrimSearch {
 public:
  TrimSearch(TrimEvaluator& evaluator, TrimPositions start, TrimLimits limits = {});
  ~TrimSearch();
  TrimSearch(const TrimSearch&) = delete;
  TrimSearch& operator=(const TrimSearch&) = delete;

  // Tries one candidate; false once the search has ended.
  bool step();
  bool finished() const;
  const TrimSearchResult& result() const;

  // Runs every step at once (the offline tool, the tests).
  const TrimSearchResult& run_to_end();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zerbin
