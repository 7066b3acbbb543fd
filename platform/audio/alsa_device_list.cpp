/*
 * Lists each sound card's PCM devices that serve one direction, each paired with a label of card
 * name and device name. alsa_card_devices walks the cards, starting snd_card_next at -1 and
 * stopping when it gives a negative card. add_card opens each card's control handle and walks its
 * device numbers the same way, appending one entry per device that answers for the stream.
 */
#include "platform/audio/alsa_device_list.h"

#include <alsa/asoundlib.h>

#include <memory>

namespace zerbin {
namespace {

using Control = std::unique_ptr<snd_ctl_t, decltype(&snd_ctl_close)>;

// The card's PCM devices that serve `stream`, named by the card's id (it
// stays the same when cards are plugged in another order).
void add_card(int card, snd_pcm_stream_t stream, std::vector<SoundDevice>& devices) {
  snd_ctl_t* raw = nullptr;
  if (snd_ctl_open(&raw, ("hw:" + std::to_string(card)).c_str(), 0) < 0) return;
  const Control control(raw, &snd_ctl_close);
  snd_ctl_card_info_t* card_info = nullptr;
  snd_ctl_card_info_alloca(&card_info);
  // A card whose control handle or info cannot be read adds nothing; the Control guard closes the
  // handle on every return.
  if (snd_ctl_card_info(raw, card_info) < 0) return;
  const std::string id = snd_ctl_card_info_get_id(card_info);
  const std::string card_name = snd_ctl_card_info_get_name(card_info);
  snd_pcm_info_t* pcm_info = nullptr;
  snd_pcm_info_alloca(&pcm_info);
  int device = -1;
  while (snd_ctl_pcm_next_device(raw, &device) >= 0 && device >= 0) {
    snd_pcm_info_set_device(pcm_info, static_cast<unsigned>(device));
    snd_pcm_info_set_subdevice(pcm_info, 0);
    snd_pcm_info_set_stream(pcm_info, stream);
    if (snd_ctl_pcm_info(raw, pcm_info) < 0) continue;  // not this direction
    devices.push_back({"plughw:CARD=" + id + ",DEV=" + std::to_string(device),
                       card_name + ": " + snd_pcm_info_get_name(pcm_info)});
  }
}

}  // namespace

std::vector<SoundDevice> alsa_card_devices(SoundDirection direction) {
  const snd_pcm_stream_t stream =
      direction == SoundDirection::input ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK;
  std::vector<SoundDevice> devices;
  int card = -1;
  while (snd_card_next(&card) >= 0 && card >= 0) add_card(card, stream, devices);
  return devices;
}

}  // namespace zerbin
