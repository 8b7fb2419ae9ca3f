#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <utility>

#include "core/RaceOrder.h"

// The threading the loaders share: a worker that sleeps until its owner hands it work, and the
// queued calls that carry its results to the main thread.

// One piece of work taken from the pending requests; runs on the worker without the lock.
using TWorkerJob = std::function<void()>;

// The wake-up of one worker thread. The owner changes its pending requests under Lock and then
// calls Wake; the worker looks for work under the same lock and otherwise waits. Stopping is one
// more condition of that same check, set under the same lock, so the worker cannot miss it
// between its check and its wait and shut-down never hangs.
class TWorkerSignal {
 public:
  std::mutex Lock;

  // After a change of the pending requests made under Lock; call without the lock.
  void Wake() { fWake.notify_one(); }
  // The same for owners with several workers on one signal: every idle one looks for work.
  void WakeAll() { fWake.notify_all(); }
  // Makes Run return once the job in hand, if any, has ended.
  void Stop();
  // Whether Stop was called; read under Lock, so a job that checks it between its steps sees a
  // stop no later than its next check.
  bool Stopping() const { return fStopping; }

  // The worker's loop: under Lock waits until take() returns a job or Stop was called, then runs
  // the job without the lock. A job hands its own failures on as results; anything escaping it
  // anyway is logged here, for no failure may leave a thread.
  void Run(const std::function<TWorkerJob()>& take);

 private:
  std::condition_variable fWake;
  bool fStopping = false;  // under Lock
};

// Logs a failure that reached the boundary of a thread or a queued call.
void LogStrayFailure(const char* where, std::exception_ptr failure);

// Queues the call to the main thread's event loop; without an application nothing could ever run
// it and it is dropped. The call may own what it captures (move-only values included); it is
// destroyed unrun when the application ends first.
template <class TCall>
void QueueOnMainThread(TCall&& call) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  // Qt's event queue orders all the posting thread did before this before the call, through a lock
  // that ThreadSanitizer cannot see.
  RaceRelease(app);
  QMetaObject::invokeMethod(
      app,
      [call = std::forward<TCall>(call)]() mutable {
        RaceAcquire(QCoreApplication::instance());
        try {
          call();
        } catch (...) {
          LogStrayFailure("a queued delivery", std::current_exception());
        }
      },
      Qt::QueuedConnection);
}
