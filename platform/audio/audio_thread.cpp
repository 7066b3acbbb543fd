#include "platform/audio/audio_thread.h"

#include <pthread.h>
#include <sched.h>

#include <cstdio>

#include "platform/audio/event_gate.h"
#include "platform/audio/handler_lock.h"

namespace zerbin {
namespace {

// Above the desktop's ordinary programs, below the sound server's own
// threads where it runs real-time (PulseAudio and PipeWire ask for more).
constexpr int kRealTimePriority = 4;

bool ask_for_real_time() {
  sched_param param{};
  param.sched_priority = kRealTimePriority;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

}  // namespace

AudioThread::AudioThread() {
  thread_.setObjectName(QStringLiteral("zerbin audio"));
  context_ = new QObject;
  context_->moveToThread(&thread_);
  thread_.start();
  run([this] { real_time_ = ask_for_real_time(); });
  // Its components' events held back while a caller's event went on come
  // once that event has ended, from this thread's event loop.
  QObject* context = context_;
  HandlerLock::at_turn_end(this, [context] {
    QMetaObject::invokeMethod(context, [] { EventGate::resume_held(); }, Qt::QueuedConnection);
  });
  if (!real_time_) {
    std::fprintf(stderr, "zerbin: sound runs at normal priority (real-time scheduling not granted)\n");
  }
}

AudioThread::~AudioThread() {
  HandlerLock::forget(this);
  thread_.quit();
  thread_.wait();
  delete context_;  // its thread has ended: nothing can be queued to it any more
}

void AudioThread::run(const std::function<void()>& job) {
  if (is_current()) {
    job();
    return;
  }
  // The call may raise handlers (a device filling its first buffers): they
  // run within it, as part of the caller's event. What falls due on this
  // thread after it waits for the rest of that event.
  HandlerLock::Lent let_go;
  QMetaObject::invokeMethod(
      context_,
      [&job] {
        HandlerLock::ForCaller for_caller;
        job();
      },
      Qt::BlockingQueuedConnection);
}

}  // namespace zerbin
