/*
 * Derives limits on pixel count and longer side from what is known of a picture's source, and
 * holds the size a JPEG header declares against them before anything is decoded.
 */
#include "photo/JpegLimits.h"

#include <QImageReader>
#include <algorithm>

#include "photo/DevelopedCache.h"
#include "photo/RawFile.h"

TJpegBound PreviewBound(const TRawMetadata& meta) {
  // The larger of the two areas counts, a negative side as 0. A 6000 x 4000 file allows 96 million
  // pixels; a 10000 x 8000 one is cut to 200 million.
  const qint64 own = std::max(qint64(std::max(meta.Width, 0)) * std::max(meta.Height, 0),
                              qint64(std::max(meta.RawWidth, 0)) * std::max(meta.RawHeight, 0));
  TJpegBound bound;
  if (own > 0) bound.MaxPixels = std::min(own * PreviewPixelFactor, MaxDecodePixels);
  return bound;
}

TJpegBound DevelopedBound() {
  return {qint64(DevelopedMaxSide) * DevelopedMaxSide, DevelopedMaxSide};
}

QSize BoundedJpegSize(QImageReader& reader, const TJpegBound& bound) {
  // The codec reads the header alone for this.
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return {};
  const qint64 pixels = qint64(size.width()) * size.height();
  if (pixels > std::min(bound.MaxPixels, MaxDecodePixels) ||
      std::max(size.width(), size.height()) > bound.MaxSide)
    return {};
  return size;
}
