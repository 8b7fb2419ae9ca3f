#include "export/GifWriter.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include "core/KelvoError.h"
#include "export/Lzw.h"
#include "tests/export/ExportBitmaps.h"
#include "tests/export/WriterChecks.h"

namespace {

void Write(const TExportBitmap& b, QIODevice& device) {
  EncodeGif(b, 256, gdFloydSteinberg, device);
}

QByteArray Encode(const TExportBitmap& bitmap, int colors, TGifDither dither = gdNone) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  EncodeGif(bitmap, colors, dither, buffer);
  return buffer.data();
}

// A picture of the given number of RGB555 cells, each cell's colour on its own row.
TExportBitmap CellsBitmap(int cells) {
  TExportBitmap bitmap = NewExportBitmap(3, cells, 8);
  for (int i = 0; i < cells; ++i) {
    const int cell = i * 97 % 32768;
    for (int x = 0; x < 3; ++x) {
      std::uint8_t* p = PixelAt(bitmap, x, i);
      p[0] = std::uint8_t((cell >> 10) * 8 + x);
      p[1] = std::uint8_t(((cell >> 5) & 31) * 8 + 7 - x);
      p[2] = std::uint8_t((cell & 31) * 8 + 3);
    }
  }
  return bitmap;
}

struct TGifLayout {
  int Bits = 0;
  int TableEntries = 0;
  int MinCodeSize = 0;
  QByteArray Table;
  QByteArray Codes;  // the sub-blocks joined
  bool BlocksValid = false;
};

TGifLayout Layout(const QByteArray& file) {
  TGifLayout layout;
  const auto* b = reinterpret_cast<const std::uint8_t*>(file.constData());
  EXPECT_EQ(file.left(6), "GIF89a");
  layout.Bits = (b[10] & 7) + 1;
  layout.TableEntries = 1 << layout.Bits;
  layout.Table = file.mid(13, layout.TableEntries * 3);
  qsizetype at = 13 + layout.TableEntries * 3;
  EXPECT_EQ(b[at], 0x2C);
  EXPECT_EQ(b[at + 9], 0);
  layout.MinCodeSize = b[at + 10];
  at += 11;
  while (at < file.size() && b[at] != 0) {
    layout.Codes += file.mid(at + 1, b[at]);
    at += 1 + b[at];
  }
  layout.BlocksValid = at + 2 == file.size() && b[at] == 0 && b[at + 1] == 0x3B;
  return layout;
}

// The codes of a GIF code stream, read with the sizes a decoder uses.
std::vector<int> ReadCodes(const QByteArray& stream, int minBits) {
  std::vector<int> codes;
  const int clear = 1 << minBits, eof = clear + 1;
  int size = minBits + 1, next = eof + 1, bits = 0;
  std::uint32_t acc = 0;
  qsizetype at = 0;
  bool first = true;
  for (;;) {
    while (bits < size && at < stream.size()) {
      acc |= std::uint32_t(std::uint8_t(stream[at++])) << bits;
      bits += 8;
    }
    if (bits < size) break;
    const int code = int(acc & ((1u << size) - 1));
    acc >>= size;
    bits -= size;
    codes.push_back(code);
    if (code == eof) break;
    if (code == clear) {
      size = minBits + 1;
      next = eof + 1;
      first = true;
      continue;
    }
    // Every code after the first of a run enters one string.
    if (!first && next < 4096) ++next;
    first = false;
    if (next == (1 << size) && size < 12) ++size;
  }
  return codes;
}

TEST(GifWriter, PaletteSizeAndColourTable) {
  const struct {
    int cells, requested;
    int entries, bits, minCodeSize;
  } cases[] = {
      {1, 256, 1, 1, 2},     {100, 256, 100, 7, 7}, {100, 1, 2, 1, 2},
      {400, 300, 256, 8, 8}, {100, 3, 3, 2, 2},     {100, 17, 17, 5, 5},
  };
  for (const auto& c : cases) {
    const TExportBitmap bitmap = CellsBitmap(c.cells);
    std::vector<std::uint8_t> palette;
    int count = 0;
    MakePalette(bitmap, std::clamp(c.requested, 2, 256), palette, count);
    EXPECT_EQ(count, c.entries) << c.cells << " " << c.requested;
    const TGifLayout layout = Layout(Encode(bitmap, c.requested));
    EXPECT_EQ(layout.Bits, c.bits);
    EXPECT_EQ(layout.MinCodeSize, c.minCodeSize);
    EXPECT_EQ(layout.Table.left(count * 3),
              QByteArray(reinterpret_cast<const char*>(palette.data()), count * 3));
    EXPECT_EQ(layout.Table.mid(count * 3), QByteArray((layout.TableEntries - count) * 3, '\0'));
    EXPECT_TRUE(layout.BlocksValid);
  }
}

