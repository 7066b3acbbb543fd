/*
 * Generates synthetic 8000 Hz test signals and measures recordings by their spectrum. Most
 * generators build a vector sample by sample, and several then pass it through a bandpass FIR from
 * design_bandpass and fir_step and rescale it to an exact rms. carrier_phase produces a drifting
 * phase track that sine_of turns into a tone; coherent_power later correlates any signal against
 * that same track. power_spectrum averages Hann-windowed FFTs into 7.8125 Hz bins, which
 * band_power, band_power_outside and tone_and_noise then sum. Static filter and FFT buffers are
 * redesigned, cleared or overwritten at the start of each use, so no state carries from one call
 * to the next.
 */
#include "tests/dsp/listening_signals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <utility>

#include "dsp/dspfil.h"
#include "dsp/fft.h"

namespace zerbin::test {

namespace {
// This must match the 1024 in bin_hz: 8000 / 1024 gives 7.8125 Hz per bin.
constexpr int kPoints = 1024;
// 31.25 Hz is four bins either side, so a tone centred on a bin takes nine bins in tone_and_noise.
constexpr double kToneHalfWidthHz = 4 * 7.8125;  // a Hann window's main lobe and a margin
}  // namespace

std::vector<double> sine(double freq, double amplitude, std::size_t count, double phase) {
  std::vector<double> x(count);
  for (std::size_t n = 0; n < count; ++n) {
    // The phase advances 2*pi*freq/8000 per sample; 1000 Hz, for example, repeats every 8 samples.
    x[n] = amplitude * std::sin(2 * std::numbers::pi * freq * static_cast<double>(n) / kAudioRate + phase);
  }
  return x;
}

std::vector<double> white_noise(double rms, std::size_t count, unsigned seed) {
  // A fixed seed gives the same sequence on every run with the same standard library.
  std::mt19937 gen(seed);
  std::normal_distribution<double> dist(0.0, rms);
  std::vector<double> x(count);
  for (double& v : x) v = dist(gen);
  return x;
}

namespace {

// x through a 300..2700 Hz filter of the receiver's SSB length, then
// scaled to the rms given.
std::vector<double> passband_at_rms(std::vector<double> x, double rms) {
  static FilterArray band, line;
  // The filter is redesigned and its delay line cleared on every call, so no earlier signal leaks
  // into this one.
  design_bandpass(100, 8000, 300, 2700, 0, 0, band);
  line.fill(0.0);
  for (double& v : x) v = fir_step(band, line, 100, v);
  double sum = 0;
  for (double v : x) sum += v * v;
  // The rms is measured after filtering, so the filter's gain and start-up transient cancel out
  // and the result's rms equals rms.
  const double scale = rms / std::sqrt(sum / static_cast<double>(x.size()));
  for (double& v : x) v *= scale;
  return x;
}

}  // namespace

std::vector<double> passband_noise(double rms, std::size_t count, unsigned seed) {
  // The 1000 is arbitrary, because passband_at_rms rescales the result afterwards.
  return passband_at_rms(white_noise(1000.0, count, seed), rms);
}

std::vector<double> pink_passband_noise(double rms, std::size_t count, unsigned seed) {
  // Paul Kellet's sum of first-order low-passes: within about 0.5 dB of a
  // 3 dB-an-octave fall over the passband.
  std::vector<double> x = white_noise(1000.0, count, seed);
  // b[6] holds the previous sample's direct term, which is added before it is overwritten, giving
  // it a one-sample delay.
  std::array<double, 7> b{};
  for (double& v : x) {
    const double w = v;
    b[0] = 0.99886 * b[0] + w * 0.0555179;
    b[1] = 0.99332 * b[1] + w * 0.0750759;
    b[2] = 0.96900 * b[2] + w * 0.1538520;
    b[3] = 0.86650 * b[3] + w * 0.3104856;
    b[4] = 0.55000 * b[4] + w * 0.5329522;
    b[5] = -0.7616 * b[5] - w * 0.0168980;
    v = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362;
    b[6] = w * 0.115926;
  }
  // This is the same passband filter and rescaling as passband_noise, so only the spectral tilt
  // differs.
  return passband_at_rms(std::move(x), rms);
}

std::vector<double> speech_like(double rms, std::size_t count, unsigned seed) {
  // Band-limited noise through a 300..2700 Hz FIR, with more weight low
  // (a voice's spectrum falls above about 500 Hz): the sum of the band and
  // of its lower part.
  static FilterArray band, low, band_line, low_line;
  design_bandpass(101, 8000, 300, 2700, 0, 0, band);
  // Both filters pass 300..900 Hz, so that part of the band comes out with about twice the
  // amplitude of the rest.
  design_bandpass(101, 8000, 300, 900, 0, 0, low);
  band_line.fill(0.0);
  low_line.fill(0.0);
  const std::vector<double> noise = white_noise(1000.0, count, seed);
  std::vector<double> x(count);
  for (std::size_t n = 0; n < count; ++n) {
    const double t = static_cast<double>(n) / kAudioRate;
    // Syllables: 4 per second, each rising and falling, never quite silent.
    const double envelope = 0.15 + 0.85 * std::pow(std::sin(std::numbers::pi * 4.0 * t), 2);
    x[n] = envelope * (fir_step(band, band_line, 101, noise[n]) +
                       fir_step(low, low_line, 101, noise[n]));
  }
  double sum = 0;
  for (double v : x) sum += v * v;
  // The rms is measured after the envelope is applied, so the envelope's average loss is scaled
  // back in too.
  const double scale = rms / std::sqrt(sum / static_cast<double>(count));
  for (double& v : x) v *= scale;
  return x;
}

std::vector<double> voiced_speech_like(double rms, std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  constexpr std::size_t kSyllable = 2000;  // 250 ms
  constexpr int kMaxHarmonics = 27;         // 27 x 100 Hz = 2700 Hz
  std::vector<double> x(count, 0.0);
  // There is one running phase per harmonic (index 0 unused), kept across samples and syllables so
  // the waveform never jumps as f0 glides.
  std::array<double, kMaxHarmonics + 1> phase{};
  for (std::size_t start = 0; start < count; start += kSyllable) {
    // f0 starts between 100 and 220 Hz, the glide factor lies in 0.85..1.15, f1 in 300..900 Hz and
    // f2 in 900..2400 Hz.
    const double f0_start = 100.0 + 120.0 * uniform(random);
    const double glide = 0.85 + 0.3 * uniform(random);  // f0 at the end / at the start
    const double f1 = 300.0 + 600.0 * uniform(random);
    const double f2 = 900.0 + 1500.0 * uniform(random);
    // A final partial syllable is cut short: u still counts against the full 2000 samples, so its
    // envelope stops partway.
    const std::size_t end = std::min(count, start + kSyllable);
    for (std::size_t n = start; n < end; ++n) {
      const double u = static_cast<double>(n - start) / kSyllable;
      // f0 moves linearly across the syllable: a 200 Hz start with a glide of 0.9 ends at 180 Hz.
      const double f0 = f0_start * (1.0 + (glide - 1.0) * u);
      // Rising and falling, a short pause between syllables.
      const double envelope = std::pow(std::sin(std::numbers::pi * u), 2);
      double v = 0.0;
      for (int h = 1; h <= kMaxHarmonics; ++h) {
        const double f = h * f0;
        // The phase advances even for harmonics outside the band, so a harmonic that glides into
        // the band enters without a jump.
        phase[h] = std::fmod(phase[h] + 2.0 * std::numbers::pi * f / kAudioRate, 2.0 * std::numbers::pi);
        if (f < 300.0 || f > 2700.0) continue;
        const double r1 = (f - f1) / 120.0, r2 = (f - f2) / 180.0;
        // Each formant is a peak of height 1 (or 0.5) that halves 120 Hz (or 180 Hz) away; the
        // 0.02 floor keeps every in-band harmonic present.
        const double weight = 1.0 / (1.0 + r1 * r1) + 0.5 / (1.0 + r2 * r2) + 0.02;
        v += weight * std::sin(phase[h]);
      }
      x[n] = envelope * v;
    }
  }
  double sum = 0;
  for (double v : x) sum += v * v;
  const double scale = rms / std::sqrt(sum / static_cast<double>(count));
  for (double& v : x) v *= scale;
  return x;
}

std::vector<double> carrier_phase(double hz, double drift, std::size_t count) {
  std::vector<double> phase(count);
  double p = 0.0;
  for (std::size_t n = 0; n < count; ++n) {
    // The phase is stored before it advances, so phase[0] is 0.
    phase[n] = p;
    // The frequency rises linearly: hz 1000 with drift 10 reaches 1010 Hz after 8000 samples.
    const double f = hz + drift * static_cast<double>(n) / kAudioRate;
    p = std::fmod(p + 2 * std::numbers::pi * f / kAudioRate, 2 * std::numbers::pi);
  }
  return phase;
}

std::vector<double> sine_of(const std::vector<double>& phase, double amplitude) {
  std::vector<double> x(phase.size());
  for (std::size_t n = 0; n < phase.size(); ++n) x[n] = amplitude * std::sin(phase[n]);
  return x;
}

// For x = A*sin(phase), im is about A*N/2 and re is about 0, so 2*(A*N/2)^2/N^2 gives A^2/2.
double coherent_power(const std::vector<double>& x, const std::vector<double>& phase,
                      std::size_t from, std::size_t to, std::size_t delay) {
  double re = 0.0, im = 0.0;
  // x must hold to + delay samples and phase must hold to samples.
  for (std::size_t n = from; n < to; ++n) {
    re += x[n + delay] * std::cos(phase[n]);
    im += x[n + delay] * std::sin(phase[n]);
  }
  const double count = static_cast<double>(to - from);
  return 2.0 * (re * re + im * im) / (count * count);
}

std::vector<double> delayed(const std::vector<double>& x, std::size_t delay) {
  std::vector<double> y(x.size(), 0.0);
  // The first delay samples stay zero; a delay of at least x.size() gives all zeros.
  for (std::size_t n = delay; n < x.size(); ++n) y[n] = x[n - delay];
  return y;
}

double segmental_snr_db(const std::vector<double>& s, const std::vector<double>& y,
                        std::size_t delay) {
  // 256 samples is 32 ms at 8000 Hz.
  constexpr std::size_t kSegment = 256;
  std::vector<double> energy, error;
  // Segmenting stops when either s or y, shifted by delay, runs out.
  for (std::size_t start = 0; start + kSegment + delay <= y.size() && start + kSegment <= s.size();
       start += kSegment) {
    double e = 0.0, d = 0.0;
    for (std::size_t n = start; n < start + kSegment; ++n) {
      e += s[n] * s[n];
      d += (y[n + delay] - s[n]) * (y[n + delay] - s[n]);
    }
    energy.push_back(e);
    error.push_back(d);
  }
  const double loudest = *std::max_element(energy.begin(), energy.end());
  double sum = 0.0;
  int voiced = 0;
  for (std::size_t k = 0; k < energy.size(); ++k) {
    // 1e-3 of the loudest segment's energy is the 30 dB gate.
    if (energy[k] < loudest * 1e-3) continue;
    // The 1e-9 floor keeps an error-free segment finite, and it is then clamped to 35 dB.
    sum += std::clamp(db(energy[k] / std::max(error[k], 1e-9)), -10.0, 35.0);
    ++voiced;
  }
  return sum / voiced;
}

std::vector<double> add(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> x(a.size());
  for (std::size_t n = 0; n < a.size(); ++n) x[n] = a[n] + b[n];
  return x;
}

std::vector<std::int16_t> to_samples(const std::vector<double>& x) {
  std::vector<std::int16_t> s(x.size());
  for (std::size_t n = 0; n < x.size(); ++n) {
    // Values round to the nearest integer and saturate, so 40000.0 becomes 32767.
    s[n] = static_cast<std::int16_t>(std::clamp(std::nearbyint(x[n]), -32768.0, 32767.0));
  }
  return s;
}

std::vector<double> from_samples(const std::vector<std::int16_t>& x) {
  return std::vector<double>(x.begin(), x.end());
}

std::vector<double> slice(const std::vector<double>& x, double from_s, double to_s) {
  // Seconds are truncated to sample indices (0.5 s becomes 4000), and the end is held to the
  // vector's length.
  const auto a = static_cast<std::ptrdiff_t>(from_s * kAudioRate);
  const auto b = static_cast<std::ptrdiff_t>(std::min<double>(to_s * kAudioRate, x.size()));
  return std::vector<double>(x.begin() + a, x.begin() + b);
}

std::vector<double> power_spectrum(const std::vector<double>& x) {
  static SpectrumArray re, im;
  std::vector<double> sum(kPoints / 2 + 1, 0.0);
  int windows = 0;
  // Windows advance by 512 samples; input shorter than 1024 samples yields no windows and an
  // all-zero spectrum.
  for (std::size_t start = 0; start + kPoints <= x.size(); start += kPoints / 2) {
    for (int k = 0; k < kPoints; ++k) {
      // This is the periodic Hann window: 0 at k = 0 and 1 at k = 512.
      const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * k / kPoints);
      re[k] = x[start + k] * w;
      im[k] = 0.0;
    }
    fft_forward(re, im, kPoints);
    // Only bins 0..512 are kept, since a real input's spectrum mirrors above them.
    for (int k = 0; k <= kPoints / 2; ++k) sum[k] += re[k] * re[k] + im[k] * im[k];
    ++windows;
  }
  for (double& v : sum) v /= std::max(windows, 1);
  return sum;
}

