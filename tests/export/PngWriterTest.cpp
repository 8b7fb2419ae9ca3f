/*
 * Takes the PNG files written by EncodePng apart again and compares them with the picture that
 * went in. Chunks splits a file, ImageData joins its IDAT data and Inflate unpacks it with zlib,
 * which gives the filtered rows to the tests. On these rest the checks of chunk order, checksums,
 * resolution, filter choice and sample order, while the last tests cover refused pictures and
 * failing devices.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <QByteArray>
#include <vector>

#include "core/KelvoError.h"
#include "export/PngWriter.h"
#include "tests/export/WriterChecks.h"
#include "tests/export/WriterKit.h"

namespace {

struct TChunk {
  QByteArray Type, Data;
  std::uint32_t Crc = 0;
};

std::uint32_t BE32At(const QByteArray& bytes, qsizetype at) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData()) + at;
  // The first byte is widened before the shift because a value from 128 up would not fit a signed
  // int when shifted by 24.
  return std::uint32_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
}

std::vector<TChunk> Chunks(const QByteArray& file) {
  std::vector<TChunk> chunks;
  // Starts behind the eight-byte signature. Besides its data a chunk has 12 bytes for length, type
  // and checksum, so IHDR with 13 bytes of data takes 25 and the next chunk begins at 33.
  for (qsizetype at = 8; at + 12 <= file.size();) {
    const qsizetype length = BE32At(file, at);
    chunks.push_back(
        {file.mid(at + 4, 4), file.mid(at + 8, length), BE32At(file, at + 8 + length)});
    at += 12 + length;
  }
  return chunks;
}

QByteArray Inflate(const QByteArray& stream) {
  z_stream z{};
  inflateInit(&z);
  QByteArray out;
  // zlib declares its input pointer without const by default but does not write through it.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.constData()));
  z.avail_in = uInt(stream.size());
  char buffer[65536];
  int code = Z_OK;
  // Any code but Z_OK ends the loop. A complete stream gives Z_STREAM_END, while a truncated one
  // runs out of input with an error code, so it fails the check below and does not loop forever.
  while (code == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    code = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
  }
  inflateEnd(&z);
  EXPECT_EQ(code, Z_STREAM_END);
  return out;
}

// The decompressed image data: every row's type byte and filtered bytes.
QByteArray ImageData(const QByteArray& file) {
  // The IDAT chunks are pieces of a single zlib stream cut at arbitrary points, so they must be
  // joined before unpacking.
  QByteArray stream;
  for (const TChunk& chunk : Chunks(file))
    if (chunk.Type == "IDAT") stream += chunk.Data;
  return Inflate(stream);
}

QByteArray Png(const TExportBitmap& bitmap, const TEncodeInfo& info = {}, int level = 6) {
  return Encoded([&](QIODevice& out) { EncodePng(bitmap, info, level, out); });
}

TExportBitmap Uniform(int width, int height, unsigned char value) {
  TExportBitmap bitmap = NewExportBitmap(width, height, 8);
  bitmap.Pixels.fill(char(value));
  return bitmap;
}

}  // namespace

TEST(PngWriter, OnePixelHoldsTheChunksInOrderWithTheirCrcs) {
  TExportBitmap pixel = NewExportBitmap(1, 1, 8);
  pixel.Pixels = QByteArray("\x0A\x14\x1E", 3);
  TEncodeInfo info;
  info.IccProfile = QByteArray(300, 'p');
  info.Dpi = 300;
  info.Exif = QByteArray("II*\0\x08\0\0\0", 8);
  const QByteArray file = Png(pixel, info);
  EXPECT_EQ(file.left(8), QByteArray("\x89PNG\r\n\x1A\n"));
  QStringList types;
  for (const TChunk& chunk : Chunks(file)) {
    types << QString::fromLatin1(chunk.Type);
    QByteArray covered = chunk.Type + chunk.Data;
    // Checked twice, against the encoder's own PngCrc and against zlib's, so an error in PngCrc
    // cannot confirm itself. The sum covers type and data but not the length.
    EXPECT_EQ(chunk.Crc, PngCrc(0, reinterpret_cast<const unsigned char*>(covered.constData()),
                                std::size_t(covered.size())));
    EXPECT_EQ(chunk.Crc,
              crc32(0, reinterpret_cast<const Bytef*>(covered.constData()), uInt(covered.size())))
        << chunk.Type.toStdString();
  }
  EXPECT_EQ(types.join(' '), "IHDR iCCP pHYs eXIf IDAT IEND");
  const std::vector<TChunk> chunks = Chunks(file);
  // Width 1, height 1, eight bits, colour type 2 for RGB, and zeros for compression, filter method
  // and interlace.
  EXPECT_EQ(chunks[0].Data, QByteArray("\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0", 13));
  // The profile name ends with a zero, and a second zero names the compression method; the packed
  // profile starts at byte 7.
  EXPECT_EQ(chunks[1].Data.left(7), QByteArray("Kelvo\0\0", 7));
  EXPECT_EQ(Inflate(chunks[1].Data.mid(7)), info.IccProfile);
  EXPECT_EQ(chunks[3].Data, info.Exif);
  EXPECT_EQ(ImageData(file), QByteArray("\x00\x0A\x14\x1E", 4));
  // IEND: no data and the CRC of its type alone.
  EXPECT_EQ(file.right(12), QByteArray("\0\0\0\0IEND\xAE\x42\x60\x82", 12));
  // Without anything to embed only the picture is written.
  QStringList bare;
  for (const TChunk& chunk : Chunks(Png(pixel)))
    bare << QString::fromLatin1(chunk.Type);
  EXPECT_EQ(bare.join(' '), "IHDR IDAT IEND");
}

TEST(PngWriter, ResolutionInPixelsPerMetre) {
  // Dots per inch are divided by 0.0254 and rounded to the nearest: 72 gives 2834.6 and so 2835, 1
  // gives 39.37 and so 39.
  const struct {
    int Dpi;
    std::uint32_t PerMetre;
  } cases[] = {{300, 11811}, {72, 2835}, {1, 39}};
  for (const auto& c : cases) {
    TEncodeInfo info;
    info.Dpi = c.Dpi;
    const std::vector<TChunk> chunks = Chunks(Png(Uniform(2, 2, 9), info));
    // With neither profile nor Exif given, pHYs directly follows IHDR.
    ASSERT_EQ(chunks[1].Type, "pHYs");
    EXPECT_EQ(BE32At(chunks[1].Data, 0), c.PerMetre);
    EXPECT_EQ(BE32At(chunks[1].Data, 4), c.PerMetre);
    // Unit 1 is the metre; with 0 the two numbers would only state an aspect ratio.
    EXPECT_EQ(chunks[1].Data[8], 1);
  }
}

TEST(PngWriter, LevelChoosesTheFilters) {
  // Black: all five candidates cost 0 and the lowest type wins. On a grey picture Up would win.
  const TExportBitmap flat = Uniform(5, 4, 0);
  // Levels 0 and 2 use Sub, type 1, even where None costs no more; from 3 on the cheapest filter
  // is picked. Level 12, above zlib's highest, is accepted too.
  const struct {
    int Level;
    char Type;
  } cases[] = {{0, 1}, {2, 1}, {3, 0}, {6, 0}, {12, 0}};
  // Byte 16 is the type of the second row, each row being one type byte and 15 samples. Up and
  // Paeth both predict this row exactly, and the lower type, 2, wins the tie.
  EXPECT_EQ(ImageData(Png(Uniform(5, 4, 77), {}, 6))[16], 2);
  for (const auto& c : cases) {
    const QByteArray data = ImageData(Png(flat, {}, c.Level));
    ASSERT_EQ(data.size(), 4 * 16);
    // The first row sees zeros above it, so Up and Paeth cost as much as None; later rows cost 0.
    for (int row = 1; row < 4; ++row)
      EXPECT_EQ(data[row * 16], c.Type) << c.Level;
  }
}

TEST(PngWriter, RowsUnfilterBackToThePicture) {
  // Decoded by hand with the standard's unfiltering, for both depths: the filters and the 16-bit
  // swap, including the swapped row serving as the prior row.
  for (int bits : {8, 16}) {
    const TExportBitmap bitmap = PatternBitmap(23, 9, bits);
    const int bpp = 3 * bits / 8, rowSize = 23 * bpp;
    const QByteArray data = ImageData(Png(bitmap, {}, 9));
    ASSERT_EQ(data.size(), 9 * (rowSize + 1));
    // The row above the first one counts as zeros.
    std::vector<int> prior(rowSize, 0), row(rowSize);
    for (int y = 0; y < 9; ++y) {
      const int type = static_cast<unsigned char>(data[y * (rowSize + 1)]);
      for (int i = 0; i < rowSize; ++i) {
        const int raw = static_cast<unsigned char>(data[y * (rowSize + 1) + 1 + i]);
        // These are the bytes to the left, above and above left. Left means one whole pixel back,
        // 3 bytes at 8 bits and 6 at 16, and is zero at the row's start.
        const int a = i >= bpp ? row[i - bpp] : 0, b = prior[i], c = i >= bpp ? prior[i - bpp] : 0;
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        // The order of the comparisons settles ties: left first, then above, then above left.
        const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        const int predictions[5] = {0, a, b, (a + b) / 2, paeth};
        // Filtering works modulo 256: a raw 250 with prediction 10 gives 260, which wraps to 4.
        row[i] = (raw + predictions[type]) & 255;
      }
      for (int x = 0; x < 23; ++x)
        for (int ch = 0; ch < 3; ++ch) {
          const int at = (x * 3 + ch) * (bits / 8);
          const int value = bits == 8 ? row[at] : row[at] << 8 | row[at + 1];
          ASSERT_EQ(value, SampleAt(bitmap, x, y, ch)) << bits << " " << x << "," << y;
        }
      // The next row is predicted from the restored bytes, not from the filtered ones.
      prior = row;
    }
  }
}

TEST(PngWriter, SixteenBitSamplesAreBigEndian) {
  TExportBitmap pixel = NewExportBitmap(1, 1, 16);
  // In memory the low byte comes first, 34 12 for 0x1234, and the file has it reversed. Level 1
  // filters with Sub, which changes nothing in a row of one pixel, so only type byte 1 is added.
  pixel.Pixels = QByteArray("\x34\x12\x78\x56\xBC\x9A", 6);
  EXPECT_EQ(ImageData(Png(pixel, {}, 1)), QByteArray("\x01\x12\x34\x56\x78\x9A\xBC", 7));
}

TEST(PngWriter, LongStreamsAreCutIntoMebibyteChunks) {
  // Noise that zlib cannot shrink: 1200 x 800 x 3 bytes give a stream of about 2.75 MiB.
  TExportBitmap noise = NewExportBitmap(1200, 800, 8);
  std::uint32_t state = 12345;
  for (char& byte : noise.Pixels) {
    state = state * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat after short periods,
    // which zlib could exploit.
    byte = char(state >> 24);
  }
  std::vector<qsizetype> sizes;
  for (const TChunk& chunk : Chunks(Png(noise, {}, 1)))
    if (chunk.Type == "IDAT") sizes.push_back(chunk.Data.size());
  ASSERT_EQ(sizes.size(), 3u);
  EXPECT_EQ(sizes[0], PngIdatMax);
  EXPECT_EQ(sizes[1], PngIdatMax);
  EXPECT_GT(sizes[2], 0);
  EXPECT_LT(sizes[2], PngIdatMax);
}

TEST(PngWriter, FilterCostReadsBytesAsSigned) {
  const unsigned char candidate[] = {4, 0x01, 0xFF, 0x80, 0x7F};
  // The leading 4 is the filter type and is not counted. The rest read as 1, -1, -128 and 127, and
  // their magnitudes add up to 257.
  EXPECT_EQ(FilterCost(candidate, 4), 1u + 1u + 128u + 127u);
}

TEST(PngWriter, RefusesWhatItCannotWriteBeforeWriting) {
  // One byte less than width, height and depth call for is enough to be refused.
  TExportBitmap shortPixels = NewExportBitmap(4, 4, 8);
  shortPixels.Pixels.chop(1);
  TExportBitmap twelveBits = NewExportBitmap(2, 2, 8);
  twelveBits.Bits = 12;
  for (const TExportBitmap& bitmap :
       {NewExportBitmap(0, 3, 8), NewExportBitmap(3, 0, 16), twelveBits, shortPixels})
    ExpectRefusedBeforeWriting(
        [](const TExportBitmap& b, QIODevice& out) { EncodePng(b, {}, 6, out); }, bitmap,
        "PNG: no picture");
}

TEST(PngWriter, AFailedWriteRaises) {
  // The signature takes 8 bytes and IHDR ends at 33, so the three limits fall before the
  // signature, right after it and inside the chunk that follows IHDR.
  for (qint64 limit : {0, 8, 40}) {
    TFullDevice device(limit);
    EXPECT_THROW(EncodePng(PatternBitmap(30, 30, 8), {}, 6, device), EInOutError) << limit;
  }
}
