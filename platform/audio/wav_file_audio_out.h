#pragma once

// Playback into a WAV file instead of the sound card: every played buffer
// (as many bytes as its handler left in Size) is appended to a 16-bit PCM
// WAV at FrameRate. Buffers are "played" at the pace a sound card would
// play them, so the handlers run as they would on the air.

#include <QTimer>
#include <cstdint>
#include <string>

#include "platform/audio/audio_component.h"
#include "platform/audio/buffer_ring.h"
#include "platform/audio/event_gate.h"
#include "platform/audio/frame_clock.h"
#include "platform/audio/play_queue.h"
#include "platform/audio/stream_format.h"
#include "platform/audio/wav_recorder.h"

namespace zerbin {

class WavFileAudioOut : public TAudioOut, private EventGate::Waiter {
 public:
  explicit WavFileAudioOut(std::string path);
  ~WavFileAudioOut() override;
  WavFileAudioOut(const WavFileAudioOut&) = delete;
  WavFileAudioOut& operator=(const WavFileAudioOut&) = delete;

  // Creates the file, fills every buffer through OnFillBuffer (ring order,
  // before any is played) and starts the pace. A file that cannot be
  // created is reported in one line on standard error; the result is then
  // false, as it is when the first fill returns false.
  bool Start() override;

  // Stops playing; what was queued but not yet played is not written.
  void Stop();
  bool Running() const { return recorder_.is_open(); }

  // Pace lost because the handlers took longer than the ring allows.
  std::int64_t Underruns() const { return underruns_; }

  std::int64_t frames_written() const { return recorder_.frames_written(); }
  const std::string& path() const { return path_; }

 private:
  void on_time();
  void resume() override;
  void schedule();

  std::string path_;
  WavRecorder recorder_;
  BufferRing ring_;
  PlayQueue queue_;
  StreamFormat format_;
  FrameClock clock_;
  QTimer timer_;
  std::int64_t underruns_ = 0;
};

}  // namespace zerbin