double band_power(const std::vector<double>& spectrum, double lo, double hi, double skip_hz,
                  double gap_hz) {
  double sum = 0;
  for (std::size_t k = 0; k < spectrum.size(); ++k) {
    const double f = static_cast<double>(k) * bin_hz();
    if (f < lo || f > hi) continue;
    // A skip_hz of 0 turns the gap off entirely.
    if (skip_hz > 0 && std::abs(f - skip_hz) <= gap_hz) continue;
    sum += spectrum[k];
  }
  return sum;
}

double band_power_outside(const std::vector<double>& spectrum, double lo, double hi,
                          const std::vector<HzRange>& left_out) {
  double sum = 0;
  for (std::size_t k = 0; k < spectrum.size(); ++k) {
    const double f = static_cast<double>(k) * bin_hz();
    if (f < lo || f > hi) continue;
    // Both ends of each left-out range are inclusive.
    if (std::any_of(left_out.begin(), left_out.end(),
                    [f](const HzRange& r) { return f >= r.lo && f <= r.hi; })) {
      continue;
    }
    sum += spectrum[k];
  }
  return sum;
}

double ToneAndNoise::snr_db() const { return db(tone / noise); }

ToneAndNoise tone_and_noise(const std::vector<double>& x, double tone_hz) {
  const std::vector<double> s = power_spectrum(x);
  int band_bins = 0, noise_bins = 0, tone_bins = 0;
  double noise_sum = 0, tone_sum = 0;
  for (std::size_t k = 0; k < s.size(); ++k) {
    const double f = static_cast<double>(k) * bin_hz();
    // Tone bins are summed even when the tone lies outside 300..2700 Hz.
    const bool in_tone = std::abs(f - tone_hz) <= kToneHalfWidthHz;
    if (in_tone) {
      tone_sum += s[k];
      ++tone_bins;
    }
    if (f < 300 || f > 2700) continue;
    ++band_bins;
    if (!in_tone) {
      noise_sum += s[k];
      ++noise_bins;
    }
  }
  // 300..2700 Hz covers bins 39..345, which is 307 band bins; the density is the mean noise per
  // band bin outside the tone.
  const double density = noise_sum / noise_bins;
  // The tone's bins also hold noise: take it out of the tone's share.
  return {tone_sum - density * tone_bins, density * band_bins};
}

// A power ratio of 100 gives 20 dB.
double db(double power_ratio) { return 10.0 * std::log10(power_ratio); }

}  // namespace zerbin::test
