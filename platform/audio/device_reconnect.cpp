#include "platform/audio/device_reconnect.h"

namespace zerbin {

namespace {
constexpr int kRetryMs = 1000;
}

DeviceReconnect::DeviceReconnect(std::function<bool()> reopen) : reopen_(std::move(reopen)) {
  timer_.setInterval(kRetryMs);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (reopen_()) timer_.stop();
  });
}

void DeviceReconnect::start() {
  if (!timer_.isActive()) timer_.start();
}

void DeviceReconnect::cancel() { timer_.stop(); }

}  // namespace zerbin
