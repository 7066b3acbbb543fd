#pragma once

// The skimmer's test corpus: a band of keyed CW signals from known texts,
// as I/Q samples a radio front end would deliver (complex, the band's
// centre at 0 Hz), with the faults real signals have: keying jitter,
// Farnsworth spacing, slow fading (QSB), drift, and white noise set by the
// signal-to-noise ratio in 500 Hz.
//
// The Morse code here is written out on its own, apart from the decoder's
// table, so that a wrong entry in either shows up as a decoding error.
// Qt-free; libsndfile only to write the WAV file.

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

namespace zerbin::corpus {

struct CwSignal {
  std::string text;               // upper case; prosigns as <AR>, <SK>, <KN>, <BK>, <AS>
  double wpm = 20.0;              // speed of the characters (PARIS, dit = 1.2 / wpm s)
  double farnsworth_wpm = 0.0;    // overall speed with longer gaps; 0: none
  double jitter = 0.0;            // each element and gap off by up to +-this fraction
  double offset_hz = 0.0;         // from the band's centre at the start
  double drift_hz_per_s = 0.0;
  double snr_db = 20.0;           // key-down power over the noise in 500 Hz
  double qsb_db = 0.0;            // fading, peak to trough, around snr_db
  double qsb_period_s = 12.0;
  double start_s = 0.5;           // when the first element starts
  double rise_ms = 5.0;           // raised-cosine edges
  std::uint32_t seed = 1;         // jitter and the fading's phase
};

struct Band {
  std::int32_t rate = 48000;
  double seconds = 10.0;
  double noise_rms = 0.02;        // complex noise, fraction of full scale (I and Q each rms/sqrt 2)
  std::uint32_t noise_seed = 7;
  std::vector<CwSignal> senders;
};

// The keying of one signal: on/off intervals in seconds from its start.
struct KeyInterval {
  double on_s;
  double off_s;
};
std::vector<KeyInterval> keying_of(const CwSignal& signal);
// Seconds the signal keys from its start to its last element's end.
double keyed_seconds(const CwSignal& signal);

// The band's samples as complex values, full scale 1.0.
std::vector<std::complex<float>> make_band(const Band& band);

// Writes stereo 16-bit PCM (I left, Q right). Empty on success, else why not.
std::string write_iq_wav(const std::string& path, std::int32_t rate,
                         const std::vector<std::complex<float>>& samples);

// The text as the skimmer writes it: upper case, single spaces, prosigns
// as written in CwSignal::text.
std::string normalised(const std::string& text);

// Edit distance over characters, a prosign counting as one character.
std::size_t edit_distance(const std::string& sent, const std::string& got);
// edit_distance / characters sent.
double character_error_rate(const std::string& sent, const std::string& got);

// Sample texts: a CQ call with the callsign twice, an exchange, plain
// language with numbers and punctuation.
std::string cq_text(const std::string& call, int repeats = 2);
std::string ragchew_text(int index);

}  // namespace zerbin::corpus
