// The receive filters and the I/Q trim pair. Only coefficient arrays are
// rewritten: the delay lines keep their history, so a redesign never clicks.

#include "receiver/receiver.h"

namespace zerbin {

namespace {
constexpr std::int32_t kCosineBranch = 0;
constexpr std::int32_t kSineBranch = 1;
constexpr std::int32_t kOutputRate = 8000;
}  // namespace

void Receiver::genfil() {
  // The CW filter runs on the decimated output, hence 8000 Hz.
  design_bandpass(kCwTaps, kOutputRate, state.cwu, state.cwo, 0, kCosineBranch, cw_coef);
  design_bandpass(kSsbTaps, state.sample_rate, state.ssbu, state.ssbo, 0, kCosineBranch,
                  ssb_i_coef);
  design_bandpass(kSsbTaps, state.sample_rate, state.ssbu, state.ssbo, 0, kSineBranch,
                  ssb_q_coef);
}

// Q goes through the plain member and I through the delayed one, so a
// positive delay advances I against Q.
void Receiver::design_trim_pair() {
  design_delay_pair(kTrimTaps, state.iq_delay, state.sample_rate, del_q_coef, del_i_coef);
}

}  // namespace zerbin