TEST(GifWriter, PaletteOfOneColourIsTheColourItself) {
  TExportBitmap bitmap = NewExportBitmap(5, 4, 8);
  for (int i = 0; i < 20; ++i)
    std::copy_n("\xF8\x10\x7C", 3, bitmap.Pixels.data() + i * 3);
  std::vector<std::uint8_t> palette;
  int count = 0;
  MakePalette(bitmap, 256, palette, count);
  // Cell (31, 2, 15) stands for 255, 16, 123.
  EXPECT_EQ(palette, (std::vector<std::uint8_t>{255, 16, 123}));
}

// A median cut of two equal halves splits on the widest axis, weighted by green; the entries are
// the count-weighted means of the cells' representatives.
TEST(GifWriter, MedianCutSplitsAtTheWeightedMedian) {
  TExportBitmap bitmap = NewExportBitmap(4, 1, 8);
  const std::uint8_t colours[4][3] = {{0, 0, 0}, {0, 8, 0}, {0, 240, 0}, {0, 248, 0}};
  for (int x = 0; x < 4; ++x)
    std::copy_n(colours[x], 3, PixelAt(bitmap, x, 0));
  std::vector<std::uint8_t> palette;
  int count = 0;
  MakePalette(bitmap, 2, palette, count);
  // Green 0 and 8 (reps 0 and 8) average 4; 240 and 248 (reps 247 and 255) average 251.
  EXPECT_EQ(palette, (std::vector<std::uint8_t>{0, 4, 0, 0, 251, 0}));
}

// Above two million pixels only every step-th pixel counts for the palette; all are mapped.
TEST(GifWriter, LargePicturesSampleThePalette) {
  TExportBitmap bitmap = NewExportBitmap(2001, 2000, 8);
  auto* p = reinterpret_cast<std::uint8_t*>(bitmap.Pixels.data());
  for (std::int64_t i = 0; i < std::int64_t(2001) * 2000; ++i)
    p[i * 3] = i % 2 ? 0 : 255;
  std::vector<std::uint8_t> palette;
  int count = 0;
  MakePalette(bitmap, 256, palette, count);
  EXPECT_EQ(palette, (std::vector<std::uint8_t>{255, 0, 0}));
  const std::vector<std::uint8_t> indices = MapToPalette(bitmap, palette, count, gdNone);
  EXPECT_EQ(indices.size(), std::size_t(2001) * 2000);
}

TEST(GifWriter, CellsShareTheirIndexUnlessDithered) {
  const std::vector<std::uint8_t> palette = {0, 0, 0, 255, 255, 255};
  TExportBitmap grey = NewExportBitmap(16, 16, 8);
  std::fill(grey.Pixels.begin(), grey.Pixels.end(), char(128));
  const auto plain = MapToPalette(grey, palette, 2, gdNone);
  EXPECT_TRUE(
      std::all_of(plain.begin(), plain.end(), [&](std::uint8_t i) { return i == plain[0]; }));
  const auto dithered = MapToPalette(grey, palette, 2, gdFloydSteinberg);
  const auto whites = std::count(dithered.begin(), dithered.end(), 1);
  // Half grey in black and white: about half the pixels white.
  EXPECT_NEAR(double(whites) / dithered.size(), 0.5, 0.05);
  EXPECT_EQ(dithered[0], 1);  // 128 rounds to the white cell's side first
  EXPECT_EQ(dithered[1], 0);  // then the carried error takes it to black
}

TEST(GifWriter, CodeStreamStartsWithClearAndEndsWithEnd) {
  for (const int cells : {1, 3, 200}) {
    const TGifLayout layout = Layout(Encode(CellsBitmap(cells), 256));
    const std::vector<int> codes = ReadCodes(layout.Codes, layout.MinCodeSize);
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes.front(), 1 << layout.MinCodeSize);
    EXPECT_EQ(codes.back(), (1 << layout.MinCodeSize) + 1);
  }
}

TEST(GifWriter, EmptyStreamIsClearThenEnd) {
  TLzw lzw(2, 0);
  lzw.Encode(nullptr, 0);
  // Clear 4 and end 5 at 3 bits: 100 then 101, least significant bit first.
  ASSERT_EQ(lzw.Count(), 1);
  EXPECT_EQ(lzw.Data()[0], 0b101100);
}

// Noise dithered to 256 colours enters new strings at almost every pixel, so the dictionary fills
// and is cleared again many times.
TEST(GifWriter, FullDictionaryIsClearedAndStartsAgain) {
  const TExportBitmap bitmap = PhotoLikeBitmap(300, 200);
  const TGifLayout layout = Layout(Encode(bitmap, 256, gdFloydSteinberg));
  const std::vector<int> codes = ReadCodes(layout.Codes, layout.MinCodeSize);
  const auto clears = std::count(codes.begin(), codes.end(), 256);
  EXPECT_GE(clears, 4);
  EXPECT_EQ(codes.back(), 257);
  EXPECT_TRUE(layout.BlocksValid);
}

TEST(GifWriter, RefusedPicturesWriteNothing) {
  ExpectBadBitmapsRefused(Write, "GIF", 65535);
}

TEST(GifWriter, DeviceThatRefusesBytesRaises) {
  ExpectRefusedDeviceRaises(Write, CellsBitmap(3));
}

}  // namespace
