// Writing the settings back: the eight keys are updated in the list that
// start-up loaded (other lines stay as they were) and the whole list goes
// to zerbin.ini.

#include "platform/errors/app_error.h"
#include "platform/numtext/numtext.h"
#include "receiver/receiver.h"
#include "receiver/settings_keys.h"

namespace zerbin {

void Receiver::save_settings() {
  // After a failed start-up the keys not yet read still hold 0; writing
  // them would destroy the user's settings.
  if (!startup_complete_ || !settings) {
    throw AppError("Settings not saved: start-up did not complete");
  }
  settings->SetValue(kKeySampleRate, IntToStr(state.sample_rate));
  settings->SetValue(kKeyLoQrg, IntToStr(lo_qrg_in_file_));  // an LO set since stays out
  settings->SetValue(kKeyDelay, IntToStr(state.iq_delay));
  settings->SetValue(kKeyGain, FloatToStr(state.iq_gain, decimal_separator()));
  settings->SetValue(kKeyCwLower, IntToStr(state.cwu));
  settings->SetValue(kKeyCwUpper, IntToStr(state.cwo));
  settings->SetValue(kKeySsbLower, IntToStr(state.ssbu));
  settings->SetValue(kKeySsbUpper, IntToStr(state.ssbo));
  settings->SaveToFile(kSettingsFileName, !defer_disk_flush);
}

}  // namespace zerbin
