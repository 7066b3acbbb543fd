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

  // True while any audio handler is running.
  static bool busy();

  // Calls waiter->resume() from the event loop once no handler is running.
  // Waiting twice is waiting once.
  static void wait(Waiter* waiter);

  // Drops a waiter (it is going away, or no longer has anything to raise).
  static void forget(Waiter* waiter);
};

}  // namespace zerbin
