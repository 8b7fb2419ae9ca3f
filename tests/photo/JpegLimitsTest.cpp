#include "photo/JpegLimits.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>

#include "photo/DevelopedCache.h"
#include "photo/RawFile.h"
#include "photo/ThumbnailLoader.h"
#include "tests/photo/RawFixture.h"
#include "tests/support/QtPrint.h"

namespace {

TRawMetadata Sized(int width, int height) {
  TRawMetadata meta;
  meta.Width = width;
  meta.Height = height;
  return meta;
}

QSize Declared(const QByteArray& jpeg, const TJpegBound& bound) {
  QBuffer buffer;
  buffer.setData(jpeg);
  QImageReader reader(&buffer, "jpeg");
  return BoundedJpegSize(reader, bound);
}

// A header declaring more than the source can hold is refused from the header alone: an embedded
// preview beyond four times its RAW file's pixels, a developed picture beyond its side, and
// anything above the absolute bound.
TEST(JpegLimits, RefusesSizesTheSourceCannotHold) {
  const TJpegBound preview = PreviewBound(Sized(96, 64));  // 6144 pixels, previews to 24576
  const struct {
    const char* What;
    TJpegBound Bound;
    QSize Size;
    bool Accepted;
  } cases[] = {
      {"preview of four times the RAW's pixels", preview, {192, 128}, true},
      {"preview one row beyond", preview, {192, 129}, false},
      {"the crafted preview", preview, {64776, 30981}, false},
      {"preview of a RAW without size", PreviewBound(Sized(0, 0)), {20000, 10000}, true},
      {"beyond the absolute bound", PreviewBound(Sized(0, 0)), {20000, 10001}, false},
      {"beyond it for a huge RAW", PreviewBound(Sized(20000, 20000)), {20000, 10001}, false},
      {"developed picture", DevelopedBound(), {2048, 1365}, true},
      {"developed picture too wide", DevelopedBound(), {2049, 10}, false},
      {"developed picture too tall", DevelopedBound(), {10, 2049}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const QByteArray jpeg = JpegDeclaring(c.Size.width(), c.Size.height());
    EXPECT_EQ(Declared(jpeg, c.Bound), c.Accepted ? c.Size : QSize());
    if (!c.Accepted) {
      EXPECT_TRUE(DecodeThumbnailJpeg(jpeg, c.Bound).isNull());
    }
  }
  // What is no JPEG has no size to decode at.
  EXPECT_EQ(Declared("not a picture", TJpegBound{}), QSize());
  // A picture within its bound decodes as before.
  EXPECT_EQ(DecodeThumbnailJpeg(JpegDeclaring(16, 16), preview).size(), QSize(16, 16));
}

}  // namespace
