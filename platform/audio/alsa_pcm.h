#pragma once

// One ALSA PCM in non-blocking mode, configured for 16-bit little-endian
// interleaved frames, with its poll descriptors watched from the Qt event
// loop. Shared by the sound-card input and output; it knows nothing of
// buffer rings or handlers.

#include <alsa/asoundlib.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/audio/stream_format.h"

class QSocketNotifier;

namespace zerbin {

// The ALSA device a WaveDevice number stands for: -1 is "default", which
// the desktop's sound server (PulseAudio, PipeWire) takes over when it
// runs; N >= 0 is card N through ALSA's plug layer ("plughw:N"), which
// converts rate and channels the card lacks.
std::string alsa_device_name(int wave_device);

class AlsaPcm {
 public:
  AlsaPcm();
  ~AlsaPcm();
  AlsaPcm(const AlsaPcm&) = delete;
  AlsaPcm& operator=(const AlsaPcm&) = delete;

  // Opens `device` and asks for `format.buffers` periods of
  // `format.frames_per_buffer` frames each (ALSA may round both). On
  // failure returns the message for the user, naming the device and
  // ALSA's reason, and leaves the PCM closed; on success returns "".
  // `role` is what the device is to the user: "sound input" or "sound
  // output".
  std::string open(const std::string& device, snd_pcm_stream_t stream,
                   const StreamFormat& format, const char* role);
  void close();
  bool is_open() const { return pcm_ != nullptr; }
  snd_pcm_t* pcm() const { return pcm_; }

  snd_pcm_uframes_t period_frames() const { return period_frames_; }
  snd_pcm_uframes_t buffer_frames() const { return buffer_frames_; }

  // Watches the PCM's poll descriptors; `on_ready` runs from the event
  // loop whenever one of them is ready. The descriptors are taken now,
  // after configuration, since their number may change with it.
  void watch(std::function<void()> on_ready);
  void set_watching(bool on);

  // The PCM's own readiness (POLLIN, POLLOUT, POLLERR) decoded from the
  // current state of all its descriptors. Also acknowledges the wake-up:
  // some plug-ins keep their descriptor ready until it is called.
  unsigned short revents();

 private:
  snd_pcm_t* pcm_ = nullptr;
  snd_pcm_uframes_t period_frames_ = 0;
  snd_pcm_uframes_t buffer_frames_ = 0;
  std::vector<struct pollfd> fds_;
  void drop_notifiers();

  std::vector<QSocketNotifier*> notifiers_;
  std::function<void()> on_ready_;
};

}  // namespace zerbin
