/*
 * Checks that TJpegRowWriter gives the same bytes as Qt's JPEG writer and reports failure when it
 * cannot finish. Picture makes a repeatable image, WriteInChunks hands its rows over and returns
 * the verdict of Finish, and QtJpeg supplies the reference bytes. The failure test puts a
 * TFullDevice in place of the buffer, then declares a height that does not match the rows given.
 */
#include "photo/JpegRows.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <algorithm>

namespace {

// Smooth ramps with a hash of noise, so that every block codes differently.
QImage Picture(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The shift keeps the top 5 of 32 bits, so the noise runs from 0 to 31. At x = 1, y = 0 it
      // is 2654435761 >> 27 = 19, which makes the pixel (22, 19, 1).
      const int noise = int((unsigned(x) * 2654435761u ^ unsigned(y) * 40503u) >> 27);
      image.setPixel(x, y, qRgb((x * 3 + noise) % 256, (y * 5 + noise) % 256, (x + y) % 256));
    }
  return image;
}

QByteArray QtJpeg(const QImage& image, int quality) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(quality);
  EXPECT_TRUE(writer.write(image));
  return buffer.data();
}

// The rows handed over in chunks of chunk rows.
bool WriteInChunks(const QImage& image, int quality, int chunk, QIODevice& device) {
  TJpegRowWriter writer(device, image.width(), image.height(), quality);
  // The results of WriteRows are dropped, so a failure on the way has to show in Finish. The last
  // chunk shrinks to the rows left: 161 rows by 64 go as 64, 64 and 33.
  for (int first = 0; first < image.height(); first += chunk)
    writer.WriteRows(image.constScanLine(first), int(image.bytesPerLine()),
                     std::min(chunk, image.height() - first));
  return writer.Finish();
}

// Byte for byte what Qt's writer gives, however the rows come.
TEST(JpegRowWriter, WritesWhatQtsWriterWrites) {
  struct TCase {
    int Width, Height, Quality, Chunk;
  } cases[] = {{1, 1, 88, 1},       {17, 9, 88, 4},  {300, 161, 88, 64},
               {300, 161, 88, 161}, {64, 48, 25, 7}, {64, 48, 100, 16}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.Width << " x " << c.Height << " q" << c.Quality << " by " << c.Chunk);
    const QImage image = Picture(c.Width, c.Height);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(WriteInChunks(image, c.Quality, c.Chunk, buffer));
    EXPECT_EQ(buffer.data(), QtJpeg(image, c.Quality));
  }
}

// A device that takes the first Room bytes and refuses the rest.
class TFullDevice : public QIODevice {
 public:
  explicit TFullDevice(qint64 room) : fRoom(room) { open(QIODevice::WriteOnly); }
  qint64 Written = 0;

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char*, qint64 size) override {
    // A write is taken whole or not at all: with room for 5000 and 4096 taken, another 4096
    // returns -1 and Written stays at 4096.
    if (Written + size > fRoom) return -1;
    Written += size;
    return size;
  }

 private:
  qint64 fRoom;
};

TEST(JpegRowWriter, FailsOnARefusedWriteOrMissingRows) {
  const QImage image = Picture(300, 200);
  for (const qint64 room : {qint64(0), qint64(5000)}) {
    SCOPED_TRACE(room);
    TFullDevice device(room);
    EXPECT_FALSE(WriteInChunks(image, 88, 16, device));
    EXPECT_LE(device.Written, room);
  }
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  TJpegRowWriter writer(buffer, 300, 200, 88);
  // 199 of 200 rows are fine as far as they go; only Finish can tell that one is missing.
  EXPECT_TRUE(writer.WriteRows(image.constBits(), int(image.bytesPerLine()), 199));
  EXPECT_FALSE(writer.Finish());
  EXPECT_TRUE(writer.Failed());
  TJpegRowWriter tooMany(buffer, 300, 2, 88);
  EXPECT_FALSE(tooMany.WriteRows(image.constBits(), int(image.bytesPerLine()), 3));
}

}  // namespace
