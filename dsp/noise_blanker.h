#pragma once

// Noise blanker for the I/Q input, at the input rate and before any
// filter, where an impulse (a power-line or ignition click: 50 us to 2 ms)
// is still as short as it arrived; the channel filters would stretch it to
// their own length and bury the signal under it. A frame whose power rises
// the user's level (in dB) above the average power of the frames not
// blanked (held to at most 20 dB over the median power) starts a stretch,
// which goes on while the power stays above half the level (in dB),
// through dips shorter than the guard; a stretch that ends within
// kLongestImpulseSeconds is blanked, with kGuardSeconds either side for
// its rise and fall. A stretch that lasts longer is a signal getting
// stronger, not an impulse: it is let through and the average takes the
// level it came to, so a strong station keying up is never cut. A blanked
// stretch is not set to 0 but filled from the frames around it
// (dsp/gap_fill.h): clicks of 1-2 ms at 100-200 a second would otherwise
// take a tenth of the signal's power or more with them. To know that a
// stretch is short in time, and to have a few clean frames after it to
// fill from, the frames go through a delay of kLongestImpulseSeconds plus
// the guards and kGapOrder frames (3 ms at 48000 Hz, 5 ms at 8000 Hz).
// Fixed-size state; nothing allocated.

#include <array>
#include <cstdint>

#include "dsp/gap_fill.h"

namespace zerbin {

// A block of I/Q frames as the sound card delivers them: 16-bit
// little-endian I, then Q. The blanker works on it in place.
struct RecordedFrames {
  std::uint8_t* bytes;
  std::int32_t frames;
};

inline constexpr double kBlankerDefaultDb = 20.0;
inline constexpr double kBlankerMinDb = 6.0;
inline constexpr double kBlankerMaxDb = 40.0;
inline constexpr double kLongestImpulseSeconds = 0.0025;
inline constexpr double kGuardSeconds = 0.00005;
inline constexpr double kBlankerMaxRate = 192000.0;
// A stretch, once started, goes on while the power stays above this share
// of the level (in dB): a click that rings and dies away is blanked down
// to near the signal, not only its loud start.
inline constexpr double kTailShare = 0.5;
// The gap's predictor: its order, the history it is fitted on (at most
// kGapFitMax frames) and how long a prediction from one side alone is held
// before it fades.
inline constexpr int kGapOrder = 16;
inline constexpr double kGapFitSeconds = 0.008;
inline constexpr double kGapHoldSeconds = 0.001;

class NoiseBlanker {
 public:
  NoiseBlanker();

  // The input's sample rate (up to kBlankerMaxRate) and the level in dB
  // (kBlankerMinDb .. kBlankerMaxDb); starts afresh when either changes.
  void configure(double sample_rate, double level_db);
  void reset();
  void process(RecordedFrames block);

  // The delay it adds, in frames.
  std::int32_t delay_frames() const { return delay_; }
  // Frames blanked (and filled) since the start.
  std::int64_t blanked_frames() const { return blanked_; }

 private:
  // Holds the delay and the history the gap's fit needs, at the highest rate.
  static constexpr int kRing = 2048;

  void end_stretch();
  // Blanks the frames of a stretch too long for a click that stand the
  // level above `level`, with their guards.
  void blank_risen_over(double level);
  // Fills the gap that starts at ring index `out`; returns its length.
  std::int32_t fill_gap(std::int32_t out);

  double rate_ = 0.0;
  double level_db_ = 0.0;
  double threshold_ = 0.0;  // power ratio that starts a stretch
  double tail_ = 0.0;       // power ratio that keeps it going
  double rise_ = 0.0, fall_ = 0.0;  // share of a new frame in the average
  double median_step_ = 0.0;        // share the median moves by in a frame
  std::int32_t longest_ = 0, guard_ = 0, delay_ = 0;
  std::int32_t fit_ = 0, hold_ = 0;  // frames

  std::array<std::int16_t, 2 * kRing> frames_{};  // I, Q
  std::array<std::uint8_t, kRing> blank_{};
  std::int32_t newest_ = 0;     // ring index of the latest frame
  double average_ = 0.0;        // power of the frames not blanked
  bool started_ = false;
  double median_ = 0.0;         // follows the median power of all frames
  std::int32_t warming_ = 0;    // frames in which the average drops at once to a lower frame
  std::int32_t stretch_ = 0;    // frames of the stretch so far (0: none)
  std::int32_t quiet_ = 0;      // frames below the threshold since it was last above
  std::int64_t blanked_ = 0;
  std::int32_t filling_ = 0;    // frames of the filled gap still to go out
  GapFill gap_;
};

}  // namespace zerbin
