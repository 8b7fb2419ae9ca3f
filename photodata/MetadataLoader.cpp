/*
 * Reads metadata on one worker thread and caches the results on the main thread. Request answers
 * from the cache or leaves the path in the shared link and wakes the worker, which reads it and
 * queues the result back. Arrived then caches that result and reports it if its path is still the
 * one asked for last. The cache needs no lock because only the main thread touches it.
 */
#include "photodata/MetadataLoader.h"

#include "photodata/MetadataReader.h"

namespace {

std::unique_ptr<TPhotoMetadata> ReadGuarded(const TMetadataReader& read, const QString& path) {
  std::unique_ptr<TPhotoMetadata> metadata;
  try {
    metadata = read(path);
  } catch (...) {
    metadata.reset();
  }
  // A reader may also return null; the cache entries are dereferenced unchecked, so an object must
  // always come out.
  if (!metadata) metadata = std::make_unique<TPhotoMetadata>();
  return metadata;
}

// On the main thread; the metadata goes with the call when the loader is gone.
void Deliver(const std::shared_ptr<TMetadataLink>& link, const QString& path,
             std::unique_ptr<TPhotoMetadata> metadata) {
  QueueOnMainThread([link, path, metadata = std::move(metadata)]() mutable {
    if (link->Alive && link->Arrived) link->Arrived(path, std::move(metadata));
  });
}

void RunWorker(const std::shared_ptr<TMetadataLink>& link, const TMetadataReader& read) {
  // Called under the lock: the pending path, if any.
  auto take = [&]() -> TWorkerJob {
    if (!link->HasWanted) return {};
    // Cleared before the read starts, so a request made during the read sets it again and is
    // served next.
    link->HasWanted = false;
    return [&link, &read, path = link->Wanted] { Deliver(link, path, ReadGuarded(read, path)); };
  };
  link->Signal.Run(take);
}

}  // namespace

TMetadataLoader::TMetadataLoader(int capacity, TMetadataReader read)
    : fLink(std::make_shared<TMetadataLink>()), fCapacity(capacity) {
  if (!read) read = ReadPhotoMetadata;
  fLink->Alive = true;
  fLink->Arrived = [this](const QString& path, std::unique_ptr<TPhotoMetadata> metadata) {
    Arrived(path, std::move(metadata));
  };
  fWorker = std::thread([link = fLink, read = std::move(read)] { RunWorker(link, read); });
}

TMetadataLoader::~TMetadataLoader() {
  fLink->Alive = false;
  fLink->Arrived = nullptr;
  Cancel();
  fLink->Signal.Stop();
  fWorker.join();
}

void TMetadataLoader::Request(const QString& path) {
  // Set even for an empty path, so that a read still under way no longer matches and is not
  // reported.
  fCurrent = path;
  if (path.isEmpty()) {
    Cancel();
    return;
  }
  if (const auto hit = fCache.find(path); hit != fCache.end()) {
    Cancel();
    if (OnResult) {
      // Called through a copy, so a handler that replaces OnResult does not destroy itself while
      // it runs.
      const TMetadataEvent handler = OnResult;
      handler(path, *hit->second);
    }
    return;
  }
  {
    std::lock_guard<std::mutex> guard(fLink->Signal.Lock);
    fLink->Wanted = path;
    fLink->HasWanted = true;
  }
  fLink->Signal.Wake();
}

void TMetadataLoader::Cancel() {
  std::lock_guard<std::mutex> guard(fLink->Signal.Lock);
  fLink->HasWanted = false;
}

void TMetadataLoader::Arrived(const QString& path, std::unique_ptr<TPhotoMetadata> metadata) {
  Remember(path, std::move(metadata));
  if (path != fCurrent || !OnResult) return;
  // Looked up again because Remember may have evicted the new entry at once, as it does with a
  // capacity of 0.
  if (const auto cached = fCache.find(path); cached != fCache.end()) {
    const TMetadataEvent handler = OnResult;
    handler(path, *cached->second);
  }
}

void TMetadataLoader::Remember(const QString& path, std::unique_ptr<TPhotoMetadata> metadata) {
  // A path asked for again during its own read is read twice; the first result stays.
  if (fCache.contains(path)) return;
  fCache.emplace(path, std::move(metadata));
  fOrder.push_back(path);
  // With a capacity of 2, adding A, B and C evicts A. The check for empty ends the loop when the
  // capacity is negative.
  while (!fOrder.empty() && qsizetype(fOrder.size()) > qsizetype(fCapacity)) {
    fCache.erase(fOrder.front());
    fOrder.pop_front();
  }
}
