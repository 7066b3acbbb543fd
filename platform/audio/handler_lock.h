#pragma once

// The lock every audio event handler runs under. With the sound devices
// serviced on a thread of their own (platform/audio/audio_thread.h), their
// handlers (the receiver's signal path) and the window's thread (the
// receiver's controls and everything that reads what the handlers leave)
// meet in the same objects; the lock makes them take turns, one whole
// handler or one whole window event at a time, so neither ever sees the
// other's work half done. Where everything runs on one thread it is never
// contended and changes nothing.
//
// It is a priority-inheritance mutex: a real-time audio thread that waits
// for it lends its priority to the holder, so a window thread that is
// pushed aside by other programs while it holds the lock is run at once
// rather than keeping the audio waiting for its turn on the processor.
//
// Taken per thread: a thread that holds it may take it again (scopes nest).
//
// A thread that holds it and calls into the audio thread (a device
// started from a window event) lets it go while the call runs, since the
// call may raise handlers of its own; its turn goes on until its event
// ends. The audio thread's own events that fall due meanwhile are held
// back (turn_elsewhere(), EventGate) and raised once the turn has ended,
// as on one thread they would come after the event.

#include <functional>

namespace zerbin {

class HandlerLock {
 public:
  // Holds the lock for the scope (a nested scope holds it already).
  class Scope {
   public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

  // For a thread that waits for a call it made to another thread: lets
  // the lock go for the scope if this thread holds it, and takes it back
  // at the end. This thread's turn goes on meanwhile, and after it until
  // its outermost scope ends or it waits for events.
  class Lent {
   public:
    Lent();
    ~Lent();
    Lent(const Lent&) = delete;
    Lent& operator=(const Lent&) = delete;

   private:
    bool was_held_;
  };

  // On the thread that runs such a call, for the call's duration: the
  // handlers it raises belong to the caller's turn and run now.
  class ForCaller {
   public:
    ForCaller();
    ~ForCaller();
    ForCaller(const ForCaller&) = delete;
    ForCaller& operator=(const ForCaller&) = delete;
  };

  // True while this thread holds the lock.
  static bool held();

  // True while another thread's turn goes on without the lock (it waits
  // for a call, or goes on with its event after one) and this thread is
  // not running that call: its own events must wait for the turn's end.
  static bool turn_elsewhere();

  // `resume` is run by the thread whose turn ends, at its end, for
  // `owner` (a thread that may have held its events back for the turn),
  // until forget(owner); it runs with the turn's bookkeeping locked, so it
  // must only pass the word on (post an event).
  static void at_turn_end(const void* owner, std::function<void()> resume);
  static void forget(const void* owner);

  // For an event loop about to wait inside a scope (a dialog run from a
  // handler): the lock goes for the wait, and with it the turn (events
  // held back for it come now, as they would in a nested loop on one
  // thread); the next event taken on this thread, or reacquire(), takes
  // the lock back.
  static void release_while_waiting();
  static void reacquire();
};

}  // namespace zerbin
