#include "platform/audio/device_reconnect.h"

#include "platform/audio/handler_lock.h"

namespace zerbin {

namespace {
constexpr int kRetryMs = 1000;
}

DeviceReconnect::DeviceReconnect(std::function<bool()> reopen) : reopen_(std::move(reopen)) {
  timer_.setInterval(kRetryMs);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    // The component's settings (rate, buffers) are the window's to change:
    // read under the handler lock, as the handlers run.
    HandlerLock::Scope settings;
    // Reopening raises handlers (an output fills its buffers): not while
    // the window's event that called this thread goes on; the next try
    // comes a second later.
    if (HandlerLock::turn_elsewhere()) return;
    if (reopen_()) timer_.stop();
  });
}

void DeviceReconnect::start() {
  if (!timer_.isActive()) timer_.start();
}

void DeviceReconnect::cancel() { timer_.stop(); }

void raise_device_notice(const std::function<void(const std::string&)>& notice,
                         const std::string& text) {
  HandlerLock::Scope handler;
  if (notice) notice(text);
}

}  // namespace zerbin
