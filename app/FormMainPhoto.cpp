// The road of the photo on screen: what the photo cache holds is shown at once, the photo loader
// and the metadata loader are asked for the rest, and their results are taken on the main thread.
#include <QBuffer>
#include <QImageReader>
#include <cstring>

#include "app/FormMain.h"
#include "core/KelvoError.h"
#include "library/Filmstrip.h"
#include "library/LibraryInfo.h"
#include "photo/JpegLimits.h"
#include "photo/PhotoCache.h"
#include "photo/PhotoLoader.h"
#include "photodata/MetadataLoader.h"

namespace {

// Anything above this scale already is the full-size image.
constexpr double FullScale = 0.999;

}  // namespace

QImage TFormMain::BgraToBitmap(const QByteArray& data, int width, int height) {
  if (width <= 0 || height <= 0 || data.size() / 4 / width < height)
    throw EArgumentError(
        QStringLiteral("The bitmap data does not hold %1 x %2 pixels").arg(width).arg(height));
  QImage bitmap(width, height, QImage::Format_RGB32);
  if (bitmap.isNull()) throw EArgumentError(QStringLiteral("The bitmap cannot be made"));
  const qsizetype pitch = qsizetype(width) * 4;
  for (int y = 0; y < height; ++y)
    std::memcpy(bitmap.scanLine(y), data.constData() + y * pitch, size_t(pitch));
  return bitmap;
}

QImage TFormMain::JpegToBitmap(const QByteArray& data, const TJpegBound& bound) {
  QBuffer buffer;
  buffer.setData(data);
  QImageReader reader(&buffer, "jpeg");
  // The photo's turn comes with the result, not from the JPEG's own orientation tag.
  reader.setAutoTransform(false);
  if (!BoundedJpegSize(reader, bound).isValid()) return {};
  return reader.read();
}

void TFormMain::LoadPhoto(const QString& path, bool keepImage) {
  fPhotoPath = path;
  fFailure.reset();
  SelectEditSession(path);
  RequestMetadata(path);
  ShowPhotoMarks(path);
  // A rendering of another photo's edits must never stand in for this one's histogram.
  fLibHist = QImage();

  if (path.isEmpty()) {
    fLoader->Cancel();
    fCache->Protect({});
    fViewer->Clear();
    fHasPhotoMeta = false;
    fPhotoState = phNone;
    UpdatePhotoTexts();
    return;
  }

  // Find drops an entry whose file changed, so the protection comes after it.
  TPhotoCacheEntry* entry = fCache->Find(path);
  fCache->Protect(path);
  // Levels the viewer halved for the photo before count from now on.
  fCache->Trim();
  if (entry) {
    fPhotoMeta = entry->Meta;
    fHasPhotoMeta = entry->HasMeta;
    SyncWhiteBalance(entry->HasMeta, entry->Meta);
  } else {
    SyncWhiteBalance(false, fPhotoMeta);
  }

  const bool develop = WantsDevelop();
  if (develop && entry && entry->Linear()) {
    fViewer->SetLinear(entry->Linear(), keepImage, entry->Levels());
    fPhotoState = phReady;
    fLoader->Cancel();
  } else if (entry && !entry->Preview().isNull()) {
    if (!ShowEditedPreview(entry, keepImage))
      fViewer->SetImage(entry->Preview(), entry->PreviewRotation(), keepImage);
    if (develop) {
      fPhotoState = phDeveloping;
      fLoader->Load(path, true, true, true);
    } else {
      fPhotoState = phReady;
      fLoader->Cancel();
    }
  } else if (!entry || !entry->PreviewChecked || develop) {
    const bool kept = keepImage && fViewer->HasImage();
    if (!kept) {
      fHasPhotoMeta = entry && entry->HasMeta;
      fViewer->Clear();
    }
    fPhotoState = !kept ? phLoading : develop ? phDeveloping : phReady;
    fLoader->Load(path, develop, true, false);
  } else {
    fViewer->Clear();
    fPhotoState = phNoPreview;
    fLoader->Cancel();
  }
  UpdatePhotoTexts();
}

void TFormMain::FilmstripChange() {
  LoadPhoto(fStrip->PathAt(fStrip->ItemIndex()), false);
}

void TFormMain::PhotoResult(const TPhotoResult& result) {
  if (result.Path != fPhotoPath) return;
  const bool develop = WantsDevelop();
  // Both picture stages carry the shot data, for the photo line, the white balance and the cache.
  const auto TakeMetadata = [&] {
    fPhotoMeta = result.Metadata;
    fHasPhotoMeta = true;
    SyncWhiteBalance(true, result.Metadata);
    TPhotoCacheEntry* entry = fCache->GetEntry(result.Path);
    entry->Meta = result.Metadata;
    entry->HasMeta = true;
    return entry;
  };
  switch (result.Stage) {
    case psPreview: {
      QImage bitmap;
      try {
        if (!result.JpegData.isEmpty())
          bitmap = JpegToBitmap(result.JpegData, PreviewBound(result.Metadata));
        else if (!result.Bgra.isEmpty())
          bitmap = BgraToBitmap(result.Bgra, result.Width, result.Height);
      } catch (const std::exception&) {
        bitmap = QImage();  // a preview that cannot be made counts as none
      }
      TPhotoCacheEntry* entry = TakeMetadata();
      entry->PreviewChecked = true;
      if (!bitmap.isNull()) {
        fCache->SetPreview(*entry, bitmap, result.Rotation);
        if (!ShowEditedPreview(entry, false))
          fViewer->SetImage(entry->Preview(), result.Rotation, false);
      } else if (!develop) {
        fViewer->Clear();
      }
      fPhotoState = develop ? phDeveloping : bitmap.isNull() ? phNoPreview : phReady;
      fCache->Trim();
      break;
    }
    case psDeveloped: {
      TPhotoCacheEntry* entry = TakeMetadata();
      fCache->SetLinear(*entry, result.Linear);
      if (fViewer->Linear() != entry->Linear())
        fViewer->SetLinear(entry->Linear(), true, entry->Levels());
      fPhotoState = phReady;
      fCache->Trim();
      StoreDeveloped(result.Path, true);
      break;
    }
    case psFailed:
      fViewer->Clear();
      fPhotoState = phFailed;
      fFailure = std::make_unique<TPhotoResult>();
      fFailure->Path = result.Path;
      fFailure->ErrorMessage = result.ErrorMessage;
      fFailure->Unavailable = result.Unavailable;
      fFailure->Problem = result.Problem;
      fFailure->FoundVersion = result.FoundVersion;
      break;
  }
  UpdatePhotoTexts();
}

void TFormMain::ViewerNeedFullSize() {
  if (!WantsDevelop() || fPhotoPath.isEmpty()) return;
  TPhotoCacheEntry* entry = fCache->Find(fPhotoPath);
  if (!entry || !entry->Linear() || entry->Linear()->Scale() > FullScale) return;
  fPhotoState = phDeveloping;
  fLoader->Load(fPhotoPath, true, false, true);
  UpdatePhotoTexts();
}

void TFormMain::RequestMetadata(const QString& path) {
  if (path == fMetaPath) return;
  fMetaPath = path;
  fInfo->ShowMetadata(nullptr);
  fMetaLoader->Request(path);
}

void TFormMain::MetadataResult(const QString& path, const TPhotoMetadata& metadata) {
  if (path == fPhotoPath) fInfo->ShowMetadata(&metadata);
}
