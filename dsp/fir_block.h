#pragma once

// A FIR filter worked a block of inputs at a time, bound to its delay line.
//
// The delay line (a FilterArray ring, as fir_step keeps it) stays the
// filter's state of record between blocks. For a block, its last n-1
// inputs are laid out oldest first in a linear history with the block's
// inputs behind them; fir_rows then forms many outputs at once, each summed
// in tap order from 0.0 as fir_step sums it; at the end of the block the
// new inputs go back into the ring where fir_step would have put them. So
// the outputs and the delay line equal, to the bit, what one fir_step per
// input gives.
//
//   block.load();                        // the ring's history
//   fill block.inputs()[0..m)
//   block.filter(fir_rows, m, out);      // optional: all m outputs
//   block.store(m);                      // the inputs into the ring

#include <array>
#include <cstdint>

#include "dsp/dspfil.h"
#include "dsp/fir_rows.h"

namespace zerbin {

// Frames per block of the block path: a 48000 Hz buffer (6000 frames)
// takes six.
inline constexpr std::int32_t kBlockFrames = 1024;

// The delay line's last n-1 inputs, oldest first, into history[0..n-2].
void ring_to_history(const FilterArray& line, std::int32_t n, double* history);

// Puts m inputs (history[n-1..n-2+m]) into the delay line as m calls of
// fir_step would have: from the write position on, wrapping, the last n of
// them surviving, and the write position m slots further on.
void history_to_ring(const double* history, std::int32_t n, std::int32_t m, FilterArray& line);

// One FIR output at the end of a linear history of `length` samples, as
// fir_step forms it.
double fir_last(const FilterArray& coefficients, std::int32_t n, const double* history,
                std::int32_t length);

// tap_offset for fir_rows on a linear history: output o reads sample
// n-1-k+o for coefficient k.
template <std::int32_t n>
constexpr std::array<std::int32_t, n> linear_tap_offsets() {
  std::array<std::int32_t, n> offset{};
  for (std::int32_t k = 0; k < n; ++k) offset[k] = n - 1 - k;
  return offset;
}

template <std::int32_t n>
class FirBlock {
 public:
  static constexpr std::int32_t kTaps = n;
  static constexpr std::int32_t kOld = n - 1;  // history samples before the block's inputs

  // Both arrays outlive the block; the coefficients may be redesigned
  // between blocks.
  FirBlock(const FilterArray& coefficients, FilterArray& line)
      : coefficients_(coefficients), line_(line) {}

  void load() { ring_to_history(line_, n, history_.data()); }
  // Where the block's inputs go: up to kBlockFrames of them.
  double* inputs() { return history_.data() + kOld; }
  const double* history() const { return history_.data(); }
  const FilterArray& coefficients() const { return coefficients_; }

  // out[o], o < m: the output after the block's input o.
  void filter(FirRowsFunction fir_rows, std::int32_t m, double* out) const {
    fir_rows(coefficients_.data(), n, history_.data(), kOffsets.data(), m, out);
  }
  // The output after the block's last input (m >= 1).
  double last_output(std::int32_t m) const {
    return fir_last(coefficients_, n, history_.data(), kOld + m);
  }
  void store(std::int32_t m) { history_to_ring(history_.data(), n, m, line_); }

 private:
  static constexpr std::array<std::int32_t, n> kOffsets = linear_tap_offsets<n>();
  const FilterArray& coefficients_;
  FilterArray& line_;
  std::array<double, kOld + kBlockFrames> history_{};
};

}  // namespace zerbin
