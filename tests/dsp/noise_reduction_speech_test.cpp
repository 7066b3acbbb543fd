// The noise reduction on real speech (espeak-ng's voices) in noise, at
// every SNR from 0 to 30 dB: the intelligibility score of what comes out
// is never below that of what went in. At low SNR the routine has to take
// noise away; at high SNR, where there is little to gain, it has to leave
// the speech alone rather than take consonants and quiet syllables with
// the noise.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dsp/audio_level.h"
#include "dsp/noise_reduction.h"
#include "dsp/stft_frames.h"
#include "tests/dsp/espeak_speech.h"
#include "tests/dsp/listening_signals.h"
#include "tests/dsp/stoi.h"

namespace zerbin {
namespace {

using test::kAudioRate;

// -20 dBFS as a sine's peak: the level of speech at a comfortable volume.
const double kSpeechRms = db_to_factor(-20) * kFullScale / std::sqrt(2.0);

constexpr char kText[] =
    "CQ CQ contest, this is delta lima one zulu echo romeo, listening on seven zero seven four. "
    "Your signal is five nine, thank you for the contact. Fine business, my name is Sue, "
    "the rig is running fifty watts into a wire, seventy three.";

enum class Noise { kWhite, kPinkPassband, kBabble };

struct SpeechCase {
  std::string name;
  std::string voice;
  Noise noise;
  double snr_db;  // the speech's power against the noise's, both over the whole recording
};

// Each voice is spoken once for all its cases.
const std::vector<double>& speech_of(const std::string& voice) {
  static std::map<std::string, std::vector<double>> spoken;
  auto it = spoken.find(voice);
  if (it == spoken.end()) {
    it = spoken.emplace(voice, test::espeak_speech(kText, voice, 150, kSpeechRms))
             .first;
  }
  return it->second;
}

// Six other talkers at once, each starting at its own point of its own
// text: a crowd far off on the band.
std::vector<double> babble(double rms, std::size_t count) {
  static const std::vector<double> crowd = [] {
    const char* texts[] = {"QRZ, this is kilo two alpha bravo, go ahead please, over.",
                           "Roger roger, the weather here is cloudy and cold, about two degrees.",
                           "Please copy my grid square, juliet oscar six two, juliet oscar six two.",
                           "Contest, contest, whiskey one alpha whiskey, five nine nine, zero four.",
                           "I am using a vertical antenna on the roof, and a small amplifier.",
                           "Thanks for the report, you are five seven here with some fading."};
    const char* voices[] = {"en-us", "en+f3", "en-gb", "en+m3", "en+f2", "en-us+m5"};
    std::vector<double> sum(8000 * 16, 0.0);
    for (int t = 0; t < 6; ++t) {
      const std::vector<double> talker = test::espeak_speech(texts[t], voices[t], 160, 1000.0);
      for (std::size_t k = 0; k < sum.size(); ++k) sum[k] += talker[(k + 3001 * t) % talker.size()];
    }
    return sum;
  }();
  std::vector<double> x(count);
  double power = 0.0;
  for (std::size_t k = 0; k < count; ++k) {
    x[k] = crowd[k % crowd.size()];
    power += x[k] * x[k];
  }
  const double scale = rms / std::sqrt(power / static_cast<double>(count));
  for (double& v : x) v *= scale;
  return x;
}

class NoiseReductionOnEspeak : public ::testing::TestWithParam<SpeechCase> {};

TEST_P(NoiseReductionOnEspeak, IntelligibilityNeverWorse) {
  const SpeechCase c = GetParam();
  std::vector<double> speech;
  try {
    speech = speech_of(c.voice);
  } catch (const std::exception& e) {
    FAIL() << e.what();
  }
  // Silence around the words, as between overs.
  speech.insert(speech.begin(), 8000, 0.0);
  speech.insert(speech.end(), kStftDelay, 0.0);
  const std::size_t n = speech.size();
  const double noise_rms = kSpeechRms / db_to_factor(c.snr_db);
  std::vector<double> noise;
  try {
    noise = c.noise == Noise::kWhite          ? test::white_noise(noise_rms, n, 23)
            : c.noise == Noise::kPinkPassband ? test::pink_passband_noise(noise_rms, n, 23)
                                              : babble(noise_rms, n);
  } catch (const std::exception& e) {
    FAIL() << e.what();
  }
  const std::vector<double> noisy = test::add(speech, noise);
  const std::vector<std::int16_t> in = test::to_samples(noisy);
  std::vector<std::int16_t> s = in;
  NoiseReduction nr;
  for (std::size_t at = 0; at < n; at += 1000) {
    nr.process(s.data() + at, static_cast<std::int32_t>(std::min<std::size_t>(1000, n - at)));
  }
  // The score to keep: the input's as it arrives, or as the short-time
  // frames give it back with every weight 1 (the same but for the rounding
  // of each output sample); weights within a hair of 1 move the score by
  // a millionth, so 0.0001 (a tenth of the last figure anyone quotes) is
  // let through.
  std::vector<std::int16_t> unweighted = in;
  StftFrames frames;
  frames.process(unweighted.data(), static_cast<std::int32_t>(n),
                 [](const StftBinArray&, StftBinArray&) {});
  const std::vector<double> clean(speech.begin(), speech.end() - kStftDelay);
  const double in_stoi = std::min(test::stoi(clean, test::from_samples(in), kAudioRate),
                                  test::stoi(clean, test::from_samples(unweighted), kAudioRate, kStftDelay));
  const double out_stoi = test::stoi(clean, test::from_samples(s), kAudioRate, kStftDelay);
  std::printf("measured: NR on espeak %s: STOI %.4f -> %.4f (%+.6f)\n", c.name.c_str(), in_stoi, out_stoi,
              out_stoi - in_stoi);
  EXPECT_GE(out_stoi, in_stoi - 0.0001);
}

// Both voices, both noises, every 5 dB from 0 to 30.
std::vector<SpeechCase> every_case() {
  std::vector<SpeechCase> cases;
  for (const auto& [talker, voice] : {std::pair{"male", "en-us"}, std::pair{"female", "en+f3"}}) {
    for (const Noise noise : {Noise::kWhite, Noise::kPinkPassband, Noise::kBabble}) {
      for (int snr = 0; snr <= 30; snr += 5) {
        cases.push_back({std::string(talker) + (noise == Noise::kWhite ? "_white" : noise == Noise::kPinkPassband ? "_pink" : "_babble") +
                             "_snr" + std::to_string(snr),
                         voice, noise, static_cast<double>(snr)});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, NoiseReductionOnEspeak, ::testing::ValuesIn(every_case()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zerbin
