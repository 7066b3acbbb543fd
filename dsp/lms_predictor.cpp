#include "dsp/lms_predictor.h"

#include <algorithm>

namespace zerbin {

namespace {
// Keeps the normalisation finite in silence (in squared sample units).
constexpr double kPowerFloor = 1.0;
}  // namespace

LmsPredictor::LmsPredictor(const LmsSettings& settings) : settings_(settings) {
  settings_.taps = std::clamp(settings_.taps, 1, kLmsMaxTaps);
  settings_.delay = std::clamp(settings_.delay, 1, kLmsMaxDelay);
  reset();
}

void LmsPredictor::reset() {
  weights_.fill(0.0);
  line_.fill(0.0);
  newest_ = 0;
  power_ = 0.0;
}

LmsPredictor::Output LmsPredictor::step(double x) {
  const int taps = settings_.taps;
  // line_[newest_ + k] is the input k samples ago (k = 0 the latest stored).
  // The taps see inputs delay .. delay + taps - 1 samples before x.
  const double* window = &line_[newest_ + settings_.delay - 1];

  double prediction = 0.0;
  for (int k = 0; k < taps; ++k) prediction += weights_[k] * window[k];
  const double error = x - prediction;

  const double mu = settings_.step / (power_ + kPowerFloor);
  const double keep = 1.0 - settings_.leakage;
  for (int k = 0; k < taps; ++k) weights_[k] = keep * weights_[k] + mu * error * window[k];

  // Shift x in: the window's power gains the sample entering it and loses
  // the one leaving it.
  newest_ = newest_ == 0 ? kLine - 1 : newest_ - 1;
  line_[newest_] = x;
  line_[newest_ + kLine] = x;
  const double in = line_[newest_ + settings_.delay - 1];
  const double out = line_[newest_ + settings_.delay - 1 + taps];
  power_ = std::max(0.0, power_ + in * in - out * out);
  return {prediction, error};
}

}  // namespace zerbin
