#include "receiver/input_trim_stage.h"

#include <cstddef>

#include "receiver/le16.h"

namespace zerbin {

IqBlock InputTrimStage::process(const std::uint8_t* frames, std::int32_t m) {
  constexpr std::ptrdiff_t kBytesPerFrame = 4;
  double* in_i = i_.inputs();
  double* in_q = q_.inputs();
  // The gain acts on I only.
  for (std::int32_t j = 0; j < m; ++j) {
    const std::uint8_t* frame = frames + j * kBytesPerFrame;
    in_i[j] = read_le16(frame) * state_.iq_gain;
    in_q[j] = read_le16(frame + 2);
  }
  i_.load();
  q_.load();
  q_.filter(fir_rows_, m, out_q_.data());
  i_.filter(fir_rows_, m, out_i_.data());
  i_.store(m);
  q_.store(m);
  return {out_i_.data(), out_q_.data(), m};
}

}  // namespace zerbin
