#pragma once

// The squelch of narrow FM: it listens to the discriminator's noise above
// the voice band. A carrier quiets that noise (the stronger the carrier,
// the quieter); without one it is loud, whatever the noise's own level,
// because the discriminator's output does not depend on its input's level.
// So one threshold, in Hz squared of that noise, serves every input level.
//
// The caller feeds, for every kNoiseEvery-th audio sample, one sample of
// the discriminator's output band-passed to kNoiseLowHz and up (decimated
// that far: the power survives the aliasing), and the channel's average
// power. The
// squelch averages the noise power over kAverageS and opens when it falls
// below the open threshold, closes when it rises above the close one (the
// gap between them keeps it from chattering), and fades the audio in and
// out over kRampS so it does not click. A channel whose power is below
// kDeadPower (less than one unit of the 16-bit input: digital silence)
// never opens it.
//
// Fixed size, nothing allocated.

#include <cstdint>

namespace zerbin {

class NoiseSquelch {
 public:
  static constexpr double kNoiseLowHz = 4000.0;
  static constexpr double kAverageS = 0.008;
  static constexpr double kRampS = 0.004;
  static constexpr double kDeadPower = 1.0;
  static constexpr std::int32_t kNoiseEvery = 4;

  // The noise power (Hz squared) below which the squelch opens and above
  // which it closes again, at this audio rate.
  void set(double open_below, double close_above, double rate);
  void reset();

  // Gates `count` audio samples in place; `noise` holds the band-passed
  // discriminator output of each kNoiseEvery-th audio sample since the
  // last reset that falls among them (the last of each group).
  void process(double* audio, const double* noise, std::int32_t count, double channel_power);

  bool open() const { return open_; }
  double noise_power() const { return noise_power_; }

 private:
  double open_below_ = 0.0, close_above_ = 0.0;
  double average_coeff_ = 0.0;
  double ramp_step_ = 1.0;
  double noise_power_ = 0.0;
  double gain_ = 0.0;
  bool open_ = false;
  std::int32_t since_noise_ = 0;  // audio samples since the last noise sample
};

}  // namespace zerbin
