#pragma once

// Synthetic audio at 8000 Hz for the listening routines' tests, and
// measurements by spectrum: tones, white noise, a speech-like signal
// (noise shaped like a voice's spectrum, switched on and off at a syllable
// rate), and the power of a tone and of the noise in a band.

#include <cstdint>
#include <vector>

namespace zerbin::test {

inline constexpr double kAudioRate = 8000.0;

std::vector<double> sine(double freq, double amplitude, std::size_t count, double phase = 0.0);
std::vector<double> white_noise(double rms, std::size_t count, unsigned seed);
// White noise through a 300..2700 Hz filter of the receiver's SSB length
// (the noise a receiver's passband leaves), rms over the whole as given.
std::vector<double> passband_noise(double rms, std::size_t count, unsigned seed);
// Pink noise (power falling 3 dB an octave) through the same filter: the
// hiss of a receiver whose audio chain tilts, or many voices far away.
std::vector<double> pink_passband_noise(double rms, std::size_t count, unsigned seed);
// Voice-like noise in 300..2700 Hz with a 4 Hz syllable envelope; rms over
// the whole signal as given.
std::vector<double> speech_like(double rms, std::size_t count, unsigned seed);
// Voiced speech: 4 syllables a second, each a vowel whose pitch (100 to
// 220 Hz) glides by up to 15 % as in spoken intonation, its harmonics up
// to 2700 Hz shaped by two formants chosen afresh per syllable. Steady
// for a few pitch periods, never for long: what an auto-notch must leave.
std::vector<double> voiced_speech_like(double rms, std::size_t count, unsigned seed);

// A carrier starting at `hz` and drifting by `drift` Hz a second: its
// phase at every sample (the signal is amplitude * sin(phase)).
std::vector<double> carrier_phase(double hz, double drift, std::size_t count);
std::vector<double> sine_of(const std::vector<double>& phase, double amplitude);
// Power of the part of x[from, to) that follows the given phase (a sine of
// amplitude A reads A^2 / 2), x read `delay` samples later than the phase.
double coherent_power(const std::vector<double>& x, const std::vector<double>& phase,
                      std::size_t from, std::size_t to, std::size_t delay = 0);

std::vector<double> add(const std::vector<double>& a, const std::vector<double>& b);
// x moved later by `delay` samples (zeros before), same length.
std::vector<double> delayed(const std::vector<double>& x, std::size_t delay);
std::vector<std::int16_t> to_samples(const std::vector<double>& x);
std::vector<double> from_samples(const std::vector<std::int16_t>& x);
std::vector<double> slice(const std::vector<double>& x, double from_s, double to_s);

// Averaged power spectrum (1024-point Hann windows, half overlapping):
// power per bin of 7.8125 Hz, bins 0..512.
std::vector<double> power_spectrum(const std::vector<double>& x);
inline double bin_hz() { return kAudioRate / 1024.0; }

// Sum of the spectrum's bins in lo..hi Hz, leaving out `gap_hz` either
// side of `skip_hz` (none when skip_hz is 0).
double band_power(const std::vector<double>& spectrum, double lo, double hi,
                  double skip_hz = 0.0, double gap_hz = 0.0);
// The same, leaving out every range [first, second] Hz given.
struct HzRange {
  double lo, hi;
};
double band_power_outside(const std::vector<double>& spectrum, double lo, double hi,
                          const std::vector<HzRange>& left_out);

// Mean segmental SNR (dB) of `y` against the clean `s` over the voiced
// 32 ms segments (those within 30 dB of the loudest), each segment's SNR
// held to -10..35 dB. y is read `delay` samples later than s.
double segmental_snr_db(const std::vector<double>& s, const std::vector<double>& y,
                        std::size_t delay = 0);

struct ToneAndNoise {
  double tone;   // power of the tone (its bins)
  double noise;  // noise power in 300..2700 Hz, the tone's bins filled in from their neighbours
  double snr_db() const;
};
ToneAndNoise tone_and_noise(const std::vector<double>& x, double tone_hz);

double db(double power_ratio);

}  // namespace zerbin::test
