/*
 * Checks the JPEG encoder from its parts up to whole files. The quantisation tables, Huffman
 * tables, transform and bit writer are first compared with worked values. Whole pictures then go
 * through Encode into memory, and ParseJpeg cuts the bytes into header segments and coded rows for
 * the tests to inspect. At the end the output with either kernel set is held against ReferenceJpeg
 * byte for byte, and the AVX2 kernels against the plain ones bit for bit.
 */
#include "export/JpegWriter.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

#include "core/KelvoError.h"
#include "tests/export/ExportBitmaps.h"
#include "tests/export/JpegReference.h"
#include "tests/export/WriterChecks.h"

namespace {

// Gives EncodeJpeg the bitmap-and-device shape that the shared refusal checks call, with quality
// and sampling fixed.
void Write(const TExportBitmap& b, QIODevice& device) {
  EncodeJpeg(b, {}, 90, jcFull, device);
}

struct TSegment {
  // Content leaves out the marker and the two length bytes, so offsets into it count from the
  // segment's first payload byte.
  std::uint8_t Marker;
  QByteArray Content;
};

// The header segments up to SOS and the entropy-coded data between SOS and EOI, cut at the
// restart markers; the markers found there in order.
struct TJpegFile {
  std::vector<TSegment> Segments;
  // Stuffed zeros after 0xFF stay in these bytes, so comparing rows compares exactly what was
  // written.
  std::vector<QByteArray> Rows;
  std::vector<std::uint8_t> Restarts;
  // Set only when EOI is the very last thing in the file; bytes after it leave this false.
  bool EndsWithEoi = false;

  std::vector<QByteArray> All(std::uint8_t marker) const {
    std::vector<QByteArray> found;
    for (const TSegment& s : Segments)
      if (s.Marker == marker) found.push_back(s.Content);
    return found;
  }
};

// Works in two passes over one position: the header is walked by segment lengths up to SOS, then
// the coded data is scanned byte by byte for markers. The EXPECTs record a failure without
// stopping the walk.
TJpegFile ParseJpeg(const QByteArray& file) {
  TJpegFile parsed;
  const auto* b = reinterpret_cast<const std::uint8_t*>(file.constData());
  EXPECT_GE(file.size(), 4);
  EXPECT_EQ(b[0], 0xFF);
  EXPECT_EQ(b[1], 0xD8);
  qsizetype at = 2;
  while (at + 4 <= file.size()) {
    EXPECT_EQ(b[at], 0xFF);
    const std::uint8_t marker = b[at + 1];
    // The length is big-endian and counts its own two bytes but not the marker. A quantisation
    // segment with 130 bytes of content has length 132, and the next marker follows 134 bytes on.
    const int length = b[at + 2] * 256 + b[at + 3];
    parsed.Segments.push_back({marker, file.mid(at + 4, length - 2)});
    at += 2 + length;
    // Nothing after the SOS segment carries a length, so walking by lengths has to end here.
    if (marker == 0xDA) break;
  }
  QByteArray row;
  for (; at < file.size(); ++at) {
    // 0xFF followed by zero is a data byte with its stuffing. Both bytes are taken together,
    // otherwise the zero would be read again as data of its own.
    if (b[at] != 0xFF || b[at + 1] == 0x00) {
      row.append(char(b[at]));
      if (b[at] == 0xFF) row.append(char(b[++at]));
      continue;
    }
    // A row is stored when the marker closing it is met, EOI included, so nine restart markers and
    // EOI give ten rows. Data with no marker after it is not stored.
    parsed.Rows.push_back(row);
    row.clear();
    const std::uint8_t marker = b[++at];
    if (marker == 0xD9) {
      parsed.EndsWithEoi = at + 1 == file.size();
      break;
    }
    parsed.Restarts.push_back(marker);
  }
  return parsed;
}

// The kernels are a parameter so that one picture can be encoded with each set in turn; the other
// tests take the default choice.
QByteArray Encode(const TExportBitmap& bitmap, TJpegChroma chroma = jcFull,
                  const TEncodeInfo& info = {}, int quality = 90,
                  const TJpegKernels& kernels = JpegKernels()) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  EncodeJpeg(bitmap, info, quality, chroma, buffer, kernels);
  return buffer.data();
}

