#include "photo/ThumbnailLoader.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "engine/ColorMath.h"
#include "engine/ParallelRows.h"
#include "photo/DevelopedCache.h"
#include "photo/EditedPicture.h"
#include "photo/JpegLimits.h"
#include "photo/PhotoResult.h"
#include "photo/RawFile.h"
#include "photo/ShotWhiteBalance.h"
#include "photodata/DopFile.h"

namespace {

constexpr int UndecodableCode = -6;  // LibRaw's LIBRAW_UNSUPPORTED_THUMBNAIL

void Hook(const TThumbnailStepHook& hook, TThumbnailStep step, const QString& path) {
  if (hook) hook(step, path);
}

// Packed B, G, R, A rows as a surface.
QImage SurfaceOf(const char* bgra, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    std::memcpy(image.scanLine(y), bgra + qsizetype(y) * width * 4, size_t(width) * 4);
  return image;
}

// The photo's saved edits, read once for both steps; none also when the sidecar cannot be read.
IEditState SavedEdits(const QString& path) {
  try {
    IEditState state;
    LoadDopEdit(path, state);
    return state && !state->IsEmpty() ? state : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The photo's stored developed picture for its saved edits; null when there is none.
QImage DevelopedThumbnail(const QString& path, const IEditState& state) {
  try {
    if (!state) return {};
    const QByteArray bytes = ReadDeveloped(path, state);
    return bytes.isEmpty() ? QImage() : DecodeThumbnailJpeg(bytes, DevelopedBound());
  } catch (const std::exception&) {
    return {};  // the embedded thumbnail is the fallback for any trouble here
  }
}

// A JPEG scaled down while decoding, within the bound of the file's previews; an 8-bit RGB bitmap
// at its own size.
QImage DecodeEmbedded(const TRawProcessedImage& thumb, const TRawMetadata& meta) {
  if (thumb.IsJpeg()) {
    const QImage image =
        DecodeThumbnailJpeg(QByteArray::fromRawData(reinterpret_cast<const char*>(thumb.Data()),
                                                    qsizetype(thumb.DataSize())),
                            PreviewBound(meta));
    if (image.isNull())
      throw ERawError(UndecodableCode, QStringLiteral("The preview cannot be decoded"));
    return image;
  }
  if (!thumb.IsBitmap() || thumb.Bits() != 8 || thumb.Colors() != 3)
    throw ERawError(UndecodableCode, QStringLiteral("Unsupported preview format"));
  QByteArray bgra;
  RgbToBgra(thumb, bgra);
  return SurfaceOf(bgra.constData(), thumb.Width(), thumb.Height());
}

// The drawing of the saved edits, planned before the thumbnail's pixels are there.
struct TEditsPlan {
  TEditedDrawing Drawing;
  bool Early = false;    // planned: Drawing lacks only its Linear image
  bool Planned = false;  // the plan draws a picture
  std::exception_ptr Failure;
};

// The embedded thumbnail decoded while another thread of the pool builds the edits' look and
// geometry, which need only the photo's upright native size and white balance; with no native
// size told they wait for the pixels.
QImage DecodeWithEdits(const TRawProcessedImage& thumb, const TRawMetadata& meta, int rotation,
                       const IEditState& state, TEditsPlan& plan) {
  const bool turned = rotation == 90 || rotation == 270;
  const int nativeW = turned ? meta.Height : meta.Width;
  const int nativeH = turned ? meta.Width : meta.Height;
  plan.Early = state && nativeW >= 1 && nativeH >= 1;
  QImage image;
  ParallelForRows(plan.Early ? 2 : 1, [&](int first, int end) {
    for (int task = first; task < end; ++task) {
      if (task == 0) {
        image = DecodeEmbedded(thumb, meta);
        continue;
      }
      try {
        plan.Planned = PlanEditedDrawing(nativeW, nativeH, state, ShotWhiteBalance(meta),
                                         ThumbnailSide, plan.Drawing);
      } catch (const std::exception&) {
        plan.Failure = std::current_exception();
      }
    }
  });
  return image;
}

// The saved edits drawn onto the embedded thumbnail, at ThumbnailSide and upright, as they would
// fall on the full photo; the thumbnail stays as it is without edits or when they fail.
void ApplyEdits(TThumbnailResult& result, const IEditState& state, const TRawMetadata& meta,
                TEditsPlan& plan, const TThumbnailStepHook& hook) {
  try {
    if (!state) return;
    const bool turned = result.Rotation == 90 || result.Rotation == 270;
    // Read while the edits are drawn: the surface stays until the drawing replaces it.
    TBgraLinear source(result.Surface.constBits(), int(result.Surface.bytesPerLine()),
                       result.Surface.width(), result.Surface.height(), result.Rotation,
                       turned ? meta.Height : meta.Width, turned ? meta.Width : meta.Height);
    const ILinearImage& linear = source.Image();
    if (!linear) return;
    Hook(hook, tsRenderEdits, result.Path);
    if (plan.Failure) std::rethrow_exception(plan.Failure);
    TEditedDrawing& drawing = plan.Drawing;
    if (plan.Early)
      drawing.Linear = linear;
    else
      plan.Planned =
          PlanEditedDrawing(linear, state, ShotWhiteBalance(meta), ThumbnailSide, drawing);
    if (!plan.Planned) return;
    // Drawn straight into the surface: RenderEditedPicture's pixels without a copy.
    QImage surface(drawing.Width, drawing.Height, QImage::Format_RGB32);
    if (surface.isNull()) return;
    DrawEditedReading(drawing, source, surface.bits(), int(surface.bytesPerLine()));
    result.Surface = std::move(surface);
    result.Rotation = 0;
    result.Source = tsEdited;
  } catch (const std::exception& error) {
    qWarning("Edits of %s not drawn on its thumbnail: %s", qUtf8Printable(result.Path),
             error.what());
  }
}

// On the main thread: only while the loader lives and no Reset came since the job began. The
// result is freed with the call, whatever the handler does.
void Deliver(const std::shared_ptr<TThumbnailLink>& link, std::uint32_t generation,
             TThumbnailResult result) {
  QueueOnMainThread([link, generation, result = std::move(result)] {
    if (!link->Alive || !link->Handler) return;
    {
      std::lock_guard<std::mutex> guard(link->Signal.Lock);
      if (link->Generation != generation) return;
    }
    // A copy, so a handler that frees the loader does not free itself while it runs.
    const TThumbnailEvent handler = link->Handler;
    handler(result);
  });
}

void RunJob(const std::shared_ptr<TThumbnailLink>& link, const std::shared_ptr<TThumbnailJob>& job,
            const TThumbnailStepHook& hook) {
  // Only its own entry: after a Reset the same path may be running again for the new generation.
  struct TDone {
    TThumbnailLink& Link;
    const std::shared_ptr<TThumbnailJob>& Job;
    ~TDone() {
      std::lock_guard<std::mutex> guard(Link.Signal.Lock);
      std::erase(Link.InProgress, Job);
    }
  } done{*link, job};
  try {
    Deliver(link, job->Generation, MakeThumbnail(job->Path, job->Token, hook));
  } catch (const ERawError& error) {
    if (!error.IsCancellation()) throw;  // a cancelled job delivers nothing
  }
}

// Under the lock: the first wanted path that no job of the current generation is making. A path
// running for an older generation is made again, for that job's result will be dropped.
std::shared_ptr<TThumbnailJob> TakeJob(TThumbnailLink& link) {
  while (!link.Wanted.empty()) {
    QString path = std::move(link.Wanted.front());
    link.Wanted.pop_front();
    const bool running = std::any_of(
        link.InProgress.begin(), link.InProgress.end(),
        [&](auto& job) { return job->Generation == link.Generation && job->Path == path; });
    if (running) continue;
    auto job = std::make_shared<TThumbnailJob>(
        TThumbnailJob{std::move(path), link.Generation, std::make_shared<TRawCancelToken>()});
    link.InProgress.push_back(job);
    return job;
  }
  return nullptr;
}

}  // namespace

QImage DecodeThumbnailJpeg(const QByteArray& bytes, const TJpegBound& bound) {
  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer, "jpeg");
  // The file's own rotation is carried apart, in Rotation.
  reader.setAutoTransform(false);
  const QSize size = BoundedJpegSize(reader, bound);
  if (!size.isValid()) return {};
  const int longSide = std::max(size.width(), size.height());
  if (longSide > ThumbnailSide) {
    const double scale = double(ThumbnailSide) / longSide;
    reader.setScaledSize(QSize(std::max(1, int(std::nearbyint(size.width() * scale))),
                               std::max(1, int(std::nearbyint(size.height() * scale)))));
  }
  const QImage image = reader.read();
  return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

TThumbnailResult MakeThumbnail(const QString& path, const IRawCancelToken& token,
                               const TThumbnailStepHook& hook) {
  Hook(hook, tsJobStart, path);
  TThumbnailResult result;
  result.Path = path;
  const IEditState state = SavedEdits(path);
  result.Surface = DevelopedThumbnail(path, state);
  if (!result.Surface.isNull()) {
    result.Source = tsDeveloped;
    return result;
  }
  try {
    TRawFile file(path, token);
    result.Rotation = file.Metadata().Rotation;
    Hook(hook, tsFileOpen, path);
    TEditsPlan plan;
    result.Surface = DecodeWithEdits(*file.ExtractThumbnail(ThumbnailSide), file.Metadata(),
                                     result.Rotation, state, plan);
    result.Source = tsEmbedded;
    ApplyEdits(result, state, file.Metadata(), plan, hook);
  } catch (const ERawError& error) {
    if (error.IsCancellation()) throw;
    return TThumbnailResult{path, {}, 0, true, tsFailed};
  } catch (const std::exception&) {
    return TThumbnailResult{path, {}, 0, true, tsFailed};
  }
  return result;
}

TThumbnailLoader::TThumbnailLoader(int workers, TThumbnailStepHook hook)
    : fLink(std::make_shared<TThumbnailLink>()) {
  fLink->Alive = true;
  for (int i = 0; i < workers; ++i)
    fWorkers.emplace_back([link = fLink, hook] {
      link->Signal.Run([&]() -> TWorkerJob {
        std::shared_ptr<TThumbnailJob> job = TakeJob(*link);
        if (!job) return {};
        return [&link, &hook, job] { RunJob(link, job, hook); };
      });
    });
}

TThumbnailLoader::~TThumbnailLoader() {
  fLink->Alive = false;
  fLink->Handler = nullptr;
  {
    std::lock_guard<std::mutex> guard(fLink->Signal.Lock);
    fLink->Wanted.clear();
    for (const auto& job : fLink->InProgress)
      job->Token->Cancel();
  }
  fLink->Signal.Stop();
  for (std::thread& worker : fWorkers)
    worker.join();
}

void TThumbnailLoader::SetWanted(const QStringList& paths) {
  bool any;
  {
    std::lock_guard<std::mutex> guard(fLink->Signal.Lock);
    fLink->Wanted.assign(paths.begin(), paths.end());
    any = !fLink->Wanted.empty();
  }
  if (any) fLink->Signal.WakeAll();
}

void TThumbnailLoader::Reset() {
  std::lock_guard<std::mutex> guard(fLink->Signal.Lock);
  ++fLink->Generation;
  fLink->Wanted.clear();
  for (const auto& job : fLink->InProgress)
    job->Token->Cancel();
}
