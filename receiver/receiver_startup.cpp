// Start-up: reads zerbin.ini, sets up the controls, the filters and the
// audio streams, in a fixed order. The first error (a missing file, a
// value that is not a number) ends start-up where it stands: what was done
// stays in force, init_busy stays set and the settings are never saved.

#include <memory>

#include "platform/numtext/numtext.h"
#include "platform/numtext/round_half_even.h"
#include "platform/numtext/int32_arith.h"
#include "platform/strings/atomic_file.h"
#include "receiver/receiver.h"
#include "receiver/settings_keys.h"

namespace zerbin {

namespace {

constexpr std::int32_t kFallbackRate = 32000;
constexpr std::int32_t kMaxRate = 48000;
constexpr std::int32_t kOutputRate = 8000;

// A rate must be a positive multiple of the 8000 Hz output rate, so that a
// whole number of input frames makes each output sample.
bool is_valid_rate(std::int32_t rate) {
  return rate > 0 && rate <= kMaxRate && rate % kOutputRate == 0;
}

}  // namespace

void Receiver::initsys() {
  startup_complete_ = false;
  state.init_busy = true;
  if (!settings) settings = std::make_unique<TStringList>();
  // What a save cut short by a crash left behind.
  remove_stale_temporaries(kSettingsFileName);
  settings->LoadFromFile(kSettingsFileName);

  state.sample_rate = StrToInt(settings->Values(kKeySampleRate));
  if (is_valid_rate(state.sample_rate)) {
    state.decim_limit = state.sample_rate / kOutputRate - 1;
  } else {
    state.sample_rate = kFallbackRate;
    state.decim_limit = kFallbackRate / kOutputRate - 1;
  }

  // One tunebar step is 10 Hz: the slider spans the whole input band.
  window_.tunebar().SetMax(state.sample_rate / 20);
  window_.tunebar().SetMin(-(state.sample_rate / 20));

  AudioIn1_.FrameRate = state.sample_rate;
  AudioIn1_.BufferSize = state.sample_rate / 2;  // 1/8 s of 16-bit stereo

  state.cwu = StrToInt(settings->Values(kKeyCwLower));
  state.cwo = StrToInt(settings->Values(kKeyCwUpper));
  state.ssbu = StrToInt(settings->Values(kKeySsbLower));
  state.ssbo = StrToInt(settings->Values(kKeySsbUpper));
  state.lo_qrg = StrToInt(settings->Values(kKeyLoQrg));
  lo_qrg_in_file_ = state.lo_qrg;

  // The sliders clamp what they show; the variables keep the file's values.
  window_.SSBBAR().SetPosition(state.ssbo);
  window_.CWWIDBAR().SetPosition(wrapping_sub(state.cwo, state.cwu));
  window_.CWMIDbar().SetPosition(wrapping_add(window_.CWWIDBAR().Position() / 2, state.cwu));

  genfil();
  AudioIn1_.Start();
  AudioOut1_.Start();  // fills its first buffers from the still silent block

  decim_count = 0;
  state.nco_step = round_to_int(4294967295.0 / state.sample_rate);
  state.mode = Mode::lsb;  // every run starts in the lower sideband
  state.mark_lo = state.ssbu;
  state.mark_hi = state.ssbo;
  window_.display_fil();

  state.iq_delay = StrToInt(settings->Values(kKeyDelay));
  state.iq_gain = StrToFloat(settings->Values(kKeyGain), decimal_separator());
  window_.kfbar().SetPosition(round_to_int(state.iq_gain * 10000.0));
  window_.delbar().SetPosition(state.iq_delay);
  design_trim_pair();
  window_.SetQrgText(frequency_text(state.lo_qrg, decimal_separator()));

  state.init_busy = false;
  startup_complete_ = true;
}

}  // namespace zerbin
