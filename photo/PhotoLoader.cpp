/*
 * Numbers each request and passes it to a worker made on the first Load; raising the shared
 * generation makes results still queued for older requests fail their check on delivery.
 */
#include "photo/PhotoLoader.h"

#include "photo/PhotoWorker.h"

TPhotoLoader::TPhotoLoader(TPhotoStepHook hook)
    : fLink(std::make_shared<TLoaderLink>()), fHook(std::move(hook)) {
  fLink->Alive = true;
}

TPhotoLoader::~TPhotoLoader() {
  fLink->Alive = false;
  fLink->Handler = nullptr;
  fWorker.reset();  // joins the thread
}

void TPhotoLoader::Load(const QString& path, bool develop, bool halfSize, bool skipPreview) {
  ++fLink->Generation;
  if (!fWorker) fWorker = std::make_unique<TPhotoWorker>(fLink, fDevelopDelayMs, fHook);
  TPhotoRequest request;
  request.Path = path;
  request.Develop = develop;
  request.HalfSize = halfSize;
  request.SkipPreview = skipPreview;
  request.Generation = fLink->Generation;
  // A new token for each request, so cancelling an older one cannot stop this one.
  request.Token = std::make_shared<TRawCancelToken>();
  fWorker->Submit(std::move(request));
}

void TPhotoLoader::Cancel() {
  ++fLink->Generation;
  if (fWorker) fWorker->StopCurrent();
}
