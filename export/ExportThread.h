#pragma once

#include <QStringList>
#include <mutex>
#include <thread>
#include <vector>

#include "export/ExportPhoto.h"
#include "export/ExportSettings.h"
#include "photo/RawImage.h"

// One export run: the photos exported one after the other on a thread of its own. It queues
// nothing: the photo being made, its progress, the stop request and the outcomes sit under one
// lock for the progress window to poll. The lock is never held while anything else is called.
class TExportThread {
 public:
  // Made suspended: nothing runs before Start.
  TExportThread(const QStringList& paths, const TExportSettings& settings,
                TExportSteps steps = TExportSteps());
  // Cancels and waits for the end.
  ~TExportThread();
  TExportThread(const TExportThread&) = delete;
  TExportThread& operator=(const TExportThread&) = delete;

  // Runs the loop once; a second call does nothing.
  void Start();
  // No further photo starts; a decode or render in progress stops at its next check, a file being
  // written is finished. Any thread.
  void Cancel();
  bool IsCancelled() const;
  // The 0-based index of the photo being made, its fraction, and whether the run has ended.
  void Snapshot(int& index, double& fraction, bool& finished) const;
  // The outcome of every photo finished so far, in order.
  std::vector<TExportOutcome> Outcomes() const;
  // Until the loop has ended (at once when it never started). Not from the thread itself.
  void Wait();

 private:
  void Execute();
  bool Progress(double fraction);

  const QStringList fPaths;
  const TExportSettings fSettings;
  const TExportSteps fSteps;
  const IRawCancelToken fToken;

  mutable std::mutex fLock;
  int fIndex = 0;
  double fFraction = 0;
  bool fCancelled = false;
  bool fFinished = false;
  std::vector<TExportOutcome> fOutcomes;

  bool fStarted = false;  // main thread only
  std::thread fThread;
};
