// The signal path: every recorded buffer of I/Q frames becomes 8000 Hz
// audio in the output block. Runs eight times a second on the UI thread;
// it allocates nothing and touches only fixed-size members.

#include <cmath>
#include <cstddef>

#include "dsp/spectrum.h"
#include "dsp/fir_pair.h"
#include "receiver/int32_arith.h"
#include "receiver/receiver.h"

namespace zerbin {

namespace {

constexpr std::int32_t kBytesPerFrame = 4;    // 16-bit I, then 16-bit Q
constexpr std::int32_t kBytesPerSample = 2;   // 16-bit mono output
constexpr std::int32_t kSpectrumPoints = 1024;
constexpr double kSpectrumDecay = 0.3;
constexpr std::int32_t kSpectrumWholeBand = 1;

// The oscillator's calibration: 6.28 for a full turn of the phase range
// 0..4294967295.
constexpr double kNcoTurn = 6.28;
constexpr double kNcoPhaseRange = 4294967295.0;

inline std::int16_t read_le16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

inline void write_le16(std::uint8_t* p, std::int16_t value) {
  const auto u = static_cast<std::uint16_t>(value);
  p[0] = static_cast<std::uint8_t>(u & 0xFF);
  p[1] = static_cast<std::uint8_t>(u >> 8);
}

}  // namespace

std::int32_t Receiver::demod() {
  // The phase advance is the signed product's low 32 bits, so a negative
  // offset turns the phase backwards and an overflowing product still
  // advances it modulo 2^32.
  nco_phase = nco_phase + wrapping_mul_low_bits(state.tune_offset, state.nco_step);
  nco_angle = static_cast<double>(nco_phase) * kNcoTurn / kNcoPhaseRange;
  nco_sin = std::sin(nco_angle);
  nco_cos = std::cos(nco_angle);

  // (I + jQ) * exp(-j angle): the component at +tune_offset lands at 0 Hz.
  const double mixed_i = nco_cos * sample_i + nco_sin * sample_q;
  const double mixed_q = nco_cos * sample_q - nco_sin * sample_i;

  const FirPairOutput ssb =
      fir_step_pair(ssb_i_coef, ssb_i_line, mixed_i, ssb_q_coef, ssb_q_line, mixed_q, kSsbTaps);
  sample_i = ssb.a;
  sample_q = ssb.b;
  // -1: I - Q, the upper sideband; +1: I + Q, the lower.
  return round_saturate_int32(state.sideband_sign * sample_q + sample_i);
}

bool Receiver::AudioIn1BufferFilled(std::uint8_t* Buffer, std::int32_t& Size) {
  out_count = 0;
  std::int32_t k = 0;
  const std::int32_t frames = Size / kBytesPerFrame;  // a partial frame is ignored

  for (std::int32_t f = 0; f < frames; ++f) {
    const std::uint8_t* frame = Buffer + static_cast<std::ptrdiff_t>(f) * kBytesPerFrame;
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
    if (decim_count > state.decim_limit) {
      decim_count = 0;
      std::int32_t y = demod();
      if (state.cw_mode) {
        y = round_saturate_int32(fir_step(cw_coef, cw_line, kCwTaps, y));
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

  finish_output_block();

  // A buffer of fewer frames than the spectrum's points (1000 at 8000 Hz)
  // leaves the rest of the capture at 0 rather than at the previous
  // transform's output.
  for (std::int32_t j = k; j < kSpectrumPoints; ++j) {
    spec_re[j] = 0.0;
    spec_im[j] = 0.0;
  }

  if (Canvas* picture = window_.spektrum()) {
    draw_spectrum(spec_re, spec_im, *picture, kSpectrumDecay, kSpectrumPoints,
                  kSpectrumWholeBand);
  }
  window_.display_fil();
  return true;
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