// The casts matter where char is signed: byte 0xFF would otherwise count as -1 instead of 255.
int BigEndian16(const QByteArray& bytes, int at) {
  return std::uint8_t(bytes[at]) * 256 + std::uint8_t(bytes[at + 1]);
}

TEST(JpegWriter, QuantTablesScaleWithTheQuality) {
  // Quality 50 keeps the base values and 75 halves them with rounding, 17 becoming 9. At 10 they
  // grow fivefold, so 16 gives 80 while 99 would give 495 and is held at 255. No entry falls below
  // 1, and qualities outside 1 to 100 act like the nearest end.
  const struct {
    int quality;
    int lumaFirst, lumaLast, chromaFirst;
  } cases[] = {
      {50, 16, 99, 17},   {100, 1, 1, 1},     {101, 1, 1, 1},    {75, 8, 50, 9},
      {0, 255, 255, 255}, {1, 255, 255, 255}, {10, 80, 255, 85},
  };
  for (const auto& c : cases) {
    TQuantTable luma, chroma;
    BuildQuant(LumaQuant, c.quality, luma);
    BuildQuant(ChromaQuant, c.quality, chroma);
    EXPECT_EQ(luma.Values[0], c.lumaFirst) << c.quality;
    EXPECT_EQ(luma.Values[63], c.lumaLast) << c.quality;
    EXPECT_EQ(chroma.Values[0], c.chromaFirst) << c.quality;
  }
  TQuantTable q50;
  BuildQuant(LumaQuant, 50, q50);
  // Values stay in row order; the zigzag order appears only in the file, as the header test shows.
  EXPECT_EQ(q50.Values, LumaQuant);
  // The reciprocal undoes the DCT's scaling: value 16 at (0, 0), 8 * 1 * 1 from the transform.
  EXPECT_FLOAT_EQ(q50.Reciprocal[0], 1.0f / (16 * 8));
  // Index 9 is row 1, column 1, where the base value is 12 and each axis adds its own scale factor
  // of 1.3870399.
  EXPECT_NEAR(q50.Reciprocal[9], 1.0 / (12 * 8 * 1.3870399 * 1.3870399), 1e-9);
}

TEST(JpegWriter, HuffmanCodesAreTheCanonicalAnnexKCodes) {
  THuffTable dc, ac;
  BuildHuffman(DcLumaBits, DcValues.data(), dc);
  BuildHuffman(AcLumaBits, AcLumaValues.data(), ac);
  // Canonical codes count upwards and shift left when the length grows: after the only two-bit DC
  // code 00 comes 01, which becomes 010 at three bits. A symbol missing from the table, such as AC
  // 0x0B, keeps size 0.
  const struct {
    const THuffTable* table;
    int symbol, code, size;
  } cases[] = {
      {&dc, 0, 0b00, 2},       {&dc, 1, 0b010, 3},        {&dc, 5, 0b110, 3},
      {&dc, 6, 0b1110, 4},     {&dc, 11, 0b111111110, 9}, {&ac, 0x00, 0b1010, 4},
      {&ac, 0x01, 0b00, 2},    {&ac, 0x11, 0b1100, 4},    {&ac, 0xF0, 0b11111111001, 11},
      {&ac, 0xFA, 0xFFFE, 16}, {&ac, 0x0B, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.table->Code[c.symbol], c.code) << c.symbol;
    EXPECT_EQ(c.table->Size[c.symbol], c.size) << c.symbol;
  }
}

