#pragma once

// Playback on the sound card through ALSA. WaveDevice -1 is ALSA's
// "default" device (the sound server's default sink when PulseAudio or
// PipeWire runs); N >= 0 is "plughw:N". Non-blocking, watched from the Qt
// event loop of the thread that created the component, or of the audio
// thread it was put on (RunOn).

#include <QTimer>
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
#include "platform/audio/play_queue.h"
#include "platform/audio/stream_format.h"

namespace zerbin {

class AlsaAudioOut : public TAudioOut, private EventGate::Waiter {
 public:
  AlsaAudioOut();
  ~AlsaAudioOut() override;
  AlsaAudioOut(const AlsaAudioOut&) = delete;
  AlsaAudioOut& operator=(const AlsaAudioOut&) = delete;

  // Called from the thread that created the component. The calls below
  // may then still come from any thread; they run on the audio thread.
  bool RunOn(AudioThread* thread) override;

  // (Re)starts, not from inside the component's own handler:
  // opens the device, fills every buffer of the ring through OnFillBuffer
  // (in ring order, before any is queued) and starts playing. On a device
  // error writes one line to standard error and returns false; returns
  // false without a message when the first fill returns false.
  bool Start() override;

  // Closes the device; what is queued is dropped. May be called from the
  // component's own handler. Also ends the retries after a loss.
  void Stop();

  bool Running() const;

  // The device went away while playing and is tried again once a second
  // (OnDeviceNotice says so); Start() or Stop() ends the retries.
  bool Reconnecting() const;

  // ALSA's delay of the playback plus the queued frames not yet written
  // to the device.
  std::int64_t DelayFrames() override;

  // The ALSA device name to open ("default", "pulse", "hw:CARD=X,DEV=0",
  // ...); when empty, the one WaveDevice stands for. Takes effect at the
  // next Start().
  std::string Device;

  // Times the device ran out of samples because the program did not keep
  // up (or the handlers queued too little); playback went on each time.
  std::int64_t Underruns() const override { return underruns_; }

 private:
  bool start_stream(bool report);
  void stop_here();
  bool running_here() const { return pcm_.is_open(); }
  void close_stream();
  void lose(const std::string& why);
  void service();
  void resume() override;
  bool played_position(std::int64_t& played);
  bool finish_played_buffers();
  bool write_queued();
  bool recover(int err);
  bool stalled(std::int64_t played);
  void restart_stalled();

  // Long enough for a sound server that is slow to begin a fresh stream
  // on a busy machine; short beside the silence it ends.
  static constexpr std::chrono::milliseconds kStallLimit{2000};

  AlsaPcm pcm_;
  BufferRing ring_;
  PlayQueue queue_;
  StreamFormat format_;
  std::string device_;
  int write_pos_ = 0;           // queue entry being written
  std::int64_t written_ = 0;    // frames handed to the device
  std::atomic<std::int64_t> underruns_{0};
  std::int64_t last_played_ = 0;  // the played position, and when it last moved
  std::chrono::steady_clock::time_point last_progress_;
  QTimer idle_wake_;
  DeviceReconnect reconnect_;
  AudioThread* thread_ = nullptr;  // none: the creating thread
};

}  // namespace zerbin
