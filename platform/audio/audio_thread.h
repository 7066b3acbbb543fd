#pragma once

// The thread the sound devices are serviced on: their buffer events, and
// with them the receiver's signal path, run here rather than on the
// window's thread, so painting and a busy window do not hold up the sound.
// It asks for real-time scheduling (SCHED_FIFO) where the system grants
// it and runs at the normal priority otherwise (saying so once on standard
// error). A component is put on it with RunOn (alsa_audio_in.h,
// alsa_audio_out.h); the handler lock (handler_lock.h) keeps its handlers
// and the window's thread apart.

#include <QObject>
#include <QThread>
#include <functional>
#include <type_traits>

namespace zerbin {

class AudioThread {
 public:
  AudioThread();  // started, with its event loop running
  ~AudioThread();  // its event loop ended and the thread joined
  AudioThread(const AudioThread&) = delete;
  AudioThread& operator=(const AudioThread&) = delete;

  // Runs `job` on this thread and returns once it has run; from the thread
  // itself, runs it at once. The caller's hold on the handler lock is let
  // go meanwhile, since the job may raise handlers; its turn goes on, so
  // the events of this thread's components that fall due after the job
  // wait until the caller's event has ended (handler_lock.h).
  void run(const std::function<void()>& job);

  bool is_current() const { return QThread::currentThread() == &thread_; }
  QThread* thread() { return &thread_; }

  // Whether the system granted real-time scheduling.
  bool real_time() const { return real_time_; }

 private:
  class Calls;
  QThread thread_;
  Calls* calls_ = nullptr;  // lives on the thread; jobs are posted to it
  bool real_time_ = false;
};

// `call()` on `thread` (see AudioThread::run), or right here where there is
// no such thread: how a component put on the audio thread answers calls
// from the window's thread.
template <class F>
auto run_on(AudioThread* thread, F&& call) -> decltype(call()) {
  if (thread == nullptr || thread->is_current()) return call();
  if constexpr (std::is_void_v<decltype(call())>) {
    thread->run(call);
  } else {
    decltype(call()) result{};
    thread->run([&] { result = call(); });
    return result;
  }
}

}  // namespace zerbin
