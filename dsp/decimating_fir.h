#pragma once

// A FIR low-pass that keeps one output in every `decimation` inputs and
// forms only the outputs it keeps, on one channel (audio) or two
// interleaved ones (I and Q). The carrier modes' channel filter and audio
// filter are this.
//
// The history is a linear array: the last taps-1 inputs, oldest first,
// then the inputs of the current pass; after each pass the history's tail
// moves to the front. A pass's kept outputs come from one fir_lanes call
// (dsp/fir_lanes.h), an output in each vector lane; for a decimation above
// 1 the history is first split into one row per phase, so that the inputs
// of neighbouring kept outputs lie side by side. Each output is formed the
// same way wherever it falls, so the results are the same on every run,
// on every processor and however the input is split into calls. History
// and coefficients are kept in single precision (fir_lanes says why);
// inputs and outputs are double.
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

#include "dsp/fir_lanes.h"

namespace zerbin {

template <int kChannels>
class DecimatingFir {
  static_assert(kChannels == 1 || kChannels == 2);

 public:
  static constexpr std::int32_t kMaxTaps = 255;
  static constexpr std::int32_t kPass = 512;  // inputs per pass through the history
  static constexpr std::int32_t kMaxDecimation = 64;  // the CW channel: 192000 Hz to 4000 Hz is 48

  // New coefficients (taps <= kMaxTaps, 1 <= decimation <= kMaxDecimation);
  // the history is cleared.
  void set(const double* coefficients, std::int32_t taps, std::int32_t decimation) {
    taps_ = std::clamp<std::int32_t>(taps, 1, kMaxTaps);
    decimation_ = std::clamp<std::int32_t>(decimation, 1, kMaxDecimation);
    symmetric_ = true;
    for (std::int32_t k = 0; k < taps_; ++k) {
      symmetric_ = symmetric_ && static_cast<float>(coefficients[k]) ==
                                     static_cast<float>(coefficients[taps_ - 1 - k]);
    }
    // Reversed, so that the sum runs forward through the history.
    for (std::int32_t k = 0; k < taps_; ++k) {
      reversed_[k] = static_cast<float>(coefficients[taps_ - 1 - k]);
    }
    // Coefficient k meets the input k after the output's first one: in
    // row k mod decimation, k div decimation columns on. Undecimated, the
    // history itself is the one row.
    row_frames_ = decimation_ == 1 ? 0 : (kHistory + decimation_ - 1) / decimation_ + kSlack;
    for (std::int32_t k = 0; k < taps_; ++k) {
      tap_offset_[k] = decimation_ == 1
                           ? k * kChannels
                           : ((k % decimation_) * row_frames_ + k / decimation_) * kChannels;
    }
    reset();
  }

  void reset() {
    line_.fill(0.0f);
    rows_.fill(0.0f);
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
      const std::int32_t first = decimation_ - 1 - since_output_;
      if (first < m) {
        const std::int32_t kept = (m - 1 - first) / decimation_ + 1;
        lanes_(rows_from(first, old + m), tap_offset_.data(), reversed_.data(), taps_,
               symmetric_, kChannels, kept, out + static_cast<std::ptrdiff_t>(written) * kChannels);
        written += kept;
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
  static constexpr std::int32_t kHistory = kMaxTaps - 1 + kPass;  // frames
  // Frames a vector may read past the last kept output's (eight floats).
  static constexpr std::int32_t kSlack = 8;

  // The history from frame `first` (the first kept output's oldest input)
  // to `end`, as fir_lanes reads it.
  const float* rows_from(std::int32_t first, std::int32_t end) {
    if (decimation_ == 1) return &line_[static_cast<std::size_t>(first) * kChannels];
    for (std::int32_t row = 0; row < decimation_; ++row) {
      float* to = &rows_[static_cast<std::size_t>(row) * row_frames_ * kChannels];
      for (std::int32_t t = first + row; t < end; t += decimation_, to += kChannels) {
        for (int c = 0; c < kChannels; ++c) to[c] = line_[static_cast<std::size_t>(t) * kChannels + c];
      }
    }
    return rows_.data();
  }

  FirLanesFunction lanes_ = fir_lanes_for(simd_level_best());
  std::array<float, kMaxTaps> reversed_{};
  std::array<std::int32_t, kMaxTaps> tap_offset_{};
  std::array<float, (kHistory + kSlack) * kChannels> line_{};
  std::array<float, (kHistory + (kSlack + 1) * kMaxDecimation) * kChannels> rows_{};
  std::int32_t row_frames_ = 0;  // frames a row holds
  std::int32_t taps_ = 1;
  std::int32_t decimation_ = 1;
  std::int32_t since_output_ = 0;  // inputs since the last output
  bool symmetric_ = false;
};

}  // namespace zerbin
