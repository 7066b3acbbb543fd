#include "tests/support/station_band.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace zerbin::test {

namespace {

using Complex = std::complex<double>;
constexpr double kTwoPi = 6.283185307179586476925;
constexpr double kFullScale = 32767.0;

// I's response to a complex tone at hz, Q's being 1.
Complex i_response(const FrontEndErrors& e, double hz) {
  double gain = std::pow(10.0, e.gain_db / 20.0);
  // Skew acts as a phase falling linearly with frequency: 1 us at 1 kHz adds about -0.00628 rad.
  double phase = e.phase_deg * kTwoPi / 360.0 - kTwoPi * hz * e.skew_us * 1e-6;
  // One-pole lowpass 1/(1+jx): at hz equal to the corner, gain falls by the square root of 2 and
  // phase by 45 degrees; negative hz gives the mirrored phase.
  if (e.lowpass_i_hz > 0.0) {
    const double x = hz / e.lowpass_i_hz;
    gain /= std::sqrt(1.0 + x * x);
    phase -= std::atan(x);
  }
  return std::polar(gain, phase);
}

// One complex component of amplitude a (full scale 1), phase and
// frequency, into the samples as the front end passes it:
// I = Re(G x), Q = Im(x).
void add(const FrontEndErrors& e, double a, double phase, double hz, double& i, double& q) {
  const Complex g = i_response(e, hz);
  i += a * std::abs(g) * std::cos(phase + std::arg(g));
  q += a * std::sin(phase);
}

class Rounded {
 public:
  explicit Rounded(std::size_t n) { s_.i.resize(n), s_.q.resize(n); }
  void set(std::size_t t, double i, double q) {
    // Clamping before scaling makes overload saturate at full scale instead of leaving the 16-bit
    // range.
    s_.i[t] = std::nearbyint(std::clamp(i, -1.0, 1.0) * kFullScale);
    s_.q[t] = std::nearbyint(std::clamp(q, -1.0, 1.0) * kFullScale);
  }
  IqSignal take() { return std::move(s_); }

 private:
  IqSignal s_;
};

// Moves towards 0 or 1 in 5 ms: keying and syllables without clicks.
struct Envelope {
  double step, value = 0.0;
  double follow(double target) {
    // Moves by step per sample; with step 1/(0.005 rate), at 48000 Hz a full swing takes 240
    // samples.
    value = value < target ? std::min(target, value + step) : std::max(target, value - step);
    return value;
  }
};

struct Carrier {
  double hz, amplitude, phase = 0.0, unit;
  bool key = false;
  double until = 0.0;  // seconds: the key's next change
  Envelope envelope;
};

struct Voice {
  double carrier, sign, amplitude, f0, rhythm;  // sign: +1 USB, -1 LSB
  double phases[7] = {};
  Envelope envelope;
};

}  // namespace

// With I = Re(Gx) and Q = Im(x), I + jQ = x(G+1)/2 + conj(x)(conj(G)-1)/2, so direct scales the
// tone and image scales its mirror at -hz.
Complex FrontEndErrors::direct(double hz) const { return (i_response(*this, hz) + 1.0) / 2.0; }
Complex FrontEndErrors::image(double hz) const {
  return (std::conj(i_response(*this, hz)) - 1.0) / 2.0;
}

