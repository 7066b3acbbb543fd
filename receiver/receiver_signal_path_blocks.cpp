// The signal path a block of frames at a time. It gives, to the bit, what
// the frame-by-frame loop gives (same output samples, spectrum capture and
// state), in another order of work:
//
// - each stage runs over the whole block before the next: gain, trim pair,
//   oscillator (its sines and cosines in one tight loop, by the fast
//   kernel that gives the C library's bits), mixer, SSB pair,
//   CW filter;
// - every frame's mixer output still enters the SSB delay lines, but the
//   SSB sums are formed only for the frames that store a sample (and for
//   the block's last frame, whose values the loop leaves in sample_i and
//   sample_q);
// - the filters run on linear copies of their delay lines with several
//   outputs in the lanes of a vector register (fir_rows), each output
//   summed in tap order from 0.0 as fir_step sums it; the new inputs go
//   back into the delay lines at the end of the block, where fir_step
//   would have put them.

#include <algorithm>
#include <cstddef>

#include "dsp/sin_cos.h"
#include "platform/numtext/int32_arith.h"
#include "platform/numtext/round_half_even.h"
#include "receiver/block_scratch.h"
#include "receiver/le16.h"
#include "receiver/nco.h"
#include "receiver/receiver.h"

namespace zerbin {

namespace {

constexpr std::int32_t kBytesPerFrame = 4;

// Output o of a linear history reads the sample n-1-k+o for coefficient k.
template <std::size_t n>
void set_linear_offsets(std::array<std::int32_t, n>& offset) {
  for (std::size_t k = 0; k < n; ++k) offset[k] = static_cast<std::int32_t>(n - 1 - k);
}

// The delay line's last n-1 inputs, oldest first, into history[0..n-2].
// The slot the next input goes to holds the oldest of the ring's n inputs,
// so the n-1 newest start one slot after it.
void ring_to_history(const FilterArray& line, std::int32_t n, double* history) {
  std::int32_t r = round_to_int(line[n]);
  for (std::int32_t t = 0; t < n - 1; ++t) {
    if (++r > n - 1) r = 0;
    history[t] = line[r];
  }
}

// Puts the block's m inputs (history[n-1..n-2+m]) into the delay line as m
// calls of fir_step would have: from the write position on, wrapping, the
// last n of them surviving, and the write position m slots further on.
void history_to_ring(const double* history, std::int32_t n, std::int32_t m, FilterArray& line) {
  const std::int32_t position = round_to_int(line[n]);
  const std::int32_t first = std::max(0, m - n);
  std::int32_t slot = (position + first) % n;
  for (std::int32_t i = first; i < m; ++i) {
    line[slot] = history[n - 1 + i];
    if (++slot > n - 1) slot = 0;
  }
  line[n] = static_cast<double>((position + m) % n);
}

// One FIR output at the end of a linear history of `length` samples, as
// fir_step forms it.
double fir_last(const FilterArray& coefficients, std::int32_t n, const double* history,
                std::int32_t length) {
  double sum = 0.0;
  for (std::int32_t k = 0; k < n; ++k) sum = sum + coefficients[k] * history[length - 1 - k];
  return round_half_even_inline(sum);
}

}  // namespace

BlockScratch::BlockScratch() {
  set_linear_offsets(trim_offset);
  set_linear_offsets(ssb_linear_offset);
  set_linear_offsets(cw_offset);
}

void Receiver::run_block(const std::uint8_t* Buffer, std::int32_t m, std::int32_t& captured) {
  BlockScratch& s = *scratch_;
  const FirRowsFunction fir_rows = fir_rows_for(simd_level_);
  constexpr std::int32_t kTrimOld = kTrimTaps - 1;
  constexpr std::int32_t kSsbOld = kSsbTaps - 1;
  constexpr std::int32_t kCwOld = kCwTaps - 1;

  // The gain acts on I only.
  ring_to_history(del_i_line, kTrimTaps, s.trim_i.data());
  ring_to_history(del_q_line, kTrimTaps, s.trim_q.data());
  for (std::int32_t j = 0; j < m; ++j) {
    const std::uint8_t* frame = Buffer + static_cast<std::ptrdiff_t>(j) * kBytesPerFrame;
    s.trim_i[kTrimOld + j] = read_le16(frame) * state.iq_gain;
    s.trim_q[kTrimOld + j] = read_le16(frame + 2);
  }
  fir_rows(del_q_coef.data(), kTrimTaps, s.trim_q.data(), s.trim_offset.data(), m,
           s.trimmed_q.data());
  fir_rows(del_i_coef.data(), kTrimTaps, s.trim_i.data(), s.trim_offset.data(), m,
           s.trimmed_i.data());
  history_to_ring(s.trim_i.data(), kTrimTaps, m, del_i_line);
  history_to_ring(s.trim_q.data(), kTrimTaps, m, del_q_line);

  // The spectrum shows the trimmed input, before the mixer.
  for (std::int32_t j = 0; j < m && captured < kSpectrumPoints; ++j, ++captured) {
    spec_re[captured] = s.trimmed_i[j];
    spec_im[captured] = s.trimmed_q[j];
  }

  // The oscillator: every frame's phase, then their sines and cosines.
  const std::uint32_t advance = wrapping_mul_low_bits(state.tune_offset, state.nco_step);
  std::uint32_t phase = nco_phase;
  for (std::int32_t j = 0; j < m; ++j) {
    phase = phase + advance;
    s.angle[j] = nco_angle_of(phase);
  }
  nco_phase = phase;
  if (advance == 0) {
    // A phase that stands still (tuned to the centre): one angle for the
    // whole block, so one sine and cosine serve every frame.
    sin_cos_libm(s.angle.data(), s.sine.data(), s.cosine.data(), 1);
    std::fill(s.sine.begin() + 1, s.sine.begin() + m, s.sine[0]);
    std::fill(s.cosine.begin() + 1, s.cosine.begin() + m, s.cosine[0]);
  } else {
    sin_cos_(s.angle.data(), s.sine.data(), s.cosine.data(), m);
  }
  nco_angle = s.angle[m - 1];
  nco_sin = s.sine[m - 1];
  nco_cos = s.cosine[m - 1];

  ring_to_history(ssb_i_line, kSsbTaps, s.ssb_i.data());
  ring_to_history(ssb_q_line, kSsbTaps, s.ssb_q.data());
  for (std::int32_t j = 0; j < m; ++j) {
    const MixerOutput mixed = mix_down(s.cosine[j], s.sine[j], s.trimmed_i[j], s.trimmed_q[j]);
    s.ssb_i[kSsbOld + j] = mixed.i;
    s.ssb_q[kSsbOld + j] = mixed.q;
  }
  history_to_ring(s.ssb_i.data(), kSsbTaps, m, ssb_i_line);
  history_to_ring(s.ssb_q.data(), kSsbTaps, m, ssb_q_line);

  // The frames that store a sample, as the frame loop's counter picks
  // them: the first frame whose count passes decim_limit, then every
  // decimation-th, the counter starting again at 0 after each.
  const std::int32_t decimation = state.decim_limit < 0 ? 1 : state.decim_limit + 1;
  const std::int64_t first =
      std::max<std::int64_t>(0, std::int64_t{state.decim_limit} - decim_count);
  const std::int32_t first_kept = first < m ? static_cast<std::int32_t>(first) : -1;
  const std::int32_t kept = first_kept < 0 ? 0 : (m - 1 - first_kept) / decimation + 1;
  decim_count = kept == 0 ? decim_count + m : m - 1 - (first_kept + (kept - 1) * decimation);

  if (kept > 0) {
    // The SSB sums of the stored frames only. Laid out in `decimation`
    // rows, the inputs that coefficient k meets in successive stored frames
    // lie side by side.
    const double* src_i = s.ssb_i.data();
    const double* src_q = s.ssb_q.data();
    const std::int32_t length = kSsbOld + m;
    const std::int32_t columns = (length + decimation - 1) / decimation;
    if (decimation > 1) {
      for (std::int32_t row = 0; row < decimation; ++row) {
        for (std::int32_t t = row, c = row * columns; t < length; t += decimation, ++c) {
          s.rows_i[c] = s.ssb_i[t];
          s.rows_q[c] = s.ssb_q[t];
        }
      }
      src_i = s.rows_i.data();
      src_q = s.rows_q.data();
    }
    for (std::int32_t k = 0; k < kSsbTaps; ++k) {
      const std::int32_t t = kSsbOld + first_kept - k;  // the sample at the first stored frame
      s.ssb_kept_offset[k] = (t % decimation) * columns + t / decimation;
    }
    fir_rows(ssb_i_coef.data(), kSsbTaps, src_i, s.ssb_kept_offset.data(), kept,
             s.ssb_out_i.data());
    fir_rows(ssb_q_coef.data(), kSsbTaps, src_q, s.ssb_kept_offset.data(), kept,
             s.ssb_out_q.data());

    // demod's result; -1: I - Q, the upper sideband; +1: I + Q, the lower.
    const std::int32_t sign = sideband_sign_of(state.mode);
    const bool cw = is_cw(state.mode);
    for (std::int32_t t = 0; t < kept; ++t) {
      s.cw[kCwOld + t] = round_to_int(sign * s.ssb_out_q[t] + s.ssb_out_i[t]);
    }
    if (cw) {
      ring_to_history(cw_line, kCwTaps, s.cw.data());
      fir_rows(cw_coef.data(), kCwTaps, s.cw.data(), s.cw_offset.data(), kept, s.cw_out.data());
      history_to_ring(s.cw.data(), kCwTaps, kept, cw_line);
    }
    for (std::int32_t t = 0; t < kept; ++t) {
      const std::int32_t y =
          cw ? round_to_int(s.cw_out[t]) : static_cast<std::int32_t>(s.cw[kCwOld + t]);
      // A buffer larger than the block holds (never one the receiver set
      // up) stores its first kOutputBlockSize samples and drops the rest.
      if (out_count < kOutputBlockSize) {
        out_samples[out_count] = saturate_int16(y);
        out_count = out_count + 1;
      }
    }
  }

  // demod leaves the last frame's SSB outputs in sample_i and sample_q,
  // whether or not that frame stores a sample.
  sample_i = fir_last(ssb_i_coef, kSsbTaps, s.ssb_i.data(), kSsbOld + m);
  sample_q = fir_last(ssb_q_coef, kSsbTaps, s.ssb_q.data(), kSsbOld + m);
}

}  // namespace zerbin
