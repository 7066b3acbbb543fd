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
    if (count <= 0) return;
    const double to_hz = to_hz_;
    hz[0] = angle_hz(iq[0], iq[1], prev_re_, prev_im_, to_hz);
    // Each angle needs only its sample and the one before, so two are
    // formed at once (the same bits as one by one). The power's one-pole,
    // the only chain from sample to sample, runs on its own.
    std::int32_t n = 1;
    for (; n + 2 <= count; n += 2) {
      Atan2Lanes re, im, prev_re, prev_im;
      for (int l = 0; l < 2; ++l) {
        re[l] = iq[2 * (n + l)];
        im[l] = iq[2 * (n + l) + 1];
        prev_re[l] = iq[2 * (n + l) - 2];
        prev_im[l] = iq[2 * (n + l) - 1];
      }
      const Atan2Lanes p_re = re * prev_re + im * prev_im;
      const Atan2Lanes p_im = im * prev_re - re * prev_im;
      const Atan2Lanes angle = fast_atan2_lanes(p_im, p_re) * to_hz;
      for (int l = 0; l < 2; ++l) hz[n + l] = angle[l];
    }
    for (; n < count; ++n) {
      hz[n] = angle_hz(iq[2 * n], iq[2 * n + 1], iq[2 * n - 2], iq[2 * n - 1], to_hz);
    }
    const double coeff = power_coeff_;
    double power = power_;  // in a register: the output may lie anywhere
    for (std::int32_t n = 0; n < count; ++n) {
      const double re = iq[2 * n], im = iq[2 * n + 1];
      power += coeff * (re * re + im * im - power);
    }
    power_ = power;
    prev_re_ = iq[2 * count - 2];
    prev_im_ = iq[2 * count - 1];
  }

  // The input's average power (units of the input squared).
  double power() const { return power_; }

 private:
  static double angle_hz(double re, double im, double prev_re, double prev_im, double to_hz) {
    // z * conj(z_prev)
    const double p_re = re * prev_re + im * prev_im;
    const double p_im = im * prev_re - re * prev_im;
    return fast_atan2(p_im, p_re) * to_hz;
  }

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
    // The state in a local: a store through `samples` might otherwise
    // reach the member, so it would be written and read back every sample.
    const double a = a_, gain = gain_;
    double y = y_;
    for (std::int32_t n = 0; n < count; ++n) {
      y += a * (samples[n] - y);
      samples[n] = y * gain;
    }
    y_ = y;
  }

 private:
  double a_ = 1.0;
  double gain_ = 1.0;
  double y_ = 0.0;
};

}  // namespace zerbin