TEST(JpegWriter, DctIsTheScaledT81Transform) {
  float block[64];
  for (int i = 0; i < 64; ++i)
    block[i] = float((i * 37) % 255) - 128.0f;
  // The expectation is the transform's definition summed directly in double precision, u being the
  // vertical and v the horizontal frequency.
  double expected[64];
  for (int u = 0; u < 8; ++u)
    for (int v = 0; v < 8; ++v) {
      double sum = 0;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          sum += block[y * 8 + x] * std::cos((2 * y + 1) * u * std::numbers::pi / 16) *
                 std::cos((2 * x + 1) * v * std::numbers::pi / 16);
      const double cu = u == 0 ? std::numbers::sqrt2 / 2 : 1,
                   cv = v == 0 ? std::numbers::sqrt2 / 2 : 1;
      // Dct leaves its output multiplied by 8 and by one scale factor per axis. BuildQuant's
      // reciprocals divide the same factors out again, so the two must change together.
      expected[u * 8 + v] = 0.25 * cu * cv * sum * 8 * AanScale[u] * AanScale[v];
    }
  Dct(block);
  for (int i = 0; i < 64; ++i)
    EXPECT_NEAR(block[i], expected[i], 0.05) << i;
}

TEST(JpegWriter, BitWriterStuffsAndPadsWithOnes) {
  // Bits fill each byte from the top and Flush pads with ones: 101 becomes 10111111. A full 0xFF
  // is followed by a zero byte, even when the padding completed it, as in the 0x1234 case. That
  // case also shows that only the lowest bits given by the size are used, since 0xFFFF with size 4
  // adds four bits. Size 0 adds nothing.
  const struct {
    std::vector<std::pair<std::uint32_t, int>> puts;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {{{0b101, 3}}, {0b10111111}},
      {{{0xFF, 8}}, {0xFF, 0x00}},
      {{{0x7F, 7}, {1, 1}, {0, 0}, {0, 2}}, {0xFF, 0x00, 0b00111111}},
      {{{0x1234, 16}, {0xFFFF, 4}}, {0x12, 0x34, 0xFF, 0x00}},
      {{{0x3FFF, 14}, {0, 2}}, {0xFF, 0x00, 0xFC}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    TBitWriter writer(1);
    for (const auto& [code, size] : c.puts)
      writer.Put(code, size);
    writer.Flush();
    // Data may be longer than what was written; Count tells how many of its bytes are output.
    EXPECT_EQ(std::vector<std::uint8_t>(writer.Data.begin(), writer.Data.begin() + writer.Count),
              c.bytes);
  }
}

TEST(JpegWriter, HeaderSegmentsInOrder) {
  TEncodeInfo info;
  info.Dpi = 300;
  info.Exif = QByteArray(100, 'e');
  info.IccProfile = QByteArray(200, 'p');
  // At quality 50 the tables in the file equal the base tables, which lets the checks below
  // compare with LumaQuant and ChromaQuant directly.
  const TJpegFile file = ParseJpeg(Encode(PhotoLikeBitmap(40, 20), jcHalf, info, 50));
  std::vector<int> markers;
  for (const TSegment& s : file.Segments)
    markers.push_back(s.Marker);
  EXPECT_EQ(markers,
            (std::vector<int>{0xE0, 0xE1, 0xE2, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDD, 0xDA}));
  // Version 1.1, unit 1 for dots per inch, then 0x012C, which is 300, for both directions, and no
  // thumbnail. The explicit size is needed because the literal contains zero bytes.
  EXPECT_EQ(file.Segments[0].Content, QByteArray("JFIF\0\1\1\1\1\x2C\1\x2C\0\0", 14));
  EXPECT_EQ(file.Segments[1].Content, QByteArray("Exif\0\0", 6) + info.Exif);
  EXPECT_EQ(file.Segments[2].Content, QByteArray("ICC_PROFILE\0\1\1", 14) + info.IccProfile);
  const QByteArray dqt = file.Segments[3].Content;
  // Two tables of one id byte and 64 values each. A shorter segment must end the test here because
  // the indexes below reach 129.
  ASSERT_EQ(dqt.size(), 130);
  EXPECT_EQ(dqt[0], 0);
  EXPECT_EQ(dqt[65], 1);
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(std::uint8_t(dqt[1 + i]), LumaQuant[ZigZag[i]]);
    EXPECT_EQ(std::uint8_t(dqt[66 + i]), ChromaQuant[ZigZag[i]]);
  }
  // Eight bits, height 20, width 40 and three components. The first is sampled 2 by 2 with table
  // 0, the others 1 by 1 with table 1.
  EXPECT_EQ(file.Segments[4].Content,
            QByteArray("\x08\0\x14\0\x28\x03\x01\x22\0\x02\x11\x01\x03\x11\x01", 15));
  // One class-and-id byte, 16 counts per code length, then the symbols: 12 for DC and 162 for AC.
  const int dhtLength[] = {1 + 16 + 12, 1 + 16 + 162, 1 + 16 + 12, 1 + 16 + 162};
  const int dhtClass[] = {0x00, 0x10, 0x01, 0x11};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(file.Segments[5 + i].Content.size(), dhtLength[i]);
    EXPECT_EQ(file.Segments[5 + i].Content[0], dhtClass[i]);
  }
  EXPECT_EQ(BigEndian16(file.Segments[9].Content, 0), 3);  // 40 pixels in MCUs of 16
  EXPECT_EQ(file.Segments[10].Content, QByteArray("\3\1\0\2\x11\3\x11\0\x3F\0", 10));
  EXPECT_EQ(file.Rows.size(), 2u);
  EXPECT_TRUE(file.EndsWithEoi);
}

