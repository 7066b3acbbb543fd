#pragma once

// Test signals for the carrier modes, made here from their definitions
// (not with the receiver's routines): AM and FM carriers as complex
// baseband at the mixer's output (the wanted carrier at 0 Hz unless an
// offset is given), complex white noise at a stated carrier-to-noise ratio,
// and measurements of a tone by least squares.

#include <cstdint>
#include <functional>
#include <vector>

namespace zerbin::test {

struct Iq {
  std::vector<double> i, q;
  std::size_t size() const { return i.size(); }
};

// A (c(t) + m cos(2 pi f t)) e^(j (2 pi offset t + phase(t))): the carrier's
// level c and an extra phase are functions of time (a selective fade);
// by default 1 and 0.
struct AmSignal {
  double amplitude = 10000.0;
  double modulation = 0.8;
  double tone_hz = 1000.0;
  double offset_hz = 0.0;
  std::function<double(double)> carrier_level;  // of t in seconds
  std::function<double(double)> carrier_phase;  // radians, of t
};
Iq am_signal(const AmSignal& s, double rate, double seconds);

// A e^(j (2 pi offset t + (deviation / f) sin(2 pi f t))).
Iq fm_signal(double amplitude, double deviation_hz, double tone_hz, double offset_hz, double rate,
             double seconds);

// Two sideband tones without a carrier: a e^(j 2 pi f1 t) + b e^(j 2 pi f2 t).
Iq tones(double a, double f1, double b, double f2, double rate, double seconds);

// Complex white noise over the whole band whose power in `bandwidth_hz`
// is `carrier_power` / 10^(cnr_db / 10): the carrier-to-noise ratio in
// that bandwidth.
Iq noise_for_cnr(double carrier_power, double cnr_db, double bandwidth_hz, double rate,
                 std::size_t count, std::uint64_t seed);

Iq sum(const Iq& a, const Iq& b);
Iq concat(const Iq& a, const Iq& b);

// A tone fitted by least squares on x (rate in Hz): DC, a straight line
// (a DC blocker's tail) and the tone with its harmonics 2..harmonics.
struct ToneFit {
  double amplitude;          // the fundamental's
  double harmonic_rms;       // root-sum-square of the harmonics' amplitudes
  double residual_rms;       // what is left besides DC, the line and the fundamental
  double thd() const { return harmonic_rms / amplitude; }
  // Total harmonic distortion and noise: everything but the tone and DC,
  // relative to the tone (both as RMS).
  double thd_n() const { return residual_rms / (amplitude / 1.4142135623730951); }
};
ToneFit fit_tone(const std::vector<double>& x, double tone_hz, double rate, int harmonics);

// x[from..to) in samples.
std::vector<double> window(const std::vector<double>& x, std::size_t from, std::size_t to);

double rms(const std::vector<double>& x);  // around the mean

}  // namespace zerbin::test
