#pragma once

// Signals and measurements for the audio tests: tones written to WAV
// files, and checks by frequency and level rather than by sample position
// (a sound server's start-up latency varies).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zerbin::test {

// A tone: amplitude * sin(2 pi f n / rate + phase), rounded to int16.
std::vector<std::int16_t> tone(double freq, double amplitude, double rate,
                               std::int64_t count, std::int64_t first = 0);

// Interleaves two channels of equal length: left first.
std::vector<std::int16_t> interleave(const std::vector<std::int16_t>& left,
                                     const std::vector<std::int16_t>& right);

// Writes interleaved samples with libsndfile; `format` is a libsndfile
// format (SF_FORMAT_WAV | SF_FORMAT_PCM_16 unless told otherwise).
void write_wav(const std::string& path, int rate, int channels,
               const std::vector<std::int16_t>& samples, int format = 0);

// Reads a whole file as 16-bit samples; also returns its layout.
struct WavContent {
  int rate = 0;
  int channels = 0;
  int format = 0;
  std::vector<std::int16_t> samples;
};
WavContent read_wav(const std::string& path);

// One channel of little-endian 16-bit interleaved bytes, as doubles.
std::vector<double> channel(const std::uint8_t* bytes, std::int32_t size,
                            int channels, int which);
std::vector<double> to_double(const std::vector<std::int16_t>& samples);

double rms(const std::vector<double>& x);

// Power of one frequency in x (Hann-windowed Goertzel).
double tone_power(const std::vector<double>& x, double freq, double rate);

// The frequency with the most power, searched in `step` Hz steps.
double dominant_frequency(const std::vector<double>& x, double rate,
                          double step = 10.0);

// Largest error of predicting each sample of a pure tone from the two
// before it. Small for an unbroken tone; a lost or repeated sample makes
// it jump to about amplitude * 2 pi f / rate.
double tone_break(const std::vector<double>& x, double freq, double rate);

// Runs the event loop until `done` or `timeout_ms`; true when done.
bool run_until(const std::function<bool()>& done, int timeout_ms);

// Runs the event loop for `ms`.
void run_for(int ms);

}  // namespace zerbin::test
