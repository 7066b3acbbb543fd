#pragma once

// What the listener switches on, and the routines that do it on the 8000
// Hz audio (the noise blanker, on the I/Q input, is the signal chain's
// first stage and reads its settings from here). On every output block
// after the frame loop, in order: signal meter (on the passband as
// the filter left it), noise reduction, auto-notch (never in CW), AGC,
// volume. With everything off nothing is touched at all. Fixed-size
// state; nothing allocated.

#include <cstdint>

#include "dsp/agc.h"
#include "dsp/auto_notch.h"
#include "dsp/noise_blanker.h"  // the blanker's levels
#include "dsp/noise_reduction.h"
#include "dsp/signal_meter.h"
#include "receiver/mode.h"

namespace zerbin {

struct ListeningSettings {
  bool agc = false;
  AgcSpeed agc_speed = AgcSpeed::kSlow;
  double volume_db = 0.0;  // -40..+20; 0 leaves the samples as they are
  bool meter = false;
  bool noise_reduction = false;
  bool notch = false;  // SSB only
  bool noise_blanker = false;
  double blanker_db = kBlankerDefaultDb;  // kBlankerMinDb .. kBlankerMaxDb

  bool anything_on() const {
    return agc || volume_db != 0.0 || meter || noise_reduction || notch || noise_blanker;
  }
};

class ListeningChain {
 public:
  // Takes new settings; a routine that is switched on starts afresh.
  void configure(const ListeningSettings& settings);
  const ListeningSettings& settings() const { return settings_; }

  void process(std::int16_t* samples, std::int32_t count, Mode mode);

  const SignalMeter& meter() const { return meter_; }
  const Agc& agc() const { return agc_; }

 private:
  ListeningSettings settings_;
  SignalMeter meter_;
  NoiseReduction noise_reduction_;
  AutoNotch notch_;
  Agc agc_;
};

}  // namespace zerbin
