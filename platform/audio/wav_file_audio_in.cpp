#include "platform/audio/wav_file_audio_in.h"

#include <sndfile.h>

#include <QtEndian>
#include <algorithm>

#include "platform/audio/sigmf_meta.h"
#include "platform/audio/sound_file.h"

namespace zerbin {

WavFileAudioIn::WavFileAudioIn(std::string path) : path_(std::move(path)) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] { on_time(); });
}

WavFileAudioIn::~WavFileAudioIn() { Stop(); }

bool WavFileAudioIn::Start() {
  Stop();
  std::string problem;
  format_ = stream_format(*this, problem);
  SF_INFO info{};
  if (!problem.empty()) {
    problem = "cannot read \"" + path_ + "\": " + problem;
  } else if (is_sigmf_path(path_)) {
    file_ = open_sigmf_samples(path_, FrameRate, info, problem);
  } else {
    problem = check_wav_input(path_, FrameRate, format_.channels,
                              format_.channels == 2 ? "I/Q file" : "WAV file");
  }
  if (problem.empty() && !file_) {
    file_ = sf_open(path_.c_str(), SFM_READ, &info);
    if (!file_) problem = "cannot read \"" + path_ + "\": " + sf_strerror(nullptr);
  }
  sample_format_ = info.format;
  if (!problem.empty()) {
    report_audio_problem(problem);
    return false;
  }
  length_ = info.frames;
  position_ = 0;
  ring_.allocate(format_.buffers, BufferSize);
  current_ = ring_.next(-1);
  delivered_ = 0;
  overruns_ = 0;
  clock_.start(format_.rate);
  schedule();
  return true;
}

void WavFileAudioIn::Stop() {
  EventGate::forget(this);
  timer_.stop();
  if (file_) {
    sf_close(file_);
    file_ = nullptr;
  }
  // The ring stays: a handler that stops the stream still holds a buffer.
}

void WavFileAudioIn::resume() {
  if (Running()) on_time();
}

void WavFileAudioIn::seek(std::int64_t frame) {
  position_ = std::clamp<std::int64_t>(frame, 0, length_);
  if (file_) sf_seek(file_, position_, SEEK_SET);
}

void WavFileAudioIn::schedule() {
  const std::int64_t next_end = (delivered_ + 1) * format_.frames_per_buffer;
  timer_.start(clock_.ms_until(next_end));
}

void WavFileAudioIn::on_time() {
  if (!Running()) return;
  EventGate::Turn turn(this);
  if (!turn.granted()) return;
  const auto now = std::chrono::steady_clock::now();
  const std::int64_t fpb = format_.frames_per_buffer;
  // A sound card holds at most the ring's worth of signal for a program
  // that falls behind; beyond that the signal is lost and time goes on.
  if (now >= clock_.due((delivered_ + 1 + ring_.count()) * fpb)) {
    ++overruns_;
    clock_.restart_at((delivered_ + 1) * fpb, now);
  }
  for (int k = 0; k < ring_.count() && now >= clock_.due((delivered_ + 1) * fpb); ++k) {
    if (!deliver_next()) return;
  }
  schedule();
}

bool WavFileAudioIn::deliver_next() {
  const int index = current_;
  current_ = ring_.next(index);
  ++delivered_;
  std::int32_t size = BufferSize;
  bool keep = true;
  {
    EventGate::Scope handler_running;
    // Under the handler lock with the handler: the replay controls (pause,
    // seek, loop) come from the window's thread, which holds it too.
    read_frames(ring_.data(index), format_.frames_per_buffer);
    if (OnBufferFilled) keep = OnBufferFilled(ring_.data(index), size);
  }
  if (!Running()) return false;
  if (!keep) {
    ring_.remove(index);
    if (ring_.empty()) {
      Stop();
      return false;
    }
  }
  return true;
}

// The recording plays as an endless loop unless looping is off. libsndfile counts only whole
// frames, so a file cut part-way through a frame ends at its last whole
// one.
void WavFileAudioIn::read_frames(std::uint8_t* to, std::int32_t frames) {
  constexpr int kBlockSamples = 2048;
  std::int16_t block[kBlockSamples];
  const int ch = format_.channels;
  const sf_count_t block_frames = kBlockSamples / ch;
  bool rewound = false;
  while (frames > 0) {
    const sf_count_t got =
        paused_ ? 0
                : read_pcm16_frames(file_, sample_format_, ch, block,
                                    std::min<sf_count_t>(frames, block_frames));
    if (got <= 0) {
      // Paused, stopped at the end, or two ends in a row (the file has
      // lost its frames since Start): keep the pace with silence rather
      // than spin.
      if (paused_ || !loop_ || rewound) {
        if (!loop_ && !paused_ && got == 0) paused_ = true;
        std::fill(to, to + static_cast<std::size_t>(frames) * 2 * ch, 0);
        return;
      }
      sf_seek(file_, 0, SEEK_SET);
      position_ = 0;
      rewound = true;
      continue;
    }
    position_ += got;
    rewound = false;
    for (sf_count_t k = 0; k < got * ch; ++k) {
      qToLittleEndian<qint16>(block[k], to + 2 * k);
    }
    to += got * 2 * ch;
    frames -= static_cast<std::int32_t>(got);
  }
}

}  // namespace zerbin
