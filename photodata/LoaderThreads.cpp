/*
 * Runs a worker's loop: Run sleeps until take yields a job, runs it with Lock released, and logs
 * what it throws so that the loop goes on until Stop.
 */
#include "photodata/LoaderThreads.h"

#include <QtGlobal>

void TWorkerSignal::Stop() {
  {
    // Without the lock, a worker about to sleep could miss this wake-up.
    std::lock_guard<std::mutex> guard(Lock);
    fStopping = true;
  }
  fWake.notify_all();
}

void TWorkerSignal::Run(const std::function<TWorkerJob()>& take) {
  for (;;) {
    try {
      TWorkerJob job;
      {
        std::unique_lock<std::mutex> guard(Lock);
        // The flag is tested first, so no job is taken after Stop.
        fWake.wait(guard, [&] { return fStopping || (job = take()) != nullptr; });
        if (fStopping) return;
      }
      job();
    } catch (...) {
      LogStrayFailure("a loader thread", std::current_exception());
    }
  }
}

void LogStrayFailure(const char* where, std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    qWarning("Failure in %s: %s", where, error.what());
  } catch (...) {
    qWarning("Failure in %s", where);
  }
}
