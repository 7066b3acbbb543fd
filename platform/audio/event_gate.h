#pragma once

// The audio components raise their events on the thread that services them,
// one at a time, each under the handler lock (handler_lock.h).
// A handler may still spin a nested event loop (a message box, a dialog);
// an audio event that falls due inside it must not run nested inside the
// handler, or the receiver would process a buffer in the middle of another.
// The gate keeps that from happening for every audio component together:
// a component that finds the gate busy parks itself and is resumed from the
// event loop once the outermost handler has returned. The gate is kept per
// thread.
//
// The same holds for an audio thread's events while the window's thread
// keeps its turn over a call into it (handler_lock.h: a device started
// from a window event): they wait, in order, until the window's event has
// ended, never running between the call and the rest of the event.

#include "platform/audio/handler_lock.h"

namespace zerbin {

class EventGate {
 public:
  // Something that had an event to raise while the gate was busy.
  class Waiter {
   public:
    virtual void resume() = 0;

   protected:
    ~Waiter() = default;
  };

  // Marks a handler as running for the lifetime of the scope.
  class Scope {
   public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    HandlerLock::Scope lock_;
  };

  // Taken by a component before it works on what fell due: holds the
  // handler lock for the scope (waiting out an event on another thread)
  // and then tells whether its events may be raised now. If not, the
  // component is parked (wait) and must leave its stream as it is; it is
  // resumed when the gate is free. The lock is taken before the gate is
  // asked, so nothing can begin a turn between the answer and the events.
  class Turn {
   public:
    explicit Turn(Waiter* waiter);
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    bool granted() const { return granted_; }

   private:
    HandlerLock::Scope lock_;
    bool granted_;
  };

  // True while any audio handler is running on this thread, or another
  // thread's turn goes on (HandlerLock::turn_elsewhere).
  static bool busy();

  // Calls waiter->resume() from the event loop once no handler is running.
  // Waiting twice is waiting once.
  static void wait(Waiter* waiter);

  // Resumes the waiters of this thread now, as far as the gate lets them:
  // from the event loop, once the turn they waited for has ended.
  static void resume_held();

  // Drops a waiter (it is going away, or no longer has anything to raise).
  static void forget(Waiter* waiter);
};

}  // namespace zerbin
