#include "platform/audio/audio_thread.h"

#include <pthread.h>
#include <sched.h>

#include <cstdio>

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
  if (!real_time_) {
    std::fprintf(stderr, "zerbin: sound runs at normal priority (real-time scheduling not granted)\n");
  }
}

AudioThread::~AudioThread() {
  thread_.quit();
  thread_.wait();
  delete context_;  // its thread has ended: nothing can be queued to it any more
}

void AudioThread::run(const std::function<void()>& job) {
  if (is_current()) {
    job();
    return;
  }
  HandlerLock::Released let_go;
  QMetaObject::invokeMethod(context_, job, Qt::BlockingQueuedConnection);
}

}  // namespace zerbin
