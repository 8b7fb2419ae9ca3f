#pragma once

#include <QSize>
#include <QtGlobal>
#include <climits>

class QImageReader;
struct TRawMetadata;

// Pictures from outside (embedded previews of RAW files, stored developed pictures) are decoded
// only when the size their header declares is one the source can honestly hold: a crafted header
// of a few bytes must never make a decode allocate gigabytes.

// No decode of a picture from outside makes more pixels than this.
inline constexpr qint64 MaxDecodePixels = 200'000'000;
// An embedded preview holds at most this many times its RAW file's own pixels.
inline constexpr qint64 PreviewPixelFactor = 4;

// What a picture may declare: its pixels in all and its longer side.
struct TJpegBound {
  qint64 MaxPixels = MaxDecodePixels;
  int MaxSide = INT_MAX;
};

// The bound of a RAW file's embedded preview; only MaxDecodePixels when the file tells no size.
TJpegBound PreviewBound(const TRawMetadata& meta);
// The bound of a stored developed picture: DevelopedMaxSide on either side.
TJpegBound DevelopedBound();

// The size the reader's JPEG declares in its header, read without allocating any decoding buffer.
// Invalid when the header cannot be read or the size lies beyond the bound: then the picture
// counts as none and must not be decoded.
QSize BoundedJpegSize(QImageReader& reader, const TJpegBound& bound);
