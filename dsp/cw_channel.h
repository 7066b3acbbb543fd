#pragma once

// One CW signal's narrow channel for the skimmer: a mixer that brings the
// signal to 0 Hz, then three decimating low-pass stages down to 500 Hz,
// and the envelope of what is left.
//
// Why per-signal mixers and not a polyphase filter bank: a bank fixes the
// channels on a grid, so a signal between two channels, or drifting across
// them, is cut in half; here each channel sits on its signal and follows
// it. The stages keep it cheap: the mixer is the only work at the input
// rate (one complex multiply per sample), the first filter forms one
// output in every rate/4000 inputs, the narrow one runs at 1000 Hz. With
// 30 signals this is far below what a bank's transform would save.
//
// The last stage passes +-20 Hz and stops +-45 Hz by 60 dB: a neighbour 60
// Hz away is gone, while the keying of 45 WPM (a dit of 27 ms) still gets
// through. A frequency-locked loop on the last stage's output pulls the
// mixer onto the signal, so drift stays in the passband.
//
// Set-up designs the filters; process() allocates nothing.

#include <complex>
#include <cstdint>

#include "dsp/decimating_fir.h"

namespace zerbin {

class CwChannel {
 public:
  static constexpr std::int32_t kEnvelopeRate = 500;
  static constexpr std::int32_t kMaxBlock = 1024;  // input frames per process()

  // Designs the filters for an input rate (a multiple of 4000 Hz, 8000 to
  // 192000). False when the rate is not one of those.
  bool set_up(std::int32_t rate);

  // Starts afresh on a signal at offset_hz from the band's centre.
  void start(double offset_hz);

  // Takes up to kMaxBlock frames; writes the envelope (magnitude, 500 Hz)
  // to `envelope` (room for frames / (rate / 500) + 1 values); returns how
  // many it wrote.
  std::int32_t process(const std::complex<float>* in, std::int32_t frames, float* envelope);

  // Whether the mixer follows the signal (on after start()). Off while the
  // signal is silent: the loop would otherwise walk off towards whatever
  // is strongest in the channel, such as a neighbour's skirt.
  void set_following(bool on) { following_ = on; }

  // Where the mixer stands now (follows the signal's drift).
  double offset_hz() const { return offset_hz_; }

  // The channel's noise bandwidth (both sides of 0 Hz): white noise of
  // density N0 gives envelope power N0 times this.
  double noise_bandwidth_hz() const { return noise_bandwidth_hz_; }

 private:
  void set_mixer(double offset_hz);
  void follow(const double* z, std::int32_t count);

  std::int32_t rate_ = 0;
  double offset_hz_ = 0.0;
  double noise_bandwidth_hz_ = 0.0;
  std::complex<double> phasor_{1.0, 0.0};
  std::complex<double> step_{1.0, 0.0};
  DecimatingFir<2> first_;   // rate -> 4000 Hz
  DecimatingFir<2> second_;  // 4000 -> 1000 Hz
  DecimatingFir<2> third_;   // 1000 -> 500 Hz, the narrow one
  double mixed_[2 * kMaxBlock];
  double at_4000_[2 * (kMaxBlock / 2 + 1)];
  double at_1000_[2 * (kMaxBlock / 8 + 1)];
  double at_500_[2 * (kMaxBlock / 16 + 1)];
  // The frequency-locked loop: the sum of z[n] conj z[n-1] over a stretch.
  std::complex<double> last_{0.0, 0.0};
  std::complex<double> turn_{0.0, 0.0};
  std::int32_t turn_count_ = 0;
  bool following_ = true;
};

}  // namespace zerbin
