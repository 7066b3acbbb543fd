#include "platform/audio/sound_device_list.h"

#include "platform/audio/alsa_device_list.h"
#include "platform/audio/sound_server_devices.h"

namespace zerbin {
namespace {

// A description on one line with no tab of its own, so each line splits
// into its three fields.
std::string one_field(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

std::vector<SoundDevice> sound_devices(SoundDirection direction) {
  std::vector<SoundDevice> devices{{"default", "The system's default device"}};
  for (auto& device : alsa_card_devices(direction)) devices.push_back(std::move(device));
  for (auto& device : sound_server_devices(direction)) devices.push_back(std::move(device));
  return devices;
}

std::string sound_device_lines() {
  std::string lines;
  for (const SoundDirection direction : {SoundDirection::input, SoundDirection::output}) {
    const char* label = direction == SoundDirection::input ? "input" : "output";
    for (const SoundDevice& device : sound_devices(direction)) {
      lines += std::string(label) + '\t' + device.name + '\t' + one_field(device.description) + '\n';
    }
  }
  return lines;
}

}  // namespace zerbin
