#include "platform/audio/alsa_audio_in.h"

#include <poll.h>

#include <algorithm>

namespace zerbin {

namespace {
const char* const kInputLost = "Sound input lost \u2014 reconnecting\u2026";
}

AlsaAudioIn::AlsaAudioIn()
    : reconnect_([this] {
        if (!start_stream(false)) return false;
        raise_device_notice(OnDeviceNotice, "");
        return true;
      }) {}

AlsaAudioIn::~AlsaAudioIn() {
  run_on(thread_, [this] {
    EventGate::forget(this);
    reconnect_.cancel();
    pcm_.close();
  });
}

bool AlsaAudioIn::RunOn(AudioThread* thread) {
  Stop();
  thread_ = thread;
  reconnect_.move_to(thread->thread());
  return true;
}

bool AlsaAudioIn::Start() {
  return run_on(thread_, [this] {
    stop_here();
    return start_stream(true);
  });
}

bool AlsaAudioIn::Running() const {
  return run_on(thread_, [this] { return running_here(); });
}

bool AlsaAudioIn::Reconnecting() const {
  return run_on(thread_, [this] { return reconnect_.active(); });
}

// Start() itself, and each retry after a loss (which says nothing until
// the device is back, rather than a line a second).
bool AlsaAudioIn::start_stream(bool report) {
  close_stream();
  device_ = Device.empty() ? alsa_device_name(WaveDevice) : Device;
  std::string problem;
  format_ = stream_format(*this, problem);
  format_.wake_ups_per_buffer = wake_ups_per_buffer_;
  if (!problem.empty()) {
    if (report) report_audio_problem("cannot open sound input \"" + device_ + "\": " + problem);
    return false;
  }
  problem = pcm_.open(device_, SND_PCM_STREAM_CAPTURE, format_, "sound input");
  if (!problem.empty()) {
    if (report) report_audio_problem(problem);
    return false;
  }
  ring_.allocate(format_.buffers, BufferSize);
  current_ = ring_.next(-1);
  filled_ = 0;
  overruns_ = 0;
  clock_running_ = false;
  frames_since_start_ = 0;

  const int err = snd_pcm_start(pcm_.pcm());
  if (err < 0) {
    if (report) {
      report_audio_problem("cannot start sound input \"" + device_ + "\": " + snd_strerror(err));
    }
    pcm_.close();
    return false;
  }
  pcm_.watch([this] { service(); });
  return true;
}

void AlsaAudioIn::Stop() {
  run_on(thread_, [this] { stop_here(); });
}

void AlsaAudioIn::stop_here() {
  if (reconnect_.active()) {
    // Given up (or started afresh): the device is no longer awaited.
    reconnect_.cancel();
    raise_device_notice(OnDeviceNotice, "");
  }
  close_stream();
}

void AlsaAudioIn::close_stream() {
  EventGate::forget(this);
  pcm_.close();
  // The ring stays allocated: a handler that stops the stream still holds
  // one of its buffers.
}

// The device failed in a way ALSA cannot recover from (the sound server
// went away): said once, then tried again every second at the same
// settings.
void AlsaAudioIn::lose(const std::string& why) {
  report_audio_problem("sound input \"" + device_ + "\" lost: " + why + "; reconnecting");
  close_stream();
  reconnect_.start();
  raise_device_notice(OnDeviceNotice, kInputLost);
}

std::int64_t AlsaAudioIn::DelayFrames() {
  return run_on(thread_, [this]() -> std::int64_t {
    if (!running_here()) return 0;
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm_.pcm(), &delay) < 0) delay = 0;
    return std::max<std::int64_t>(delay, 0) + filled_;
  });
}

void AlsaAudioIn::SetWakeUpsPerBuffer(int count) {
  run_on(thread_, [this, count] {
    const int wake_ups = std::max(count, 1);
    if (wake_ups == wake_ups_per_buffer_) return;
    wake_ups_per_buffer_ = wake_ups;
    if (running_here()) Start();
  });
}

void AlsaAudioIn::resume() {
  if (!running_here()) return;
  pcm_.set_watching(true);
  service();
}

void AlsaAudioIn::service() {
  if (!running_here()) return;
  EventGate::Turn turn(this);
  if (!turn.granted()) {
    // A handler is running a nested event loop, or the window's event that
    // called this thread goes on: leave the frames in the device's buffer
    // and come back when it has returned.
    pcm_.set_watching(false);
    return;
  }
  const unsigned short ready = pcm_.revents();
  if ((ready & POLLERR) && snd_pcm_state(pcm_.pcm()) == SND_PCM_STATE_XRUN) {
    if (!recover(-EPIPE)) return;
  }
  read_available();
}

// Takes whatever the device has, which may be less than a buffer: the
// descriptor can stay readable with less than a period waiting, and
// waiting for more would spin the event loop.
bool AlsaAudioIn::read_available() {
  const int bpf = format_.bytes_per_frame;
  // Bounded, so that a device that never runs dry cannot hold the loop.
  for (int reads = 0; reads < 4 * ring_.count() + 4; ++reads) {
    std::uint8_t* at = ring_.data(current_) + static_cast<std::size_t>(filled_) * bpf;
    const snd_pcm_sframes_t got =
        snd_pcm_readi(pcm_.pcm(), at, format_.frames_per_buffer - filled_);
    if (got == -EAGAIN || got == 0) return true;
    if (got < 0) {
      if (!recover(static_cast<int>(got))) return false;
      continue;
    }
    note_frames(got);
    filled_ += static_cast<std::int32_t>(got);
    if (filled_ == format_.frames_per_buffer && !deliver_current()) return false;
  }
  return true;
}

bool AlsaAudioIn::deliver_current() {
  const int index = current_;
  // The next buffer is chosen before the handler runs, so the ring is in
  // order even if the handler throws.
  current_ = ring_.next(index);
  filled_ = 0;
  std::int32_t size = BufferSize;
  bool keep = true;
  {
    EventGate::Scope handler_running;
    if (OnBufferFilled) keep = OnBufferFilled(ring_.data(index), size);
  }
  if (!running_here()) return false;  // the handler stopped the stream
  if (!keep) {
    ring_.remove(index);
    if (ring_.empty()) {
      stop_here();
      return false;
    }
  }
  return true;
}

bool AlsaAudioIn::recover(int err) {
  if (err == -EPIPE) ++overruns_;
  int r = snd_pcm_recover(pcm_.pcm(), err, 1);
  if (r >= 0 && snd_pcm_state(pcm_.pcm()) == SND_PCM_STATE_PREPARED) {
    r = snd_pcm_start(pcm_.pcm());
  }
  if (r < 0) {
    lose(snd_strerror(r));
    return false;
  }
  // The signal has a gap; count time afresh from the next frames.
  clock_running_ = false;
  return true;
}

// Some sound servers drop what the program did not read in time without
// telling it. More than a device buffer missing against the clock is such
// a loss.
void AlsaAudioIn::note_frames(std::int64_t frames) {
  const auto now = std::chrono::steady_clock::now();
  if (!clock_running_) {
    clock_running_ = true;
    clock_start_ = now;
    frames_since_start_ = 0;
  }
  frames_since_start_ += frames;
  const double elapsed = std::chrono::duration<double>(now - clock_start_).count();
  const double expected = elapsed * format_.rate;
  const double slack = static_cast<double>(pcm_.buffer_frames()) + format_.frames_per_buffer;
  if (expected - static_cast<double>(frames_since_start_) > slack) {
    ++overruns_;
    clock_running_ = false;
  }
}

}  // namespace zerbin