TEST(JpegWriter, DensityFromTheDpi) {
  // Without a positive resolution the unit is 0 and the densities 1 to 1, a mere aspect ratio. The
  // density fields have 16 bits, so 70000 is written as 65535.
  const struct {
    int dpi;
    int unit, density;
  } cases[] = {{0, 0, 1}, {-5, 0, 1}, {1, 1, 1}, {240, 1, 240}, {70000, 1, 65535}};
  for (const auto& c : cases) {
    TEncodeInfo info;
    info.Dpi = c.dpi;
    const QByteArray app0 =
        ParseJpeg(Encode(PhotoLikeBitmap(8, 8), jcFull, info)).Segments[0].Content;
    EXPECT_EQ(app0[7], c.unit) << c.dpi;
    EXPECT_EQ(BigEndian16(app0, 8), c.density) << c.dpi;
    EXPECT_EQ(BigEndian16(app0, 10), c.density) << c.dpi;
  }
}

TEST(JpegWriter, ExifFitsOneSegmentOrIsLeftOut) {
  // A segment's length field ends at 65535. Less two length bytes and the six of the identifier,
  // 65527 bytes of Exif are left; one more and the segment is dropped whole, not cut.
  for (const int size : {0, 65527, 65528}) {
    TEncodeInfo info;
    info.Exif = QByteArray(size, 'x');
    const QByteArray bytes = Encode(PhotoLikeBitmap(8, 8), jcFull, info);
    const auto app1 = ParseJpeg(bytes).All(0xE1);
    if (size == 0 || size > 65527) {
      EXPECT_TRUE(app1.empty()) << size;
    } else {
      ASSERT_EQ(app1.size(), 1u);
      EXPECT_EQ(app1[0].size() + 2, 65535);
      EXPECT_EQ(app1[0].mid(6), info.Exif);
    }
  }
}

