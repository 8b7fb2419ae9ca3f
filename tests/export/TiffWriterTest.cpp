/*
 * Checks the TIFF encoder by reading its output back with a small parser kept in this test. Tiff
 * encodes a bitmap into memory, ReadIfd turns the directory at a given offset into entries by tag,
 * and DecodeStrips follows those entries to rebuild the pixels for comparison with the source
 * bitmap. The first directory is expected at offset 8, right behind the header. The strip height
 * and the differencing step are also called directly with small hand-computed numbers, and the
 * last test covers refused pictures and a device that fails.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <QByteArray>
#include <algorithm>
#include <map>
#include <vector>

#include "core/KelvoError.h"
#include "export/TiffWriter.h"
#include "tests/export/ExifFixture.h"
#include "tests/export/WriterChecks.h"
#include "tests/export/WriterKit.h"

namespace {

// Walks from the last byte down to the first, so the bytes 10 02 give 0x0210. The cast to unsigned
// char keeps a byte of 0x80 or more from spreading its sign over the upper bits. A count above 4
// would push the high bytes out of the result.
std::uint32_t LE(const QByteArray& bytes, qsizetype at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

struct TEntry {
  std::uint16_t Type = 0;
  std::uint32_t Count = 0;
  std::vector<std::uint32_t> Values;  // SHORT and LONG values; the value offset otherwise
};

// One directory of a little-endian file, by tag, with the tags in file order.
struct TDirectory {
  std::map<std::uint16_t, TEntry> Entries;
  // The map sorts its keys, so the order the tags have in the file can only be checked through
  // this list.
  std::vector<std::uint16_t> Order;
  qsizetype End = 0;  // just past the next-directory offset
};

TDirectory ReadIfd(const QByteArray& file, qsizetype at) {
  TDirectory dir;
  const int count = int(LE(file, at, 2));
  for (int i = 0; i < count; ++i) {
    // An entry takes 12 bytes: tag at 0, type at 2, count at 4, and the value or its offset at 8.
    const qsizetype e = at + 2 + 12 * i;
    TEntry entry{std::uint16_t(LE(file, e + 2, 2)), LE(file, e + 4, 4), {}};
    const int size = entry.Type == 3 ? 2 : 4;
    // Type 3 is SHORT and 4 is LONG. Up to 4 bytes of values sit in the entry itself: one LONG or
    // two SHORTs do, while the three SHORTs of BitsPerSample need 6 bytes and are read from the
    // offset.
    const bool inside = (entry.Type == 3 || entry.Type == 4) && entry.Count * size <= 4;
    const qsizetype values = inside ? e + 8 : qsizetype(LE(file, e + 8, 4));
    if (entry.Type == 3 || entry.Type == 4)
      for (std::uint32_t v = 0; v < entry.Count; ++v)
        entry.Values.push_back(LE(file, values + v * size, size));
    else
      entry.Values.push_back(LE(file, e + 8, 4));
    const auto tag = std::uint16_t(LE(file, e, 2));
    dir.Order.push_back(tag);
    dir.Entries[tag] = entry;
  }
  dir.End = at + 2 + 12 * count + 4;
  return dir;
}

QByteArray Tiff(const TExportBitmap& bitmap, TTiffCompression compression,
                const TEncodeInfo& info = {}) {
  return Encoded([&](QIODevice& out) { EncodeTiff(bitmap, info, compression, out); });
}

// The picture's bytes as a reader gets them back from the strips.
QByteArray DecodeStrips(const QByteArray& file, const TDirectory& ifd0, int width, int bits) {
  // Tags 273 and 279 hold the strips' offsets and byte counts; compression 8 in tag 259 is zlib's
  // Deflate.
  const std::vector<std::uint32_t>& offsets = ifd0.Entries.at(273).Values;
  const std::vector<std::uint32_t>& counts = ifd0.Entries.at(279).Values;
  const bool zip = ifd0.Entries.at(259).Values[0] == 8;
  QByteArray pixels;
  for (std::size_t s = 0; s < offsets.size(); ++s) {
    EXPECT_EQ(offsets[s] % 2, 0u);
    QByteArray strip = file.mid(offsets[s], counts[s]);
    if (zip) {
      // 4 MiB leaves ample room, as strips are kept near half a mebibyte before compression.
      // uncompress takes the room in size and returns the length it filled, which then trims the
      // buffer.
      QByteArray raw(4 << 20, '\0');
      uLongf size = uLongf(raw.size());
      EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &size,
                           reinterpret_cast<const Bytef*>(strip.constData()), uLong(strip.size())),
                Z_OK);
      raw.truncate(qsizetype(size));
      const int step = bits / 8, rowBytes = width * 3 * step;
      auto* b = reinterpret_cast<unsigned char*>(raw.data());
      // Undoes the differencing one row at a time. Starting at sample 3 leaves the first pixel as
      // stored, and going left to right means the neighbour being added is already restored.
      for (qsizetype row = 0; row < raw.size(); row += rowBytes)
        for (int i = 3; i < width * 3; ++i) {
          unsigned char* s1 = b + row + i * step;
          // The same channel of the pixel to the left, three samples back.
          const unsigned char* s0 = s1 - 3 * step;
          if (bits == 8) {
            s1[0] = static_cast<unsigned char>(s1[0] + s0[0]);
          } else {
            // The bytes are joined before adding so that a carry crosses them, and the sum wraps
            // at 16 bits: 0xFFF0 after 0x0020 gives 0x0010.
            const auto v = std::uint16_t((s1[0] | s1[1] << 8) + (s0[0] | s0[1] << 8));
            s1[0] = static_cast<unsigned char>(v);
            s1[1] = static_cast<unsigned char>(v >> 8);
          }
        }
      strip = raw;
    }
    pixels += strip;
  }
  return pixels;
}

}  // namespace

// The expected rows are 524288 bytes divided by the row size, rounded down: 524288 / 3000 gives
// 174. A row of 600000 bytes exceeds that alone, yet a strip still holds one row.
TEST(TiffWriter, RowsPerStripKeepStripsNearHalfAMebibyte) {
  const struct {
    qint64 RowBytes;
    int Rows;
  } cases[] = {{3000, 174}, {6000, 87}, {600000, 1}, {3, 174762}};
  for (const auto& c : cases)
    EXPECT_EQ(TiffRowsPerStrip(c.RowBytes), c.Rows) << c.RowBytes;
}

TEST(TiffWriter, DifferencingWrapsAndKeepsTheFirstPixel) {
  unsigned char flat[] = {5, 6, 7, 5, 6, 7, 5, 6, 7};
  DifferenceRow(flat, 3, 8);
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(flat), 9),
            QByteArray("\x05\x06\x07\0\0\0\0\0\0", 9));
  // 10 - 250 is -240, which wraps to 16 in a byte.
  unsigned char wrap[] = {250, 0, 0, 10, 0, 0};
  DifferenceRow(wrap, 2, 8);
  EXPECT_EQ(wrap[3], 16);
  // 16 bits: 0x0010 after 0x0020 becomes 0xFFF0, stored little-endian.
  unsigned char wide[] = {0x20, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0};
  DifferenceRow(wide, 2, 16);
  EXPECT_EQ(wide[6], 0xF0);
  EXPECT_EQ(wide[7], 0xFF);
}

TEST(TiffWriter, StripsGiveThePictureBackAtBothDepthsAndCompressions) {
  for (int bits : {8, 16})
    for (TTiffCompression compression : {tcNone, tcZip}) {
      // 700 pixels at 16 bits make 124 rows per strip: three strips, the last one short.
      const TExportBitmap bitmap = PatternBitmap(700, 300, bits);
      const QByteArray file = Tiff(bitmap, compression);
      // Little-endian mark, the number 42 ('*'), then the offset 8 of the first directory.
      EXPECT_EQ(file.left(8), QByteArray("II*\0\x08\0\0\0", 8));
      const TDirectory ifd0 = ReadIfd(file, 8);
      const int rowsPerStrip = TiffRowsPerStrip(700 * 3 * bits / 8);
      EXPECT_EQ(ifd0.Entries.at(278).Values[0], std::uint32_t(rowsPerStrip));
      const std::vector<std::uint32_t>& counts = ifd0.Entries.at(279).Values;
      // Rounded up so a short last strip counts: at 8 bits 249 rows fit, so 300 rows make 2
      // strips. It is an ASSERT because the checks below index into counts.
      ASSERT_EQ(counts.size(), std::size_t((300 + rowsPerStrip - 1) / rowsPerStrip));
      EXPECT_EQ(ifd0.Entries.at(258).Values, std::vector<std::uint32_t>(3, std::uint32_t(bits)));
      EXPECT_EQ(ifd0.Entries.at(259).Values[0], compression == tcZip ? 8u : 1u);
      // Tag 317 announces the differencing, which goes with zip only.
      EXPECT_EQ(ifd0.Entries.count(317), compression == tcZip ? 1u : 0u);
      if (compression == tcNone) {
        EXPECT_EQ(counts[0], std::uint32_t(rowsPerStrip * 700 * 3 * bits / 8));
      }
      // Strips follow one another, each at an even offset.
      const std::vector<std::uint32_t>& offsets = ifd0.Entries.at(273).Values;
      // Adding 1 and clearing the lowest bit rounds an odd length up to its pad byte: 7 becomes 8,
      // 8 stays 8.
      for (std::size_t s = 1; s < offsets.size(); ++s)
        EXPECT_EQ(offsets[s], offsets[s - 1] + ((counts[s - 1] + 1) & ~1u));
      // The strips, with the last one's pad byte, must be the end of the file.
      EXPECT_EQ(qsizetype(offsets.back() + counts.back() + (counts.back() & 1)), file.size());
      EXPECT_EQ(DecodeStrips(file, ifd0, 700, bits), bitmap.Pixels) << bits << " " << compression;
    }
}

TEST(TiffWriter, OnePixelKeepsItsStripInTheEntries) {
  const QByteArray file = Tiff(PatternBitmap(1, 1, 8), tcNone);
  const TDirectory ifd0 = ReadIfd(file, 8);
  EXPECT_EQ(ifd0.Entries.at(273).Count, 1u);
  // Three bytes for one RGB pixel. With a single strip, offset and count fit in their entries, so
  // no separate value arrays are needed.
  EXPECT_EQ(ifd0.Entries.at(279).Values, std::vector<std::uint32_t>{3});
  // An odd strip is followed by its pad byte.
  EXPECT_EQ(file.size(), qsizetype(ifd0.Entries.at(273).Values[0]) + 4);
  EXPECT_EQ(file.back(), '\0');
}

TEST(TiffWriter, EmbedsOnlyWhatItIsGiven) {
  const TExportBitmap bitmap = PatternBitmap(8, 8, 8);
  const TDirectory bare = ReadIfd(Tiff(bitmap, tcZip), 8);
  EXPECT_EQ(bare.Order, (std::vector<std::uint16_t>{256, 257, 258, 259, 262, 273, 274, 277, 278,
                                                    279, 284, 317}));
  // Without an Exif IFD the strip starts right after IFD0 and its one long value, BitsPerSample.
  EXPECT_EQ(qsizetype(bare.Entries.at(273).Values[0]), bare.End + 6);

  TEncodeInfo info;
  info.Dpi = 240;
  info.IccProfile = QByteArray(301, 'i');
  info.ExifData = CameraExifData();
  info.Metadata = xmCamera;
  const QByteArray file = Tiff(bitmap, tcNone, info);
  const TDirectory ifd0 = ReadIfd(file, 8);
  for (std::uint16_t tag : {282, 283, 296, 34675, 315, 33432, 271, 272, 305, 306, 34665})
    EXPECT_EQ(ifd0.Entries.count(tag), 1u) << tag;
  EXPECT_TRUE(std::is_sorted(ifd0.Order.begin(), ifd0.Order.end()));
  EXPECT_EQ(ifd0.Entries.at(274).Values[0], 1u);
  // The profile and the resolution are neither SHORT nor LONG, so Values[0] is the offset of their
  // data.
  const qsizetype icc = ifd0.Entries.at(34675).Values[0];
  EXPECT_EQ(file.mid(icc, 301), info.IccProfile);
  // The resolution is a fraction: numerator 240, then denominator 1.
  const qsizetype xres = ifd0.Entries.at(282).Values[0];
  EXPECT_EQ(LE(file, xres, 4), 240u);
  EXPECT_EQ(LE(file, xres + 4, 4), 1u);
  const TDirectory exif = ReadIfd(file, ifd0.Entries.at(34665).Values[0]);
  for (std::uint16_t tag : {33434, 33437, 34855, 37386, 40961, 42036})
    EXPECT_EQ(exif.Entries.count(tag), 1u) << tag;
  // Exposure time belongs to the Exif directory and must not be repeated in IFD0.
  EXPECT_EQ(ifd0.Entries.count(33434), 0u);

  // ExifData stays set, so the metadata choice alone has to drop the camera tags and the Exif
  // directory while keeping the artist.
  info.Metadata = xmCopyright;
  const TDirectory copyright = ReadIfd(Tiff(bitmap, tcNone, info), 8);
  EXPECT_EQ(copyright.Entries.count(315), 1u);
  EXPECT_EQ(copyright.Entries.count(271), 0u);
  EXPECT_EQ(copyright.Entries.count(34665), 0u);
}

TEST(TiffWriter, RefusesWhatItCannotWriteBeforeWriting) {
  TExportBitmap eightBits = NewExportBitmap(2, 2, 8);
  eightBits.Bits = 32;
  TExportBitmap shortPixels = NewExportBitmap(2, 2, 16);
  // Takes away one 16-bit sample, so the buffer no longer matches the stated size.
  shortPixels.Pixels.chop(2);
  for (const TExportBitmap& bitmap :
       {NewExportBitmap(0, 1, 8), NewExportBitmap(1, 0, 8), eightBits, shortPixels})
    ExpectRefusedBeforeWriting(
        [](const TExportBitmap& b, QIODevice& out) { EncodeTiff(b, {}, tcZip, out); }, bitmap,
        "TIFF: no picture");
  // Uncompressed, 40 x 40 pixels take 4800 bytes, far more than the 100 the device is built with,
  // and the failure has to reach the caller.
  TFullDevice full(100);
  EXPECT_THROW(EncodeTiff(PatternBitmap(40, 40, 8), {}, tcNone, full), EInOutError);
}
