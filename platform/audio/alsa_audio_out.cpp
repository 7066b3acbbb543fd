#include "platform/audio/alsa_audio_out.h"

#include <algorithm>

namespace zerbin {

namespace {
const char* const kOutputLost = "Sound output lost \u2014 reconnecting\u2026";
}

AlsaAudioOut::AlsaAudioOut()
    : reconnect_([this] {
        if (!start_stream(false)) return false;
        raise_device_notice(OnDeviceNotice, "");
        return true;
      }) {
  idle_wake_.setSingleShot(true);
  idle_wake_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&idle_wake_, &QTimer::timeout, [this] {
    if (!running_here()) return;
    pcm_.set_watching(true);
    service();
  });
}

AlsaAudioOut::~AlsaAudioOut() {
  run_on(thread_, [this] {
    EventGate::forget(this);
    idle_wake_.stop();
    reconnect_.cancel();
    pcm_.close();
  });
}

bool AlsaAudioOut::RunOn(AudioThread* thread) {
  Stop();
  thread_ = thread;
  idle_wake_.moveToThread(thread->thread());
  reconnect_.move_to(thread->thread());
  return true;
}

bool AlsaAudioOut::Start() {
  return run_on(thread_, [this] {
    stop_here();
    return start_stream(true);
  });
}

bool AlsaAudioOut::Running() const {
  return run_on(thread_, [this] { return running_here(); });
}

bool AlsaAudioOut::Reconnecting() const {
  return run_on(thread_, [this] { return reconnect_.active(); });
}

// Start() itself, and each retry after a loss (which says nothing until
// the device is back, rather than a line a second).
bool AlsaAudioOut::start_stream(bool report) {
  close_stream();
  device_ = Device.empty() ? alsa_device_name(WaveDevice) : Device;
  std::string problem;
  format_ = stream_format(*this, problem);
  if (!problem.empty()) {
    if (report) report_audio_problem("cannot open sound output \"" + device_ + "\": " + problem);
    return false;
  }
  problem = pcm_.open(device_, SND_PCM_STREAM_PLAYBACK, format_, "sound output");
  if (!problem.empty()) {
    if (report) report_audio_problem(problem);
    return false;
  }
  ring_.allocate(format_.buffers, BufferSize);
  queue_.reset(format_.buffers);
  write_pos_ = 0;
  written_ = 0;
  underruns_ = 0;
  last_played_ = 0;
  last_progress_ = std::chrono::steady_clock::now();

  if (!fill_ring_at_start(*this, ring_, queue_, format_.bytes_per_frame) ||
      !running_here()) {
    close_stream();
    return false;
  }
  if (!write_queued()) return false;
  pcm_.watch([this] { service(); });
  return true;
}

void AlsaAudioOut::Stop() {
  run_on(thread_, [this] { stop_here(); });
}

void AlsaAudioOut::stop_here() {
  if (reconnect_.active()) {
    // Given up (or started afresh): the device is no longer awaited.
    reconnect_.cancel();
    raise_device_notice(OnDeviceNotice, "");
  }
  close_stream();
}

void AlsaAudioOut::close_stream() {
  EventGate::forget(this);
  idle_wake_.stop();
  pcm_.close();
}

// The device failed in a way ALSA cannot recover from (the sound server
// went away): said once, then tried again every second at the same
// settings; the handler's volume and the rest stay as they are.
void AlsaAudioOut::lose(const std::string& why) {
  report_audio_problem("sound output \"" + device_ + "\" lost: " + why + "; reconnecting");
  close_stream();
  reconnect_.start();
  raise_device_notice(OnDeviceNotice, kOutputLost);
}

std::int64_t AlsaAudioOut::DelayFrames() {
  return run_on(thread_, [this]() -> std::int64_t {
    if (!running_here()) return 0;
    std::int64_t pending = 0;
    for (int k = 0; k < queue_.size(); ++k) pending += queue_.at(k).frames - queue_.at(k).written;
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm_.pcm(), &delay) < 0) delay = 0;
    return std::max<std::int64_t>(delay, 0) + pending;
  });
}

void AlsaAudioOut::resume() {
  if (!running_here()) return;
  pcm_.set_watching(true);
  service();
}

void AlsaAudioOut::service() {
  if (!running_here()) return;
  EventGate::Turn turn(this);
  if (!turn.granted()) {
    // A handler is running a nested event loop, or the window's event that
    // called this thread goes on; the device plays on from what is queued
    // until it has returned.
    pcm_.set_watching(false);
    return;
  }
  pcm_.revents();
  const std::int64_t written_before = written_;
  const std::int64_t queued_before = queue_.total_frames();
  if (!finish_played_buffers()) return;
  if (!write_queued()) return;

  // Woken with nothing to do: a sound server takes the samples long before
  // it plays them, and short buffers leave free space while they play, so
  // the descriptor may stay ready. Sleep until the oldest buffer is due
  // rather than spin.
  if (written_ == written_before && queue_.total_frames() == queued_before) {
    std::int64_t played = 0;
    if (!played_position(played)) return;
    if (stalled(played)) {
      restart_stalled();
      return;
    }
    const std::int64_t to_go = queue_.front().end - played;
    const int ms = static_cast<int>(std::clamp<std::int64_t>(to_go * 1000 / format_.rate, 1, 1000));
    pcm_.set_watching(false);
    idle_wake_.start(ms);
  }
}

