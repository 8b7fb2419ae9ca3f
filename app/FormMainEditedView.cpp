// The Library view of a photo with saved edits: its stored developed picture when one exists,
// else the edits rendered on its linear image or on its preview, with a small rendering for the
// information panel's histogram.
#include "app/FormMain.h"
#include "engine/DetailFilters.h"
#include "engine/Geometry.h"
#include "engine/GeometrySettings.h"
#include "engine/MaskedLook.h"
#include "photo/DevelopedCache.h"
#include "photo/EditedPicture.h"
#include "photo/JpegLimits.h"
#include "photo/PhotoCache.h"
#include "photo/ShotWhiteBalance.h"
#include "photodata/DopFile.h"

namespace {

// The long side of the rendering the Library histogram is computed on.
constexpr int HistogramSide = 480;

// The preview as an upright linear image at the photo's native size (the preview's own size
// without metadata); none when it cannot be made.
ILinearImage LinearFromPreview(const TPhotoCacheEntry& entry) {
  if (entry.Preview().isNull()) return nullptr;
  QImage preview = entry.Preview();
  if (preview.format() != QImage::Format_RGB32 && preview.format() != QImage::Format_ARGB32)
    preview = preview.convertToFormat(QImage::Format_RGB32);
  const TRawMetadata& meta = entry.Meta;
  const bool turned = meta.Rotation == 90 || meta.Rotation == 270;
  const int nativeWidth = entry.HasMeta ? (turned ? meta.Height : meta.Width) : 0;
  const int nativeHeight = entry.HasMeta ? (turned ? meta.Width : meta.Height) : 0;
  return LinearFromBgra(preview.constBits(), int(preview.bytesPerLine()), preview.width(),
                        preview.height(), entry.PreviewRotation(), nativeWidth, nativeHeight);
}

}  // namespace

bool TFormMain::ShowEditedPreview(TPhotoCacheEntry* entry, bool keepImage) {
  fLibHist = QImage();
  if (fModule != amLibrary || !entry || fPhotoPath.isEmpty()) return false;
  IEditState state;
  try {
    LoadDopEdit(fPhotoPath, state);
  } catch (const std::exception&) {
    return false;  // an unreadable sidecar shows the photo without edits
  }
  if (!state || state->IsEmpty()) return false;
  const TWhiteBalanceInfo whiteBalance = ShotWhiteBalance(entry->Meta);

  if (!entry->Linear() && ShowStoredDevelop(entry, state, keepImage)) return true;

  // Every section counts here: the eye switches act on the Develop view only.
  ILinearImage linear;
  IDevelopLook look;
  IGeometry geometry;
  try {
    linear = entry->Linear() ? entry->Linear() : LinearFromPreview(*entry);
    if (!linear) return false;
    const int width = linear->NativeWidth(), height = linear->NativeHeight();
    look = CreateLookWithMasks(state, {}, width, height, whiteBalance, 0);
    geometry = CreateGeometry(width, height, GeometrySettingsFromState(state, {}), false);
  } catch (const std::exception&) {
    return false;  // edits that cannot be drawn leave the plain preview
  }
  fViewer->SetLook(look);
  fViewer->SetGeometry(geometry);
  fViewer->SetDetail(DetailSettingsFromState(state, {}));
  fViewer->SetLinear(linear, keepImage && !fViewer->IsFit(),
                     linear == entry->Linear() ? entry->Levels() : nullptr);

  try {
    QByteArray bytes;
    int width = 0, height = 0;
    if (RenderEditedPicture(linear, state, whiteBalance, HistogramSide, bytes, width, height))
      fLibHist = BgraToBitmap(bytes, width, height);
  } catch (const std::exception&) {
    fLibHist = QImage();  // the histogram then follows the viewer
  }
  return true;
}

bool TFormMain::ShowStoredDevelop(TPhotoCacheEntry* entry, const IEditState& state,
                                  bool keepImage) {
  const QString fileName = DevelopedFileName(fPhotoPath, state);
  if (fileName.isEmpty()) return false;
  if (!entry->Developed().isNull() && entry->DevelopedFile() == fileName) {
    fViewer->SetImage(entry->Developed(), 0, keepImage);
    return true;
  }
  const QByteArray bytes = ReadDeveloped(fPhotoPath, state);
  if (bytes.isEmpty()) return false;
  const QImage bitmap = JpegToBitmap(bytes, DevelopedBound());
  if (bitmap.isNull()) return false;
  fViewer->SetImage(bitmap, 0, keepImage);
  fCache->SetDeveloped(*entry, bitmap, fileName);
  return true;
}
