// zerbin-iqgen: writes a synthetic I/Q recording (stereo 16-bit WAV, I
// left, Q right) as a radio front end would deliver it: complex tones at
// signed offsets from the band's centre, optional noise, or a small demo
// scene of keyed CW carriers and an SSB-like voice, or a sweep across the
// band. A sound card's I/Q imbalance (gain, time skew, phase error, and I
// through a first-order low-pass) can be put on every signal.

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/audio/sound_file.h"
#include "platform/cli/command_line.h"
#include "platform/cli/program_exit.h"

namespace {

constexpr double kTwoPi = 6.283185307179586476925;
constexpr const char* kProgram = "zerbin-iqgen";

void declare_options(zerbin::cli::CommandLine& line) {
  line.option({"r", "rate", "HZ", "sample rate", "48000"});
  line.option({"s", "seconds", "S", "length, 0 to 86400", "10; 30 with --demo"});
  line.option({"t", "tone", "F[:A]",
               "a complex tone exp(j 2 pi F t) at F Hz from the band's centre (negative: "
               "below it), amplitude A as a fraction of full scale (default A: 0.5); may "
               "be repeated",
               "none"});
  line.option({"n", "noise", "A", "white noise of RMS A (fraction of full scale) on I and Q",
               "0; 0.002 with --demo"});
  line.option({"d", "demo", "",
               "a small scene, on top of any tones given: an SSB-like voice in the lower "
               "sideband with its carrier at the band's centre (heard at start-up, LSB, "
               "tune 0); CW 'CQ CQ TEST' at 18 wpm on +3000 Hz; CW 'TEST DE ZERBIN' at "
               "25 wpm on -9000 Hz; CW 'VVV' at 12 wpm on +7000 Hz; faint noise (RMS "
               "0.002). Signals beyond half the sample rate are left out",
               ""});
  line.option({"g", "gain-error", "DB", "I is this many dB louder than Q (negative: softer)", "0"});
  line.option({"k", "skew", "US",
               "I is sampled this many microseconds after Q (negative: before)", "0"});
  line.option({"p", "phase-error", "DEG", "I's phase is off by this many degrees at every frequency",
               "0"});
  line.option({"", "lowpass-i", "HZ",
               "I passes a first-order low-pass with its corner at HZ (Q does not): a "
               "mismatch that grows with the offset",
               "none"});
  line.option({"", "sweep", "",
               "a complex tone of amplitude 0.5 gliding from -0.46 to +0.46 times the sample "
               "rate over the whole recording, for zerbin-iqcal --correct",
               ""});
  line.positional("OUT.wav", "the recording written; - writes standard output (which must "
                             "then be a file: WAV cannot be written to a pipe)");
}

// Moves towards 0 or 1 by at most one step per sample, so keying and
// syllables start and stop in a few milliseconds without clicks.
class Envelope {
 public:
  Envelope(double rate, double ramp_seconds) : step_(1.0 / (rate * ramp_seconds)) {}
  double follow(double target) {
    if (value_ < target) value_ = std::min(target, value_ + step_);
    else value_ = std::max(target, value_ - step_);
    return value_;
  }

 private:
  double step_;
  double value_ = 0.0;
};

class Oscillator {
 public:
  Oscillator(double hz, double rate) : increment_(kTwoPi * hz / rate) {}
  void set_frequency(double hz, double rate) { increment_ = kTwoPi * hz / rate; }
  double next() {
    const double p = phase_;
    phase_ += increment_;
    if (phase_ >= kTwoPi) phase_ -= kTwoPi;
    if (phase_ < 0.0) phase_ += kTwoPi;
    return p;
  }

