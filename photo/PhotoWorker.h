#pragma once

#include <memory>
#include <thread>

#include "photo/PhotoResult.h"
#include "photodata/LoaderThreads.h"

// The photo loader's one thread. It holds at most one waiting request: a newer one replaces it,
// and both the replaced request and the one running are cancelled through their tokens.
class TPhotoWorker {
 public:
  // Starts the thread, idle until the first Submit.
  TPhotoWorker(std::shared_ptr<TLoaderLink> link, int developDelayMs, TPhotoStepHook hook);
  // Shuts down.
  ~TPhotoWorker();
  TPhotoWorker(const TPhotoWorker&) = delete;
  TPhotoWorker& operator=(const TPhotoWorker&) = delete;

  void Submit(TPhotoRequest request);
  // Cancels the job running and drops the request waiting.
  void StopCurrent();
  // Stops the job running and returns once the thread has ended.
  void Shutdown();

 private:
  // Under the lock: the waiting request as a job, or none.
  TWorkerJob Take();
  void RunJob(const TPhotoRequest& request);
  void Job(const TPhotoRequest& request);
  // A request is no longer worth developing once it is cancelled, a newer one waits, or the
  // thread is stopping.
  bool Superseded(const TPhotoRequest& request);
  // Waits out the develop delay in 10 ms steps; false as soon as the request is superseded.
  bool WaitDevelopDelay(const TPhotoRequest& request);
  void Hook(TPhotoStep step, const TPhotoRequest& request) const;

  std::shared_ptr<TLoaderLink> fLink;
  const int fDevelopDelayMs;
  const TPhotoStepHook fHook;
  TWorkerSignal fSignal;  // its Lock guards fHasPending, fPending and fCurrent
  bool fHasPending = false;
  TPhotoRequest fPending;
  IRawCancelToken fCurrent;  // of the job running
  std::thread fThread;
};
