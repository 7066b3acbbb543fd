// Switching the full I/Q correction of the block path, fitted or continuous.

#include "receiver/receiver.h"
#include "receiver/signal_chain.h"

namespace zerbin {

void Receiver::use_iq_correction(const IqCorrectionTaps* taps) {
  if (taps) chain_->correction().switch_on(*taps);
  else chain_->correction().switch_off();
}

bool Receiver::iq_correction_on() const { return chain_->correction().on(); }

void Receiver::correct_iq_continuously(bool on) {
  if (on) chain_->correction().correct_continuously(state.sample_rate);
  else chain_->correction().stop_correcting_continuously();
}

bool Receiver::correcting_iq_continuously() const { return chain_->correction().continuous(); }

}  // namespace zerbin
