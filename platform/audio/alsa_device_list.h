#pragma once

// The PCM devices ALSA knows for one direction, from its device name hints
// (the cards, their plug-in and hardware names, and the sound server's
// "default" and "pulse"/"pipewire" when they are configured).

#include <alsa/asoundlib.h>

#include <string>
#include <vector>

namespace zerbin {

struct AlsaDeviceHint {
  std::string name;         // what to open: "default", "hw:CARD=X,DEV=0", ...
  std::string description;  // ALSA's own text for it, first line only
};

// In ALSA's order; "default" is always first, listed even when ALSA has no
// hint for it, since it is what the receiver opens without a choice.
std::vector<AlsaDeviceHint> alsa_device_hints(snd_pcm_stream_t stream);

}  // namespace zerbin
