/*
 * Builds synthetic CW test material and scores decoded text against it. keying_of splits a
 * signal's text into words and symbols, looks each symbol up in a local Morse table, and lays out
 * dits, dahs and gaps with optional Farnsworth spacing and seeded jitter. make_band fills the band
 * with seeded Gaussian noise and adds each signal's intervals as shaped, fading, drifting complex
 * tones, which write_iq_wav can store as 16-bit stereo. normalised, edit_distance and
 * character_error_rate compare sent and received text with a prosign counted as one symbol;
 * cq_text and ragchew_text supply sample texts.
 */
#include "tests/skim/cw_corpus.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <random>

namespace zerbin::corpus {

namespace {

// 2π to more digits than a double holds.
constexpr double kTwoPi = 6.283185307179586476925;

// International Morse code, written out apart from the decoder's table.
const std::map<std::string, std::string>& code_book() {
  // Built once on the first call.
  static const std::map<std::string, std::string> book = {
      {"A", ".-"},     {"B", "-..."},   {"C", "-.-."},   {"D", "-.."},    {"E", "."},
      {"F", "..-."},   {"G", "--."},    {"H", "...."},   {"I", ".."},     {"J", ".---"},
      {"K", "-.-"},    {"L", ".-.."},   {"M", "--"},     {"N", "-."},     {"O", "---"},
      {"P", ".--."},   {"Q", "--.-"},   {"R", ".-."},    {"S", "..."},    {"T", "-"},
      {"U", "..-"},    {"V", "...-"},   {"W", ".--"},    {"X", "-..-"},   {"Y", "-.--"},
      {"Z", "--.."},   {"0", "-----"},  {"1", ".----"},  {"2", "..---"},  {"3", "...--"},
      {"4", "....-"},  {"5", "....."},  {"6", "-...."},  {"7", "--..."},  {"8", "---.."},
      {"9", "----."},  {"/", "-..-."},  {"?", "..--.."}, {"=", "-...-"},  {".", ".-.-.-"},
      {",", "--..--"}, {"<AR>", ".-.-."}, {"<SK>", "...-.-"}, {"<KN>", "-.--."},
      {"<BK>", "-...-.-"}, {"<AS>", ".-..."},
  };
  return book;
}

// The symbols of one word: characters, and prosigns as one symbol each.
std::vector<std::string> symbols_of(const std::string& word) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < word.size();) {
    // A '<' starts a prosign only if a '>' follows in the same word, so "<AR>" becomes one symbol;
    // an unmatched '<' falls through as a single character.
    if (word[i] == '<') {
      const std::size_t end = word.find('>', i);
      if (end != std::string::npos) {
        out.push_back(word.substr(i, end - i + 1));
        i = end + 1;
        continue;
      }
    }
    // Other characters are upper-cased one at a time ("dl1" gives "D", "L", "1"); prosign text is
    // kept as written.
    out.push_back(std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(word[i])))));
    ++i;
  }
  return out;
}

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text) {
    // Only space, tab and newline separate words, and runs of them collapse, so "A  B" yields two
    // words.
    if (c == ' ' || c == '\t' || c == '\n') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace

std::vector<KeyInterval> keying_of(const CwSignal& signal) {
  // PARIS is 50 dits, so a word per minute means 60 / 50 = 1.2 s per dit; at 20 WPM a dit is 0.06
  // s.
  const double dit = 1.2 / signal.wpm;
  double char_gap = 3 * dit;
  double word_gap = 7 * dit;
  // Applies only when slower than the character speed; 0, or a value at or above wpm, keeps the
  // standard 3- and 7-dit gaps.
  if (signal.farnsworth_wpm > 0 && signal.farnsworth_wpm < signal.wpm) {
    // The extra time of a PARIS word at the overall speed, shared by its
    // 19 dit-lengths of character and word gaps.
    const double c = signal.wpm;
    const double s = signal.farnsworth_wpm;
    // PARIS has 31 dits of elements and gaps inside characters, taking 37.2 / c s, and a word
    // takes 60 / s s. For c=25, s=10: extra = (1500 - 372) / 250 = 4.512 s, giving gaps of 0.712 s
    // and 1.662 s, so word to word is exactly 6 s.
    const double extra = (60.0 * c - 37.2 * s) / (c * s);
    char_gap = 3.0 * extra / 19.0;
    word_gap = 7.0 * extra / 19.0;
  }
  // Seeded from signal.seed so the keying repeats; every element and gap draws once, in time
  // order, so changing the text shifts all later draws.
  std::mt19937 random(signal.seed);
  std::uniform_real_distribution<double> spread(-signal.jitter, signal.jitter);
  // Scales each duration by a factor uniform in [1 - jitter, 1 + jitter]; jitter 0 gives exact
  // lengths.
  auto jittered = [&](double seconds) { return seconds * (1.0 + spread(random)); };

  std::vector<KeyInterval> keying;
  double t = 0.0;
  const std::vector<std::string> words = words_of(signal.text);
  for (std::size_t w = 0; w < words.size(); ++w) {
    // Gaps are added only between words, symbols and elements, so the first element starts at 0
    // and nothing trails the last.
    if (w > 0) t += jittered(word_gap);
    const std::vector<std::string> symbols = symbols_of(words[w]);
    for (std::size_t s = 0; s < symbols.size(); ++s) {
      if (s > 0) t += jittered(char_gap);
      const auto found = code_book().find(symbols[s]);
      // An unknown symbol sends nothing but still costs the character gap already added before it.
      if (found == code_book().end()) continue;
      const std::string& code = found->second;
      for (std::size_t e = 0; e < code.size(); ++e) {
        if (e > 0) t += jittered(dit);
        // A dah is three dits; the code strings hold only '.' and '-'.
        const double length = jittered(code[e] == '.' ? dit : 3 * dit);
        keying.push_back({t, t + length});
        t += length;
      }
    }
  }
  return keying;
}

double keyed_seconds(const CwSignal& signal) {
  const std::vector<KeyInterval> keying = keying_of(signal);
  // Empty text, or text of unknown symbols only, gives 0.
  return keying.empty() ? 0.0 : keying.back().off_s;
}

std::vector<std::complex<float>> make_band(const Band& band) {
  // For example, 10 s at 48000 gives 480000 frames.
  const auto frames = static_cast<std::size_t>(std::llround(band.seconds * band.rate));
  std::vector<std::complex<float>> out(frames);
  std::mt19937 noise_random(band.noise_seed);
  std::normal_distribution<double> gauss(0.0, band.noise_rms / std::sqrt(2.0));
  for (auto& v : out) {
    const double i = gauss(noise_random);
    const double q = gauss(noise_random);
    v = {static_cast<float>(i), static_cast<float>(q)};
  }
  // The noise power spreads evenly over rate Hz; for rms 0.02 at 48000, 0.0004 × 500 / 48000 ≈
  // 4.17e-6.
  const double noise_in_500 = band.noise_rms * band.noise_rms * 500.0 / band.rate;
  for (const CwSignal& signal : band.senders) {
    // A complex tone of amplitude A has power A², so A² = linear SNR × noise in 500 Hz; 20 dB
    // gives A ≈ √(100 × 4.17e-6) ≈ 0.0204.
    const double amplitude = std::sqrt(std::pow(10.0, signal.snr_db / 10.0) * noise_in_500);
    // A generator apart from keying_of's, derived from the same seed, picks only the fading phase.
    std::mt19937 random(signal.seed * 7919u + 13u);
    const double fade_phase = std::uniform_real_distribution<double>(0.0, kTwoPi)(random);
    // A floor of 0.1 ms keeps the edge formulas from dividing by zero.
    const double rise = std::max(1e-4, signal.rise_ms / 1000.0);
    for (const KeyInterval& key : keying_of(signal)) {
      const double on = signal.start_s + key.on_s;
      const double off = signal.start_s + key.off_s;
      // Covers samples from the first at or after on to the last at or before off + rise, so the
      // falling edge runs rise seconds past off; indices are clipped to [0, frames).
      const auto first = static_cast<std::int64_t>(std::ceil(on * band.rate));
      const auto last = static_cast<std::int64_t>(std::floor((off + rise) * band.rate));
      for (std::int64_t n = std::max<std::int64_t>(first, 0);
           n <= last && n < static_cast<std::int64_t>(frames); ++n) {
        const double t = static_cast<double>(n) / band.rate;
        double shape = 1.0;
        // Rising edge: a raised cosine from 0 at on to 1 after rise seconds.
        if (t - on < rise) shape = 0.5 - 0.5 * std::cos(M_PI * (t - on) / rise);
        // The falling edge reaches 0 at off + rise; the min stops an element shorter than rise
        // from jumping up at off.
        if (t > off) shape = std::min(shape, 0.5 + 0.5 * std::cos(M_PI * (t - off) / rise));
        const double since = t - signal.start_s;
        // Swings ±qsb_db / 2 dB around the nominal level, so qsb_db is peak to trough; it runs on
        // band time t, not time since start.
        const double fade_db =
            0.5 * signal.qsb_db * std::sin(kTwoPi * t / signal.qsb_period_s + fade_phase);
        const double a = amplitude * shape * std::pow(10.0, fade_db / 20.0);
        // Phase of a tone whose frequency moves linearly from offset_hz.
        const double phase =
            kTwoPi * (signal.offset_hz * since + 0.5 * signal.drift_hz_per_s * since * since);
        // Added onto the noise; overlapping senders sum, and nothing is clipped here.
        out[static_cast<std::size_t>(n)] +=
            std::complex<float>(static_cast<float>(a * std::cos(phase)),
                                static_cast<float>(a * std::sin(phase)));
      }
    }
  }
  return out;
}

std::string write_iq_wav(const std::string& path, std::int32_t rate,
                         const std::vector<std::complex<float>>& samples) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  // Passing nullptr asks libsndfile for the error left by the failed open.
  if (!file) return "cannot write " + path + ": " + sf_strerror(nullptr);
  std::vector<short> block;
  block.reserve(2 * 4096);
  auto pcm = [](float v) {
    // Scales by 32768 and clamps, so +1.0 becomes 32767 and -1.0 becomes -32768.
    return static_cast<short>(std::clamp(std::lround(v * 32768.0), -32768L, 32767L));
  };
  // Blocks of 4096 frames, 8192 interleaved shorts, reuse one buffer reserved once.
  for (std::size_t start = 0; start < samples.size(); start += 4096) {
    block.clear();
    const std::size_t end = std::min(samples.size(), start + 4096);
    for (std::size_t n = start; n < end; ++n) {
      block.push_back(pcm(samples[n].real()));
      block.push_back(pcm(samples[n].imag()));
    }
    // sf_write_short counts shorts, not frames, so the whole interleaved block size is compared.
    if (sf_write_short(file, block.data(), static_cast<sf_count_t>(block.size())) !=
        static_cast<sf_count_t>(block.size())) {
      sf_close(file);
      return "cannot write " + path;
    }
  }
  // The close result is checked too, so a failure while finishing the file is reported.
  return sf_close(file) == 0 ? std::string() : "cannot finish " + path;
}

