#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <thread>

#include "photodata/LoaderThreads.h"
#include "photodata/PhotoMarks.h"

// Reads in the background the marks of the photos a filmstrip shows and hands each to the main
// thread. The filmstrip names the photos it still lacks (SetWanted), most wanted first, as often
// as it likes; only a new list of photos (Reset) makes results read before it stale.

// Called on the main thread with a photo path and its marks.
using TMarksEvent = std::function<void(const QString& path, const TPhotoMarks& marks)>;
// How the worker reads a photo's marks (the marks store, unless a test passes its own). A failure
// it raises is delivered as the empty marks, so the photo is not asked for again.
using TMarksReader = std::function<TPhotoMarks(const QString& path)>;

// Shared by the loader, its worker and every delivery still queued; it lives until the last of
// them lets go, so a delivery arriving after the loader is gone finds Alive false.
struct TMarksLink {
  bool Alive = false;            // main thread only
  TMarksEvent Handler;           // main thread only
  TWorkerSignal Signal;          // its Lock guards Generation and Wanted
  std::uint32_t Generation = 0;  // raised by Reset only; wraps around
  std::deque<QString> Wanted;    // served from the front
};

class TMarksLoader {
 public:
  explicit TMarksLoader(TMarksReader read = {});
  // Stops the worker after the read in hand; no handler is called afterwards.
  ~TMarksLoader();
  TMarksLoader(const TMarksLoader&) = delete;
  TMarksLoader& operator=(const TMarksLoader&) = delete;

  const TMarksEvent& OnResult() const { return fLink->Handler; }
  void SetOnResult(TMarksEvent handler) { fLink->Handler = std::move(handler); }

  // Replaces the paths still to be read. Results already on their way are still delivered.
  void SetWanted(const QStringList& paths);
  // Forgets the paths still to be read and drops every result read before.
  void Reset();

 private:
  std::shared_ptr<TMarksLink> fLink;
  std::thread fWorker;
};
