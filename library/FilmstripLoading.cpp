// The filmstrip's background work: what its loaders are asked for, how their results are stored
// and how the stored thumbnails are kept within the byte budget.

#include <QTransform>
#include <algorithm>

#include "library/Filmstrip.h"

namespace {

std::int64_t BytesOf(const QImage& image) {
  return std::int64_t(image.width()) * image.height() * 4;
}

}  // namespace

void TFilmstrip::FreeThumb(int index) {
  QImage& thumb = fThumbs[size_t(index)];
  if (thumb.isNull()) return;
  fThumbBytes -= BytesOf(thumb);
  thumb = QImage();
}

// The visible cells left to right, then a margin to the right, then one to the left from near to
// far: the order in which the user will see them. Every call replaces both wanted lists whole, so
// a fast scroll leaves no queue behind.
void TFilmstrip::RequestThumbnails() {
  if (Count() == 0 || width() <= 0) {
    fLoader->SetWanted({});
    fMarksLoader->SetWanted({});
    return;
  }
  int first = 0, last = 0;
  VisibleRange(first, last);
  const int margin = std::max(last - first + 1, 8);
  QStringList thumbs, marks;
  const auto want = [&](int i) {
    if (fStates[size_t(i)] == tfNone) thumbs.append(fPaths[i]);
    if (!fMarksReady[size_t(i)]) marks.append(fPaths[i]);
  };
  for (int i = first; i <= last; ++i)
    want(i);
  for (int i = last + 1; i <= std::min(Count() - 1, last + margin); ++i)
    want(i);
  for (int i = first - 1; i >= std::max(0, first - margin); --i)
    want(i);
  fLoader->SetWanted(thumbs);
  fMarksLoader->SetWanted(marks);
  DropFarThumbnails();
}

// Frees the stored thumbnails farthest from the view (the lower index among equals) until the
// budget holds; those within twice the request margin of the view stay, even over the budget.
void TFilmstrip::DropFarThumbnails() {
  if (fThumbBytes <= fMemoryBudget) return;
  int first = 0, last = 0;
  VisibleRange(first, last);
  const int keep = 2 * std::max(last - first + 1, 8);
  // Candidates by distance: walking inward from both ends meets them farthest first.
  int low = 0, high = Count() - 1;
  while (fThumbBytes > fMemoryBudget) {
    while (low < first - keep && fThumbs[size_t(low)].isNull())
      ++low;
    while (high > last + keep && fThumbs[size_t(high)].isNull())
      --high;
    const bool left = low < first - keep;
    const bool right = high > last + keep;
    if (!left && !right) return;
    const int drop = left && (!right || first - low >= high - last) ? low : high;
    FreeThumb(drop);
    fStates[size_t(drop)] = tfNone;
  }
}

void TFilmstrip::ThumbnailArrived(const TThumbnailResult& result) {
  const int index = IndexOf(result.Path);
  if (index < 0) return;
  const size_t i = size_t(index);
  // A null or empty picture counts as none: it could not be scaled into the box.
  if (!result.Failed && !result.Surface.isNull() && result.Surface.width() > 0 &&
      result.Surface.height() > 0) {
    // Stored upright: a turned picture drawn through a turned painter costs several times an
    // upright one on every paint.
    QImage copy = result.Surface.convertToFormat(QImage::Format_RGB32);
    copy = result.Rotation != 0 ? copy.transformed(QTransform().rotate(result.Rotation))
                                : copy.copy();
    if (copy.isNull()) {
      // Could not be copied (no memory): a failed cell, but an older thumbnail stays shown.
      fStates[i] = tfFailed;
    } else {
      FreeThumb(index);
      fThumbs[i] = copy;
      fStates[i] = tfReady;
      fThumbBytes += BytesOf(copy);
    }
  } else {
    FreeThumb(index);
    fStates[i] = tfFailed;
  }
  update();
}

void TFilmstrip::SetLoading(int workers, std::int64_t memoryBytes) {
  fMemoryBudget = memoryBytes;
  if (workers != fWorkers) {
    fWorkers = workers;
    MakeThumbnailLoader();
    RequestThumbnails();
  }
  DropFarThumbnails();
  update();
}

void TFilmstrip::RefreshThumbnail(const QString& path) {
  const int index = IndexOf(path);
  if (index < 0 || fStates[size_t(index)] == tfNone) return;
  fStates[size_t(index)] = tfNone;
  RequestThumbnails();
}

QByteArray TFilmstrip::ThumbnailBgra(const QString& path, int& width, int& height) const {
  width = height = 0;
  const int index = IndexOf(path);
  if (index < 0 || fThumbs[size_t(index)].isNull()) return {};
  const QImage upright = fThumbs[size_t(index)].convertToFormat(QImage::Format_RGB32);
  if (upright.isNull()) return {};
  QByteArray bytes(qsizetype(upright.width()) * upright.height() * 4, Qt::Uninitialized);
  for (int y = 0; y < upright.height(); ++y) {
    const auto* row = reinterpret_cast<const quint32*>(upright.constScanLine(y));
    auto* out = reinterpret_cast<quint32*>(bytes.data()) + qsizetype(y) * upright.width();
    // RGB32 pixels are 0xffRRGGBB words: B, G, R, 255 in memory on this little-endian platform.
    for (int x = 0; x < upright.width(); ++x)
      out[x] = row[x] | 0xFF000000u;
  }
  width = upright.width();
  height = upright.height();
  return bytes;
}