std::string normalised(const std::string& text) {
  std::string out;
  for (const std::string& word : words_of(text)) {
    if (!out.empty()) out += ' ';
    // Words rejoined with single spaces and upper-cased, prosigns included: "cq  de" becomes "CQ
    // DE".
    for (const char c : word) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

std::size_t edit_distance(const std::string& sent, const std::string& got) {
  // Prosigns and spaces as symbols of their own.
  auto split = [](const std::string& text) {
    std::vector<std::string> out;
    const std::vector<std::string> words = words_of(normalised(text));
    for (std::size_t w = 0; w < words.size(); ++w) {
      if (w > 0) out.push_back(" ");
      for (const std::string& s : symbols_of(words[w])) out.push_back(s);
    }
    return out;
  };
  const std::vector<std::string> a = split(sent);
  const std::vector<std::string> b = split(got);
  // Levenshtein distance in one row: row[j] holds the distance between the first i sent symbols
  // and the first j received ones, and diagonal keeps the previous row's row[j-1].
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      // Deletion from above, insertion from the left, or substitution (free on a match) from the
      // diagonal.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

double character_error_rate(const std::string& sent, const std::string& got) {
  // Distance to the empty text is the number of sent symbols, spaces included; the floor of 1
  // avoids dividing by zero. "ABCD" against "ABXD" gives 1 / 4 = 0.25.
  const std::size_t length = std::max<std::size_t>(1, edit_distance(sent, ""));
  return static_cast<double>(edit_distance(sent, got)) / static_cast<double>(length);
}

std::string cq_text(const std::string& call, int repeats) {
  std::string text;
  for (int r = 0; r < repeats; ++r) {
    if (r > 0) text += ' ';
    // cq_text("X", 1) gives "CQ CQ DE X X K"; repeats of 0 or less give an empty string.
    text += "CQ CQ DE " + call + ' ' + call + " K";
  }
  return text;
}

std::string ragchew_text(int index) {
  static const char* const texts[] = {
      "GM OM TNX FER CALL UR RST 579 579 NAME IS JOHN QTH NR BERLIN HW? <AR>",
      "R R FB DR OM = RIG HR IS 100W ES ANT IS DIPOLE AT 12M, WX SUNNY 21C. <BK>",
      "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 1234567890 / ? = . , <SK>",
      "TU 5NN 14 TU QRZ? TNX QSO 73 ES GL <KN>",
      "PSE QSL VIA BURO OR DIRECT, 73 AND HPE CUAGN SOON <AS> TEST 599 001",
      "ANT VERTICAL PWR 50W WX CLOUDY TEMP 8C QRU? BTU = HW CPY",
  };
  constexpr int kCount = sizeof(texts) / sizeof(texts[0]);
  // The double modulo maps any index, negatives too, onto the six texts: 7 gives 1, -1 gives 5.
  return texts[((index % kCount) + kCount) % kCount];
}

}  // namespace zerbin::corpus
