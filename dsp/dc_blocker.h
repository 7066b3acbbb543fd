#pragma once

// Removes the steady part of an audio signal: a one-pole high-pass,
// y = x - x_prev + pole * y_prev. The carrier modes need it after their
// detectors: the envelope and the synchronous detector give the carrier's
// level as a constant, the FM discriminator gives the tuning error as one.

#include <cmath>
#include <cstdint>
#include <numbers>

namespace zerbin {

class DcBlocker {
 public:
  // The corner (-3 dB) in Hz at this sample rate.
  void set(double corner_hz, double rate) {
    pole_ = std::exp(-2.0 * std::numbers::pi * corner_hz / rate);
  }
  void reset() { last_in_ = last_out_ = 0.0; }

  double step(double x) {
    last_out_ = x - last_in_ + pole_ * last_out_;
    last_in_ = x;
    return last_out_;
  }

  void process(double* samples, std::int32_t count) {
    // The state in locals, not re-read from the members after each store.
    const double pole = pole_;
    double last_in = last_in_, last_out = last_out_;
    for (std::int32_t k = 0; k < count; ++k) {
      last_out = samples[k] - last_in + pole * last_out;
      last_in = samples[k];
      samples[k] = last_out;
    }
    last_in_ = last_in;
    last_out_ = last_out;
  }

 private:
  double pole_ = 0.0;
  double last_in_ = 0.0;
  double last_out_ = 0.0;
};

}  // namespace zerbin
