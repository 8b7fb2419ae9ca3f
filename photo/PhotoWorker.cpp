/*
 * Runs one photo request at a time on a background thread and queues its results for the main
 * thread. Submit puts a request in the single waiting slot, Take moves it out as a job, and Job
 * opens the file, delivers the preview, waits out the delay and delivers the developed image. An
 * error becomes a failure result, while a cancellation raised by the file ends the job silently.
 * The slot and the running token are shared under the signal's lock; the worker only passes the
 * link along and leaves its fields to the main thread.
 */
#include "photo/PhotoWorker.h"

#include <chrono>
#include <exception>

namespace {

constexpr int DelayStepMs = 10;
constexpr int NotRgbCode = -8;  // LibRaw's LIBRAW_DATA_ERROR

// On the main thread: handed to the handler only while the loader lives and no Load or Cancel
// came since the request. The result is freed with the call, whatever the handler does.
void Deliver(const std::shared_ptr<TLoaderLink>& link, std::uint32_t generation,
             TPhotoResult result) {
  QueueOnMainThread([link, generation, result = std::move(result)] {
    // Generations are compared for equality, not order, so the counter may wrap from its largest
    // value to 0.
    if (!link || !link->Alive || link->Generation != generation || !link->Handler) return;
    // A copy, so a handler that frees the loader does not free itself while it runs.
    const TPhotoResultEvent handler = link->Handler;
    handler(result);
  });
}

TPhotoResult Failure(const QString& path, const QString& message) {
  TPhotoResult result;
  result.Path = path;
  result.Stage = psFailed;
  result.ErrorMessage = message;
  return result;
}

TPhotoResult WithMetadata(const QString& path, TPhotoStage stage, const TRawMetadata& meta) {
  TPhotoResult result;
  result.Path = path;
  result.Stage = stage;
  result.HasMetadata = true;
  result.Metadata = meta;
  return result;
}

// The default embedded preview; a file without a usable one still gives the result, with no
// picture. Only a cancellation goes on.
TPhotoResult PreviewResult(TRawFile& file, const QString& path) {
  TPhotoResult result = WithMetadata(path, psPreview, file.Metadata());
  result.Rotation = file.Metadata().Rotation;
  try {
    const std::unique_ptr<TRawProcessedImage> preview = file.ExtractPreview();
    if (preview->IsJpeg()) {
      // Copies the bytes, because the preview and its buffer are freed at the end of this block.
      result.JpegData = QByteArray(reinterpret_cast<const char*>(preview->Data()),
                                   qsizetype(preview->DataSize()));
    } else if (preview->IsBitmap()) {
      // Raises for a bitmap that is not 8-bit RGB; the sizes are then still 0 and Bgra empty,
      // which reads as no picture.
      RgbToBgra(*preview, result.Bgra);
      result.Width = preview->Width();
      result.Height = preview->Height();
    }
  } catch (const ERawError& e) {
    if (e.IsCancellation()) throw;
  }
  return result;
}

// The linear ProPhoto image with the shot data.
TPhotoResult DevelopedResult(TRawFile& file, const TPhotoRequest& request) {
  TPhotoResult result = WithMetadata(request.Path, psDeveloped, file.Metadata());
  result.HalfSize = request.HalfSize;
  result.Linear = DevelopLinear(file, request.HalfSize);
  result.Width = result.Linear->Width();
  result.Height = result.Linear->Height();
  return result;
}

}  // namespace

void NativeSize(const TRawMetadata& meta, int imageWidth, int imageHeight, bool halfSize,
                int& width, int& height) {
  width = imageWidth;
  height = imageHeight;
  if (!halfSize) return;
  if (meta.Width > 0 && meta.Height > 0) {
    // Metadata of 6000 x 4000 with a rotation of 90 gives 4000 x 6000, matching the image LibRaw
    // has already turned.
    const bool turned = meta.Rotation == 90 || meta.Rotation == 270;
    width = turned ? meta.Height : meta.Width;
    height = turned ? meta.Width : meta.Height;
  } else {
    width = 2 * imageWidth;
    height = 2 * imageHeight;
  }
}

ILinearImage DevelopLinear(TRawFile& file, bool halfSize) {
  std::shared_ptr<TRawProcessedImage> image =
      file.Develop(TRawDevelopOptions::LinearProPhoto(halfSize));
  if (!image->IsBitmap() || image->Bits() != 16 || image->Colors() != 3)
    throw ERawError(NotRgbCode, QStringLiteral("The develop did not give a 16-bit RGB image"));
  int nativeWidth = 0, nativeHeight = 0;
  NativeSize(file.Metadata(), image->Width(), image->Height(), halfSize, nativeWidth, nativeHeight);
  // Read into locals before the call below: its arguments have no fixed order of evaluation, so
  // moving the image there could empty it before its size was read.
  const int width = image->Width(), height = image->Height();
  auto* samples = reinterpret_cast<quint16*>(image->Data());
  return TLinearImage::CreateExternal(width, height, nativeWidth, nativeHeight, samples,
                                      std::move(image));
}

