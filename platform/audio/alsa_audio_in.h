#pragma once

// Recording from the sound card through ALSA. WaveDevice -1 is ALSA's
// "default" device (the sound server's default source when PulseAudio or
// PipeWire runs); N >= 0 is "plughw:N". The PCM is non-blocking and its
// poll descriptors are watched from the Qt event loop of the thread that
// created the component, or of the audio thread it was put on (RunOn).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/audio/alsa_pcm.h"
#include "platform/audio/audio_component.h"
#include "platform/audio/audio_thread.h"
#include "platform/audio/buffer_ring.h"
#include "platform/audio/device_reconnect.h"
#include "platform/audio/event_gate.h"
#include "platform/audio/stream_format.h"

namespace zerbin {

class AlsaAudioIn : public TAudioIn, private EventGate::Waiter {
 public:
  AlsaAudioIn();
  ~AlsaAudioIn() override;
  AlsaAudioIn(const AlsaAudioIn&) = delete;
  AlsaAudioIn& operator=(const AlsaAudioIn&) = delete;

  // Called from the thread that created the component. The calls below
  // may then still come from any thread; they run on the audio thread.
  bool RunOn(AudioThread* thread) override;

  // Opens and starts the device with the current settings (a running
  // stream is stopped first; not for use inside the component's own
  // handler). On failure writes one line to standard error and returns
  // false.
  bool Start() override;

  // Closes the device. May be called from the component's own handler;
  // the buffer that handler holds stays valid until it returns.
  void Stop();

  bool Running() const;

  // The device went away while recording and is tried again once a second
  // (OnDeviceNotice says so); Start() or Stop() ends the retries.
  bool Reconnecting() const;

  // ALSA's delay of the capture plus the frames of the buffer being filled.
  std::int64_t DelayFrames() override;
  void SetWakeUpsPerBuffer(int count) override;

  // The ALSA device name to open ("default", "pulse", "hw:CARD=X,DEV=0",
  // ...); when empty, the one WaveDevice stands for. Takes effect at the
  // next Start().
  std::string Device;

  // Recorded signal lost because the program did not keep up: reported
  // by ALSA, or noticed as fewer frames than the elapsed time holds.
  std::int64_t Overruns() const { return overruns_; }

 private:
  bool start_stream(bool report);
  void stop_here();
  bool running_here() const { return pcm_.is_open(); }
  void close_stream();
  void lose(const std::string& why);
  void service();
  void resume() override;
  bool read_available();
  bool deliver_current();
  bool recover(int err);
  void note_frames(std::int64_t frames);

  AlsaPcm pcm_;
  BufferRing ring_;
  StreamFormat format_;
  int wake_ups_per_buffer_ = 1;
  std::string device_;
  int current_ = 0;
  std::int32_t filled_ = 0;  // frames in the current buffer
  std::atomic<std::int64_t> overruns_{0};
  AudioThread* thread_ = nullptr;  // none: the creating thread

  // Frames received against time since the signal started to come.
  bool clock_running_ = false;
  std::chrono::steady_clock::time_point clock_start_;
  std::int64_t frames_since_start_ = 0;
  DeviceReconnect reconnect_;
};

}  // namespace zerbin
