#pragma once

// The sound cards' PCM devices for one direction, by their names: each
// card's own name and the device's, opened through "plughw:" so that the
// receiver's rates and channel counts are converted where the card lacks
// them. ALSA's plug-ins (rate converters, jack, oss, ...) are not devices
// and are not listed.

#include <vector>

#include "platform/audio/sound_device.h"

namespace zerbin {

// In card and device order; empty when there is no card.
std::vector<SoundDevice> alsa_card_devices(SoundDirection direction);

}  // namespace zerbin
