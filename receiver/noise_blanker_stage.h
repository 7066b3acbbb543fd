#pragma once

// The block path's stage before the trim pair: the noise blanker
// (dsp/noise_blanker.h) on the sound card's frames as they came, at the
// input rate, where an impulse is still as short as it arrived. Switched
// by the listener's settings (noise_blanker, blanker_db) and told the
// input's rate by the state, both read at every block. Off, it hands the
// frames on untouched; on, it blanks a copy of them, so the buffer the
// sound card filled stays as recorded for whoever else reads it.

#include <array>
#include <cstdint>

#include "dsp/fir_block.h"
#include "dsp/noise_blanker.h"
#include "receiver/listening_chain.h"
#include "receiver/receiver_state.h"

namespace zerbin {

class NoiseBlankerStage {
 public:
  NoiseBlankerStage(const ReceiverState& state, const ListeningChain& listening)
      : state_(state), listening_(listening) {}

  // 1 <= m <= kBlockFrames frames of 4 bytes; the frames to go on with.
  const std::uint8_t* process(const std::uint8_t* frames, std::int32_t m);

  const NoiseBlanker& blanker() const { return blanker_; }

 private:
  const ReceiverState& state_;
  const ListeningChain& listening_;
  NoiseBlanker blanker_;
  bool on_ = false;
  std::array<std::uint8_t, 4 * kBlockFrames> block_{};
};

}  // namespace zerbin
