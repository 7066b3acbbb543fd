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

  // Lets the lock go for the scope if this thread holds it, and takes it
  // back at the end: for a thread that waits for another thread which may
  // need the lock meanwhile.
  class Released {
   public:
    Released();
    ~Released();
    Released(const Released&) = delete;
    Released& operator=(const Released&) = delete;

   private:
    bool was_held_;
  };

  // True while this thread holds the lock.
  static bool held();

  // For an event loop about to wait inside a scope (a dialog run from a
  // handler): the lock goes for the wait; the next event taken on this
  // thread, or reacquire(), takes it back.
  static void release_while_waiting();
  static void reacquire();
};

}  // namespace zerbin
