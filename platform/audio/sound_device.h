#pragma once

// A sound device as the user chooses it: the name the components open,
// and a text for people.

#include <string>

namespace zerbin {

enum class SoundDirection { input, output };

struct SoundDevice {
  std::string name;         // what to open: "default", "plughw:CARD=X,DEV=0", "pulse:sink", ...
  std::string description;  // for people: "USB Audio CODEC: USB Audio"
};

}  // namespace zerbin
