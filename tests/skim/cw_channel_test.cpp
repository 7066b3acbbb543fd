// One signal's channel: what its envelope makes of a steady tone and of
// white noise, for averages matched to several speeds. The noise is the
// check on the noise bandwidth the channel reports (the skimmer's SNR
// rests on it): measured against the density put in, not recomputed.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "dsp/cw_channel.h"

namespace zerbin {
namespace {

constexpr std::int32_t kRate = 8000;

// The mean squared envelope after the first two seconds (the filters
// filled, the loop settled).
double envelope_power(CwChannel& channel, const std::vector<std::complex<float>>& in) {
  std::vector<float> envelope(CwChannel::kMaxBlock);
  double sum = 0.0;
  std::int64_t count = 0;
  std::int64_t seen = 0;
  for (std::size_t at = 0; at < in.size(); at += CwChannel::kMaxBlock) {
    const auto frames = static_cast<std::int32_t>(
        std::min<std::size_t>(CwChannel::kMaxBlock, in.size() - at));
    const std::int32_t n = channel.process(in.data() + at, frames, envelope.data());
    for (std::int32_t k = 0; k < n; ++k, ++seen) {
      if (seen < 2 * CwChannel::kEnvelopeRate) continue;
      sum += static_cast<double>(envelope[k]) * envelope[k];
      ++count;
    }
  }
  return sum / static_cast<double>(count);
}

class CwChannelMatchedTest : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(CwChannelMatchedTest, NoisePowerIsTheReportedBandwidthTimesTheDensity) {
  CwChannel channel;
  ASSERT_TRUE(channel.set_up(kRate));
  channel.start(0.0);
  channel.set_matched_length(GetParam());
  ASSERT_EQ(channel.matched_length(), GetParam());
  // 200 s of complex white noise: variance 1 per sample, so a density of
  // 1 / kRate per hertz.
  std::mt19937 random(11u + static_cast<unsigned>(GetParam()));
  std::normal_distribution<float> gauss(0.0f, static_cast<float>(std::sqrt(0.5)));
  std::vector<std::complex<float>> in(static_cast<std::size_t>(200 * kRate));
  for (auto& v : in) v = {gauss(random), gauss(random)};
  channel.set_following(false);
  const double expected = channel.noise_bandwidth_hz() / kRate;
  EXPECT_NEAR(envelope_power(channel, in), expected, 0.08 * expected);
}

TEST_P(CwChannelMatchedTest, SteadyToneKeepsItsLevel) {
  CwChannel channel;
  ASSERT_TRUE(channel.set_up(kRate));
  channel.start(1200.0);
  channel.set_matched_length(GetParam());
  // A tone 2 Hz off the channel (the loop pulls it in; a box of half a
  // 12 WPM dit loses under 1 % there).
  const double amplitude = 0.3;
  std::vector<std::complex<float>> in(static_cast<std::size_t>(6 * kRate));
  for (std::size_t n = 0; n < in.size(); ++n) {
    const double phase = 2.0 * std::numbers::pi * 1202.0 * static_cast<double>(n) / kRate;
    in[n] = {static_cast<float>(amplitude * std::cos(phase)),
             static_cast<float>(amplitude * std::sin(phase))};
  }
  EXPECT_NEAR(std::sqrt(envelope_power(channel, in)), amplitude, 0.01 * amplitude);
}

// From none to half a dit at 12 WPM.
INSTANTIATE_TEST_SUITE_P(Lengths, CwChannelMatchedTest, ::testing::Values(1, 4, 8, 25, 63));

TEST(CwChannel, AverageNarrowsTheNoise) {
  // Half a dit at 12 WPM takes the noise to under a third of the channel's.
  CwChannel channel;
  ASSERT_TRUE(channel.set_up(kRate));
  const double alone = channel.noise_bandwidth_hz();
  channel.set_matched_length(25);
  EXPECT_LT(channel.noise_bandwidth_hz(), alone / 3.0);
}

// A tone drifting at `drift` Hz/s for 20 s, then 10 s of noise alone
// with the loop told the signal is silent: the channel ends where the
// tone would be, had it gone on.
class CwChannelDriftTest : public ::testing::TestWithParam<double> {};

TEST_P(CwChannelDriftTest, SilentSignalsChannelDriftsOn) {
  const double drift = GetParam();
  CwChannel channel;
  ASSERT_TRUE(channel.set_up(kRate));
  channel.start(-900.0);
  std::mt19937 random(5u);
  std::normal_distribution<float> gauss(0.0f, 0.01f);
  std::vector<std::complex<float>> in(static_cast<std::size_t>(30 * kRate));
  const auto tone_ends = static_cast<std::size_t>(20 * kRate);
  for (std::size_t n = 0; n < in.size(); ++n) {
    const double t = static_cast<double>(n) / kRate;
    const double phase = 2.0 * std::numbers::pi * (-900.0 * t + 0.5 * drift * t * t);
    const double a = n < tone_ends ? 0.2 : 0.0;
    in[n] = {static_cast<float>(a * std::cos(phase)) + gauss(random),
             static_cast<float>(a * std::sin(phase)) + gauss(random)};
  }
  std::vector<float> envelope(CwChannel::kMaxBlock);
  for (std::size_t at = 0; at < in.size(); at += CwChannel::kMaxBlock) {
    channel.set_following(at < tone_ends);
    const auto frames = static_cast<std::int32_t>(
        std::min<std::size_t>(CwChannel::kMaxBlock, in.size() - at));
    channel.process(in.data() + at, frames, envelope.data());
  }
  EXPECT_NEAR(channel.offset_hz(), -900.0 + 30.0 * drift, 3.0);
}

// Hz per second.
INSTANTIATE_TEST_SUITE_P(Drifts, CwChannelDriftTest, ::testing::Values(-1.0, 0.0, 1.0, 2.0));

}  // namespace
}  // namespace zerbin
