#pragma once

// The channel filter: an n-tap FIR pair (I and Q) that advances on every
// input sample, with a decimating counter that keeps every D-th output.
// Only the kept outputs are formed, and the output after the block's last
// input, which a sample-by-sample loop leaves behind as its current value.
// Equal to the bit to stepping both filters with fir_step on every input
// and counting as the receiver's frame loop counts:
//
//   count := count + 1; if count > limit: count := 0, keep this output
//
// with limit = D - 1 (a negative limit keeps every output).

#include <array>
#include <cstdint>

#include "dsp/fir_block.h"
#include "dsp/iq_block.h"

namespace zerbin {

// The kept outputs of a block, in the stage's own arrays.
struct DecimatedBlock {
  IqBlock kept;
  double last_i = 0.0;  // the pair's outputs after the block's last input
  double last_q = 0.0;
};

template <std::int32_t n>
class DecimatingFirPair {
 public:
  // Decimations the stage handles; larger ones (no receiver rate needs
  // them) are the caller's to refuse.
  static constexpr std::int32_t kMaxDecimation = 16;

  // The counter is the caller's (it carries over between blocks and is
  // shared with the sample-by-sample loop).
  DecimatingFirPair(const FilterArray& coef_i, FilterArray& line_i, const FilterArray& coef_q,
                    FilterArray& line_q, std::int32_t& count)
      : i_(coef_i, line_i), q_(coef_q, line_q), count_(count) {}

  void use(FirRowsFunction fir_rows) { fir_rows_ = fir_rows; }

  // Where a stage before this one may write a block's inputs, so that
  // process() need not copy them.
  double* inputs_i() { return i_.inputs(); }
  double* inputs_q() { return q_.inputs(); }

  // 1 <= in.count <= kBlockFrames; limit + 1 <= kMaxDecimation. Without
  // `form_kept` the history, the counter and the last outputs advance as
  // always but the kept outputs are not formed (out.kept.count is 0): for
  // a mode that listens elsewhere and only needs the filters current for
  // its return.
  DecimatedBlock process(const IqBlock& in, std::int32_t limit, bool form_kept = true);

 private:
  FirBlock<n> i_, q_;
  std::int32_t& count_;
  FirRowsFunction fir_rows_ = fir_rows_sse2;
  // The history laid out in D rows (sample t in row t mod D, column t div
  // D), so that the inputs of every D-th output lie side by side.
  std::array<double, n - 1 + kBlockFrames + kMaxDecimation> rows_i_{}, rows_q_{};
  std::array<std::int32_t, n> kept_offset_{};
  std::array<double, kBlockFrames> out_i_{}, out_q_{};
};

extern template class DecimatingFirPair<100>;

}  // namespace zerbin
