#pragma once

// The user's own preferences for what goes beyond the receiver itself
// (view extras, audio, devices, recording), kept per user by QSettings in
// ~/.config/zerbin/zerbin.conf ($XDG_CONFIG_HOME when set). zerbin.ini
// stays the receiver's settings file and never holds any of them.
//
// Tests point this at a folder of their own with QSettings::setPath (or
// XDG_CONFIG_HOME set before the first QSettings is made).

#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

namespace zerbin {

std::unique_ptr<QSettings> open_user_settings();

// Values read back from the preferences, which the user may have edited by
// hand: one that is not of its kind (a number that is not finite or lies
// outside [min, max], a flag that is neither true nor false, a word not
// among the choices) gives the default instead, and one line on standard
// error names the key, the value and the file. A missing key gives the
// default without a word.
double read_number(const QSettings& settings, const QString& key, double fallback, double min,
                   double max);
bool read_flag(const QSettings& settings, const QString& key, bool fallback);
QString read_choice(const QSettings& settings, const QString& key, const QStringList& choices,
                    const QString& fallback);

}  // namespace zerbin
