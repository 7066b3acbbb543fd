#pragma once

// Fitting the full I/Q correction (dsp/iq_corrector.h) to a recording.
//
// A proper (circular) band, one whose signals at +f and -f come from
// different stations, has E[Y(f) Y(-f)] = 0 at every offset; a front end's
// image makes it nonzero. The correction's conjugate branch changes that
// product to first order by
//
//   Y(f) Y(-f) + W(-f) |Y(f)|^2 + W(f) |Y(-f)|^2,
//
// so each transformed frame gives, for every pair of mirror bins, one
// equation linear in the taps. They are collected as per-pair sums (each
// frame's equation weighted by how far the pair stands above that frame's
// noise) and solved by least squares for a step of all taps at once. A
// frame in which only one side of a pair holds a signal (a carrier, a
// sweep passing, a station) pins W on the other side; a frame with both
// sides busy adds a weaker, still unbiased, equation. Fitting again on the
// corrected signal and adding the steps converges, since the equations are
// exact to first order around the corrected signal.
//
// The same frames give the image rejection against offset: for every bin,
// its power over its mirror's in the frames where it was the stronger.
//
// Working storage is allocated at construction; add_frame, and the fit
// step given a workspace made beforehand, allocate nothing.

#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/fft.h"
#include "dsp/iq_corrector.h"

namespace zerbin {

inline constexpr std::int32_t kIqFitPoints = 4096;  // transform length
inline constexpr std::int32_t kIqFitHop = kIqFitPoints / 2;

// The fit step's working storage, made once: the phases it uses, the
// normal equations and their solution.
struct IqFitWorkspace {
  IqFitWorkspace();
  std::vector<std::complex<double>> turn;  // e^{j 2 pi t / N}, t = 0 .. N-1
  std::vector<std::complex<double>> lag;   // Toeplitz part of the equations, by n - m
  std::vector<double> sum;                 // Hankel part, by n + m
  std::vector<std::complex<double>> a, b, x;
};

class IqImageStatistics {
 public:
  explicit IqImageStatistics(std::int32_t rate);

  // One frame of kIqFitPoints complex samples (I, Q).
  void add_frame(const double* i, const double* q);
  // Every whole frame of a signal, hop kIqFitHop.
  void add_signal(const double* i, const double* q, std::int64_t count);

  std::int32_t frames() const { return frames_; }

  // Signal over image (dB) over the signals between the two offsets
  // (signed Hz, from < to); NaN when no signal there stood well above the
  // noise.
  double rejection_db(double from_hz, double to_hz) const;

  // The least-squares step of the taps that removes the image these frames
  // show; all zeros when they hold no usable signal.
  IqCorrectionTaps fit_step() const;
  // The same in a workspace made beforehand: allocates nothing.
  IqCorrectionTaps fit_step(IqFitWorkspace& ws) const;

 private:
  std::int32_t rate_;
  std::int32_t frames_ = 0;
  std::vector<double> window_, level_;
  std::unique_ptr<SpectrumArray> re_, im_;
  // Per pair k = 1 .. N/2 - 1 (bins +k and -k): the weighted sums of the
  // normalised equations' terms p, q (the two sides' powers) and c (their
  // product Y(+k) Y(-k)).
  std::vector<double> spp_, spq_, sqq_, spc_re_, spc_im_, sqc_re_, sqc_im_;
  // Per signed bin (index k + N/2): power of the stronger side, and of its
  // mirror, summed over the frames where it was the stronger.
  std::vector<double> strong_, mirror_;
};

// Adds a step to a correction.
IqCorrectionTaps add_taps(const IqCorrectionTaps& a, const IqCorrectionTaps& b);

// The whole fit on a signal (as the correction stage sees it): `rounds`
// steps, each fitted on the signal through the correction so far. The
// statistics before and after come with it; the first frames, the
// correction's start, are left out of both.
struct IqCorrectionFit {
  IqCorrectionTaps taps;
  IqImageStatistics before, after;
};
IqCorrectionFit fit_iq_correction(std::int32_t rate, const std::vector<double>& i,
                                  const std::vector<double>& q, int rounds);

}  // namespace zerbin
