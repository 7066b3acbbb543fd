#pragma once

// The user's own preferences for what goes beyond the receiver itself
// (view extras, audio, devices, recording), kept per user by QSettings in
// ~/.config/zerbin/zerbin.conf ($XDG_CONFIG_HOME when set). zerbin.ini
// stays the receiver's settings file and never holds any of them.
//
// Tests point this at a folder of their own with QSettings::setPath (or
// XDG_CONFIG_HOME set before the first QSettings is made).

#include <QSettings>
#include <memory>

namespace zerbin {

std::unique_ptr<QSettings> open_user_settings();

}  // namespace zerbin
