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
// The drift, per stretch, as the mean of the loop's steps over some
// seconds; while the signal is silent the mixer moves on by it, up to
// kMostDriftHzPerS.
constexpr double kDriftFollow = 0.1;
constexpr double kMostDriftHzPerS = 2.0;

// Designs one stage into `fir` (its coefficients into `coefficients`);
// returns how many taps.
std::int32_t design(DecimatingFir<2>& fir, double pass_hz, double stop_hz, double rate,
                    std::int32_t decimation, double* coefficients) {
  const std::int32_t taps =
      std::min(DecimatingFir<2>::kMaxTaps, kaiser_taps(stop_hz - pass_hz, rate, kStopbandDb));
  design_kaiser_lowpass(pass_hz, stop_hz, rate, kStopbandDb, taps, coefficients);
  fir.set(coefficients, taps, decimation);
  return taps;
}

}  // namespace

bool CwChannel::set_up(std::int32_t rate) {
  if (rate < 8000 || rate > 192000 || rate % 4000 != 0) return false;
  rate_ = rate;
  // Each stage's stopband starts where its images would fold back into
  // the next stage's passband.
  double coefficients[DecimatingFir<2>::kMaxTaps];
  design(first_, 150.0, 4000.0 - 300.0, rate, rate / 4000, coefficients);
  design(second_, 150.0, 700.0, 4000.0, 4, coefficients);
  third_taps_ = design(third_, 20.0, 45.0, 1000.0, 2, third_coefficients_);
  matched_length_ = 0;
  set_matched_length(1);
  start(0.0);
  return true;
}

void CwChannel::set_matched_length(std::int32_t values) {
  values = std::clamp<std::int32_t>(values, 1, kMaxMatched - 1);
  if (values == matched_length_) return;
  matched_length_ = values;
  resum();
  // The last stage and the average as one filter at 1000 Hz (the average
  // takes every second value): its coefficients' squared sum over their
  // sum squared is the noise bandwidth in units of 1000 Hz.
  double combined[DecimatingFir<2>::kMaxTaps + 2 * kMaxMatched] = {};
  for (std::int32_t a = 0; a < values; ++a) {
    for (std::int32_t k = 0; k < third_taps_; ++k) combined[2 * a + k] += third_coefficients_[k];
  }
  double sum = 0.0;
  double squares = 0.0;
  for (std::int32_t k = 0; k < third_taps_ + 2 * (values - 1); ++k) {
    sum += combined[k];
    squares += combined[k] * combined[k];
  }
  noise_bandwidth_hz_ = 1000.0 * squares / (sum * sum);
}

void CwChannel::resum() {
  // Afresh, so that rounding does not build up in the running sum.
  recent_sum_ = {0.0, 0.0};
  for (std::int32_t k = 0; k < matched_length_; ++k) {
    recent_sum_ += recent_[(values_ - 1 - k) & (kMaxMatched - 1)];
  }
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
  std::fill(recent_, recent_ + kMaxMatched, std::complex<double>(0.0, 0.0));
  recent_sum_ = {0.0, 0.0};
  values_ = 0;
  last_ = {0.0, 0.0};
  turn_ = {0.0, 0.0};
  turn_count_ = 0;
  turn_used_ = 0;
  drift_ = 0.0;
  loop_level_ = 0.0f;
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
  constexpr std::int64_t kMask = kMaxMatched - 1;
  for (std::int32_t k = 0; k < n500; ++k) {
    const std::complex<double> now(at_500_[2 * k], at_500_[2 * k + 1]);
    recent_sum_ += now - recent_[(values_ - matched_length_) & kMask];
    recent_[values_ & kMask] = now;
    if ((++values_ & kMask) == 0) resum();
    envelope[k] = static_cast<float>(std::abs(recent_sum_) / matched_length_);
  }
  follow(at_500_, envelope, n500);
  return n500;
}

void CwChannel::follow(const double* z, const float* envelope, std::int32_t count) {
  for (std::int32_t k = 0; k < count; ++k) {
    const std::complex<double> now(z[2 * k], z[2 * k + 1]);
    if (following_ && envelope[k] > loop_level_) {
      turn_ += now * std::conj(last_);
      ++turn_used_;
    }
    last_ = now;
    if (++turn_count_ < kLoopStretch) continue;
    if (following_ && turn_used_ > 0 && std::abs(turn_) > 0.0) {
      // Weighted by power, so the strongest values decide.
      const double error_hz = std::arg(turn_) * kEnvelopeRate / (2.0 * std::numbers::pi);
      const double step = std::clamp(kLoopGain * error_hz, -kLoopMaxStepHz, kLoopMaxStepHz);
      set_mixer(offset_hz_ + step);
      const double most = kMostDriftHzPerS * kLoopStretch / kEnvelopeRate;
      drift_ = std::clamp(drift_ + kDriftFollow * (step - drift_), -most, most);
    } else {
      // Nothing of the signal in this stretch: its oscillator went on
      // drifting, and the channel goes with it (a neighbour drifting alike
      // stays as far away).
      set_mixer(offset_hz_ + drift_);
    }
    turn_ = {0.0, 0.0};
    turn_count_ = 0;
    turn_used_ = 0;
  }
}

}  // namespace zerbin
