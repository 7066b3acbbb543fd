#pragma once

// Recording from a WAV file instead of the sound card: the file's frames
// arrive one buffer per buffer-time, paced by the event loop as a sound
// card would deliver them, and the file starts over at its end. For
// running the receiver on an I/Q recording (a WAV file, or a SigMF
// recording named by its .sigmf-meta or .sigmf-data file). It is paced on
// the thread that made it; the replay controls may come from another
// thread that holds the handler lock (handler_lock.h).

#include <QTimer>
#include <cstdint>
#include <string>

#include "platform/audio/audio_component.h"
#include "platform/audio/buffer_ring.h"
#include "platform/audio/event_gate.h"
#include "platform/audio/frame_clock.h"
#include "platform/audio/stream_format.h"
#include "platform/audio/wav_check.h"

struct sf_private_tag;

namespace zerbin {

class WavFileAudioIn : public TAudioIn, private EventGate::Waiter {
 public:
  explicit WavFileAudioIn(std::string path);
  ~WavFileAudioIn() override;
  WavFileAudioIn(const WavFileAudioIn&) = delete;
  WavFileAudioIn& operator=(const WavFileAudioIn&) = delete;

  // Opens the file and starts the pace. A file that does not match the
  // settings (a readable sample format, Stereo's channels, FrameRate) or cannot be read
  // is reported in one line on standard error and the result is false.
  bool Start() override;
  void Stop();
  bool Running() const { return file_ != nullptr; }

  // Pace lost because the handlers took longer than the ring allows.
  std::int64_t Overruns() const { return overruns_; }

  const std::string& path() const { return path_; }

  // Replay controls. The pace goes on whatever they do: paused, or past
  // the end without looping, the component delivers silence.
  std::int64_t length_frames() const { return length_; }
  std::int64_t position_frames() const { return position_; }
  // Moves to `frame` (clamped to the file); the next buffer starts there.
  void seek(std::int64_t frame);
  void set_paused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }
  // At the end: start over (the default) or stop there, paused.
  void set_loop(bool loop) { loop_ = loop; }
  bool loop() const { return loop_; }

 private:
  void on_time();
  void resume() override;
  void read_frames(std::uint8_t* to, std::int32_t frames);
  bool deliver_next();
  void schedule();

  std::string path_;
  sf_private_tag* file_ = nullptr;
  int sample_format_ = 0;  // SF_INFO::format of the open file
  BufferRing ring_;
  StreamFormat format_;
  FrameClock clock_;
  QTimer timer_;
  int current_ = 0;
  std::int64_t delivered_ = 0;  // buffers delivered since Start
  std::int64_t overruns_ = 0;
  std::int64_t length_ = 0;    // frames in the file
  std::int64_t position_ = 0;  // next frame to deliver
  bool paused_ = false;
  bool loop_ = true;
};

}  // namespace zerbin
