#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "photo/JpegLimits.h"
#include "photo/RawImage.h"
#include "photodata/LoaderThreads.h"

// Makes the filmstrip's thumbnails on a fixed number of worker threads. The filmstrip names the
// photos it still lacks (SetWanted), most wanted first, as often as its view changes; a new
// folder (Reset) cancels the running jobs and makes every result made before it stale. A
// thumbnail is the photo's stored developed picture when its saved edits have one, else the RAW
// file's embedded thumbnail with the saved edits rendered onto it.

// The long side a thumbnail is decoded or rendered to.
inline constexpr int ThumbnailSide = 256;

// Where a thumbnail came from.
enum TThumbnailSource {
  tsDeveloped,  // the developed-picture cache
  tsEmbedded,   // the RAW file's embedded thumbnail as it is
  tsEdited,     // the embedded thumbnail with the saved edits rendered onto it
  tsFailed      // none could be made
};

// Made on a worker and freed right after the handler returns: a handler copies what it keeps.
struct TThumbnailResult {
  QString Path;      // as it stood in the wanted list
  QImage Surface;    // RGB32, bytes B, G, R, 255; null when failed
  int Rotation = 0;  // degrees clockwise still to turn; 0 for developed and edited pictures
  bool Failed = false;
  TThumbnailSource Source = tsFailed;
};

// Called on the main thread.
using TThumbnailEvent = std::function<void(const TThumbnailResult& result)>;

// The points of a job a test can hold: when it starts, with the RAW file open before its thumbnail
// is taken, and before the edits are rendered.
enum TThumbnailStep { tsJobStart, tsFileOpen, tsRenderEdits };
// For tests: runs on the worker at each step of a job.
using TThumbnailStepHook = std::function<void(TThumbnailStep step, const QString& path)>;

// One job running on a worker.
struct TThumbnailJob {
  QString Path;
  std::uint32_t Generation = 0;
  IRawCancelToken Token;
};

// Shared by the loader, its workers and every delivery still queued; it lives until the last of
// them lets go, so a delivery arriving after the loader is gone finds Alive false.
struct TThumbnailLink {
  bool Alive = false;       // main thread only
  TThumbnailEvent Handler;  // main thread only
  // Its Lock guards Generation, Wanted and InProgress. Every idle worker is woken when paths come,
  // and stopping is part of the condition each checks before it waits.
  TWorkerSignal Signal;
  std::uint32_t Generation = 0;  // raised by Reset only; wraps around
  std::deque<QString> Wanted;    // served from the front
  std::vector<std::shared_ptr<TThumbnailJob>> InProgress;
};

class TThumbnailLoader {
 public:
  // Starts the workers at once; 0 makes a loader that never delivers.
  explicit TThumbnailLoader(int workers, TThumbnailStepHook hook = {});
  // Cancels the running jobs and waits for every worker; no handler is called afterwards.
  ~TThumbnailLoader();
  TThumbnailLoader(const TThumbnailLoader&) = delete;
  TThumbnailLoader& operator=(const TThumbnailLoader&) = delete;

  const TThumbnailEvent& OnResult() const { return fLink->Handler; }
  void SetOnResult(TThumbnailEvent handler) { fLink->Handler = std::move(handler); }

  // Replaces the paths still to make. Running jobs go on and their results are delivered.
  void SetWanted(const QStringList& paths);
  // Forgets the paths still to make, cancels the running jobs and drops every result made before.
  void Reset();

 private:
  std::shared_ptr<TThumbnailLink> fLink;
  std::vector<std::thread> fWorkers;
};

// One thumbnail as a worker makes it, on the calling thread. Raises ERawError for a cancelled job
// (IsCancellation); every other failure gives a failed result.
TThumbnailResult MakeThumbnail(const QString& path, const IRawCancelToken& token,
                               const TThumbnailStepHook& hook = {});

// A picture decoded as a thumbnail: RGB32, the long side scaled down to at most ThumbnailSide
// while decoding. Null when it cannot be decoded or declares a size beyond the bound.
QImage DecodeThumbnailJpeg(const QByteArray& bytes, const TJpegBound& bound);
