/*
 * Turns a whole bitmap into a TIFF file. EncodeTiff cuts the picture into strips, which MakeStrip
 * prepares in parallel, and keeps them all in memory. Their sizes and the sizes of the directories
 * then fix every offset before the first byte goes to the device. The layout is header, IFD0,
 * optional Exif IFD, strips; the writes at the end must follow exactly the order in which the
 * offsets were added up.
 */
#include "export/TiffWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core/KelvoError.h"
#include "engine/ParallelRows.h"
#include "export/BitmapShape.h"
#include "export/DeviceWrite.h"
#include "export/ExifWriter.h"

namespace {

constexpr qint64 StripBytes = 524288;

// Works on a deep copy of the rows, because the differencing runs in place and the bitmap belongs
// to the caller.
QByteArray MakeStrip(const unsigned char* rows, std::size_t size, int width, int bits,
                     std::size_t rowBytes, TTiffCompression compression) {
  QByteArray raw(reinterpret_cast<const char*>(rows), qsizetype(size));
  if (compression != tcZip) return raw;
  auto* data = reinterpret_cast<unsigned char*>(raw.data());
  // Each row is differenced on its own, so the first pixel of a row keeps its full value.
  for (std::size_t pos = 0; pos < size; pos += rowBytes)
    DifferenceRow(data + pos, width, bits);
  // compressBound gives the worst case, so compress2 has room even for data that does not shrink;
  // packedSize goes in as the capacity and comes back as the length used.
  uLongf packedSize = compressBound(uLong(size));
  QByteArray packed(qsizetype(packedSize), Qt::Uninitialized);
  const int code = compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, data,
                             uLong(size), Z_DEFAULT_COMPRESSION);
  if (code != Z_OK) throw EKelvoError(QStringLiteral("TIFF: zlib failed (code %1)").arg(code));
  packed.truncate(qsizetype(packedSize));
  return packed;
}

}  // namespace

int TiffRowsPerStrip(qint64 rowBytes) {
  // A row longer than the target divides to 0, hence the lower limit of 1. Rows of 18000 bytes
  // give 524288 / 18000 = 29. rowBytes must not be 0.
  return int(std::max<qint64>(1, StripBytes / rowBytes));
}

void DifferenceRow(unsigned char* row, int width, int bits) {
  // From the right, so every difference reads its left neighbour before that one changes.
  if (bits == 8) {
    // The test sees i before the decrement, so the body runs from width * 3 - 1 down to 3; a width
    // of 1 changes nothing. Differences wrap: 10 - 250 is stored as 16.
    for (std::size_t i = std::size_t(width) * 3; i-- > 3;)
      row[i] = static_cast<unsigned char>(row[i] - row[i - 3]);
    return;
  }
  for (std::size_t i = std::size_t(width) * 3; i-- > 3;) {
    unsigned char* sample = row + 2 * i;
    const unsigned char* left = sample - 6;
    // The words are put together from bytes, so neither the machine's byte order nor the row's
    // alignment matters. 0x0100 - 0x0102 wraps to 0xFFFE, stored as FE FF.
    const auto value = std::uint16_t((sample[0] | sample[1] << 8) - (left[0] | left[1] << 8));
    sample[0] = static_cast<unsigned char>(value);
    sample[1] = static_cast<unsigned char>(value >> 8);
  }
}