void RgbToBgra(const TRawProcessedImage& image, QByteArray& bgra) {
  // Cleared before the check, so a refused image does not leave an older picture behind.
  bgra.clear();
  if (!image.IsBitmap() || image.Bits() != 8 || image.Colors() != 3)
    throw ERawError(NotRgbCode, QStringLiteral("Only 8-bit RGB images can be shown"));
  // The processed image has checked that its data hold width x height pixels.
  const qsizetype pixels = qsizetype(image.Width()) * image.Height();
  bgra.resize(pixels * 4);
  const unsigned char* in = image.Data();
  auto* out = reinterpret_cast<unsigned char*>(bgra.data());
  for (qsizetype i = 0; i < pixels; ++i, in += 3, out += 4) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    out[3] = 255;
  }
}

TPhotoWorker::TPhotoWorker(std::shared_ptr<TLoaderLink> link, int developDelayMs,
                           TPhotoStepHook hook)
    : fLink(std::move(link)), fDevelopDelayMs(developDelayMs), fHook(std::move(hook)) {
  // Started in the body, once every member is built, because the new thread uses the signal and
  // the request slot at once.
  fThread = std::thread([this] { fSignal.Run([this] { return Take(); }); });
}

TPhotoWorker::~TPhotoWorker() {
  Shutdown();
}

void TPhotoWorker::Submit(TPhotoRequest request) {
  {
    std::lock_guard<std::mutex> guard(fSignal.Lock);
    // The running job is told to stop but not waited for; the thread takes the new request after
    // that job has returned.
    if (fCurrent) fCurrent->Cancel();
    if (fHasPending && fPending.Token) fPending.Token->Cancel();
    fPending = std::move(request);
    fHasPending = true;
  }
  fSignal.Wake();
}

void TPhotoWorker::StopCurrent() {
  std::lock_guard<std::mutex> guard(fSignal.Lock);
  if (fCurrent) fCurrent->Cancel();
  if (fHasPending) {
    if (fPending.Token) fPending.Token->Cancel();
    fPending = {};
    fHasPending = false;
  }
}

void TPhotoWorker::Shutdown() {
  // A second call ends here, as when the destructor follows an explicit Shutdown; joining an
  // already joined thread would raise.
  if (!fThread.joinable()) return;
  // Cancelled before the join, which would otherwise wait for a whole develop to finish.
  StopCurrent();
  fSignal.Stop();
  fThread.join();
}

TWorkerJob TPhotoWorker::Take() {
  if (!fHasPending) return {};
  fHasPending = false;
  // Set in the same locked step that empties the slot, so a cancel finds the request either
  // waiting or running; it must come before the exchange below, which clears the token.
  fCurrent = fPending.Token;
  return [this, request = std::exchange(fPending, {})] { RunJob(request); };
}

void TPhotoWorker::RunJob(const TPhotoRequest& request) {
  Job(request);
  {
    std::lock_guard<std::mutex> guard(fSignal.Lock);
    fCurrent = nullptr;
  }
  // Called with the lock released, so a hook that holds the worker here does not block Submit or
  // StopCurrent.
  Hook(stDone, request);
}

void TPhotoWorker::Job(const TPhotoRequest& request) {
  try {
    TRawFile file(request.Path, request.Token);
    if (!request.SkipPreview) {
      Hook(stPreview, request);
      Deliver(fLink, request.Generation, PreviewResult(file, request.Path));
    }
    // The file stays open during the delay, so the develop continues with the handle already
    // opened.
    if (!request.Develop || !WaitDevelopDelay(request)) return;
    Hook(stDevelop, request);
    Deliver(fLink, request.Generation, DevelopedResult(file, request));
  } catch (const ELibRawUnavailable& e) {
    // This type is also an EKelvoError, so it must be caught before the general handler, or the
    // problem and version would be lost.
    TPhotoResult result = Failure(request.Path, e.Message());
    result.Unavailable = true;
    result.Problem = e.Problem();
    result.FoundVersion = e.FoundVersion();
    Deliver(fLink, request.Generation, std::move(result));
  } catch (const ERawError& e) {
    if (!e.IsCancellation()) Deliver(fLink, request.Generation, Failure(request.Path, e.Message()));
  } catch (const EKelvoError& e) {
    Deliver(fLink, request.Generation, Failure(request.Path, e.Message()));
  } catch (const std::exception& e) {
    Deliver(fLink, request.Generation, Failure(request.Path, QString::fromLocal8Bit(e.what())));
  }
}

bool TPhotoWorker::Superseded(const TPhotoRequest& request) {
  std::lock_guard<std::mutex> guard(fSignal.Lock);
  // The token is needed besides the slot: StopCurrent leaves nothing waiting, so after a plain
  // Cancel only the token tells.
  return fSignal.Stopping() || fHasPending || (request.Token && request.Token->GetCancelled());
}

bool TPhotoWorker::WaitDevelopDelay(const TPhotoRequest& request) {
  // A delay of 250 takes 25 sleeps and one of 25 takes three, about 30 ms; with 0 only the check
  // after the loop runs.
  for (int waited = 0; waited < fDevelopDelayMs; waited += DelayStepMs) {
    if (Superseded(request)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(DelayStepMs));
  }
  // Catches a request that arrived during the last sleep.
  return !Superseded(request);
}

void TPhotoWorker::Hook(TPhotoStep step, const TPhotoRequest& request) const {
  if (fHook) fHook(step, request);
}
