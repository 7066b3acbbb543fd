#pragma once

// The link to the radio through Hamlib: a worker thread opens the radio
// (any Hamlib model; a serial device, or HOST:PORT for rigctld with model
// 2), reads its frequency and mode five times a second and sets its
// frequency when asked. What it reads arrives on the thread that made the
// link (the window's), only when something changed. A radio that cannot be
// opened or stops answering is reported lost and tried again every second;
// Hamlib's waits happen on the worker only, never on the window's thread.

#include <QObject>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "receiver/mode.h"
#include "receiver/radio_coupling.h"

namespace zerbin {

struct RadioSettings {
  int model = 0;     // Hamlib's model number (2: rigctld over the network)
  std::string port;  // serial device, or HOST:PORT for model 2
  int speed = 0;     // serial speed, baud; 0: the model's own
};

// The problem a link states until its first attempt has ended.
inline constexpr const char* kRadioConnecting = "connecting";

struct RadioState {
  bool connected = false;
  std::int64_t hz = 0;
  std::optional<Mode> mode;  // none when the radio's mode has no receiver mode
  std::string problem;       // why it is not connected
  bool operator==(const RadioState&) const = default;
};

class RadioLink : public QObject, public RadioTuner {
 public:
  using Listener = std::function<void(const RadioState&)>;
  static constexpr int kPollMs = 200;
  static constexpr int kRetryMs = 1000;

  // Starts the worker; `listener` runs on this thread for every change.
  RadioLink(const RadioSettings& settings, Listener listener, QObject* parent = nullptr);
  ~RadioLink() override;  // stops the worker (waits for Hamlib's reply)

  const RadioState& state() const { return state_; }
  const RadioSettings& settings() const { return settings_; }

  // RadioTuner: the worker sets it before its next reading.
  bool set_radio_frequency(std::int64_t hz) override;

 private:
  void run();
  // Waits until then, or until stopped or asked to set a frequency.
  void pause(std::chrono::steady_clock::time_point until);
  void post(const RadioState& state);

  const RadioSettings settings_;
  Listener listener_;
  RadioState state_;  // as last delivered, on the owner's thread

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::optional<std::int64_t> wanted_hz_;
  std::thread worker_;
};

// The user's text for a Hamlib model number ("Hamlib Dummy"), or "".
std::string radio_model_name(int model);

}  // namespace zerbin
