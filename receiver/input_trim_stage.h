#pragma once

// The block path's first stage: the sound card's frames (16-bit
// little-endian I, then Q) become doubles, I times the gain, and pass the
// trim pair, the two 41-tap filters that skew I against Q. The trimmed
// block is what the spectrum shows and what the oscillator mixes.

#include <array>
#include <cstdint>

#include "dsp/fir_block.h"
#include "dsp/iq_block.h"
#include "receiver/filter_taps.h"
#include "receiver/receiver_state.h"

namespace zerbin {

class InputTrimStage {
 public:
  // Reads iq_gain from the state at every block.
  InputTrimStage(const ReceiverState& state, const FilterArray& coef_i, FilterArray& line_i,
                 const FilterArray& coef_q, FilterArray& line_q)
      : state_(state), i_(coef_i, line_i), q_(coef_q, line_q) {}

  void use(FirRowsFunction fir_rows) { fir_rows_ = fir_rows; }

  // 1 <= m <= kBlockFrames frames of 4 bytes.
  IqBlock process(const std::uint8_t* frames, std::int32_t m);

 private:
  const ReceiverState& state_;
  FirBlock<kTrimTaps> i_, q_;
  FirRowsFunction fir_rows_ = fir_rows_sse2;
  std::array<double, kBlockFrames> out_i_{}, out_q_{};
};

}  // namespace zerbin
