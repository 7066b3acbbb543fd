#pragma once

// A normalised LMS adaptive predictor: it predicts each sample from a
// stretch of earlier samples that ends `delay` samples back. What repeats
// over that distance (tones, carriers, the harmonics of a voice) can be
// predicted; noise cannot. So the prediction is the input with the noise
// taken out (noise reduction) and the prediction error is the input with
// the steady tones taken out (auto-notch, with a delay long enough that
// speech no longer resembles itself). Fixed-size state.

#include <array>
#include <cstdint>

namespace zerbin {

inline constexpr int kLmsMaxTaps = 64;
inline constexpr int kLmsMaxDelay = 64;

struct LmsSettings {
  int taps;        // 1..kLmsMaxTaps
  int delay;       // 1..kLmsMaxDelay: samples between the newest input used and the one predicted
  double step;     // normalised step size (0..2); small: slow and smooth
  double leakage;  // weights shrink by this share each sample, so they cannot drift
};

class LmsPredictor {
 public:
  explicit LmsPredictor(const LmsSettings& settings);

  void reset();

  struct Output {
    double prediction;
    double error;  // input - prediction
  };
  Output step(double x);

 private:
  static constexpr int kLine = kLmsMaxTaps + kLmsMaxDelay;
  LmsSettings settings_;
  std::array<double, kLmsMaxTaps> weights_{};
  // Past inputs, twice over so that any window of the line is contiguous.
  std::array<double, 2 * kLine> line_{};
  int newest_ = 0;
  double power_ = 0.0;  // sum of squares over the taps' window
};

}  // namespace zerbin