 private:
  double increment_;
  double phase_ = 0.0;
};

// A CW transmitter: Morse text repeated, one unit = 1.2 / wpm seconds.
class MorseKey {
 public:
  MorseKey(const std::string& text, double wpm) : unit_(1.2 / wpm) {
    for (char c : text) {
      if (c == ' ') {
        add(false, 4);  // with the 3 after a character: a word gap of 7
        continue;
      }
      for (char e : code(c)) {
        add(true, e == '-' ? 3 : 1);
        add(false, 1);
      }
      add(false, 2);  // with the 1 after an element: a character gap of 3
    }
    add(false, 7);
  }
  bool on(double t) const {
    const auto unit = static_cast<std::size_t>(t / unit_);
    return units_[unit % units_.size()];
  }

 private:
  void add(bool key, int units) { units_.insert(units_.end(), units, key); }
  static std::string code(char c) {
    static const char* const letters[] = {
        ".-",   "-...", "-.-.", "-..",  ".",    "..-.", "--.",  "....", "..",
        ".---", "-.-",  ".-..", "--",   "-.",   "---",  ".--.", "--.-", ".-.",
        "...",  "-",    "..-",  "...-", ".--",  "-..-", "-.--", "--.."};
    static const char* const digits[] = {"-----", ".----", "..---", "...--", "....-",
                                         ".....", "-....", "--...", "---..", "----."};
    if (c >= 'A' && c <= 'Z') return letters[c - 'A'];
    if (c >= '0' && c <= '9') return digits[c - '0'];
    return "";
  }
  double unit_;
  std::vector<bool> units_;
};

struct Tone {
  double offset;
  double amplitude;
};

struct CwSignal {
  double offset;
  double amplitude;
  MorseKey key;
};

// A sound card's imperfect I/Q: I scaled by gain, shifted in time by skew
// seconds and in phase by phase radians against Q, and passed through an
// analogue first-order low-pass (1 / (1 + j f / corner)) when a corner is
// given. It acts on the tones and the demo's signals, not on the noise.
struct Imbalance {
  double gain = 1.0;
  double skew = 0.0;
  double phase = 0.0;
  double lowpass_corner = 0.0;  // Hz; 0: none