TEST(JpegWriter, ProfileIsCutIntoNumberedChunks) {
  // Each chunk loses two length bytes and a 14-byte head to the limit of 65535, which leaves
  // 65519. A profile of 140000 bytes therefore gives 65519, 65519 and 8962.
  const struct {
    int size;
    std::vector<int> chunks;
  } cases[] = {{1, {1}}, {65519, {65519}}, {65520, {65519, 1}}, {140000, {65519, 65519, 8962}}};
  for (const auto& c : cases) {
    TEncodeInfo info;
    info.IccProfile.resize(c.size);
    for (int i = 0; i < c.size; ++i)
      info.IccProfile[i] = char(i * 7);
    const auto app2 = ParseJpeg(Encode(PhotoLikeBitmap(8, 8), jcFull, info)).All(0xE2);
    ASSERT_EQ(app2.size(), c.chunks.size()) << c.size;
    QByteArray joined;
    for (size_t k = 0; k < app2.size(); ++k) {
      EXPECT_EQ(app2[k].left(12), QByteArray("ICC_PROFILE\0", 12));
      // Chunks are numbered from 1, and each one repeats the total.
      EXPECT_EQ(int(app2[k][12]), int(k + 1));
      EXPECT_EQ(int(app2[k][13]), int(c.chunks.size()));
      EXPECT_EQ(app2[k].size() - 14, c.chunks[k]);
      joined += app2[k].mid(14);
    }
    EXPECT_EQ(joined, info.IccProfile);
  }
}

TEST(JpegWriter, OneRestartIntervalPerMcuRow) {
  // An MCU is 8 pixels square with jcFull and 16 with jcHalf, and a started one counts: 17 pixels
  // at jcHalf make two. The picture 80 high has ten rows and thus nine markers, enough for the
  // numbering to wrap.
  const struct {
    int width, height;
    TJpegChroma chroma;
    int columns, rows;
  } cases[] = {{1, 1, jcFull, 1, 1},   {1, 1, jcHalf, 1, 1},   {8, 80, jcFull, 1, 10},
               {17, 16, jcHalf, 2, 1}, {17, 17, jcHalf, 2, 2}, {100, 9, jcFull, 13, 2}};
  for (const auto& c : cases) {
    const TJpegFile file = ParseJpeg(Encode(PhotoLikeBitmap(c.width, c.height), c.chroma));
    EXPECT_EQ(BigEndian16(file.All(0xDD).at(0), 0), c.columns);
    ASSERT_EQ(int(file.Rows.size()), c.rows);
    // An unstuffed 0xFF in the coded data would read as one more marker here.
    ASSERT_EQ(int(file.Restarts.size()), c.rows - 1);
    // Restart markers cycle through 0xD0 to 0xD7, so the ninth is 0xD0 again. The last row is
    // closed by EOI and has none.
    for (int r = 0; r + 1 < c.rows; ++r)
      EXPECT_EQ(file.Restarts[r], 0xD0 + r % 8);
    EXPECT_TRUE(file.EndsWithEoi);
  }
}

// A partial MCU is filled by repeating the last column and row, so a picture encodes exactly as
// the same picture widened and heightened with copies of its edges.
TEST(JpegWriter, PartialMcusRepeatTheEdges) {
  const struct {
    int width, height;
    TJpegChroma chroma;
  } cases[] = {{17, 16, jcHalf}, {20, 21, jcHalf}, {1, 1, jcHalf}, {13, 5, jcFull}};
  for (const auto& c : cases) {
    TExportBitmap small = PhotoLikeBitmap(c.width, c.height);
    const int mcu = c.chroma == jcHalf ? 16 : 8;
    // Rounds up to whole MCUs: 17 becomes (17 + 15) / 16 * 16 = 32, and 16 stays 16.
    const int fullWidth = (c.width + mcu - 1) / mcu * mcu,
              fullHeight = (c.height + mcu - 1) / mcu * mcu;
    TExportBitmap full = NewExportBitmap(fullWidth, fullHeight, 8);
    for (int y = 0; y < fullHeight; ++y)
      for (int x = 0; x < fullWidth; ++x)
        std::copy_n(PixelAt(small, std::min(x, c.width - 1), std::min(y, c.height - 1)), 3,
                    PixelAt(full, x, y));
    // Only the coded rows can be equal, because the headers state different picture sizes.
    EXPECT_EQ(ParseJpeg(Encode(small, c.chroma)).Rows, ParseJpeg(Encode(full, c.chroma)).Rows)
        << c.width << "x" << c.height;
  }
}

TEST(JpegWriter, SameBytesOnEveryRun) {
  const TExportBitmap bitmap = PhotoLikeBitmap(300, 260);
  for (const TJpegChroma chroma : {jcFull, jcHalf})
    EXPECT_EQ(Encode(bitmap, chroma), Encode(bitmap, chroma));
}

