#pragma once

// The program's QApplication. The window's thread handles every event
// under the handler lock (platform/audio/handler_lock.h), so the window's
// handlers and the audio thread's buffer handlers take turns on the
// receiver, each whole. The lock goes whenever the window's thread waits
// for events (also inside a dialog's own event loop), so the audio
// thread waits for the window only while it works through one event.

#include <QApplication>

namespace zerbin {

class WindowApplication : public QApplication {
 public:
  WindowApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace zerbin
