#include "platform/audio/handler_lock.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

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
// Calls this thread runs for a thread that keeps its turn.
thread_local int t_for_caller = 0;

void take() {
  pthread_mutex_lock(&mutex());
  t_locked = true;
}

void give() {
  t_locked = false;
  pthread_mutex_unlock(&mutex());
}

// The turn kept over calls to another thread: whose it is, and who is
// told when it ends. One thread keeps it at a time (the window's: the
// only one besides the audio threads that takes the lock).
struct Turn {
  std::mutex guard;
  std::thread::id keeper;  // none: no turn kept
  std::vector<std::pair<const void*, std::function<void()>>> told;
};

Turn& turn() {
  static Turn t;
  return t;
}

// Read first, without the guard: true only while some turn is kept.
std::atomic<bool> g_turn_kept{false};

void keep_turn() {
  std::lock_guard<std::mutex> hold(turn().guard);
  turn().keeper = std::this_thread::get_id();
  g_turn_kept.store(true, std::memory_order_release);
}

void end_turn() {
  if (!g_turn_kept.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> hold(turn().guard);
  if (turn().keeper != std::this_thread::get_id()) return;
  turn().keeper = std::thread::id();
  g_turn_kept.store(false, std::memory_order_release);
  for (const auto& [owner, resume] : turn().told) resume();
}

}  // namespace

HandlerLock::Scope::Scope() {
  ++t_depth;
  if (!t_locked) take();
}

HandlerLock::Scope::~Scope() {
  if (--t_depth > 0) return;
  if (t_locked) give();
  end_turn();
}

HandlerLock::Lent::Lent() : was_held_(t_locked) {
  if (!was_held_) return;
  keep_turn();
  give();
}

HandlerLock::Lent::~Lent() {
  if (was_held_ && !t_locked) take();
}

HandlerLock::ForCaller::ForCaller() { ++t_for_caller; }

HandlerLock::ForCaller::~ForCaller() { --t_for_caller; }

bool HandlerLock::held() { return t_locked; }

bool HandlerLock::turn_elsewhere() {
  if (!g_turn_kept.load(std::memory_order_acquire) || t_for_caller > 0) return false;
  std::lock_guard<std::mutex> hold(turn().guard);
  return turn().keeper != std::thread::id() && turn().keeper != std::this_thread::get_id();
}

void HandlerLock::at_turn_end(const void* owner, std::function<void()> resume) {
  std::lock_guard<std::mutex> hold(turn().guard);
  turn().told.emplace_back(owner, std::move(resume));
}

void HandlerLock::forget(const void* owner) {
  std::lock_guard<std::mutex> hold(turn().guard);
  auto& told = turn().told;
  told.erase(std::remove_if(told.begin(), told.end(),
                            [owner](const auto& entry) { return entry.first == owner; }),
             told.end());
}

void HandlerLock::release_while_waiting() {
  if (t_locked) give();
  end_turn();
}

void HandlerLock::reacquire() {
  if (t_depth > 0 && !t_locked) take();
}

}  // namespace zerbin