// Pictures of every kind of content: photo-like, uniform noise, pixels of only 0 and 255 (the
// largest coefficients and many 0xFF bytes), flat grey (empty blocks) and grey with sparse dots
// (zero runs beyond 16).
TExportBitmap RandomBitmap(int kind, int width, int height, std::uint32_t seed) {
  // This kind has no random part and ignores the seed.
  if (kind == 0) return PhotoLikeBitmap(width, height);
  TExportBitmap bitmap = NewExportBitmap(width, height, 8);
  // The standard fixes the sequence of mt19937 for a given seed, so a failing picture can be made
  // again from its quality and sampling.
  std::mt19937 random(seed);
  for (char& byte : bitmap.Pixels) {
    const std::uint32_t r = random();
    switch (kind) {
      case 1:
        byte = char(r & 0xFF);
        break;
      case 2:
        byte = char(r & 1 ? 0xFF : 0);
        break;
      case 3:
        byte = char(0x80);
        break;
      default:
        // About one byte in 97 takes the top bits of the draw, and the rest stay at 0x40, which
        // leaves long runs of zero coefficients.
        byte = char(r % 97 == 0 ? r >> 24 : 0x40);
        break;
    }
  }
  return bitmap;
}

TEST(JpegWriter, SameBytesAsTheReferenceEncoder) {
  const struct {
    int width, height;
  } sizes[] = {{1, 1},     {7, 3},     {8, 8},    {17, 17},   {33, 9},  {100, 37},
               {129, 130}, {149, 150}, {300, 21}, {1001, 35}, {2, 190}, {257, 1}};
  // Every size meets every kind, with both samplings, within the quality steps.
  for (int quality = 0; quality <= 101; ++quality)
    for (const TJpegChroma chroma : {jcFull, jcHalf}) {
      // Twelve sizes and five kinds share no factor, so any 60 qualities in a row pair each size
      // with each kind. The 102 steps here are enough for both samplings; changing either count
      // can break this.
      const auto& size = sizes[quality % std::size(sizes)];
      const int kind = (quality + int(chroma)) % 5;
      const TExportBitmap bitmap =
          RandomBitmap(kind, size.width, size.height, std::uint32_t(quality * 2 + int(chroma)));
      const QByteArray reference = ReferenceJpeg(bitmap, {}, quality, chroma);
      // Avx2JpegKernels returns null on a processor without AVX2, and only the plain set is then
      // compared.
      for (const TJpegKernels* kernels : {&PlainJpegKernels(), Avx2JpegKernels()}) {
        if (!kernels) continue;
        EXPECT_EQ(Encode(bitmap, chroma, {}, quality, *kernels), reference)
            << size.width << "x" << size.height << " kind " << kind << " quality " << quality
            << " half " << int(chroma) << (kernels == Avx2JpegKernels() ? " AVX2" : " plain");
      }
    }
}

