// The intelligibility score on cases whose answer is known without it:
// the speech itself (any gain, any delay given back) scores 1, something
// unrelated to it about 0, and more noise never scores higher.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "tests/dsp/listening_signals.h"
#include "tests/dsp/stoi.h"

namespace zerbin {
namespace {

using test::kAudioRate;

constexpr std::size_t kLength = 4 * 8000;

std::vector<double> scaled(std::vector<double> x, double factor) {
  for (double& v : x) v *= factor;
  return x;
}

TEST(Stoi, TheSpeechItselfScoresOneWhateverItsGainOrDelay) {
  const std::vector<double> speech = test::voiced_speech_like(2000, kLength, 3);
  EXPECT_NEAR(test::stoi(speech, speech, kAudioRate), 1.0, 1e-9);
  EXPECT_NEAR(test::stoi(speech, scaled(speech, 0.05), kAudioRate), 1.0, 1e-9);
  EXPECT_NEAR(test::stoi(speech, test::delayed(speech, 512), kAudioRate, 512), 1.0, 1e-9);
}

TEST(Stoi, TheSpeechOutOfStepScoresBelowOne) {
  // A quarter of a syllable late and not given back: the envelopes no
  // longer line up.
  const std::vector<double> speech = test::voiced_speech_like(2000, kLength, 3);
  const double late = test::stoi(speech, test::delayed(speech, 500), kAudioRate);
  std::printf("measured: STOI of the speech 62.5 ms late: %.3f\n", late);
  EXPECT_LT(late, 0.8);
}

// Two independent noises: neither envelope says anything about the other.
// (Against speech with pauses an unrelated signal scores above 0: the
// clipping holds it under the clean envelope's dips, which it then follows.)
struct Unrelated {
  const char* name;
  std::vector<double> (*noise)(double, std::size_t, unsigned);
};

class StoiUnrelated : public ::testing::WithParamInterface<Unrelated>, public ::testing::Test {};

TEST_P(StoiUnrelated, AnIndependentNoiseScoresNearZero) {
  const std::vector<double> clean = GetParam().noise(2000, kLength, 3);
  const double score = test::stoi(clean, GetParam().noise(2000, kLength, 99), kAudioRate);
  std::printf("measured: STOI of two independent %s: %.3f\n", GetParam().name, score);
  EXPECT_LT(std::abs(score), 0.1);
}

INSTANTIATE_TEST_SUITE_P(Table, StoiUnrelated,
                         ::testing::Values(Unrelated{"white_noises", test::white_noise},
                                           Unrelated{"passband_noises", test::passband_noise}),
                         [](const auto& info) { return std::string(info.param.name); });

// Speech in the receiver's passband noise from 30 dB down to -10 dB: each
// step down in SNR scores lower, near 1 at the top.
TEST(Stoi, FallsWithTheSnr) {
  const std::vector<double> speech = test::voiced_speech_like(2000, kLength, 3);
  const std::vector<double> noise = test::passband_noise(2000, kLength, 4);
  double previous = 1.0;
  for (const double snr_db : {30.0, 20.0, 10.0, 5.0, 0.0, -5.0, -10.0}) {
    const std::vector<double> noisy =
        test::add(speech, scaled(noise, std::pow(10.0, -snr_db / 20.0)));
    const double score = test::stoi(speech, noisy, kAudioRate);
    std::printf("measured: STOI at %+.0f dB SNR: %.3f\n", snr_db, score);
    if (snr_db == 30.0) {
      EXPECT_GT(score, 0.95);
    }
    EXPECT_LT(score, previous) << snr_db << " dB";
    previous = score;
  }
}

}  // namespace
}  // namespace zerbin
