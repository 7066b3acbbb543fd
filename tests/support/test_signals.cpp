/*
 * Builds int16 test tones and WAV files through libsndfile, pulls one channel out of raw
 * little-endian bytes, and measures signals by frequency and level. tone_power and
 * dominant_frequency share one path: a Hann window over the samples, then a Goertzel recurrence
 * evaluated at each wanted frequency. run_until and run_for spin short nested Qt event loops, so
 * timers and queued work get delivered while a test waits.
 */
#include "tests/support/test_signals.h"

#include <sndfile.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace zerbin::test {

std::vector<std::int16_t> tone(double freq, double amplitude, double rate,
                               std::int64_t count, std::int64_t first) {
  std::vector<std::int16_t> out(count);
  for (std::int64_t n = 0; n < count; ++n) {
    // The phase comes from the absolute index first + n, so a second call with first equal to the
    // first call's count continues the same tone without a jump.
    const double phase = 2.0 * std::numbers::pi * freq * static_cast<double>(first + n) / rate;
    // amplitude is in int16 steps: 10000 gives peaks of about ±10000.
    out[n] = static_cast<std::int16_t>(std::lround(amplitude * std::sin(phase)));
  }
  return out;
}

std::vector<std::int16_t> interleave(const std::vector<std::int16_t>& left,
                                     const std::vector<std::int16_t>& right) {
  // The length comes from left alone, so right must hold at least as many samples.
  std::vector<std::int16_t> out(2 * left.size());
  for (std::size_t n = 0; n < left.size(); ++n) {
    out[2 * n] = left[n];
    out[2 * n + 1] = right[n];
  }
  return out;
}

void write_wav(const std::string& path, int rate, int channels,
               const std::vector<std::int16_t>& samples, int format) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  // A format of 0 selects 16-bit PCM WAV.
  info.format = format ? format : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
  // Frames are samples / channels, so a trailing partial frame is not written: 7 samples on 2
  // channels write 3 frames.
  sf_writef_short(f, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
  sf_close(f);
}

WavContent read_wav(const std::string& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
  WavContent c;
  c.rate = info.samplerate;
  c.channels = info.channels;
  c.format = info.format;
  c.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_short(f, c.samples.data(), info.frames);
  sf_close(f);
  return c;
}

std::vector<double> channel(const std::uint8_t* bytes, std::int32_t size,
                            int channels, int which) {
  // A trailing incomplete frame is ignored: 10 bytes on 2 channels give 2 frames.
  const int frames = size / (2 * channels);
  std::vector<double> out(frames);
  for (int n = 0; n < frames; ++n) {
    // Sample n of channel which starts at byte 2 * (n * channels + which), so which must lie in 0
    // .. channels - 1.
    out[n] = qFromLittleEndian<qint16>(bytes + 2 * (n * channels + which));
  }
  return out;
}

std::vector<double> to_double(const std::vector<std::int16_t>& samples) {
  return std::vector<double>(samples.begin(), samples.end());
}

double rms(const std::vector<double>& x) {
  // An empty signal gives 0 rather than dividing by zero.
  if (x.empty()) return 0.0;
  double sum = 0.0;
  for (double v : x) sum += v * v;
  return std::sqrt(sum / static_cast<double>(x.size()));
}

namespace {

// The Hann window keeps a strong tone from leaking into far frequencies.
std::vector<double> hann_windowed(const std::vector<double>& x) {
  std::vector<double> out(x.size());
  // Dividing by N instead of N - 1 gives the periodic Hann form: the first weight is 0 and the
  // last is not.
  const double n = static_cast<double>(x.size());
  for (std::size_t k = 0; k < x.size(); ++k) {
    out[k] = x[k] * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(k) / n));
  }
  return out;
}

double goertzel(const std::vector<double>& x, double freq, double rate) {
  const double coeff = 2.0 * std::cos(2.0 * std::numbers::pi * freq / rate);
  double s1 = 0.0, s2 = 0.0;
  for (double v : x) {
    const double s0 = v + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  // The squared magnitude at freq, unnormalised: it grows with the square of both length and
  // amplitude, so only values from equally long inputs compare.
  return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

}  // namespace

double tone_power(const std::vector<double>& x, double freq, double rate) {
  return goertzel(hann_windowed(x), freq, rate);
}

double dominant_frequency(const std::vector<double>& x, double rate, double step) {
  // A few thousand samples resolve 10 Hz steps well enough and keep the
  // search quick.
  const std::vector<double> part(x.begin(), x.begin() + std::min<std::size_t>(x.size(), 8192));
  const std::vector<double> w = hann_windowed(part);
  double best_f = 0.0, best_p = -1.0;
  // The search starts at step, so 0 Hz is never a result unless no frequency below rate / 2 is
  // tried at all.
  for (double f = step; f < rate / 2; f += step) {
    const double p = goertzel(w, f, rate);
    if (p > best_p) {
      best_p = p;
      best_f = f;
    }
  }
  return best_f;
}

double tone_break(const std::vector<double>& x, double freq, double rate) {
  // A pure tone obeys x[n] = c x[n-1] - x[n-2] exactly, so only int16 rounding remains, at most
  // about 2 steps.
  const double c = 2.0 * std::cos(2.0 * std::numbers::pi * freq / rate);
  double worst = 0.0;
  // Fewer than three samples give 0.
  for (std::size_t n = 2; n < x.size(); ++n) {
    worst = std::max(worst, std::abs(x[n] - c * x[n - 1] + x[n - 2]));
  }
  return worst;
}

bool run_until(const std::function<bool()>& done, int timeout_ms) {
  // done is tested before the deadline, so a condition already true returns true even with a
  // timeout of 0.
  QDeadlineTimer deadline(timeout_ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    // A fresh loop for each 5 ms slice: done is polled about every 5 ms while events keep flowing.
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

void run_for(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace zerbin::test
