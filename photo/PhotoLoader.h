#pragma once

#include <QString>
#include <memory>

#include "photo/PhotoResult.h"

class TPhotoWorker;

// Opens the photo on screen on one background thread and hands the results to the main thread in
// stages: first the metadata with the embedded preview, then, when asked, the RAW data developed
// into a 16-bit linear ProPhoto image. Only the newest request matters: a new one replaces the one
// waiting, cancels the one running, and results of older requests are dropped on delivery.
class TPhotoLoader {
 public:
  // Quick browsing never starts a develop: each waits this long for a newer request first.
  static constexpr int DefaultDevelopDelayMs = 250;

  // No thread until the first Load.
  explicit TPhotoLoader(TPhotoStepHook hook = {});
  // Stops the job running and waits for the thread; no handler is called afterwards.
  ~TPhotoLoader();
  TPhotoLoader(const TPhotoLoader&) = delete;
  TPhotoLoader& operator=(const TPhotoLoader&) = delete;

  // The preview (unless skipPreview), then, with develop, the image at half or full size.
  void Load(const QString& path, bool develop, bool halfSize, bool skipPreview);
  // Drops every result on its way and cancels the running and waiting requests.
  void Cancel();

  const TPhotoResultEvent& OnResult() const { return fLink->Handler; }
  void SetOnResult(TPhotoResultEvent handler) { fLink->Handler = std::move(handler); }
  // Read when the thread starts, at the first Load; later changes have no effect.
  int DevelopDelayMs() const { return fDevelopDelayMs; }
  void SetDevelopDelayMs(int ms) { fDevelopDelayMs = ms; }
  // For tests of an owner that makes its own loader; read at the first Load as the delay is.
  void SetStepHook(TPhotoStepHook hook) { fHook = std::move(hook); }

 private:
  std::shared_ptr<TLoaderLink> fLink;
  std::unique_ptr<TPhotoWorker> fWorker;
  int fDevelopDelayMs = DefaultDevelopDelayMs;
  TPhotoStepHook fHook;
};
