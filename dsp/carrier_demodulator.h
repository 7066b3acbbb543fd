#pragma once

// The carrier modes' signal path from the mixer's output (the wanted
// carrier at 0 Hz) to 8000 Hz audio: AM by its envelope, synchronous AM
// (both sidebands, the upper or the lower alone) and narrow FM.
//
//   input rate --channel filter, decimated--> intermediate rate --detector-->
//   --audio filter, decimated--> 8000 Hz --DC removal (FM: de-emphasis,
//   squelch)--> audio
//
// Why an intermediate rate: an AM channel of 9 kHz (+-4.5 kHz) or an FM
// channel of 12.5 kHz (+-5.5 kHz of signal) does not fit the +-4 kHz that
// complex samples at 8000 Hz hold, and the detectors are not linear (the
// envelope, the discriminator), so they need room for what they make
// before the audio filter takes the voice band out. The channel filter
// runs at the input rate, so the decimation to the intermediate rate
// aliases nothing into the channel; it is the selectivity (an adjacent AM
// station 10 kHz away is in its stopband, 70 dB down). The intermediate
// rate is the lowest whole fraction of the input rate that holds the
// channel: 16000 Hz for AM and the 12.5 kHz FM channel, 24000 Hz for the
// 25 kHz FM channel (at input rates that have one; otherwise the input rate
// itself). At 8000 Hz input the channel is cut to what the band holds.
//
// Output levels: AM and synchronous AM give the sidebands' amplitude (a
// carrier of amplitude A modulated m gives m A); FM gives kFmLevel for the
// channel's nominal deviation (2.5 kHz in the 12.5 kHz channel, 5 kHz in
// the 25 kHz one), a 1 kHz tone after de-emphasis.
//
// Fixed size, nothing allocated; process() may be called with any number
// of frames. An output sample is formed at the last frame of every group
// of input_rate / 8000 frames, so a buffer of input_rate / 8 frames gives
// exactly 1000.

#include <array>
#include <cstdint>

#include "dsp/carrier_pll.h"
#include "dsp/dc_blocker.h"
#include "dsp/decimating_fir.h"
#include "dsp/fm_discriminator.h"
#include "dsp/noise_squelch.h"
#include "dsp/sideband_selector.h"

namespace zerbin {

enum class CarrierDetector : std::uint8_t {
  kEnvelope,           // AM
  kSynchronous,        // SAM, both sidebands
  kSynchronousUpper,   // SAM, upper sideband
  kSynchronousLower,   // SAM, lower sideband
  kFm,                 // narrow FM
};

// The channel widths offered: AM 6 or 9 kHz, FM 12.5 or 25 kHz channels.
inline constexpr std::int32_t kAmNarrowHz = 6000;
inline constexpr std::int32_t kAmWideHz = 9000;
inline constexpr std::int32_t kFmNarrowHz = 12500;
inline constexpr std::int32_t kFmWideHz = 25000;

// What a detector and channel width come to at an input rate.
struct CarrierPlan {
  std::int32_t channel_hz = 0;  // the offered channel width picked
  std::int32_t input_rate = 0;
  std::int32_t intermediate_rate = 0;
  double channel_pass_hz = 0;  // the channel filter's passband: +-this
  double channel_stop_hz = 0;  // and its stopband from +-this
  double audio_pass_hz = 0;    // the audio filter's passband (at 8000 Hz)
  double audio_stop_hz = 0;
  double deviation_hz = 0;     // FM: the nominal deviation

  bool operator==(const CarrierPlan&) const = default;
};

// The plan for a detector, a channel width (snapped to the nearest offered
// one of the detector's kind) and an input rate (a multiple of 8000 up to
// 48000, for FM from 16000; any other gives a plan with input_rate 0).
CarrierPlan plan_carrier_channel(CarrierDetector detector, std::int32_t channel_hz,
                                 std::int32_t input_rate);

// The audible passband around the carrier, Hz (what the spectrum's markers
// show): the channel on both sides, or one side for a single sideband.
struct CarrierPassband {
  double low_hz;
  double high_hz;
};
CarrierPassband carrier_passband(CarrierDetector detector, const CarrierPlan& plan);

class CarrierDemodulator {
 public:
  static constexpr std::int32_t kOutputRate = 8000;
  static constexpr double kFmLevel = 16000.0;
  static constexpr double kChannelStopbandDb = 70.0;
  static constexpr double kAudioStopbandDb = 60.0;

  CarrierDemodulator();

  // False (and nothing changes) for an input rate the plan refuses. All
  // histories start empty.
  bool configure(CarrierDetector detector, std::int32_t channel_hz, std::int32_t input_rate);
  void reset();

  // `frames` mixer outputs (I and Q) in; returns the audio samples written
  // to `audio`, which must hold frames / (input rate / 8000) + 1.
  std::int32_t process(const double* i, const double* q, std::int32_t frames, double* audio);

  const CarrierPlan& plan() const { return plan_; }
  CarrierDetector detector() const { return detector_; }
  // Synchronous AM: the carrier as the loop holds it.
  double carrier_offset_hz() const { return pll_.offset_hz(); }
  bool carrier_locked() const { return pll_.locked(); }
  // FM: whether the squelch lets the audio through.
  bool squelch_open() const { return squelch_.open(); }
  // FM: the squelch's measure of the discriminator's noise, Hz squared.
  double squelch_noise() const { return squelch_.noise_power(); }

 private:
  static constexpr std::int32_t kPass = DecimatingFir<2>::kPass;

  std::int32_t run_pass(std::int32_t m, double* audio);

  CarrierDetector detector_ = CarrierDetector::kEnvelope;
  CarrierPlan plan_{};
  DecimatingFir<2> channel_;      // input rate -> intermediate, complex
  DecimatingFir<1> audio_;        // intermediate -> 8000 Hz, real (AM, FM)
  DecimatingFir<2> audio_iq_;     // intermediate -> 8000 Hz, complex (SAM)
  DecimatingFir<1> noise_band_;   // FM: the discriminator's noise above the voice
  CarrierPll pll_;
  SidebandSelector sidebands_;
  FmDiscriminator discriminator_;
  Deemphasis deemphasis_;
  NoiseSquelch squelch_;
  DcBlocker dc_;

  std::array<double, 2 * kPass> iq_in_{};
  std::array<double, 2 * kPass> iq_mid_{};
  std::array<double, kPass> mid_{};
  std::array<double, 2 * kPass> iq_audio_{};
  std::array<double, kPass> noise_{};
};

}  // namespace zerbin