  // Adds a complex signal of this amplitude, phase and frequency.
  void add(double amplitude, double phase_now, double hz, double& i, double& q) const {
    double a = gain;
    double shift = phase;
    if (lowpass_corner > 0.0) {
      // The low-pass's response at the signal's (signed) frequency: the
      // cosine on I at -f meets the same filter as at +f.
      const double x = hz / lowpass_corner;
      a /= std::sqrt(1.0 + x * x);
      shift -= std::atan(x);
    }
    i += amplitude * a * std::cos(phase_now - kTwoPi * hz * skew + shift);
    q += amplitude * std::sin(phase_now);
  }
};

struct Options {
  Imbalance imbalance;
  int rate = 48000;
  double seconds = -1.0;
  std::vector<Tone> tones;
  double noise = 0.0;
  bool demo = false;
  bool sweep = false;
  std::string output;
};

bool parse_double(const std::string& text, double& value) {
  try {
    std::size_t used = 0;
    value = std::stod(text, &used);
    return used == text.size() && std::isfinite(value);
  } catch (const std::exception&) {
    return false;
  }
}

// Reads the parsed options; a usage error gives its exit status.
int read_options(const zerbin::cli::CommandLine& line, Options& o) {
  if (const auto v = line.value("rate")) {
    double r = 0;
    if (!parse_double(*v, r) || r < 1 || r > 384000 || r != std::floor(r)) {
      return line.usage_error("--rate needs a whole number of Hz, not '" + *v + "'");
    }
    o.rate = static_cast<int>(r);
  }
  if (const auto v = line.value("seconds")) {
    if (!parse_double(*v, o.seconds) || o.seconds < 0 || o.seconds > 86400) {
      return line.usage_error("--seconds needs a length from 0 to 86400, not '" + *v + "'");
    }
  }
  for (const std::string& v : line.values("tone")) {
    Tone t{0.0, 0.5};
    const auto colon = v.find(':');
    const bool ok = parse_double(v.substr(0, colon), t.offset) &&
                    (colon == std::string::npos || parse_double(v.substr(colon + 1), t.amplitude));
    if (!ok) {
      return line.usage_error("--tone needs OFFSET_HZ or OFFSET_HZ:AMPLITUDE, not '" + v + "'");
    }
    o.tones.push_back(t);
  }
  if (const auto v = line.value("noise")) {
    if (!parse_double(*v, o.noise) || o.noise < 0) {
      return line.usage_error("--noise needs an RMS amplitude of 0 or more, not '" + *v + "'");
    }
  }
  for (const char* name : {"gain-error", "skew", "phase-error"}) {
    const auto v = line.value(name);
    if (!v) continue;
    double x = 0.0;
    if (!parse_double(*v, x) || std::abs(x) > 1000.0) {
      return line.usage_error(std::string("--") + name + " needs a number from -1000 to 1000, not '" +
                              *v + "'");
    }
    if (std::string(name) == "gain-error") o.imbalance.gain = std::pow(10.0, x / 20.0);
    if (std::string(name) == "skew") o.imbalance.skew = x * 1e-6;
    if (std::string(name) == "phase-error") o.imbalance.phase = x * kTwoPi / 360.0;
  }
  if (const auto v = line.value("lowpass-i")) {
    if (!parse_double(*v, o.imbalance.lowpass_corner) || o.imbalance.lowpass_corner <= 0) {
      return line.usage_error("--lowpass-i needs a corner frequency above 0 Hz, not '" + *v + "'");
    }
  }
  o.demo = line.is_set("demo");
  o.sweep = line.is_set("sweep");
  o.output = line.positionals()[0];
  if (o.seconds < 0) o.seconds = o.demo ? 30.0 : 10.0;
  return zerbin::cli::CommandLine::kRun;
}

// The SSB-like voice: harmonics of a gliding 150 Hz fundamental, in
// syllables of about 3 a second, in phrases of 2.6 s with 0.9 s pauses.
class Voice {
 public:
  Voice(double carrier, double amplitude, double rate)
      : carrier_(carrier), amplitude_(amplitude), rate_(rate), envelope_(rate, 0.01) {
    for (int h = 0; h < kHarmonics; ++h) oscillators_.emplace_back(0.0, rate);
  }
  // Adds this sample's I and Q.
  void add(double t, const Imbalance& imbalance, double& i, double& q) {
    const double phrase = std::fmod(t, 3.5) < 2.6 ? 1.0 : 0.0;
    const double syllable = std::pow(std::sin(kTwoPi * 1.55 * t), 2.0);
    const double level = amplitude_ * envelope_.follow(phrase * syllable);
    const double f0 = 150.0 + 25.0 * std::sin(kTwoPi * 0.4 * t);
    for (int h = 0; h < kHarmonics; ++h) {
      const int harmonic = h + 2;  // 300 Hz upwards, inside the SSB passband
      // Lower sideband: audio at f lies at carrier - f.
      const double hz = carrier_ - harmonic * f0;
      oscillators_[h].set_frequency(hz, rate_);
      imbalance.add(level / harmonic, oscillators_[h].next(), hz, i, q);
    }
  }

