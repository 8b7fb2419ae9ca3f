/*
 * Collects the steps the photo loader reports through its hook in a list guarded by a mutex, and
 * runs the event loop until that list shows enough finished jobs.
 */
#include "tests/app/PhotoWindowKit.h"

#include "photo/PhotoLoader.h"
#include "tests/support/LoaderTestKit.h"

TFormMain& TPhotoWindowTest::MakePhotoWindow() {
  TFormMain& window = MakeWindow();
  window.Loader()->SetDevelopDelayMs(0);
  window.Loader()->SetStepHook([this](TPhotoStep step, const TPhotoRequest& request) {
    std::lock_guard<std::mutex> lock(fLock);
    fSteps.push_back({step, request.Path, request.HalfSize, request.SkipPreview});
  });
  return window;
}

QString TPhotoWindowTest::WriteRaw(const QString& name, const TRawFixture& fixture) {
  const QString path = fPhotos.File(name);
  fixture.Write(path);
  return path;
}

bool TPhotoWindowTest::WaitUntil(const std::function<bool()>& done) {
  return ProcessEventsUntil(done);
}

bool TPhotoWindowTest::WaitDone(const QString& path, int count) {
  // A job's results are queued before its stDone, so they run by the end of the drain.
  const bool done = WaitUntil([&] { return Count(stDone, path) >= count; });
  DrainQueuedCalls();
  return done;
}

std::vector<TPhotoWindowTest::TStepSeen> TPhotoWindowTest::Steps() {
  std::lock_guard<std::mutex> lock(fLock);
  // The copy is made under the lock, so a test can walk it while the worker appends.
  return fSteps;
}

void TPhotoWindowTest::ClearSteps() {
  std::lock_guard<std::mutex> lock(fLock);
  fSteps.clear();
}

int TPhotoWindowTest::Count(TPhotoStep step, const QString& path) {
  std::lock_guard<std::mutex> lock(fLock);
  int count = 0;
  for (const TStepSeen& seen : fSteps)
    count += seen.Step == step && seen.Path == path;
  return count;
}