StationBand station_band(int rate, double seconds, int count, unsigned seed,
                         const FrontEndErrors& front_end) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  // At 48000 Hz signals stay within 21600 Hz of the centre.
  const double top = 0.45 * rate;
  const double envelope_step = 1.0 / (0.005 * rate);
  std::vector<Carrier> carriers;
  std::vector<Voice> voices;
  for (int s = 0; s < count; ++s) {
    // Levels spread evenly in decibels from 0.08 of full scale down to 25 dB below it.
    const double amplitude = 0.08 * std::pow(10.0, -25.0 * u(random) / 20.0);
    const double side = u(random) < 0.5 ? -1.0 : 1.0;
    // Even indices become carriers and odd ones voices, so count 5 gives three carriers and two
    // voices.
    if (s % 2 == 0) {
      const double wpm = 15.0 + 20.0 * u(random);
      // A dot lasts 1.2/wpm seconds, 60 ms at 20 wpm.
      carriers.push_back({side * (1000.0 + (top - 1000.0) * u(random)), amplitude,
                          kTwoPi * u(random), 1.2 / wpm, false, 0.0, {envelope_step}});
    } else {
      // 2 kHz of speech between 1 kHz and the top on its side.
      const double low = 1000.0 + (top - 3000.0) * u(random);
      const double sign = u(random) < 0.5 ? -1.0 : 1.0;
      // Upper sideband puts the carrier at low with harmonics above it, lower puts it 2000 Hz
      // higher with harmonics below; multiplying by side mirrors all of it onto negative
      // frequencies, and v.sign = side*sign keeps harmonics moving away from the carrier.
      const double carrier = side * (sign > 0 ? low : low + 2000.0);
      voices.push_back({carrier, side * sign, amplitude, 100.0 + 150.0 * u(random),
                        u(random), {}, {envelope_step}});
    }
  }
  // About 10 of the 32767 units, so the quantised floor is not silent.
  std::normal_distribution<double> gauss(0.0, 0.0003);
  const auto n = static_cast<std::size_t>(seconds * rate);
  Rounded out(n);
  for (std::size_t t = 0; t < n; ++t) {
    const double time = static_cast<double>(t) / rate;
    double i = gauss(random), q = gauss(random);
    for (Carrier& c : carriers) {
      if (time >= c.until) {
        // Dots and dashes, and the gaps between, of random lengths.
        c.key = !c.key;
        // On: a dot or a dash, one or three units, equally often; off: a one-unit gap 70% of the
        // time, otherwise three units.
        c.until = time + c.unit * (c.key ? (u(random) < 0.5 ? 1 : 3) : (u(random) < 0.7 ? 1 : 3));
      }
      add(front_end, c.amplitude * c.envelope.follow(c.key ? 1.0 : 0.0), c.phase, c.hz, i, q);
      // Wrapping each sample keeps the phase small, so precision does not drift over long signals.
      c.phase = std::fmod(c.phase + kTwoPi * c.hz / rate, kTwoPi);
    }
    for (Voice& v : voices) {
      // Phrases of 2.6 s with 0.9 s pauses, syllables about 3 a second,
      // a fundamental gliding by 25 Hz.
      const double clock = time + 3.5 * v.rhythm;
      const double phrase = std::fmod(clock, 3.5) < 2.6 ? 1.0 : 0.0;
      // sin squared peaks twice per cycle, giving 3.1 syllables a second.
      const double syllable = std::pow(std::sin(kTwoPi * 1.55 * clock), 2.0);
      const double level = v.amplitude * v.envelope.follow(phrase * syllable);
      const double f0 = v.f0 + 25.0 * std::sin(kTwoPi * 0.4 * clock);
      for (int h = 0; h < 7; ++h) {
        // Harmonics 2 to 8 of f0: with f0 200 Hz the first lies 400 Hz from the carrier.
        const double hz = v.carrier + v.sign * (h + 2) * f0;
        add(front_end, level / (h + 2), v.phases[h], hz, i, q);
        v.phases[h] = std::fmod(v.phases[h] + kTwoPi * hz / rate, kTwoPi);
      }
    }
    out.set(t, i, q);
  }
  StationBand band{out.take(), {}};
  // A carrier's span has zero width: one frequency.
  for (const Carrier& c : carriers) band.spans.push_back({c.hz, c.hz});
  for (const Voice& v : voices) {
    // Each harmonic's track as the fundamental glides by 25 Hz.
    for (int h = 0; h < 7; ++h) {
      // A negative v.sign makes low exceed high, hence the min and max.
      const double low = v.carrier + v.sign * (h + 2) * (v.f0 - 25.0);
      const double high = v.carrier + v.sign * (h + 2) * (v.f0 + 25.0);
      band.spans.push_back({std::min(low, high), std::max(low, high)});
    }
  }
  return band;
}

IqSignal tones(int rate, double seconds, const std::vector<std::pair<double, double>>& list,
               const FrontEndErrors& front_end) {
  const auto n = static_cast<std::size_t>(seconds * rate);
  Rounded out(n);
  for (std::size_t t = 0; t < n; ++t) {
    double i = 0.0, q = 0.0;
    for (const auto& [hz, amplitude] : list) {
      // Phase comes from t each sample rather than being accumulated.
      add(front_end, amplitude, std::fmod(kTwoPi * hz * static_cast<double>(t) / rate, kTwoPi),
          hz, i, q);
    }
    out.set(t, i, q);
  }
  return out.take();
}

IqSignal noise(int rate, double seconds, double rms, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> gauss(0.0, rms);
  const auto n = static_cast<std::size_t>(seconds * rate);
  Rounded out(n);
  for (std::size_t t = 0; t < n; ++t) {
    const double i = gauss(random);
    out.set(t, i, gauss(random));
  }
  return out.take();
}

double rejection_db(const FrontEndErrors& front_end, const IqCorrectionTaps& taps, double hz,
                    int rate) {
  // The correction's response at +hz and -hz, on the direct path's time.
  auto response = [&](double f) {
    Complex w;
    for (int k = 0; k < kIqCorrectionTaps; ++k) {
      w += Complex(taps.re[k], taps.im[k]) *
           std::polar(1.0, -kTwoPi * f * (k - kIqCorrectionCentre) / rate);
    }
    return w;
  };
  const Complex a = front_end.direct(hz), b = front_end.image(hz);
  // The correction adds the filtered conjugate of the input: at +hz that contributes w(hz)·conj(b)
  // to the tone, and at -hz w(-hz)·conj(a) to the image.
  const Complex signal = a + response(hz) * std::conj(b);
  const Complex image = b + response(-hz) * std::conj(a);
  return 10.0 * std::log10(std::norm(signal) / std::norm(image));
}

std::vector<double> span_rejections_db(const FrontEndErrors& front_end,
                                       const IqCorrectionTaps& taps,
                                       const std::vector<std::pair<double, double>>& spans,
                                       int rate) {
  std::vector<double> least;
  for (const auto& [from, to] : spans) {
    // Spans are stepped by 10 Hz with the last step clamped to `to`, so both ends are checked and
    // a zero-width span once.
    double worst = 1e9;
    for (double f = from;; f += 10.0) {
      worst = std::min(worst, rejection_db(front_end, taps, std::min(f, to), rate));
      if (f >= to) break;
    }
    least.push_back(worst);
  }
  return least;
}

double worst_rejection_db(const FrontEndErrors& front_end, const IqCorrectionTaps& taps,
                          int rate) {
  double worst = 1e9;
  // Both sides from 1000 Hz to 0.45 rate in 50 Hz steps: at 48000 Hz that is 413 frequencies a
  // side.
  for (double f = 1000.0; f <= 0.45 * rate; f += 50.0) {
    worst = std::min({worst, rejection_db(front_end, taps, f, rate),
                      rejection_db(front_end, taps, -f, rate)});
  }
  return worst;
}

}  // namespace zerbin::test
