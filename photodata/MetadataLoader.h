#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include <unordered_map>

#include "photodata/LoaderThreads.h"
#include "photodata/Metadata.h"

// Reads the metadata of the photo on screen in the background and keeps that of recently shown
// photos, so going back to a photo shows its metadata at once. One request waits at a time: a
// newer one replaces it. Results are reported only for the path asked for last.

// Called on the main thread. The metadata stays owned by the loader's cache, which may free it at
// any later addition: a handler copies what it needs before it returns.
using TMetadataEvent = std::function<void(const QString& path, const TPhotoMetadata& metadata)>;
// How the worker reads a file (ReadPhotoMetadata, unless a test passes its own). A failure it
// raises gives empty metadata, as an unreadable file does.
using TMetadataReader = std::function<std::unique_ptr<TPhotoMetadata>(const QString& path)>;

// Shared by the loader, its worker and every delivery still queued; it lives until the last of
// them lets go, so a delivery arriving after the loader is gone finds Alive false.
struct TMetadataLink {
  bool Alive = false;  // main thread only
  // Hands a result to the loader; main thread only, cleared when the loader goes.
  std::function<void(const QString& path, std::unique_ptr<TPhotoMetadata> metadata)> Arrived;
  TWorkerSignal Signal;  // its Lock guards Wanted and HasWanted
  QString Wanted;
  bool HasWanted = false;
};

class TMetadataLoader {
 public:
  // Keeps the metadata of at most capacity photos; with less than 1 nothing is kept, so nothing
  // read is ever reported.
  explicit TMetadataLoader(int capacity, TMetadataReader read = {});
  // Waits for a read in hand; no handler is called afterwards.
  ~TMetadataLoader();
  TMetadataLoader(const TMetadataLoader&) = delete;
  TMetadataLoader& operator=(const TMetadataLoader&) = delete;

  // A cached path is reported before this returns, without changing the order of eviction; any
  // other is read in the background. An empty path only cancels.
  void Request(const QString& path);
  // Drops the request still waiting; a read under way still ends in the cache.
  void Cancel();

  TMetadataEvent OnResult;

 private:
  void Arrived(const QString& path, std::unique_ptr<TPhotoMetadata> metadata);
  // Adds to the cache unless the path is there already; the oldest added go first.
  void Remember(const QString& path, std::unique_ptr<TPhotoMetadata> metadata);

  std::shared_ptr<TMetadataLink> fLink;
  std::thread fWorker;
  // Paths are compared exactly, letter case included.
  std::unordered_map<QString, std::unique_ptr<TPhotoMetadata>> fCache;
  std::deque<QString> fOrder;  // the cached paths in the order they were added
  int fCapacity;
  QString fCurrent;  // the path asked for last
};
