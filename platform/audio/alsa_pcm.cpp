#include "platform/audio/alsa_pcm.h"

#include <poll.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cstdarg>

namespace zerbin {
namespace {

// ALSA prints its own diagnostics on standard error; the user gets one
// line of ours instead.
void ignore_alsa_message(const char*, int, const char*, int, const char*, ...) {}

void quiet_alsa() {
  static const bool done = [] {
    snd_lib_error_set_handler(ignore_alsa_message);
    return true;
  }();
  (void)done;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

std::string alsa_device_name(int wave_device) {
  if (wave_device < 0) return "default";
  return "plughw:" + std::to_string(wave_device);
}

AlsaPcm::AlsaPcm() = default;

AlsaPcm::~AlsaPcm() { close(); }

std::string AlsaPcm::open(const std::string& device, snd_pcm_stream_t stream,
                          const StreamFormat& format, const char* role) {
  close();
  quiet_alsa();
  const std::string who = std::string(role) + " " + quoted(device);

  int err = snd_pcm_open(&pcm_, device.c_str(), stream, SND_PCM_NONBLOCK);
  if (err < 0) {
    pcm_ = nullptr;
    return "cannot open " + who + ": " + snd_strerror(err);
  }

  // Each step says what it asked for, so a refusal tells the user which
  // setting the device does not take.
  auto fail = [&](const std::string& what, int code) {
    close();
    return "cannot configure " + who + " for " + what + ": " + snd_strerror(code);
  };

  snd_pcm_hw_params_t* hw = nullptr;
  snd_pcm_hw_params_alloca(&hw);
  if ((err = snd_pcm_hw_params_any(pcm_, hw)) < 0) return fail("any format", err);
  if ((err = snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
    return fail("interleaved access", err);
  if ((err = snd_pcm_hw_params_set_format(pcm_, hw, SND_PCM_FORMAT_S16_LE)) < 0)
    return fail("16-bit little-endian samples", err);
  if ((err = snd_pcm_hw_params_set_channels(pcm_, hw, format.channels)) < 0)
    return fail(std::to_string(format.channels) + " channels", err);
  // The receiver's arithmetic depends on the rate: take it exactly or not
  // at all (the plug layer and the sound servers resample if need be).
  if ((err = snd_pcm_hw_params_set_rate(pcm_, hw, format.rate, 0)) < 0)
    return fail(std::to_string(format.rate) + " Hz", err);

  const int wake_ups = std::max(format.wake_ups_per_buffer, 1);
  snd_pcm_uframes_t period = format.frames_per_buffer / wake_ups;
  int dir = 0;
  if ((err = snd_pcm_hw_params_set_period_size_near(pcm_, hw, &period, &dir)) < 0)
    return fail("periods of " + std::to_string(format.frames_per_buffer / wake_ups) + " frames",
                err);
  // At least two buffers: one the device works on, one we work on.
  snd_pcm_uframes_t buffer = period * wake_ups * std::max(format.buffers, 2);
  if ((err = snd_pcm_hw_params_set_buffer_size_near(pcm_, hw, &buffer)) < 0)
    return fail("a buffer of " + std::to_string(buffer) + " frames", err);
  if ((err = snd_pcm_hw_params(pcm_, hw)) < 0) return fail("its hardware settings", err);
  snd_pcm_hw_params_get_period_size(hw, &period_frames_, &dir);
  snd_pcm_hw_params_get_buffer_size(hw, &buffer_frames_);

  snd_pcm_sw_params_t* sw = nullptr;
  snd_pcm_sw_params_alloca(&sw);
  if ((err = snd_pcm_sw_params_current(pcm_, sw)) < 0) return fail("its software settings", err);
  // Wake up once a period is there to read, or free to write.
  if ((err = snd_pcm_sw_params_set_avail_min(pcm_, sw, period_frames_)) < 0)
    return fail("wake-ups every " + std::to_string(period_frames_) + " frames", err);
  // Playback is started explicitly once the first buffers are written, so
  // that it also starts when fewer than a full device buffer are queued.
  if ((err = snd_pcm_sw_params_set_start_threshold(pcm_, sw, buffer_frames_)) < 0)
    return fail("a start threshold", err);
  if ((err = snd_pcm_sw_params(pcm_, sw)) < 0) return fail("its software settings", err);
  return {};
}

// A PCM may be closed from inside its own notifier's signal (the last
// buffer left the ring), so the notifiers are switched off and deleted
// later rather than at once.
void AlsaPcm::drop_notifiers() {
  for (QSocketNotifier* n : notifiers_) {
    n->setEnabled(false);
    QObject::disconnect(n, nullptr, nullptr, nullptr);
    n->deleteLater();
  }
  notifiers_.clear();
}

void AlsaPcm::close() {
  drop_notifiers();
  fds_.clear();
  if (pcm_) {
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
  }
  period_frames_ = buffer_frames_ = 0;
}

void AlsaPcm::watch(std::function<void()> on_ready) {
  drop_notifiers();
  on_ready_ = std::move(on_ready);
  const int count = snd_pcm_poll_descriptors_count(pcm_);
  fds_.assign(count > 0 ? count : 0, pollfd{});
  if (count <= 0) return;
  snd_pcm_poll_descriptors(pcm_, fds_.data(), count);
  for (const pollfd& fd : fds_) {
    // The direction comes from the descriptor, not from the stream: the
    // PulseAudio plug-in's playback descriptor waits for POLLIN.
    auto add = [&](QSocketNotifier::Type type) {
      auto* n = new QSocketNotifier(fd.fd, type);
      QObject::connect(n, &QSocketNotifier::activated, n,
                       [this] { if (on_ready_) on_ready_(); });
      notifiers_.push_back(n);
    };
    if (fd.events & POLLIN) add(QSocketNotifier::Read);
    if (fd.events & POLLOUT) add(QSocketNotifier::Write);
  }
}

void AlsaPcm::set_watching(bool on) {
  for (QSocketNotifier* n : notifiers_) n->setEnabled(on);
}

unsigned short AlsaPcm::revents() {
  if (!pcm_ || fds_.empty()) return 0;
  for (pollfd& fd : fds_) fd.revents = 0;
  ::poll(fds_.data(), fds_.size(), 0);
  unsigned short result = 0;
  snd_pcm_poll_descriptors_revents(pcm_, fds_.data(), fds_.size(), &result);
  return result;
}

}  // namespace zerbin
