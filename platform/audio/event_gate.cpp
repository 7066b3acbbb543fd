#include "platform/audio/event_gate.h"

#include <QTimer>
#include <algorithm>
#include <vector>

namespace zerbin {
namespace {

// Per thread: the components a thread services keep their gate there (the
// window's thread, or the audio thread the sound devices run on).
thread_local int g_depth = 0;
thread_local bool g_resume_posted = false;
std::vector<EventGate::Waiter*>& waiters() {
  thread_local std::vector<EventGate::Waiter*> list;
  return list;
}

void resume_waiters() {
  g_resume_posted = false;
  // A handler resumed here may make the gate busy again and park others;
  // take them one at a time from the list as it stands.
  while (!EventGate::busy() && !waiters().empty()) {
    EventGate::Waiter* w = waiters().front();
    waiters().erase(waiters().begin());
    w->resume();
  }
}

// Resuming goes through the event loop rather than running from the end
// of the handler, so the component that raised it has unwound first.
// While another thread's turn goes on, the end of that turn resumes them
// (resume_held).
void post_resume() {
  if (g_resume_posted || waiters().empty() || EventGate::busy()) return;
  g_resume_posted = true;
  QTimer::singleShot(0, resume_waiters);  // on this thread's event loop
}

}  // namespace

EventGate::Scope::Scope() { ++g_depth; }

EventGate::Scope::~Scope() {
  if (--g_depth == 0) post_resume();
}

EventGate::Turn::Turn(Waiter* waiter) : granted_(!busy()) {
  if (!granted_) wait(waiter);
}

bool EventGate::busy() { return g_depth > 0 || HandlerLock::turn_elsewhere(); }

void EventGate::wait(Waiter* waiter) {
  auto& list = waiters();
  if (std::find(list.begin(), list.end(), waiter) == list.end()) {
    list.push_back(waiter);
  }
  post_resume();
}

void EventGate::resume_held() { resume_waiters(); }

void EventGate::forget(Waiter* waiter) {
  auto& list = waiters();
  list.erase(std::remove(list.begin(), list.end(), waiter), list.end());
}

}  // namespace zerbin
