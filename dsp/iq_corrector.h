#pragma once

// The full I/Q correction: the received r = I + jQ plus a short complex FIR
// on its conjugate,
//
//   y[n] = r[n - D] + sum_k w[k] conj(r[n - k]),   k = 0 .. kIqCorrectionTaps - 1,
//
// with D the FIR's centre. A front end whose I and Q differ in gain, phase
// or any smooth frequency response (skew, unequal anti-alias filters) adds
// to every signal s at +f an image b(f) conj(s) at -f; the conjugate branch
// cancels it at every offset at once, since its response W(f) is free at
// each frequency (W(f) = w's DFT; constant for gain and phase alone). One
// widely-linear branch rather than a filter per channel plus a phase mix:
// the whole correction is linear in w, so a fit is a least-squares solve.
//
// The taps span ±D frames around the centre; the direct path is the centre
// tap of a unit filter, so a correction that is all zeros passes r
// delayed by D frames. Allocation-free; blocks of up to kBlockFrames.

#include <array>
#include <cstdint>

#include "dsp/fir_block.h"

namespace zerbin {

inline constexpr std::int32_t kIqCorrectionTaps = 63;
inline constexpr std::int32_t kIqCorrectionCentre = kIqCorrectionTaps / 2;

// w[k] = re[k] + j im[k]; w[kIqCorrectionCentre] acts on conj(r[n - D]).
struct IqCorrectionTaps {
  std::array<double, kIqCorrectionTaps> re{}, im{};
  bool operator==(const IqCorrectionTaps&) const = default;
};

class IqCorrector {
 public:
  void set(const IqCorrectionTaps& taps) { taps_ = taps; }
  const IqCorrectionTaps& taps() const { return taps_; }

  // Forgets the frames seen (the direct path starts from silence).
  void clear();

  // 1 <= m <= kBlockFrames frames in; out_i/out_q may not alias i/q.
  void process(const double* i, const double* q, std::int32_t m, double* out_i, double* out_q);

 private:
  static constexpr std::int32_t kOld = kIqCorrectionTaps - 1;
  IqCorrectionTaps taps_;
  // The last kOld inputs, oldest first, then the block's.
  std::array<double, kOld + kBlockFrames> hi_{}, hq_{};
};

}  // namespace zerbin
