#include "platform/audio/audio_thread.h"

#include <pthread.h>
#include <sched.h>

#include <QCoreApplication>
#include <QEvent>

#include <condition_variable>
#include <cstdio>
#include <mutex>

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

const QEvent::Type kCall = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kResumeHeld = static_cast<QEvent::Type>(QEvent::registerEventType());

// A caller waiting for its job.
struct Handover {
  const std::function<void()>* job;
  bool done = false;
};

struct CallEvent : QEvent {
  explicit CallEvent(Handover* h) : QEvent(kCall), handover(h) {}
  Handover* handover;
};

}  // namespace

// Lives on the thread and takes the calls there. A call is handed over and
// back under a mutex of its own rather than through Qt's blocking
// connection: the same order, but one that thread checkers
// (ThreadSanitizer) see, as Qt's own waiting is hidden from them.
class AudioThread::Calls : public QObject {
 public:
  std::mutex mutex;
  std::condition_variable done;

  // Every event is looked at only with the mutex held: what the caller
  // wrote into it before it let the mutex go is then in order.
  bool event(QEvent* e) override {
    std::unique_lock<std::mutex> held(mutex);
    if (e->type() == kResumeHeld) {
      held.unlock();
      EventGate::resume_held();
      return true;
    }
    if (e->type() != kCall) {
      held.unlock();
      return QObject::event(e);
    }
    Handover* handover = static_cast<CallEvent*>(e)->handover;
    held.unlock();
    {
      HandlerLock::ForCaller for_caller;
      (*handover->job)();
    }
    held.lock();
    handover->done = true;  // the caller may go on, and its handover with it
    done.notify_all();
    return true;
  }

  // Made under the mutex, for the same reason.
  void post(QEvent::Type type, Handover* handover = nullptr) {
    QEvent* e = nullptr;
    {
      std::lock_guard<std::mutex> made(mutex);
      e = handover != nullptr ? new CallEvent(handover) : new QEvent(type);
    }
    QCoreApplication::postEvent(this, e);
  }
};

AudioThread::AudioThread() {
  thread_.setObjectName(QStringLiteral("zerbin audio"));
  calls_ = new Calls;
  calls_->moveToThread(&thread_);
  thread_.start();
  run([this] { real_time_ = ask_for_real_time(); });
  // Its components' events held back while a caller's event went on come
  // once that event has ended, from this thread's event loop.
  Calls* calls = calls_;
  HandlerLock::at_turn_end(this, [calls] { calls->post(kResumeHeld); });
  if (!real_time_) {
    std::fprintf(stderr, "zerbin: sound runs at normal priority (real-time scheduling not granted)\n");
  }
}

AudioThread::~AudioThread() {
  HandlerLock::forget(this);
  thread_.quit();
  thread_.wait();
  { std::lock_guard<std::mutex> after_its_last_call(calls_->mutex); }
  delete calls_;  // its thread has ended: nothing can be queued to it any more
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
  Handover handover{&job};
  calls_->post(kCall, &handover);
  std::unique_lock<std::mutex> waiting(calls_->mutex);
  calls_->done.wait(waiting, [&handover] { return handover.done; });
}

}  // namespace zerbin
