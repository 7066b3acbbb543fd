// The signal path: every recorded buffer of I/Q frames becomes 8000 Hz
// audio in the output block. Runs eight times a second, on the audio
// thread where the sound devices have one (else on the window's thread),
// under the handler lock; it allocates nothing and touches only
// fixed-size members.

#include <algorithm>
#include <cstddef>

#include "dsp/fir_pair.h"
#include "dsp/spectrum.h"
#include "dsp/sin_cos.h"
#include "dsp/sin_cos_fast.h"
#include "platform/numtext/int32_arith.h"
#include "receiver/le16.h"
#include "receiver/nco.h"
#include "receiver/receiver.h"
#include "receiver/signal_chain.h"

namespace zerbin {

namespace {

constexpr std::int32_t kBytesPerFrame = 4;    // 16-bit I, then 16-bit Q
constexpr std::int32_t kBytesPerSample = 2;   // 16-bit mono output
constexpr double kSpectrumDecay = 0.3;
constexpr std::int32_t kSpectrumWholeBand = 1;

}  // namespace

std::int32_t Receiver::demod() {
  // The phase advance is the signed product's low 32 bits, so a negative
  // offset turns the phase backwards and an overflowing product still
  // advances it modulo 2^32.
  nco_phase = nco_phase + wrapping_mul_low_bits(state.tune_offset, state.nco_step);
  nco_angle = nco_angle_of(nco_phase);
  sin_cos_libm(&nco_angle, &nco_sin, &nco_cos, 1);

  const MixerOutput mixed = mix_down(nco_cos, nco_sin, sample_i, sample_q);
  const FirPairOutput ssb =
      fir_step_pair(ssb_i_coef, ssb_i_line, mixed.i, ssb_q_coef, ssb_q_line, mixed.q, kSsbTaps);
  sample_i = ssb.a;
  sample_q = ssb.b;
  // -1: I - Q, the upper sideband; +1: I + Q, the lower.
  return round_to_int(sideband_sign_of(state.mode) * sample_q + sample_i);
}

bool Receiver::AudioIn1BufferFilled(std::uint8_t* Buffer, std::int32_t& Size) {
  out_count = 0;
  std::int32_t k = 0;  // frames in the spectrum capture
  const std::int32_t frames = Size / kBytesPerFrame;  // a partial frame is ignored
  if (IqTap* tap = iq_tap.load(std::memory_order_acquire)) tap->input_frames(Buffer, frames);
  const std::int32_t decimation = state.decim_limit < 0 ? 1 : state.decim_limit + 1;
  if (frame_by_frame_ || decimation > SignalChain::kMaxDecimation) {
    run_frames_one_by_one(Buffer, frames, k);
  } else {
    for (std::int32_t f = 0; f < frames; f += kBlockFrames) {
      const std::int32_t block = std::min(kBlockFrames, frames - f);
      chain_->process(Buffer + static_cast<std::ptrdiff_t>(f) * kBytesPerFrame, block, k,
                      frames - f - block);
    }
  }

  // Here out_samples[0..out_count) holds this buffer's 8000 Hz audio, in
  // both paths; work on the finished block belongs here.
  finish_output_block();

  // A buffer of fewer frames than the spectrum's points (1000 at 8000 Hz)
  // leaves the rest of the capture at 0 rather than at the previous
  // transform's output.
  for (std::int32_t j = k; j < kSpectrumPoints; ++j) {
    spec_re[j] = 0.0;
    spec_im[j] = 0.0;
  }

  Canvas* picture = window_.spektrum();
  if (picture || capture_tap) transform_capture(spec_re, spec_im, kSpectrumPoints, spectrum);
  if (spectrum_queue == nullptr) {
    show_spectrum();
  } else {
    // On the audio thread: the window's thread draws these bins.
    spectrum_queue->push(spectrum);
  }
  if (capture_tap) capture_tap->buffer_done(Buffer, Size, spectrum, kSpectrumPoints);
  return true;
}

void Receiver::show_spectrum() {
  if (Canvas* picture = window_.spektrum()) {
    draw_spectrum_bins(spectrum, *picture, kSpectrumDecay, kSpectrumPoints, kSpectrumWholeBand);
  }
  window_.display_fil();
  window_.spectrum_drawn();
}

void Receiver::show_queued_spectrum() {
  spectrum_queue->acknowledge();
  while (spectrum_queue->pop(spectrum)) show_spectrum();
}

void Receiver::run_frames_one_by_one(const std::uint8_t* Buffer, std::int32_t frames,
                                     std::int32_t& k) {
  for (std::int32_t f = 0; f < frames; ++f) {
    // The chain's first stage, the noise blanker, frame by frame.
    const std::uint8_t* frame =
        chain_->blank(Buffer + static_cast<std::ptrdiff_t>(f) * kBytesPerFrame, 1);
    sample_i = read_le16(frame) * state.iq_gain;  // the gain acts on I only
    sample_q = read_le16(frame + 2);
    decim_count = decim_count + 1;

    const FirPairOutput trimmed = fir_step_pair(del_q_coef, del_q_line, sample_q, del_i_coef,
                                                del_i_line, sample_i, kTrimTaps);
    sample_q = trimmed.a;
    sample_i = trimmed.b;

    // The spectrum shows the trimmed input, before the mixer.
    if (k < kSpectrumPoints) {
      spec_re[k] = sample_i;
      spec_im[k] = sample_q;
      k = k + 1;
    }

    // demod runs on every frame so that the oscillator and the SSB filters
    // advance at the input rate; every (decim_limit + 1)-th result is kept.
    if (is_carrier_mode(state.mode)) {
      // The extra modes: demod still advances the oscillator and the SSB
      // filters; the frame, mixed by the fast sin and cos of the same
      // angle (as the block path mixes it), goes to the carrier's
      // detector, which keeps every (decim_limit + 1)-th result as the
      // counter would.
      const double trimmed_i = sample_i, trimmed_q = sample_q;
      demod();
      decim_count = decim_count > state.decim_limit ? 0 : decim_count;
      double fast_sin = 0.0, fast_cos = 0.0;
      sin_cos_fast_sse2(&nco_angle, &fast_sin, &fast_cos, 1);
      const MixerOutput mixed = mix_down(fast_cos, fast_sin, trimmed_i, trimmed_q);
      const double mixed_iq[2] = {mixed.i, mixed.q};
      double audio = 0.0;
      if (carrier_->process_iq(mixed_iq, 1, &audio) == 1) store_carrier_audio(&audio, 1);
      continue;
    }
    if (decim_count > state.decim_limit) {
      decim_count = 0;
      std::int32_t y = demod();
      if (is_cw(state.mode)) {
        y = round_to_int(fir_step(cw_coef, cw_line, kCwTaps, y));
      }
      // A buffer larger than the block holds (never one the receiver set
      // up) stores its first kOutputBlockSize samples and drops the rest.
      if (out_count < kOutputBlockSize) {
        out_samples[out_count] = saturate_int16(y);
        out_count = out_count + 1;
      }
    } else {
      demod();
    }
  }
}

bool Receiver::AudioOut1FillBuffer(std::uint8_t* Buffer, std::int32_t& Size) {
  if (fill_from_listening(Buffer, Size)) return true;
  // The block as the latest input buffer left it; the count is the
  // playback buffer's, not out_count. Samples beyond the block are silence.
  const std::int32_t count = Size / kBytesPerSample;
  for (std::int32_t j = 0; j < count; ++j) {
    const std::int16_t sample = j < kOutputBlockSize ? out_samples[j] : std::int16_t{0};
    write_le16(Buffer + static_cast<std::ptrdiff_t>(j) * kBytesPerSample, sample);
  }
  return true;
}

}  // namespace zerbin
