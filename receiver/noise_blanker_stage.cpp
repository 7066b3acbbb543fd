#include "receiver/noise_blanker_stage.h"

#include <algorithm>

namespace zerbin {

const std::uint8_t* NoiseBlankerStage::process(const std::uint8_t* frames, std::int32_t m) {
  const ListeningSettings& s = listening_.settings();
  if (!s.noise_blanker) {
    on_ = false;
    return frames;
  }
  // Switched on afresh: nothing of an earlier stretch of input is left.
  if (!on_) blanker_.reset();
  on_ = true;
  blanker_.configure(state_.sample_rate, s.blanker_db);
  std::copy(frames, frames + 4 * m, block_.begin());
  blanker_.process({block_.data(), m});
  return block_.data();
}

}  // namespace zerbin
