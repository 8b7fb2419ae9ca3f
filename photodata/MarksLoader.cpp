#include "photodata/MarksLoader.h"

#include "photodata/PhotoMarksStore.h"

namespace {

TPhotoMarks ReadFromSidecars(const QString& path) {
  TMarksLoad load;
  return LoadPhotoMarks(path, load);
}

// On the main thread: only while the loader lives and no Reset came since the read began.
void Deliver(const std::shared_ptr<TMarksLink>& link, std::uint32_t generation, const QString& path,
             const TPhotoMarks& marks) {
  QueueOnMainThread([link, generation, path, marks] {
    if (!link->Alive || !link->Handler) return;
    {
      std::lock_guard<std::mutex> guard(link->Signal.Lock);
      if (link->Generation != generation) return;
    }
    // A copy, so a handler that frees the loader does not free itself while it runs.
    const TMarksEvent handler = link->Handler;
    handler(path, marks);
  });
}

void RunWorker(const std::shared_ptr<TMarksLink>& link, const TMarksReader& read) {
  // Called under the lock: the first non-empty wanted path, read under the current generation.
  auto take = [&]() -> TWorkerJob {
    while (!link->Wanted.empty()) {
      QString path = std::move(link->Wanted.front());
      link->Wanted.pop_front();
      if (path.isEmpty()) continue;
      return [&link, &read, path, generation = link->Generation] {
        TPhotoMarks marks;
        try {
          marks = read(path);
        } catch (...) {
          marks = TPhotoMarks::None();
        }
        Deliver(link, generation, path, marks);
      };
    }
    return {};
  };
  link->Signal.Run(take);
}

}  // namespace

TMarksLoader::TMarksLoader(TMarksReader read) : fLink(std::make_shared<TMarksLink>()) {
  if (!read) read = ReadFromSidecars;
  fLink->Alive = true;
  fWorker = std::thread([link = fLink, read = std::move(read)] { RunWorker(link, read); });
}

TMarksLoader::~TMarksLoader() {
  fLink->Alive = false;
  fLink->Handler = nullptr;
  {
    std::lock_guard<std::mutex> guard(fLink->Signal.Lock);
    fLink->Wanted.clear();
  }
  fLink->Signal.Stop();
  fWorker.join();
}

void TMarksLoader::SetWanted(const QStringList& paths) {
  {
    std::lock_guard<std::mutex> guard(fLink->Signal.Lock);
    fLink->Wanted.assign(paths.begin(), paths.end());
  }
  fLink->Signal.Wake();
}

void TMarksLoader::Reset() {
  std::lock_guard<std::mutex> guard(fLink->Signal.Lock);
  ++fLink->Generation;
  fLink->Wanted.clear();
}
