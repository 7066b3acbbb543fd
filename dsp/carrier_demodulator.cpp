#include "dsp/carrier_demodulator.h"

#include <algorithm>
#include <cmath>

#include "dsp/kaiser_fir.h"

namespace zerbin {

namespace {

constexpr std::int32_t kMaxInputRate = 48000;
constexpr double kDcCornerHz = 20.0;
constexpr double kNoiseTransitionHz = 1000.0;
constexpr double kNoiseStopbandDb = 50.0;

bool is_am(CarrierDetector d) { return d != CarrierDetector::kFm; }

// The intermediate rate: the lowest input_rate / d (d dividing
// input_rate / 8000) of at least `wanted`, or the input rate.
std::int32_t intermediate_rate(std::int32_t input_rate, std::int32_t wanted) {
  const std::int32_t groups = input_rate / CarrierDemodulator::kOutputRate;
  for (std::int32_t d = groups; d >= 1; --d) {
    if (groups % d == 0 && input_rate / d >= wanted) return input_rate / d;
  }
  return input_rate;
}

// The noise band the FM squelch listens to: above the voice, inside the
// channel where the intermediate rate allows.
struct NoiseBand {
  double low, high;
};
NoiseBand noise_band(const CarrierPlan& p) {
  const double nyquist = p.intermediate_rate / 2.0;
  const double low = std::min(NoiseSquelch::kNoiseLowHz, 0.8 * nyquist);
  const double high = std::max(low + kNoiseTransitionHz, std::min(p.channel_pass_hz, 0.9 * nyquist));
  return {low, std::min(high, nyquist - kNoiseTransitionHz / 2.0)};
}

// The squelch's thresholds, Hz squared of the noise band's power: it opens
// at about 10 dB carrier-to-noise in the channel and closes at about 7 dB.
// Measured on the discriminator: noise alone gives 1.3e6 or more in the
// narrow channel's band (4 to 5.5 kHz) and 7.8e6 or more in the wide one's
// (4 to 8 kHz), a carrier 10 dB above the noise 1.3e5 and 3.3e5 on average;
// the same at every input rate.
struct SquelchThresholds {
  double open_below, close_above;
};
SquelchThresholds squelch_thresholds(const CarrierPlan& p) {
  return p.deviation_hz > 3000.0 ? SquelchThresholds{4.0e5, 8.0e5}
                                 : SquelchThresholds{1.5e5, 3.0e5};
}

}  // namespace

CarrierPlan plan_carrier_channel(CarrierDetector detector, std::int32_t channel_hz,
                                 std::int32_t input_rate) {
  CarrierPlan p;
  if (input_rate < CarrierDemodulator::kOutputRate || input_rate > kMaxInputRate ||
      input_rate % CarrierDemodulator::kOutputRate != 0) {
    return p;
  }
  p.input_rate = input_rate;
  std::int32_t wanted = 16000;
  if (is_am(detector)) {
    const bool wide = channel_hz >= (kAmNarrowHz + kAmWideHz) / 2;
    p.channel_hz = wide ? kAmWideHz : kAmNarrowHz;
    // The narrow channel's stopband starts where a station 10 kHz away
    // with 4 kHz of audio begins; the wide channel is for a frequency with
    // no close neighbour. What passes between passband and stopband lies
    // above the audio filter's band once detected.
    p.channel_pass_hz = wide ? 4500.0 : 3000.0;
    p.channel_stop_hz = wide ? 7000.0 : 6000.0;
    // The audio keeps what 8000 Hz holds; what folds back from above
    // 4 kHz lands above the passband. The narrow channel's audio stops at
    // 4 kHz: above its 3 kHz there is only the channel filter's slope and
    // noise.
    p.audio_pass_hz = wide ? 3600.0 : 3000.0;
    p.audio_stop_hz = wide ? 4400.0 : 4000.0;
  } else {
    // A narrow FM signal (+-5.5 kHz) and the noise the squelch listens to
    // above the voice need more than the +-4 kHz of 8000 Hz.
    if (input_rate < 2 * CarrierDemodulator::kOutputRate) return CarrierPlan{};
    const bool wide = channel_hz >= (kFmNarrowHz + kFmWideHz) / 2;
    p.channel_hz = wide ? kFmWideHz : kFmNarrowHz;
    // Carson's bandwidth: 2 x (deviation + 3 kHz of voice).
    p.deviation_hz = wide ? 5000.0 : 2500.0;
    p.channel_pass_hz = p.deviation_hz + 3000.0;
    // The neighbour one channel away begins 7 kHz (17 kHz) from the
    // carrier; the narrow channel's slope ends at 8 kHz, so the neighbour's
    // first kilohertz is only part-way down it: a steeper slope would cost
    // taps for little. The wide channel's slope ends at 16 kHz, before its
    // neighbour: what lies on the slope folds at 24000 Hz to 8 to 12 kHz,
    // outside the channel, and half the slope's width halves the taps.
    p.channel_stop_hz = wide ? 16000.0 : 8000.0;
    // The voice band; the discriminator's noise rises above it.
    p.audio_pass_hz = 3000.0;
    p.audio_stop_hz = 3500.0;
    if (wide) wanted = 24000;
  }
  p.intermediate_rate = intermediate_rate(input_rate, wanted);
  if (p.intermediate_rate < wanted) {
    // The band cannot hold the channel: cut it to what it holds.
    const double nyquist = p.intermediate_rate / 2.0;
    p.channel_stop_hz = std::min(p.channel_stop_hz, nyquist);
    p.channel_pass_hz = std::min(p.channel_pass_hz, 0.75 * nyquist);
  }
  // Undecimated (the wide FM channel at 24000 Hz), the slope ends where
  // the band does.
  p.channel_stop_hz = std::min(p.channel_stop_hz, input_rate / 2.0);
  return p;
}

CarrierPassband carrier_passband(CarrierDetector detector, const CarrierPlan& plan) {
  const double audio = std::min(plan.audio_pass_hz, plan.channel_pass_hz);
  switch (detector) {
    case CarrierDetector::kSynchronousUpper: return {0.0, audio};
    case CarrierDetector::kSynchronousLower: return {-audio, 0.0};
    case CarrierDetector::kFm: return {-plan.channel_pass_hz, plan.channel_pass_hz};
    default: return {-audio, audio};
  }
}

CarrierDemodulator::CarrierDemodulator() {
  configure(CarrierDetector::kEnvelope, kAmNarrowHz, 48000);
}

bool CarrierDemodulator::configure(CarrierDetector detector, std::int32_t channel_hz,
                                   std::int32_t input_rate) {
  const CarrierPlan p = plan_carrier_channel(detector, channel_hz, input_rate);
  if (p.input_rate == 0) return false;
  detector_ = detector;
  plan_ = p;

  std::array<double, DecimatingFir<2>::kMaxTaps> h{};
  const std::int32_t d1 = p.input_rate / p.intermediate_rate;
  const std::int32_t d2 = p.intermediate_rate / kOutputRate;

  std::int32_t n = std::min(kaiser_taps(p.channel_stop_hz - p.channel_pass_hz, p.input_rate,
                                        kChannelStopbandDb),
                            DecimatingFir<2>::kMaxTaps);
  design_kaiser_lowpass(p.channel_pass_hz, p.channel_stop_hz, p.input_rate, kChannelStopbandDb, n,
                        h.data());
  channel_.set(h.data(), n, d1);

  n = std::min(kaiser_taps(p.audio_stop_hz - p.audio_pass_hz, p.intermediate_rate,
                           kAudioStopbandDb),
               DecimatingFir<1>::kMaxTaps);
  design_kaiser_lowpass(p.audio_pass_hz, p.audio_stop_hz, p.intermediate_rate, kAudioStopbandDb,
                        n, h.data());
  audio_.set(h.data(), n, d2);
  audio_iq_.set(h.data(), n, d2);

  // The squelch's band-pass: the difference of two low-passes.
  const NoiseBand band = noise_band(p);
  std::array<double, DecimatingFir<1>::kMaxTaps> low{};
  n = std::min(kaiser_taps(kNoiseTransitionHz, p.intermediate_rate, kNoiseStopbandDb),
               DecimatingFir<1>::kMaxTaps);
  const double half = kNoiseTransitionHz / 2.0;
  design_kaiser_lowpass(band.high - half, band.high + half, p.intermediate_rate, kNoiseStopbandDb,
                        n, h.data());
  design_kaiser_lowpass(band.low - half, band.low + half, p.intermediate_rate, kNoiseStopbandDb, n,
                        low.data());
  for (std::int32_t k = 0; k < n; ++k) h[k] -= low[k];
  noise_band_.set(h.data(), n, d2 * NoiseSquelch::kNoiseEvery);

  pll_.set_rate(p.intermediate_rate);
  switch (detector) {
    case CarrierDetector::kSynchronousUpper: sidebands_.set(Sidebands::kUpper); break;
    case CarrierDetector::kSynchronousLower: sidebands_.set(Sidebands::kLower); break;
    default: sidebands_.set(Sidebands::kBoth); break;
  }
  discriminator_.set_rate(p.intermediate_rate);
  deemphasis_.set_rate(p.intermediate_rate);
  const SquelchThresholds t = squelch_thresholds(p);
  squelch_.set(t.open_below, t.close_above, kOutputRate);
  dc_.set(kDcCornerHz, kOutputRate);
  reset();
  return true;
}

void CarrierDemodulator::reset() {
  channel_.reset();
  audio_.reset();
  audio_iq_.reset();
  noise_band_.reset();
  pll_.reset();
  sidebands_.reset();
  discriminator_.reset();
  deemphasis_.reset();
  squelch_.reset();
  dc_.reset();
}

std::int32_t CarrierDemodulator::process(const double* i, const double* q, std::int32_t frames,
                                         double* audio) {
  std::int32_t written = 0;
  for (std::int32_t done = 0; done < frames; done += kPass) {
    const std::int32_t m = std::min(kPass, frames - done);
    for (std::int32_t n = 0; n < m; ++n) {
      iq_in_[2 * n] = i[done + n];
      iq_in_[2 * n + 1] = q[done + n];
    }
    written += run_pass(m, audio + written);
  }
  return written;
}

std::int32_t CarrierDemodulator::run_pass(std::int32_t m, double* audio) {
  const std::int32_t mid = channel_.process(iq_in_.data(), m, iq_mid_.data());
  std::int32_t out = 0;
  switch (detector_) {
    case CarrierDetector::kEnvelope:
      for (std::int32_t n = 0; n < mid; ++n) {
        const double re = iq_mid_[2 * n], im = iq_mid_[2 * n + 1];
        mid_[n] = std::sqrt(re * re + im * im);
      }
      out = audio_.process(mid_.data(), mid, audio);
      dc_.process(audio, out);
      break;
    case CarrierDetector::kSynchronous:
      // Both sidebands are the real part: one channel through the audio
      // filter.
      pll_.process(iq_mid_.data(), mid);
      for (std::int32_t n = 0; n < mid; ++n) mid_[n] = iq_mid_[2 * n];
      out = audio_.process(mid_.data(), mid, audio);
      dc_.process(audio, out);
      break;
    case CarrierDetector::kSynchronousUpper:
    case CarrierDetector::kSynchronousLower:
      pll_.process(iq_mid_.data(), mid);
      out = audio_iq_.process(iq_mid_.data(), mid, iq_audio_.data());
      sidebands_.process(iq_audio_.data(), out, audio);
      dc_.process(audio, out);
      break;
    case CarrierDetector::kFm: {
      discriminator_.process(iq_mid_.data(), mid, mid_.data());
      noise_band_.process(mid_.data(), mid, noise_.data());
      // De-emphasis at the intermediate rate, where the one-pole follows
      // the analogue curve closely through the voice band.
      deemphasis_.process(mid_.data(), mid);
      out = audio_.process(mid_.data(), mid, audio);
      dc_.process(audio, out);
      const double scale = kFmLevel / plan_.deviation_hz;
      for (std::int32_t n = 0; n < out; ++n) audio[n] *= scale;
      squelch_.process(audio, noise_.data(), out, discriminator_.power());
      break;
    }
  }
  return out;
}

}  // namespace zerbin
