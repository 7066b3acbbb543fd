#pragma once

// Automatic gain control for the 8000 Hz audio: follows the peaks of the
// signal and brings them to about -12 dBFS. The samples are delayed by a
// short look-ahead so that the gain is already down when a sudden peak
// comes out (no sample beyond full scale on a 40 dB step); once the signal
// falls the gain holds for a hang time and then rises slowly, so speech
// and CW keying do not pump. Fixed-size state, nothing allocated.

#include <array>
#include <cstdint>

namespace zerbin {

enum class AgcSpeed { kSlow, kFast };

struct AgcTiming {
  double hang_s;          // gain held after the signal falls
  double decay_db_per_s;  // then the gain rises at this rate
};

// Slow for SSB, fast for CW (shorter hang, quicker recovery).
AgcTiming agc_timing(AgcSpeed speed);

inline constexpr double kAgcTargetDbfs = -12.0;
inline constexpr double kAgcMaxGainDb = 50.0;
inline constexpr int kAgcLookAhead = 32;  // samples: 4 ms at 8000 Hz

class Agc {
 public:
  explicit Agc(AgcSpeed speed = AgcSpeed::kSlow, double rate = 8000.0);

  // Back to the start: no samples in the look-ahead, gain at its ceiling.
  void reset();
  void set_speed(AgcSpeed speed);

  // In place; the output lags the input by kAgcLookAhead samples.
  void process(std::int16_t* samples, std::int32_t count);

  double gain_db() const;

 private:
  double rate_;
  AgcTiming timing_{};
  double target_ = 0;      // peak amplitude wanted
  double max_gain_ = 0;
  double attack_ = 0;      // share of the distance covered per sample
  double decay_step_ = 0;  // gain factor per sample while rising
  std::int32_t hang_samples_ = 0;

  double gain_ = 0;
  std::int32_t hang_left_ = 0;
  std::array<double, kAgcLookAhead> line_{};
  int pos_ = 0;
};

}  // namespace zerbin
