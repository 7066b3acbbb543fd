#include "platform/audio/alsa_device_list.h"

#include <cstdlib>
#include <cstring>

namespace zerbin {
namespace {

std::string take_hint(void* hint, const char* id) {
  char* text = snd_device_name_get_hint(hint, id);
  if (text == nullptr) return {};
  std::string result(text);
  std::free(text);
  return result;
}

}  // namespace

std::vector<AlsaDeviceHint> alsa_device_hints(snd_pcm_stream_t stream) {
  std::vector<AlsaDeviceHint> devices{{"default", "The system's default device"}};
  void** hints = nullptr;
  if (snd_device_name_hint(-1, "pcm", &hints) < 0 || hints == nullptr) return devices;
  // A hint without IOID serves both directions.
  const char* wanted = stream == SND_PCM_STREAM_CAPTURE ? "Input" : "Output";
  for (void** hint = hints; *hint != nullptr; ++hint) {
    const std::string name = take_hint(*hint, "NAME");
    const std::string io = take_hint(*hint, "IOID");
    if (name.empty() || name == "null" || (!io.empty() && io != wanted)) continue;
    std::string description = take_hint(*hint, "DESC");
    description = description.substr(0, description.find('\n'));
    if (name == "default") {
      if (!description.empty()) devices.front().description = description;
      continue;
    }
    devices.push_back({name, description});
  }
  snd_device_name_free_hint(hints);
  return devices;
}

}  // namespace zerbin
