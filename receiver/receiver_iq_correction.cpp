// Switching the full I/Q correction of the block path.

#include "receiver/receiver.h"
#include "receiver/signal_chain.h"

namespace zerbin {

void Receiver::use_iq_correction(const IqCorrectionTaps* taps) {
  if (taps) chain_->correction().switch_on(*taps);
  else chain_->correction().switch_off();
}

bool Receiver::iq_correction_on() const { return chain_->correction().on(); }

}  // namespace zerbin
