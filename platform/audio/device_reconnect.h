#pragma once

// Getting a lost sound device back: once a second the owner's `reopen` is
// tried until it says the stream runs again. The timer belongs to the
// component that owns this, so it runs on that component's thread.

#include <QTimer>
#include <functional>
#include <string>

namespace zerbin {

class DeviceReconnect {
 public:
  explicit DeviceReconnect(std::function<bool()> reopen);

  void start();  // the device was lost: keep trying
  void cancel();
  bool active() const { return timer_.isActive(); }
  // The owner is serviced on `thread` from now on (called on the timer's
  // thread while it is stopped).
  void move_to(QThread* thread) { timer_.moveToThread(thread); }

 private:
  QTimer timer_;
  std::function<bool()> reopen_;
};

// Raises a component's OnDeviceNotice (when set) under the handler lock,
// as its buffer events are raised: the window may set it while the
// device runs on the audio thread.
void raise_device_notice(const std::function<void(const std::string&)>& notice,
                         const std::string& text);

}  // namespace zerbin
