#pragma once

// Noise blanker for the I/Q input, at the input rate and before any
// filter, where an impulse (a power-line or ignition click: 50 us to 2 ms)
// is still as short as it arrived; the channel filters would stretch it to
// their own length and bury the signal under it. A frame whose power rises
// the user's level (in dB) above the average power of the frames not
// blanked starts a stretch, which goes on through dips shorter than the
// guard; a stretch that ends within
// kLongestImpulseSeconds is set to 0, with kGuardSeconds either side for
// its rise and fall. A stretch that lasts longer is a signal getting
// stronger, not an impulse: it is let through and the average takes its
// level, so a strong station keying up is never cut. To know that in time
// the frames go through a delay of kLongestImpulseSeconds plus the guard
// (under 4 ms). Fixed-size state; nothing allocated.

#include <array>
#include <cstdint>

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
  // Frames set to 0 since the start.
  std::int64_t blanked_frames() const { return blanked_; }

 private:
  static constexpr int kRing = 1024;  // > longest impulse + guard at the highest rate

  void end_stretch();

  double rate_ = 0.0;
  double level_db_ = 0.0;
  double threshold_ = 0.0;  // power ratio
  double rise_ = 0.0, fall_ = 0.0;  // share of a new frame in the average
  std::int32_t longest_ = 0, guard_ = 0, delay_ = 0;

  std::array<std::int16_t, 2 * kRing> frames_{};  // I, Q
  std::array<std::uint8_t, kRing> blank_{};
  std::int32_t newest_ = 0;     // ring index of the latest frame
  double average_ = 0.0;        // power of the frames not blanked
  bool started_ = false;
  std::int32_t stretch_ = 0;    // frames of the stretch so far (0: none)
  std::int32_t quiet_ = 0;      // frames below the threshold since it was last above
  double stretch_power_ = 0.0;  // sum over the stretch and its quiet frames
  std::int64_t blanked_ = 0;
};

}  // namespace zerbin
