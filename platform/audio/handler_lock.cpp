#include "platform/audio/handler_lock.h"

#include <pthread.h>

#include <cstdlib>

namespace zerbin {
namespace {

pthread_mutex_t& mutex() {
  static pthread_mutex_t m = [] {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Without priority inheritance where the system lacks it: the lock
    // still works, only the waiting may last longer.
    pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT);
    pthread_mutex_t made;
    if (pthread_mutex_init(&made, &attr) != 0) std::abort();
    pthread_mutexattr_destroy(&attr);
    return made;
  }();
  return m;
}

// This thread's scopes, and whether it holds the mutex now (a scope may be
// open while an event loop inside it waits without the lock).
thread_local int t_depth = 0;
thread_local bool t_locked = false;

void take() {
  pthread_mutex_lock(&mutex());
  t_locked = true;
}

void give() {
  t_locked = false;
  pthread_mutex_unlock(&mutex());
}

}  // namespace

HandlerLock::Scope::Scope() {
  ++t_depth;
  if (!t_locked) take();
}

HandlerLock::Scope::~Scope() {
  if (--t_depth == 0 && t_locked) give();
}

HandlerLock::Released::Released() : was_held_(t_locked) {
  if (was_held_) give();
}

HandlerLock::Released::~Released() {
  if (was_held_ && !t_locked) take();
}

bool HandlerLock::held() { return t_locked; }

void HandlerLock::release_while_waiting() {
  if (t_locked) give();
}

void HandlerLock::reacquire() {
  if (t_depth > 0 && !t_locked) take();
}

}  // namespace zerbin
