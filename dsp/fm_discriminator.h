#pragma once

// The FM detector and its de-emphasis.
//
// FmDiscriminator: the angle between each complex sample and the one
// before it (atan2 of the product with the previous sample's conjugate),
// as Hz. The angle does not depend on the signal's level, so no limiter is
// needed, and a sample of 0 gives 0 Hz. It also keeps the average power of
// its input, so the squelch can tell a dead channel (nothing at all, as
// digital silence) from one with a signal or noise. The angles come four
// at a time from fm_angles (dsp/fm_angles.h).
//
// Deemphasis: narrow FM's 6 dB per octave de-emphasis from kCornerHz, the
// mirror of the transmitter's pre-emphasis, which the noise of the
// discriminator (rising with frequency) needs. Its gain is 1 at 1 kHz,
// where FM deviation is stated, so a 1 kHz tone keeps its level.
//
// Fixed size, nothing allocated.

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>

#include "dsp/fm_angles.h"

namespace zerbin {

class FmDiscriminator {
 public:
  static constexpr double kPowerTimeS = 0.005;
  // The power's one-pole takes its samples in groups of this many, so its
  // chain from step to step is one product and one sum a group.
  static constexpr std::int32_t kPowerGroup = 4;

  void set_rate(double rate) {
    to_hz_ = rate / (2.0 * std::numbers::pi);
    // y += a (x - y) once per sample, kPowerGroup samples at a time:
    // y' = (1 - a)^4 y + a ((1 - a)^3 x0 + (1 - a)^2 x1 + (1 - a) x2 + x3).
    const double a = 1.0 - std::exp(-1.0 / (kPowerTimeS * rate));
    double weight = a;
    for (std::int32_t k = kPowerGroup - 1; k >= 0; --k) {
      power_weight_[k] = weight;
      weight *= 1.0 - a;
    }
    power_decay_ = weight / a;
    reset();
  }
  void reset() {
    prev_re_ = prev_im_ = power_ = 0.0;
    in_group_ = 0;
  }

  // `count` complex samples (I, Q interleaved) in, their frequency in Hz out.
  void process(const double* iq, std::int32_t count, double* hz) {
    if (count <= 0) return;
    angles_(iq, count, prev_re_, prev_im_, to_hz_, hz);
    // The power (in a register: the output may lie anywhere). A group is
    // summed when its last sample comes, however the samples were split
    // between calls.
    double power = power_;
    std::int32_t n = 0;
    for (; n < count && in_group_ > 0; ++n) power = take_power(iq + 2 * n, power);
    for (; n + kPowerGroup <= count; n += kPowerGroup) {
      power = group_power(power, squared(iq + 2 * n), squared(iq + 2 * n + 2),
                          squared(iq + 2 * n + 4), squared(iq + 2 * n + 6));
    }
    for (; n < count; ++n) power = take_power(iq + 2 * n, power);
    power_ = power;
    prev_re_ = iq[2 * count - 2];
    prev_im_ = iq[2 * count - 1];
  }

  // The input's average power (units of the input squared), as of the
  // last whole group.
  double power() const { return power_; }

 private:
  static double squared(const double* z) { return z[0] * z[0] + z[1] * z[1]; }
  double group_power(double power, double x0, double x1, double x2, double x3) const {
    return power_decay_ * power + ((power_weight_[0] * x0 + power_weight_[1] * x1) +
                                   (power_weight_[2] * x2 + power_weight_[3] * x3));
  }
  // One sample into the group being filled; the power once it is whole.
  double take_power(const double* z, double power) {
    group_[in_group_] = squared(z);
    if (++in_group_ < kPowerGroup) return power;
    in_group_ = 0;
    return group_power(power, group_[0], group_[1], group_[2], group_[3]);
  }

  FmAnglesFunction angles_ = fm_angles_for(simd_level_best());
  double to_hz_ = 1.0;
  std::array<double, kPowerGroup> power_weight_{};
  double power_decay_ = 1.0;
  double prev_re_ = 0.0, prev_im_ = 0.0;
  double power_ = 0.0;
  std::array<double, kPowerGroup> group_{};
  std::int32_t in_group_ = 0;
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
