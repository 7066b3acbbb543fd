#pragma once

// The sinks and sources of a running sound server (PulseAudio, or
// PipeWire's PulseAudio service), by their descriptions, asked through
// libpulse. They are opened through ALSA's "pulse" plug-in as
// "pulse:NAME", so the receiver's sound components need nothing more.

#include <string>
#include <vector>

#include "platform/audio/sound_device.h"

namespace zerbin {

// Sources for input (the monitors of sinks among them), sinks for output,
// in the server's order. Empty when no server answers within a second; no
// server is started for the question.
std::vector<SoundDevice> sound_server_devices(SoundDirection direction);

// The ALSA device name that reaches the server's sink or source `name`.
std::string sound_server_device_name(const std::string& name);

}  // namespace zerbin
