#include "receiver/radio_link.h"

#include <hamlib/rig.h>

#include <QMetaObject>
#include <chrono>
#include <clocale>
#include <string_view>

#include "receiver/rigctl_protocol.h"

namespace zerbin {

namespace {

void quiet_hamlib() {
  static std::once_flag once;
  std::call_once(once, [] { rig_set_debug(RIG_DEBUG_NONE); });
}

std::string hamlib_error(int code) {
  const char* text = rigerror(code);
  std::string s = text != nullptr ? text : "error";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// One opened radio; closed and freed with the object.
class OpenRadio {
 public:
  // Opens it; `problem` says why not when the result is false.
  bool open(const RadioSettings& settings, std::string& problem) {
    rig_ = rig_init(settings.model);
    if (rig_ == nullptr) {
      problem = "Hamlib has no radio model " + std::to_string(settings.model);
      return false;
    }
    if (!settings.port.empty()) {
      rig_set_conf(rig_, rig_token_lookup(rig_, "rig_pathname"), settings.port.c_str());
    }
    if (settings.speed > 0) {
      rig_set_conf(rig_, rig_token_lookup(rig_, "serial_speed"),
                   std::to_string(settings.speed).c_str());
    }
    if (const int code = rig_open(rig_); code != RIG_OK) {
      problem = "cannot open the radio on " + settings.port + ": " + hamlib_error(code);
      return false;
    }
    opened_ = true;
    // Every reading asks the radio itself: Hamlib's cache would hold an
    // old frequency for half a second.
    rig_set_cache_timeout_ms(rig_, HAMLIB_CACHE_ALL, 0);
    return true;
  }

  ~OpenRadio() {
    if (rig_ == nullptr) return;
    if (opened_) rig_close(rig_);
    rig_cleanup(rig_);
  }

  // The radio's frequency and mode; false (and `problem`) when it fails.
  bool read(RadioState& state, std::string& problem) {
    freq_t hz = 0;
    if (const int code = rig_get_freq(rig_, RIG_VFO_CURR, &hz); code != RIG_OK) {
      problem = "the radio does not answer: " + hamlib_error(code);
      return false;
    }
    rmode_t mode = RIG_MODE_NONE;
    pbwidth_t width = 0;
    state.hz = static_cast<std::int64_t>(hz + 0.5);
    state.mode.reset();
    if (rig_get_mode(rig_, RIG_VFO_CURR, &mode, &width) == RIG_OK) {
      state.mode = mode_from_hamlib_name(rig_strrmode(mode));
    }
    return true;
  }

  bool set_frequency(std::int64_t hz, std::string& problem) {
    if (const int code = rig_set_freq(rig_, RIG_VFO_CURR, static_cast<freq_t>(hz));
        code != RIG_OK) {
      problem = "the radio did not take " + std::to_string(hz) + " Hz: " + hamlib_error(code);
      return false;
    }
    return true;
  }

 private:
  RIG* rig_ = nullptr;
  bool opened_ = false;
};

}  // namespace

std::string radio_model_name(int model) {
  quiet_hamlib();
  if (model <= 0 || rig_check_backend(model) != RIG_OK) return {};
  const rig_caps* caps = rig_get_caps(model);
  if (caps == nullptr) return {};
  return std::string(caps->mfg_name) + " " + caps->model_name;
}

RadioLink::RadioLink(const RadioSettings& settings, Listener listener, QObject* parent)
    : QObject(parent), settings_(settings), listener_(std::move(listener)) {
  quiet_hamlib();
  // Hamlib 4.5 switches LC_NUMERIC to "C" around its work and back to the
  // name setlocale gave it, which the switch itself has freed unless that
  // name was "C" already (a use after free, caught by AddressSanitizer).
  // So the C library's numbers stay in "C" once a radio is linked: the
  // numbers zerbin shows take their separator from Qt's system locale.
  std::setlocale(LC_NUMERIC, "C");
  state_.problem = kRadioConnecting;
  worker_ = std::thread([this] { run(); });
}

RadioLink::~RadioLink() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

bool RadioLink::set_radio_frequency(std::int64_t hz) {
  if (!state_.connected) return false;
  {
    std::lock_guard lock(mutex_);
    wanted_hz_ = hz;
  }
  wake_.notify_all();
  return true;
}

void RadioLink::pause(std::chrono::steady_clock::time_point until) {
  std::unique_lock lock(mutex_);
  wake_.wait_until(lock, until, [this] { return stop_ || wanted_hz_; });
}

void RadioLink::post(const RadioState& state) {
  QMetaObject::invokeMethod(
      this,
      [this, state] {
        if (state == state_) return;
        state_ = state;
        if (listener_) listener_(state_);
      },
      Qt::QueuedConnection);
}

void RadioLink::run() {
  RadioState last;
  last.problem = kRadioConnecting;
  auto stopping = [this] {
    std::lock_guard lock(mutex_);
    return stop_;
  };
  while (!stopping()) {
    OpenRadio radio;
    RadioState state;
    if (!radio.open(settings_, state.problem)) {
      if (state != last) post(last = state);
      pause(std::chrono::steady_clock::now() + std::chrono::milliseconds(kRetryMs));
      continue;
    }
    state.connected = true;
    while (!stopping()) {
      // Readings start every kPollMs, however long the radio takes to
      // answer (up to kPollMs).
      const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPollMs);
      std::optional<std::int64_t> wanted;
      {
        std::lock_guard lock(mutex_);
        wanted.swap(wanted_hz_);
      }
      std::string problem;
      // A frequency the radio refuses leaves it where it was; the reading
      // that follows shows where that is.
      if (wanted) radio.set_frequency(*wanted, problem);
      if (!radio.read(state, problem)) {
        state = RadioState{};
        state.problem = problem;
        break;
      }
      if (state != last) post(last = state);
      pause(next);
    }
    if (!state.connected && state != last) post(last = state);
    if (!state.connected) {
      pause(std::chrono::steady_clock::now() + std::chrono::milliseconds(kRetryMs));
    }
  }
}

}  // namespace zerbin
