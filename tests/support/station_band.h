#pragma once

// Synthetic bands for the automatic I/Q correction's tests: keyed carriers
// and speech-like voices at random offsets, a lone carrier, or noise, seen
// through a front end whose I channel differs from Q, and the image
// rejection a correction leaves on that front end, from the algebra alone.

#include <complex>
#include <cstdint>
#include <utility>
#include <vector>

#include "dsp/iq_corrector.h"

namespace zerbin::test {

// I against Q: louder by gain_db, its phase off by phase_deg, sampled
// skew_us later, and (lowpass_i_hz > 0) through a first-order low-pass.
struct FrontEndErrors {
  double gain_db = 0.0;
  double phase_deg = 0.0;
  double skew_us = 0.0;
  double lowpass_i_hz = 0.0;

  // A complex tone x at hz arrives as a(hz) x + b(hz) conj(x).
  std::complex<double> direct(double hz) const;
  std::complex<double> image(double hz) const;
};

struct IqSignal {
  std::vector<double> i, q;  // in 16-bit steps, rounded
};

// A band and the offsets its stations occupy (from, to; Hz, signed): a
// carrier's one offset, a voice's harmonics each along its glide.
struct StationBand {
  IqSignal signal;
  std::vector<std::pair<double, double>> spans;
};

// `count` stations (about half keyed carriers, half voices in either
// sideband) at random offsets between 1 kHz and 0.45 x rate on either side
// of the centre, 20 to 45 dB apart from the strongest, with a little
// noise; the same band for the same seed.
StationBand station_band(int rate, double seconds, int count, unsigned seed,
                         const FrontEndErrors& front_end);

// Steady tones (offset hz, amplitude as a fraction of full scale), no noise.
IqSignal tones(int rate, double seconds, const std::vector<std::pair<double, double>>& list,
               const FrontEndErrors& front_end);

// Proper white noise of this RMS (fraction of full scale) on I and Q, as
// a receiver's own noise is (no front end acts on it).
IqSignal noise(int rate, double seconds, double rms, unsigned seed);

// The corrected signal's tone at hz over its image at -hz (dB), with the
// correction's taps after the front end.
double rejection_db(const FrontEndErrors& front_end, const IqCorrectionTaps& taps, double hz,
                    int rate);

// The least of rejection_db over 1 kHz .. 0.45 x rate on both sides, in
// steps of 50 Hz.
double worst_rejection_db(const FrontEndErrors& front_end, const IqCorrectionTaps& taps, int rate);
// Per span, the least of rejection_db over the offsets it covers, every
// 10 Hz.
std::vector<double> span_rejections_db(const FrontEndErrors& front_end,
                                       const IqCorrectionTaps& taps,
                                       const std::vector<std::pair<double, double>>& spans,
                                       int rate);

}  // namespace zerbin::test