void EncodeTiff(const TExportBitmap& bitmap, const TEncodeInfo& info, TTiffCompression compression,
                QIODevice& out) {
  if (!BitmapIsWhole(bitmap)) throw EArgumentError(QStringLiteral("TIFF: no picture"));
  const int bits = bitmap.Bits;
  const std::size_t rowBytes = std::size_t(bitmap.Width) * 3 * std::size_t(bits / 8);
  const int rowsPerStrip = TiffRowsPerStrip(qint64(rowBytes));
  // Rounds up, so a shorter last strip is counted: 100 rows at 29 a strip give 128 / 29 = 4
  // strips, the last of 13 rows.
  const int stripCount = int((qint64(bitmap.Height) + rowsPerStrip - 1) / rowsPerStrip);

  // Sized before the parallel loop: each strip is assigned to its own element, so the threads need
  // no lock.
  std::vector<QByteArray> strips(static_cast<std::size_t>(stripCount));
  const auto* pixels = reinterpret_cast<const unsigned char*>(bitmap.Pixels.constData());
  ParallelForRows(stripCount, [&](int first, int end) {
    for (int s = first; s < end; ++s) {
      const int firstRow = s * rowsPerStrip;
      const int rows = std::min(bitmap.Height, firstRow + rowsPerStrip) - firstRow;
      strips[std::size_t(s)] =
          MakeStrip(pixels + std::size_t(firstRow) * rowBytes, std::size_t(rows) * rowBytes,
                    bitmap.Width, bits, rowBytes, compression);
    }
  });
  std::vector<std::uint32_t> counts(strips.size()), offsets(strips.size(), 0);
  qint64 stripTotal = 0;
  for (std::size_t s = 0; s < strips.size(); ++s) {
    counts[s] = std::uint32_t(strips[s].size());
    // Rounds up to an even length, as every strip starts on an even distance from the first: 13
    // becomes 14, 14 stays. The offsets and the pad byte below follow the same rule.
    stripTotal += (strips[s].size() + 1) & ~qint64(1);
  }

  TIfd ifd0, exifIfd;
  const auto b = std::uint16_t(bits);
  const std::uint16_t bitsPerSample[3] = {b, b, b};
  ifd0.AddLong(256, std::uint32_t(bitmap.Width));
  ifd0.AddLong(257, std::uint32_t(bitmap.Height));
  ifd0.AddShorts(258, bitsPerSample);
  ifd0.AddShort(259, compression == tcZip ? 8 : 1);
  ifd0.AddShort(262, 2);
  ifd0.AddShort(274, 1);
  ifd0.AddShort(277, 3);
  ifd0.AddLong(278, std::uint32_t(rowsPerStrip));
  ifd0.AddLongs(279, counts);
  // Zeros hold the place: the real offsets depend on the directory's size, so the entry must
  // already have its final number of values.
  ifd0.AddLongs(273, offsets);
  if (info.Dpi > 0) {
    ifd0.AddRational(282, std::uint32_t(info.Dpi), 1);
    ifd0.AddRational(283, std::uint32_t(info.Dpi), 1);
    ifd0.AddShort(296, 2);
  }
  ifd0.AddShort(284, 1);
  // Tells readers to undo the differencing, so its condition must match the one in MakeStrip.
  if (compression == tcZip) ifd0.AddShort(317, 2);
  if (!info.IccProfile.isEmpty()) ifd0.AddUndefined(34675, info.IccProfile);
  // May add entries to both directories, so it has to run before either size is taken.
  FillExifIfds(info.ExifData, info.Metadata, ifd0, exifIfd);
  const bool hasExif = exifIfd.Count() > 0;
  if (hasExif) ifd0.AddLong(34665, 0);

  const std::uint32_t exifStart = 8 + ifd0.SerializedSize();
  const qint64 dataStart = qint64(exifStart) + (hasExif ? exifIfd.SerializedSize() : 0);
  // Offsets are 32-bit: a larger file could only be written with offsets that wrap.
  if (dataStart + stripTotal > qint64(std::numeric_limits<std::uint32_t>::max()))
    throw EKelvoError(QStringLiteral("TIFF: the picture is too large for the format (4 GiB)"));
  qint64 offset = dataStart;
  for (std::size_t s = 0; s < strips.size(); ++s) {
    // The cast cannot wrap, as the check above bounds the end of the last strip.
    offsets[s] = std::uint32_t(offset);
    offset += (strips[s].size() + 1) & ~qint64(1);
  }
  ifd0.SetLongs(273, offsets);
  if (hasExif) ifd0.SetLong(34665, exifStart);

  WriteAll(out, TiffHeader(8));
  WriteAll(out, ifd0.Serialize(8));
  if (hasExif) WriteAll(out, exifIfd.Serialize(exifStart));
  const char pad = 0;
  for (const QByteArray& strip : strips) {
    WriteAll(out, strip);
    if (strip.size() & 1) WriteAll(out, &pad, 1);
  }
}
