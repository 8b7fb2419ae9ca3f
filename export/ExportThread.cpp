/*
 * Exports a list of photos one by one on a worker thread while other threads poll it. For each
 * photo the loop resets the index and fraction, calls the photo step and appends its outcome;
 * Snapshot and Outcomes copy that state out under the same lock. Cancel sets a flag, read between
 * photos and through the progress callback, and signals the token handed to the photo step.
 */
#include "export/ExportThread.h"

#include <exception>
#include <memory>

#include "export/TextRasterizer.h"

TExportThread::TExportThread(const QStringList& paths, const TExportSettings& settings,
                             TExportSteps steps)
    : fPaths(paths),
      fSettings(settings),
      fSteps(std::move(steps)),
      fToken(std::make_shared<TRawCancelToken>()) {}

TExportThread::~TExportThread() {
  // Cancelling first keeps the join from waiting for all the remaining photos. The join itself is
  // required: destroying a std::thread that is still joinable ends the program.
  Cancel();
  Wait();
}

void TExportThread::Start() {
  if (fStarted) return;
  fStarted = true;
  fThread = std::thread([this] { Execute(); });
}

void TExportThread::Cancel() {
  {
    std::lock_guard<std::mutex> guard(fLock);
    fCancelled = true;
  }
  fToken->Cancel();
}

bool TExportThread::IsCancelled() const {
  std::lock_guard<std::mutex> guard(fLock);
  return fCancelled;
}

void TExportThread::Snapshot(int& index, double& fraction, bool& finished) const {
  std::lock_guard<std::mutex> guard(fLock);
  index = fIndex;
  fraction = fFraction;
  finished = fFinished;
}

std::vector<TExportOutcome> TExportThread::Outcomes() const {
  std::lock_guard<std::mutex> guard(fLock);
  return fOutcomes;
}

void TExportThread::Wait() {
  if (fThread.joinable()) fThread.join();
}

bool TExportThread::Progress(double fraction) {
  {
    std::lock_guard<std::mutex> guard(fLock);
    fFraction = fraction;
  }
  // Called after the block above has released the lock, since IsCancelled takes the same
  // non-recursive mutex.
  return !IsCancelled();
}

void TExportThread::Execute() {
  // One rasteriser for the run; it draws on this thread.
  const TTextRasterizer rasterizer = FmxTextRasterizer();
  const TExportProgress progress = [this](double fraction) { return Progress(fraction); };
  const int count = int(fPaths.size());
  for (int i = 0; i < count && !IsCancelled(); ++i) {
    {
      std::lock_guard<std::mutex> guard(fLock);
      fIndex = i;
      fFraction = 0;
    }
    TExportOutcome outcome;
    // Nothing may leave the thread: a failure the per-photo call lets through is that photo's.
    try {
      outcome =
          fSteps.Photo(fSteps, fPaths[i], i + 1, count, fSettings, rasterizer, progress, fToken);
    } catch (...) {
      outcome = OutcomeOfFailure(fPaths[i], std::current_exception());
    }
    {
      std::lock_guard<std::mutex> guard(fLock);
      fOutcomes.push_back(outcome);
    }
    if (outcome.Kind == okCancelled) break;
  }
  // Set after the last outcome is stored, so a poller that sees the run finished and then asks for
  // Outcomes gets the complete list.
  std::lock_guard<std::mutex> guard(fLock);
  fFinished = true;
}
