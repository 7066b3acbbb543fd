#pragma once

// Every sound device the user can choose for one direction: the system's
// "default" first, then the sound cards, then the sound server's sinks or
// sources. Read afresh on each call, since cards and sinks come and go.

#include <string>
#include <vector>

#include "platform/audio/sound_device.h"

namespace zerbin {

std::vector<SoundDevice> sound_devices(SoundDirection direction);

// Both directions, one device a line: "input" or "output", a tab, the
// name to pass to --input/--output, a tab, the description.
std::string sound_device_lines();

}  // namespace zerbin
