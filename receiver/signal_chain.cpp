#include "receiver/signal_chain.h"

#include "platform/numtext/int32_arith.h"
#include "receiver/mode.h"
#include "receiver/receiver.h"

namespace zerbin {

SignalChain::SignalChain(Receiver& rx)
    : rx_(rx),
      blanker_(rx.state, rx.listening),
      input_(rx.state, rx.del_i_coef, rx.del_i_line, rx.del_q_coef, rx.del_q_line),
      mixer_(rx.state, {rx.nco_phase, rx.nco_angle, rx.nco_sin, rx.nco_cos}),
      channel_(rx.ssb_i_coef, rx.ssb_i_line, rx.ssb_q_coef, rx.ssb_q_line, rx.decim_count),
      detector_(rx.cw_coef, rx.cw_line) {
  use(simd_level_best());
}

void SignalChain::use(SimdLevel level) {
  const FirRowsFunction fir_rows = fir_rows_for(level);
  input_.use(fir_rows);
  // Chosen with the level, so that the kernel's table and its check
  // against the C library (a few milliseconds, once) come here, not in the
  // first buffer.
  mixer_.use(sin_cos_for(level));
  channel_.use(fir_rows);
  detector_.use(fir_rows);
}

void SignalChain::process(const std::uint8_t* frames, std::int32_t m, std::int32_t& captured) {
  const IqBlock trimmed = correction_.process(input_.process(blanker_.process(frames, m), m));
  capture(trimmed, captured);
  mixer_.process(trimmed, channel_.inputs_i(), channel_.inputs_q());
  // The extra modes listen through the carrier's detector; the SSB pair
  // still takes every frame (so SSB and CW return with a current history)
  // but forms no kept outputs, which nobody would hear.
  const bool carrier = is_carrier_mode(rx_.state.mode);
  const DecimatedBlock channel = channel_.process(
      {channel_.inputs_i(), channel_.inputs_q(), m}, rx_.state.decim_limit, !carrier);
  rx_.sample_i = channel.last_i;
  rx_.sample_q = channel.last_q;
  if (carrier) {
    // Every frame's mixer output (still in the channel filter's input
    // slots) to the carrier's detector, which keeps the frames the counter
    // picks.
    rx_.detect_carrier(channel_.inputs_i(), channel_.inputs_q(), m);
    return;
  }
  if (channel.kept.count == 0) return;
  detector_.process(rx_.state.mode, channel.kept, audio_.data());
  store_output(audio_.data(), channel.kept.count);
}

// The spectrum shows the trimmed input, before the mixer: the buffer's
// first kSpectrumPoints frames.
void SignalChain::capture(const IqBlock& trimmed, std::int32_t& captured) {
  for (std::int32_t j = 0; j < trimmed.count && captured < kSpectrumPoints; ++j, ++captured) {
    rx_.spec_re[captured] = trimmed.i[j];
    rx_.spec_im[captured] = trimmed.q[j];
  }
}

void SignalChain::store_output(const std::int32_t* samples, std::int32_t count) {
  for (std::int32_t t = 0; t < count; ++t) {
    // A buffer larger than the block holds (never one the receiver set
    // up) stores its first kOutputBlockSize samples and drops the rest.
    if (rx_.out_count < kOutputBlockSize) {
      rx_.out_samples[rx_.out_count] = saturate_int16(samples[t]);
      rx_.out_count = rx_.out_count + 1;
    }
  }
}

}  // namespace zerbin