// The vector kernels against the plain ones over every colour, over blocks and rows of random
// values far beyond what pixels give, and over random pixel rows, bit for bit.
TEST(JpegWriter, Avx2KernelsGiveThePlainValues) {
  const TJpegKernels* avx2 = Avx2JpegKernels();
  if (!avx2) GTEST_SKIP() << "the processor has no AVX2";
  const TJpegKernels& plain = PlainJpegKernels();
  // Every colour, and an odd tail.
  const int pixels = (1 << 24) + 5;
  std::vector<std::uint8_t> rgb(std::size_t(pixels) * 3);
  for (int i = 0; i < pixels; ++i) {
    rgb[std::size_t(i) * 3] = std::uint8_t(i >> 16);
    rgb[std::size_t(i) * 3 + 1] = std::uint8_t(i >> 8);
    rgb[std::size_t(i) * 3 + 2] = std::uint8_t(i);
  }
  // Since 4099 is no multiple of a vector width, each stretch also runs through the code for
  // leftover pixels.
  for (int first = 0; first < pixels; first += 4099) {
    const int count = std::min(4099, pixels - first);
    std::vector<float> ours(std::size_t(count) * 3), theirs(ours.size());
    avx2->ColorRow(rgb.data() + std::size_t(first) * 3, count, ours.data(), ours.data() + count,
                   ours.data() + 2 * count);
    plain.ColorRow(rgb.data() + std::size_t(first) * 3, count, theirs.data(), theirs.data() + count,
                   theirs.data() + 2 * count);
    // Comparing memory is stricter than comparing floats: 0.0 and -0.0 would differ here.
    ASSERT_EQ(std::memcmp(ours.data(), theirs.data(), ours.size() * sizeof(float)), 0) << first;
  }

  std::mt19937 random(7);
  std::uniform_real_distribution<float> sample(-3000, 3000);
  for (int round = 0; round < 20000; ++round) {
    // Eight rows of 13 floats, read from the fourth one on, so neither the start nor the stride
    // suits a vector. The last value read is 3 + 7 * 13 + 7 = 101, within the 104.
    float samples[8 * 13];
    for (float& s : samples)
      s = round % 3 == 0 ? std::floor(sample(random) / 12) : sample(random);
    TQuantTable quant;
    BuildQuant(round % 2 ? ChromaQuant : LumaQuant, round % 102, quant);
    // The kernels take the reciprocals in double precision, so the table's values are widened
    // first.
    double reciprocal[64];
    std::copy(quant.Reciprocal.begin(), quant.Reciprocal.end(), reciprocal);
    alignas(16) std::int16_t ours[64], theirs[64];
    avx2->DctQuant(samples + 3, 13, reciprocal, ours);
    plain.DctQuant(samples + 3, 13, reciprocal, theirs);
    ASSERT_EQ(std::memcmp(ours, theirs, sizeof ours), 0) << round;

    // Counts from 0 to 36 cover the empty row and the leftovers after whole vectors. Two inputs
    // per output make 72 at most, within the 80 filled.
    const int count = round % 37;
    float top[80], bottom[80], halfOurs[40], halfTheirs[40];
    // Each fifth lower value is made tiny beside its neighbours. Float sums depend on the order of
    // addition, and such a mix can bring a different order to light.
    for (int k = 0; k < 80; ++k)
      top[k] = sample(random), bottom[k] = sample(random) * (k % 5 == 0 ? 1e-9f : 1.0f);
    avx2->HalveRow(top, bottom, count, halfOurs);
    plain.HalveRow(top, bottom, count, halfTheirs);
    ASSERT_EQ(std::memcmp(halfOurs, halfTheirs, sizeof(float) * std::size_t(count)), 0) << round;

    std::uint8_t rows[2][80 * 3];
    for (auto& row : rows)
      for (std::uint8_t& byte : row)
        byte = std::uint8_t(random());
    float planes[2][4][80];  // Y of each row, Cb and Cr, each way
    // Way 0 is AVX2 and way 1 plain, both fed the same two rows.
    for (int way = 0; way < 2; ++way) {
      float(&p)[4][80] = planes[way];
      (way ? plain : *avx2).ColorHalveRows(rows[0], rows[1], count, p[0], p[1], p[2], p[3]);
    }
    // The two Y planes keep full width and hold 2 * count values; Cb and Cr are halved and hold
    // count.
    for (int plane = 0; plane < 4; ++plane)
      ASSERT_EQ(std::memcmp(planes[0][plane], planes[1][plane],
                            sizeof(float) * std::size_t(plane < 2 ? 2 * count : count)),
                0)
          << round << " plane " << plane;
  }
}

TEST(JpegWriter, RefusedPicturesWriteNothing) {
  ExpectBadBitmapsRefused(Write, "JPEG", 65500);
}

TEST(JpegWriter, DeviceThatRefusesBytesRaises) {
  ExpectRefusedDeviceRaises(Write, PhotoLikeBitmap(8, 8));
}

}  // namespace
