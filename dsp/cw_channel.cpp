#include "dsp/cw_channel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/kaiser_fir.h"

namespace zerbin {

namespace {

constexpr double kStopbandDb = 60.0;
// The loop looks at half a second of the channel, then moves the mixer by
// part of the error it saw, at most a few hertz: 1 Hz/s of drift is
// followed, a burst of noise moves it little.
constexpr std::int32_t kLoopStretch = CwChannel::kEnvelopeRate / 2;
constexpr double kLoopGain = 0.4;
constexpr double kLoopMaxStepHz = 3.0;

// Designs one stage into `fir`; returns the coefficients' squared sum over
// their sum squared (the noise bandwidth in units of the stage's rate).
double design(DecimatingFir<2>& fir, double pass_hz, double stop_hz, double rate,
              std::int32_t decimation) {
  const std::int32_t taps =
      std::min(DecimatingFir<2>::kMaxTaps, kaiser_taps(stop_hz - pass_hz, rate, kStopbandDb));
  double coefficients[DecimatingFir<2>::kMaxTaps];
  design_kaiser_lowpass(pass_hz, stop_hz, rate, kStopbandDb, taps, coefficients);
  fir.set(coefficients, taps, decimation);
  double sum = 0.0;
  double squares = 0.0;
  for (std::int32_t k = 0; k < taps; ++k) {
    sum += coefficients[k];
    squares += coefficients[k] * coefficients[k];
  }
  return squares / (sum * sum);
}

}  // namespace

bool CwChannel::set_up(std::int32_t rate) {
  if (rate < 8000 || rate > 192000 || rate % 4000 != 0) return false;
  rate_ = rate;
  // Each stage's stopband starts where its images would fold back into
  // the next stage's passband.
  design(first_, 150.0, 4000.0 - 300.0, rate, rate / 4000);
  design(second_, 150.0, 700.0, 4000.0, 4);
  noise_bandwidth_hz_ = 1000.0 * design(third_, 20.0, 45.0, 1000.0, 2);
  start(0.0);
  return true;
}

void CwChannel::set_mixer(double offset_hz) {
  offset_hz_ = offset_hz;
  const double angle = -2.0 * std::numbers::pi * offset_hz / rate_;
  step_ = {std::cos(angle), std::sin(angle)};
}

void CwChannel::start(double offset_hz) {
  set_mixer(offset_hz);
  phasor_ = {1.0, 0.0};
  first_.reset();
  second_.reset();
  third_.reset();
  last_ = {0.0, 0.0};
  turn_ = {0.0, 0.0};
  turn_count_ = 0;
  following_ = true;
}

std::int32_t CwChannel::process(const std::complex<float>* in, std::int32_t frames,
                                float* envelope) {
  frames = std::min(frames, kMaxBlock);
  std::complex<double> p = phasor_;
  for (std::int32_t n = 0; n < frames; ++n) {
    const std::complex<double> x(in[n].real(), in[n].imag());
    const std::complex<double> y = x * p;
    mixed_[2 * n] = y.real();
    mixed_[2 * n + 1] = y.imag();
    p *= step_;
  }
  // The recurrence's rounding would slowly change the phasor's length.
  phasor_ = p / std::abs(p);
  const std::int32_t n4000 = first_.process(mixed_, frames, at_4000_);
  const std::int32_t n1000 = second_.process(at_4000_, n4000, at_1000_);
  const std::int32_t n500 = third_.process(at_1000_, n1000, at_500_);
  for (std::int32_t k = 0; k < n500; ++k) {
    envelope[k] = static_cast<float>(std::hypot(at_500_[2 * k], at_500_[2 * k + 1]));
  }
  follow(at_500_, n500);
  return n500;
}

void CwChannel::follow(const double* z, std::int32_t count) {
  for (std::int32_t k = 0; k < count; ++k) {
    const std::complex<double> now(z[2 * k], z[2 * k + 1]);
    turn_ += now * std::conj(last_);
    last_ = now;
    if (++turn_count_ < kLoopStretch) continue;
    // Weighted by power, so the key-down stretches decide.
    const double error_hz = std::arg(turn_) * kEnvelopeRate / (2.0 * std::numbers::pi);
    if (following_ && std::abs(turn_) > 0.0) {
      set_mixer(offset_hz_ + std::clamp(kLoopGain * error_hz, -kLoopMaxStepHz, kLoopMaxStepHz));
    }
    turn_ = {0.0, 0.0};
    turn_count_ = 0;
  }
}

}  // namespace zerbin
