#include "dsp/carrier_pll.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/fast_atan2.h"

namespace zerbin {

namespace {

constexpr double kDamping = 0.707;
constexpr double kLockTimeS = 0.01;  // the lock detector's time constant
constexpr double kLockOn = 0.95;     // average cos(error) to call it locked: about 18 degrees
constexpr double kLockOff = 0.7;     // and to call it lost again

// cos and sin of a small angle (the loop turns by at most about 0.45 rad
// per update at 16000 Hz, 1.7 rad at 8000 Hz) by their series to the 11th
// power: within 1e-9 and 1e-6 there, and far cheaper than the library's. The oscillator is brought back to unit
// length at every update anyway.
void small_turn(double a, double& c, double& s) {
  const double a2 = a * a;
  c = 1.0 - a2 / 2.0 * (1.0 - a2 / 12.0 * (1.0 - a2 / 30.0 * (1.0 - a2 / 56.0 * (1.0 - a2 / 90.0))));
  s = a * (1.0 - a2 / 6.0 * (1.0 - a2 / 20.0 * (1.0 - a2 / 42.0 * (1.0 - a2 / 72.0 * (1.0 - a2 / 110.0)))));
}

double one_pole(double corner_hz, double rate) {
  return 1.0 - std::exp(-2.0 * std::numbers::pi * corner_hz / rate);
}

}  // namespace

void CarrierPll::set_rate(double rate) {
  rate_ = rate;
  carrier_corner_ = one_pole(kCarrierCornerHz, rate);
  lock_coeff_ = 1.0 - std::exp(-kStride / (kLockTimeS * rate));
  max_step_ = 2.0 * std::numbers::pi * kMaxOffsetHz / rate;
  reset();
}

void CarrierPll::reset() {
  osc_re_ = 1.0;
  osc_im_ = 0.0;
  rot_re_ = 1.0;
  rot_im_ = 0.0;
  step_ = 0.0;
  c1_re_ = c1_im_ = c2_re_ = c2_im_ = 0.0;
  lock_ = 0.0;
  locked_ = false;
  until_update_ = kStride;
  set_gains(kAcquireHz);
}

void CarrierPll::set_gains(double natural_hz) {
  // The usual second-order loop, per update interval T.
  const double wn_t = 2.0 * std::numbers::pi * natural_hz * kStride / rate_;
  kp_ = 2.0 * kDamping * wn_t;
  ki_ = wn_t * wn_t / kStride;  // the frequency is per sample, the update per kStride
}

double CarrierPll::offset_hz() const { return step_ * rate_ / (2.0 * std::numbers::pi); }

void CarrierPll::process(double* iq, std::int32_t count) {
  const double a = carrier_corner_;
  std::int32_t n = 0;
  while (n < count) {
    // Up to the next loop update the oscillator's turn stays, and the
    // state lives in locals (a store through iq might otherwise reach the
    // members, so each would be written and read back every sample).
    const std::int32_t run = std::min(until_update_, count - n);
    const std::int32_t end = n + run;
    const double rot_re = rot_re_, rot_im = rot_im_;
    double osc_re = osc_re_, osc_im = osc_im_;
    double c1_re = c1_re_, c1_im = c1_im_, c2_re = c2_re_, c2_im = c2_im_;
    for (; n < end; ++n) {
      double& re = iq[2 * n];
      double& im = iq[2 * n + 1];
      // z * conj(osc)
      const double y_re = re * osc_re + im * osc_im;
      const double y_im = im * osc_re - re * osc_im;
      re = y_re;
      im = y_im;

      c1_re += a * (y_re - c1_re);
      c1_im += a * (y_im - c1_im);
      c2_re += a * (c1_re - c2_re);
      c2_im += a * (c1_im - c2_im);

      const double o_re = osc_re * rot_re - osc_im * rot_im;
      osc_im = osc_re * rot_im + osc_im * rot_re;
      osc_re = o_re;
    }
    until_update_ -= run;
    osc_re_ = osc_re;
    osc_im_ = osc_im;
    c1_re_ = c1_re;
    c1_im_ = c1_im;
    c2_re_ = c2_re;
    c2_im_ = c2_im;
    if (until_update_ == 0) {
      until_update_ = kStride;
      update_loop();
    }
  }
}

void CarrierPll::update_loop() {
  const double error = fast_atan2(c2_im_, c2_re_);
  const double magnitude = std::sqrt(c2_re_ * c2_re_ + c2_im_ * c2_im_);
  const double cosine = magnitude > 0.0 ? c2_re_ / magnitude : 0.0;
  lock_ += lock_coeff_ * (cosine - lock_);
  if (!locked_ && lock_ > kLockOn) {
    locked_ = true;
    set_gains(kTrackHz);
  } else if (locked_ && lock_ < kLockOff) {
    locked_ = false;
    set_gains(kAcquireHz);
  }

  step_ = std::clamp(step_ + ki_ * error, -max_step_, max_step_);
  small_turn(step_, rot_re_, rot_im_);

  // The phase correction, and the oscillator brought back to unit length
  // (the turns' rounding errors would otherwise grow it or shrink it).
  const double kick = kp_ * error;
  double k_re, k_im;
  small_turn(kick, k_re, k_im);
  double o_re = osc_re_ * k_re - osc_im_ * k_im;
  double o_im = osc_re_ * k_im + osc_im_ * k_re;
  const double fix = 1.5 - 0.5 * (o_re * o_re + o_im * o_im);
  osc_re_ = o_re * fix;
  osc_im_ = o_im * fix;
}

}  // namespace zerbin
