#pragma once

// The FM detector and its de-emphasis.
//
// FmDiscriminator: the angle between each complex sample and the one
// before it (atan2 of the product with the previous sample's conjugate),
// as Hz. The angle does not depend on the signal's level, so no limiter is
// needed, and a sample of 0 gives 0 Hz. It also keeps the average power of
// its input, so the squelch can tell a dead channel (nothing at all, as
// digital silence) from one with a signal or noise.
//
// Deemphasis: narrow FM's 6 dB per octave de-emphasis from kCornerHz, the
// mirror of the transmitter's pre-emphasis, which the noise of the
// discriminator (rising with frequency) needs. Its gain is 1 at 1 kHz,
// where FM deviation is stated, so a 1 kHz tone keeps its level.
//
// Fixed size, nothing allocated.

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>

#include "dsp/fast_atan2.h"

namespace zerbin {

class FmDiscriminator {
 public:
  static constexpr double kPowerTimeS = 0.005;

  void set_rate(double rate) {
    to_hz_ = rate / (2.0 * std::numbers::pi);
    power_coeff_ = 1.0 - std::exp(-1.0 / (kPowerTimeS * rate));
    reset();
  }
  void reset() { prev_re_ = prev_im_ = power_ = 0.0; }

  // `count` complex samples (I, Q interleaved) in, their frequency in Hz out.
  void process(const double* iq, std::int32_t count, double* hz) {
    for (std::int32_t n = 0; n < count; ++n) {
      const double re = iq[2 * n], im = iq[2 * n + 1];
      // z * conj(z_prev)
      const double p_re = re * prev_re_ + im * prev_im_;
      const double p_im = im * prev_re_ - re * prev_im_;
      hz[n] = fast_atan2(p_im, p_re) * to_hz_;
      power_ += power_coeff_ * (re * re + im * im - power_);
      prev_re_ = re;
      prev_im_ = im;
    }
  }

  // The input's average power (units of the input squared).
  double power() const { return power_; }

 private:
  double to_hz_ = 1.0;
  double power_coeff_ = 0.0;
  double prev_re_ = 0.0, prev_im_ = 0.0;
  double power_ = 0.0;
};

class Deemphasis {
 public:
  static constexpr double kCornerHz = 300.0;  // 530 us
  static constexpr double kUnityHz = 1000.0;

  void set_rate(double rate) {
    const double w = 2.0 * std::numbers::pi;
    a_ = 1.0 - std::exp(-w * kCornerHz / rate);
    // The one-pole's gain at 1 kHz, made 1.
    const std::complex<double> z1 = std::polar(1.0, -w * kUnityHz / rate);
    gain_ = std::abs((1.0 - (1.0 - a_) * z1) / a_);
    reset();
  }
  void reset() { y_ = 0.0; }

  void process(double* samples, std::int32_t count) {
    for (std::int32_t n = 0; n < count; ++n) {
      y_ += a_ * (samples[n] - y_);
      samples[n] = y_ * gain_;
    }
  }

 private:
  double a_ = 1.0;
  double gain_ = 1.0;
  double y_ = 0.0;
};

}  // namespace zerbin
