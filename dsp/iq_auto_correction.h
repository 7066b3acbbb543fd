#pragma once

// Correcting I/Q continuously: the full correction's taps (dsp/iq_corrector.h)
// estimated blindly from whatever the band holds, while they are applied.
//
// The estimate rests on the band being proper: a station at +f and one at
// -f are different stations, so over time their spectra do not keep a phase
// to each other, while a station's image keeps its phase to the station.
// It learns from the signal before the correction (R), so what it has
// gathered does not depend on the taps it is steering. Per pair of mirror
// bins, frame by frame, a station S at +f gives R(f) = a S and
// R(-f) = b conj(S), and the conjugate branch's response V cancels the image
// when V(-f) = -R(-f) R(f) / |R(f)|^2; a station at -f likewise fixes V(f).
// So each frame adds, per pair, one equation
//
//   c + V(-f) p + V(f) q = 0,   c = R(f) R(-f), p = |R(f)|^2, q = |R(-f)|^2
//
// (divided by p + q), summed with old frames fading. The pair's two values
// come from a 2 x 2 solve: frames in which one side dominates pin that
// side's mirror, frames with both sides busy are told apart by how their
// powers change (keying, syllables). Each frame weighs by its strong side
// over what is left on its weak side once the image the taps expect is
// taken off (noise and any station there): a pair near the noise, or with
// stations on both sides, says little.
//
// Every update the per-bin values, each with the information its pair
// gathered, are fitted by the short FIR in one weighted least-squares solve
// (the normal equations come from two transforms), with a charge on the
// step's curvature across the band: the mismatch is smooth, so stations
// help each other and offsets no station reached are bridged smoothly. The corrector's taps then ramp to the new estimate in
// small sub-blocks: the response moves a little at a time, so no level
// jumps.
//
// Working storage is allocated at construction; nothing afterwards.

#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/fft.h"
#include "dsp/iq_correction_fit.h"
#include "dsp/iq_corrector.h"

namespace zerbin {

class IqAutoCorrection {
 public:
  IqAutoCorrection();

  // Starts over at this sample rate from `start`, forgetting every frame
  // seen; the corrector passed to process is to hold `start` now.
  void restart(std::int32_t rate, const IqCorrectionTaps& start);

  // Learns from 1 <= m <= kBlockFrames frames and corrects them with
  // `corrector`, whose taps it steers. out_i/out_q may not alias i/q.
  void process(IqCorrector& corrector, const double* i, const double* q, std::int32_t m,
               double* out_i, double* out_q);

  // The latest estimate (where a ramp is heading).
  const IqCorrectionTaps& estimate() const { return target_; }
  // Updates made since the start.
  std::int32_t updates() const { return updates_; }

 private:
  using Complex = std::complex<double>;

  void learn(const double* i, const double* q, std::int32_t m);
  void add_frame();
  void update(const IqCorrectionTaps& now);
  void fit_taps(double total);
  void take_response();

  std::int32_t rate_ = 48000;
  std::int32_t n_ = kIqFitPoints;  // transform length, by rate
  double fade_ = 1.0;  // per frame
  std::int32_t frames_per_update_ = 1;
  std::int32_t ramp_frames_ = 1;
  std::int32_t guard_ = 1;  // pairs below this bin are left out

  std::vector<double> window_, level_;
  std::unique_ptr<SpectrumArray> re_, im_, fre_, fim_, gre_, gim_;
  std::array<double, kIqFitPoints> frame_i_{}, frame_q_{};
  std::int32_t fill_ = 0;
  std::int32_t new_frames_ = 0;

  // Per pair k (bins +k and -k): weighted sums of the normalised
  // equations' terms.
  std::vector<double> spp_, spq_, sqq_;
  std::vector<Complex> spc_, sqc_;
  // Per bin (transform order): the correction's response now, and the
  // latest per-bin step from it with the information behind it.
  std::vector<Complex> response_, step_;
  std::vector<double> information_;

  // The band's transform by lag (-L+1 .. L-1), for the curvature charge.
  std::array<double, 2 * kIqCorrectionTaps - 1> band_lag_{};
  // The FIR fit's normal equations.
  std::vector<Complex> a_, b_, x_;

  IqCorrectionTaps target_, from_;
  std::int32_t ramp_at_ = 0;  // frames into the ramp; ramp_frames_: none
  std::int32_t updates_ = 0;
};

}  // namespace zerbin