 private:
  static constexpr int kHarmonics = 7;
  double carrier_, amplitude_, rate_;
  Envelope envelope_;
  std::vector<Oscillator> oscillators_;
};

int generate(const Options& o) {
  const double rate = o.rate;
  const double nyquist = rate / 2.0;

  std::vector<Tone> tones;
  for (const Tone& t : o.tones) tones.push_back(t);
  std::vector<Oscillator> tone_osc;
  for (const Tone& t : tones) tone_osc.emplace_back(t.offset, rate);

  std::vector<CwSignal> cw;
  std::vector<Oscillator> cw_osc;
  std::vector<Envelope> cw_env;
  std::unique_ptr<Voice> voice;
  double noise = o.noise;
  if (o.demo) {
    const CwSignal scene[] = {{3000.0, 0.15, MorseKey("CQ CQ TEST", 18)},
                              {-9000.0, 0.1, MorseKey("TEST DE ZERBIN", 25)},
                              {7000.0, 0.08, MorseKey("VVV", 12)}};
    for (const CwSignal& s : scene) {
      if (std::abs(s.offset) >= nyquist) continue;
      cw.push_back(s);
      cw_osc.emplace_back(s.offset, rate);
      cw_env.emplace_back(rate, 0.005);
    }
    voice = std::make_unique<Voice>(0.0, 0.3, rate);
    if (noise == 0.0) noise = 0.002;
  }

  SF_INFO info{};
  info.samplerate = o.rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  std::string problem;
  zerbin::SndfilePtr file = zerbin::open_sound_output(o.output, info, problem);
  if (!file) {
    return zerbin::cli::fail(kProgram,
                             "cannot write " + zerbin::sound_output_label(o.output) + ": " + problem);
  }

  // The sweep's frequency moves linearly from -0.46 to +0.46 of the rate: a
  // little beyond the 0.45 the receiver shows, so that the edge is fitted as well as the rest.
  const double sweep_from = -0.46 * rate, sweep_to = 0.46 * rate;
  Oscillator sweep_osc(sweep_from, rate);

  std::mt19937_64 random(20240611);  // fixed: the same file every time
  std::normal_distribution<double> gauss(0.0, 1.0);
  auto to_pcm = [](double x) {
    const double scaled = std::nearbyint(x * 32767.0);
    return static_cast<short>(std::fmax(-32768.0, std::fmin(32767.0, scaled)));
  };

  const auto total = static_cast<std::int64_t>(std::llround(o.seconds * rate));
  constexpr std::int64_t kChunk = 4096;
  std::vector<short> chunk(kChunk * 2);
  for (std::int64_t start = 0; start < total; start += kChunk) {
    const std::int64_t frames = std::min(kChunk, total - start);
    for (std::int64_t f = 0; f < frames; ++f) {
      const double t = static_cast<double>(start + f) / rate;
      double i = 0.0, q = 0.0;
      for (std::size_t k = 0; k < tones.size(); ++k) {
        o.imbalance.add(tones[k].amplitude, tone_osc[k].next(), tones[k].offset, i, q);
      }
      for (std::size_t k = 0; k < cw.size(); ++k) {
        const double a = cw[k].amplitude * cw_env[k].follow(cw[k].key.on(t) ? 1.0 : 0.0);
        o.imbalance.add(a, cw_osc[k].next(), cw[k].offset, i, q);
      }
      if (voice) voice->add(t, o.imbalance, i, q);
      if (o.sweep) {
        const double hz = sweep_from + (sweep_to - sweep_from) * t / o.seconds;
        sweep_osc.set_frequency(hz, rate);
        o.imbalance.add(0.5, sweep_osc.next(), hz, i, q);
      }
      if (noise > 0.0) {
        i += noise * gauss(random);
        q += noise * gauss(random);
      }
      chunk[2 * f] = to_pcm(i);
      chunk[2 * f + 1] = to_pcm(q);
    }
    if (sf_writef_short(file.get(), chunk.data(), frames) != frames) {
      return zerbin::cli::fail(kProgram, "cannot write " + zerbin::sound_output_label(o.output) +
                                             ": " + sf_strerror(file.get()));
    }
  }
  if (sf_close(file.release()) != 0) {
    return zerbin::cli::fail(kProgram, "cannot finish " + zerbin::sound_output_label(o.output));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  zerbin::cli::CommandLine line({kProgram, "[OPTION]... OUT.wav",
                                 "Writes a stereo 16-bit WAV file of I (left) and Q (right) "
                                 "samples."});
  declare_options(line);
  Options options;
  if (const int status = line.parse(argc, argv); status != zerbin::cli::CommandLine::kRun) {
    return status;
  }
  if (const int status = read_options(line, options); status != zerbin::cli::CommandLine::kRun) {
    return status;
  }
  return generate(options);
}