// How far the device has played: the frames written less those still
// waiting to be heard. The delay tells it, not the free space: a sound
// server takes samples into buffers of its own long before it plays them.
//
// A device that ran dry may go on answering, as its delay, what it held
// when it stopped, which it will never play (the PulseAudio plug-in does,
// in its underrun state): the state is asked first, or the oldest buffer
// would wait for good and playback stay silent while all else goes on.
bool AlsaAudioOut::played_position(std::int64_t& played) {
  snd_pcm_sframes_t delay = 0;
  int err = 0;
  switch (snd_pcm_state(pcm_.pcm())) {
    case SND_PCM_STATE_XRUN: err = -EPIPE; break;
    case SND_PCM_STATE_SUSPENDED: err = -ESTRPIPE; break;
    default: err = snd_pcm_delay(pcm_.pcm(), &delay);
  }
  if (err < 0) {
    if (!recover(err)) return false;
    delay = 0;  // recovered: the device holds nothing any more
  } else if (delay == 0 && written_ > 0 &&
             snd_pcm_state(pcm_.pcm()) == SND_PCM_STATE_RUNNING) {
    // Played everything while still running: it ran dry. Some sound
    // servers say so only this way.
    ++underruns_;
  }
  played = written_ - std::clamp<std::int64_t>(delay, 0, written_);
  return true;
}

// Every queued buffer whose last frame has been played is done: refill it
// through the handler and queue it again, oldest first.
bool AlsaAudioOut::finish_played_buffers() {
  std::int64_t played = 0;
  if (!played_position(played)) return false;
  for (int done = 0; done < ring_.count() && !queue_.empty(); ++done) {
    const QueuedBuffer& oldest = queue_.front();
    if (oldest.written < oldest.frames || oldest.end > played) break;
    const int index = queue_.pop().index;
    --write_pos_;
    refill(*this, ring_, queue_, index, format_.bytes_per_frame);
    if (!running_here()) return false;  // the handler stopped the stream
  }
  if (queue_.empty()) {
    // Every buffer left the ring, and the last one has been played.
    stop_here();
    return false;
  }
  return true;
}

bool AlsaAudioOut::write_queued() {
  const int bpf = format_.bytes_per_frame;
  for (int tries = 0; write_pos_ < queue_.size() && tries < 2 * ring_.count() + 2; ++tries) {
    QueuedBuffer& b = queue_.at(write_pos_);
    if (b.written == b.frames) {
      ++write_pos_;
      continue;
    }
    const std::uint8_t* from = ring_.data(b.index) + static_cast<std::size_t>(b.written) * bpf;
    const snd_pcm_sframes_t put = snd_pcm_writei(pcm_.pcm(), from, b.frames - b.written);
    if (put == -EAGAIN || put == 0) break;
    if (put < 0) {
      if (!recover(static_cast<int>(put))) return false;
      continue;
    }
    b.written += static_cast<std::int32_t>(put);
    written_ += put;
  }
  // Started by hand: the start threshold waits for a full device buffer,
  // which a ring with buffers taken out never queues again.
  if (snd_pcm_state(pcm_.pcm()) == SND_PCM_STATE_PREPARED) {
    const snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_.pcm());
    if (avail >= 0 && static_cast<snd_pcm_uframes_t>(avail) < pcm_.buffer_frames()) {
      const int err = snd_pcm_start(pcm_.pcm());
      if (err < 0 && !recover(err)) return false;
    }
  }
  return true;
}

// Everything queued is written and the device says it is playing, yet
// nothing has been heard for a while: a sound server whose stream ran dry
// may wait to be filled to its start level before it plays again, while
// the ring waits for its oldest buffer to be played before it can give
// more. Neither side would move again.
bool AlsaAudioOut::stalled(std::int64_t played) {
  const auto now = std::chrono::steady_clock::now();
  if (played != last_played_ || write_pos_ < queue_.size() ||
      snd_pcm_state(pcm_.pcm()) != SND_PCM_STATE_RUNNING) {
    last_played_ = played;
    last_progress_ = now;
    return false;
  }
  return now - last_progress_ > kStallLimit;
}

// Taken as an underrun: what the device held is dropped (it had been
// silent that long anyway), the ring is refilled, and playback is started
// afresh by hand, which a waiting sound server obeys.
void AlsaAudioOut::restart_stalled() {
  ++underruns_;
  snd_pcm_drop(pcm_.pcm());
  const int err = snd_pcm_prepare(pcm_.pcm());
  if (err < 0) {
    lose(snd_strerror(err));
    return;
  }
  last_progress_ = std::chrono::steady_clock::now();
  if (!finish_played_buffers()) return;
  write_queued();
}

bool AlsaAudioOut::recover(int err) {
  if (err == -EPIPE) ++underruns_;
  int r = snd_pcm_recover(pcm_.pcm(), err, 1);
  // The PulseAudio plug-in can fail a call with an I/O error on a busy
  // machine while its stream is still there (ALSA's recovery does not take
  // that error); preparing the device again is enough. When the sound
  // server is gone, that fails too.
  if (r < 0) r = snd_pcm_prepare(pcm_.pcm());
  if (r < 0) {
    lose(snd_strerror(r));
    return false;
  }
  // The device is empty again, so the buffers it held count as played.
  return true;
}

}  // namespace zerbin
