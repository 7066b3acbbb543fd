#pragma once

// The full I/Q corrections a user has fitted (zerbin-iqcal --correct), kept
// per user by QSettings in ~/.config/zerbin/zerbin.conf ($XDG_CONFIG_HOME
// when set), one per sample rate and LO band: a sound card's mismatch
// depends on the rate, and the radio's on the band. zerbin.ini keeps only
// the trim pair.

#include <QSettings>
#include <memory>
#include <optional>
#include <string>

#include "dsp/iq_corrector.h"

namespace zerbin {

// The user's preferences file (the one the window's extras use).
std::unique_ptr<QSettings> open_iq_correction_settings();

// The band an LO (kHz) belongs to, as the user reads it: "40 m" for an
// amateur band, otherwise the whole MHz ("7 MHz").
std::string iq_correction_band(std::int32_t lo_khz);

// The correction stored for this rate and LO's band; none when there is
// none or it is unreadable (then `problem` says why).
std::optional<IqCorrectionTaps> load_iq_correction(const QSettings& settings, std::int32_t rate,
                                                   std::int32_t lo_khz, std::string& problem);

// Stores it; false with `problem` set when the file cannot be written.
bool save_iq_correction(QSettings& settings, std::int32_t rate, std::int32_t lo_khz,
                        const IqCorrectionTaps& taps, std::string& problem);

}  // namespace zerbin
