#pragma once

// A FIR low-pass that keeps one output in every `decimation` inputs and
// forms only the outputs it keeps, on one channel (audio) or two
// interleaved ones (I and Q). The carrier modes' channel filter and audio
// filter are this.
//
// The history is a linear array: the last taps-1 inputs, oldest first,
// then the inputs of the current pass; after each pass the history's tail
// moves to the front. Each output is one fir_dot (dsp/fir_dot.h): partial
// sums in vector lanes, added in a fixed order, so the results are the
// same on every run and on every processor. History and coefficients are
// kept in single precision (fir_dot says why); inputs and outputs are
// double.
//
// An output is formed at the last input of every group of `decimation`
// inputs, counted from the last reset: a rate of d x 8000 Hz in buffers of
// d x 1000 frames gives exactly 1000 outputs per buffer.
//
// Fixed size, nothing allocated.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "dsp/fir_dot.h"

namespace zerbin {

template <int kChannels>
class DecimatingFir {
  static_assert(kChannels == 1 || kChannels == 2);

 public:
  static constexpr std::int32_t kMaxTaps = 255;
  static constexpr std::int32_t kPass = 512;  // inputs per pass through the history

  // New coefficients (taps <= kMaxTaps, decimation >= 1); the history is
  // cleared.
  void set(const double* coefficients, std::int32_t taps, std::int32_t decimation) {
    taps_ = std::clamp<std::int32_t>(taps, 1, kMaxTaps);
    decimation_ = std::max<std::int32_t>(1, decimation);
    symmetric_ = true;
    for (std::int32_t k = 0; k < taps_; ++k) {
      symmetric_ = symmetric_ && static_cast<float>(coefficients[k]) ==
                                     static_cast<float>(coefficients[taps_ - 1 - k]);
    }
    // Reversed, so that the sum runs forward through the history; once
    // per channel.
    for (std::int32_t k = 0; k < taps_; ++k) {
      for (int c = 0; c < kChannels; ++c) {
        reversed_[kChannels * k + c] = static_cast<float>(coefficients[taps_ - 1 - k]);
      }
    }
    reset();
  }

  void reset() {
    line_.fill(0.0);
    since_output_ = 0;
  }

  std::int32_t taps() const { return taps_; }
  std::int32_t decimation() const { return decimation_; }

  // Takes `frames` input frames (kChannels interleaved values each) and
  // writes the kept outputs to `out` (kChannels values each); returns how
  // many frames it wrote, at most frames / decimation + 1.
  std::int32_t process(const double* in, std::int32_t frames, double* out) {
    std::int32_t written = 0;
    const std::int32_t old = taps_ - 1;
    while (frames > 0) {
      const std::int32_t m = std::min(frames, kPass);
      float* to = &line_[static_cast<std::size_t>(old) * kChannels];
      for (std::int32_t v = 0; v < m * kChannels; ++v) to[v] = static_cast<float>(in[v]);
      // The first kept input of this pass, then every decimation-th.
      for (std::int32_t t = decimation_ - 1 - since_output_; t < m; t += decimation_) {
        output(t, out + static_cast<std::ptrdiff_t>(written) * kChannels);
        ++written;
      }
      since_output_ = (since_output_ + m) % decimation_;
      std::memmove(&line_[0], &line_[static_cast<std::size_t>(m) * kChannels],
                   sizeof(float) * static_cast<std::size_t>(old) * kChannels);
      in += static_cast<std::ptrdiff_t>(m) * kChannels;
      frames -= m;
    }
    return written;
  }

 private:
  // The output after the pass's input t: inputs t .. t + taps - 1 of the
  // history, the oldest meeting the last coefficient.
  void output(std::int32_t t, double* out) const {
    const float* x = &line_[static_cast<std::size_t>(t) * kChannels];
    if constexpr (kChannels == 2) {
      kernels_.pair(x, reversed_.data(), taps_, symmetric_, out);
    } else {
      kernels_.real(x, reversed_.data(), taps_, symmetric_, out);
    }
  }

  FirDotKernels kernels_ = fir_dot_for(simd_level_best());
  std::array<float, kMaxTaps * kChannels> reversed_{};
  std::array<float, (kMaxTaps - 1 + kPass) * kChannels> line_{};
  std::int32_t taps_ = 1;
  std::int32_t decimation_ = 1;
  std::int32_t since_output_ = 0;  // inputs since the last output
  bool symmetric_ = false;
};

}  // namespace zerbin
