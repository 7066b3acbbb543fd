/*
 * Lists a sound server's sinks or sources through libpulse, and turns each server name into the
 * "pulse:" device name that opens it. Query owns a private main loop and context. connect must
 * succeed before its context is used, and wait then drives the loop until a listing operation
 * leaves the running state. Each run_until call has its own one-second deadline. The list callback
 * add_device appends to the caller's vector through the user-data pointer, and the vector is
 * emptied if the listing did not finish.
 */
#include "platform/audio/sound_server_devices.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>

namespace zerbin {
namespace {

// A private main loop run until the answer is complete, the connection
// fails, or the time is up (a stopped server must not hang the caller).
class Query {
 public:
  Query() : loop_(pa_mainloop_new()) {
    // The context is only made when the loop exists; a null context_ makes connect fail and the
    // destructor skip it.
    if (loop_ != nullptr) context_ = pa_context_new(pa_mainloop_get_api(loop_), "zerbin");
  }
  ~Query() {
    if (context_ != nullptr) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    if (loop_ != nullptr) pa_mainloop_free(loop_);
  }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  bool connect() {
    if (context_ == nullptr ||
        pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      return false;
    }
    // Stops on READY or on any failed or terminated state, so a refused connection ends at once
    // instead of waiting out the second; the state check after it tells the two apart.
    return run_until([this] {
             const pa_context_state_t s = pa_context_get_state(context_);
             return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
           }) &&
           pa_context_get_state(context_) == PA_CONTEXT_READY;
  }

  // Waits for `operation`; false when it did not finish in time.
  bool wait(pa_operation* operation) {
    if (operation == nullptr) return false;
    const bool done = run_until([operation] {
      return pa_operation_get_state(operation) != PA_OPERATION_RUNNING;
    });
    // The reference is dropped whether or not the operation finished.
    pa_operation_unref(operation);
    return done;
  }

  pa_context* context() const { return context_; }

 private:
  template <class Done>
  bool run_until(Done done) {
    // The deadline is fixed once per call, so each poll gets only what is left: after 300 ms of
    // dispatching, the next prepare gets at most 700000 µs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!done()) {
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      // prepare takes the poll timeout in microseconds; an error in any of the three steps ends
      // the wait as a failure.
      if (pa_mainloop_prepare(loop_, static_cast<int>(left.count())) < 0 ||
          pa_mainloop_poll(loop_) < 0 || pa_mainloop_dispatch(loop_) < 0) {
        return false;
      }
    }
    return true;
  }

  pa_mainloop* loop_;
  pa_context* context_ = nullptr;
};

template <class Info>
void add_device(const Info* info, int eol, void* devices) {
  // A nonzero eol marks the end of the list and carries no entry; an entry without a name is
  // skipped because the device name is built from it.
  if (eol != 0 || info == nullptr || info->name == nullptr) return;
  static_cast<std::vector<SoundDevice>*>(devices)->push_back(
      {sound_server_device_name(info->name),
       info->description != nullptr ? info->description : info->name});
}

}  // namespace

// Example: alsa_output.pci-0000 gives pulse:alsa_output.pci-0000, while a b"c gives pulse:"a
// b\"c". An empty name passes all_of but fails the non-empty test, so it becomes pulse:"".
std::string sound_server_device_name(const std::string& name) {
  // Plain names as they are; others in double quotes, so that colons,
  // commas or spaces stay part of the plug-in's argument.
  const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
    // The cast keeps isalnum defined for bytes above 127.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-';
  });
  if (plain && !name.empty()) return "pulse:" + name;
  std::string quoted;
  for (const char c : name) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return "pulse:\"" + quoted + "\"";
}

std::vector<SoundDevice> sound_server_devices(SoundDirection direction) {
  std::vector<SoundDevice> devices;
  Query query;
  // A failed or timed-out connection gives an empty list.
  if (!query.connect()) return devices;
  // Both captureless lambdas convert to C callbacks and share add_device. The vector is only
  // touched while the loop is dispatched, which happens inside wait.
  pa_operation* operation =
      direction == SoundDirection::input
          ? pa_context_get_source_info_list(
                query.context(),
                [](pa_context*, const pa_source_info* i, int eol, void* d) { add_device(i, eol, d); },
                &devices)
          : pa_context_get_sink_info_list(
                query.context(),
                [](pa_context*, const pa_sink_info* i, int eol, void* d) { add_device(i, eol, d); },
                &devices);
  // A null operation also lands here, because wait returns false for it.
  if (!query.wait(operation)) devices.clear();  // a half list would mislead
  return devices;
}

}  // namespace zerbin
