#include "ui/window_application.h"

#include <QAbstractEventDispatcher>
#include <QThread>

#include "platform/audio/handler_lock.h"

namespace zerbin {

WindowApplication::WindowApplication(int& argc, char** argv) : QApplication(argc, argv) {
  QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance(thread());
  connect(events, &QAbstractEventDispatcher::aboutToBlock, [] {
    HandlerLock::release_while_waiting();
  });
  // Not every dispatcher says so before each event; notify() takes it then.
  connect(events, &QAbstractEventDispatcher::awake, [] { HandlerLock::reacquire(); });
}

bool WindowApplication::notify(QObject* receiver, QEvent* event) {
  // Qt 6 calls this for objects on every thread; the audio thread's own
  // events take the lock where they raise a handler.
  if (QThread::currentThread() != thread()) return QApplication::notify(receiver, event);
  HandlerLock::Scope window_event;
  return QApplication::notify(receiver, event);
}

}  // namespace zerbin
