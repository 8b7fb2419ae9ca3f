#include "export/Watermark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <numbers>
#include <thread>
#include <vector>

#include "export/TextRasterizer.h"

namespace {

// A fully covered block of w x h.
TWatermarkMask Solid(int w, int h) {
  return {QByteArray(qsizetype(w) * h, char(255)), w, h};
}

quint8 At(const TWatermarkMask& mask, int x, int y) {
  return quint8(mask.Bytes[qsizetype(y) * mask.Width + x]);
}

// A bitmap of one grey level.
TExportBitmap Grey(int w, int h, int bits, int level) {
  TExportBitmap bitmap = NewExportBitmap(w, h, bits);
  for (qsizetype i = 0; i < qsizetype(w) * h * 3; ++i)
    if (bits == 16)
      reinterpret_cast<quint16*>(bitmap.Pixels.data())[i] = quint16(level * 257);
    else
      bitmap.Pixels[i] = char(level);
  return bitmap;
}

int Sample(const TExportBitmap& bitmap, int x, int y, int c = 0) {
  const qsizetype i = (qsizetype(y) * bitmap.Width + x) * 3 + c;
  return bitmap.Bits == 16 ? reinterpret_cast<const quint16*>(bitmap.Pixels.constData())[i]
                           : quint8(bitmap.Pixels[i]);
}

// A rasteriser that hands back a fixed mask and records the heights it was asked for.
struct TFixedRasterizer {
  explicit TFixedRasterizer(TWatermarkMask mask) : Mask(std::move(mask)) {}
  TWatermarkMask Mask;
  std::vector<int> Heights;
  TTextRasterizer Function() {
    return [this](const QString&, const QString&, bool, bool, std::int32_t h) {
      Heights.push_back(h);
      return Mask;
    };
  }
};

TWatermarkSettings Stamp(const QString& text = QStringLiteral("Kelvo")) {
  TWatermarkSettings s;
  s.Enabled = true;
  s.Text = text;
  s.Opacity = 100;
  s.Shadow = false;
  s.MarginPct = 0;
  return s;
}

}  // namespace

TEST(WatermarkOrigin, PlacesTheMaskInItsCellWithTheMargin) {
  struct TCase {
    TWatermarkPlace Place;
    int X, Y;
  };
  // A 101 x 61 picture, a 20 x 10 mask, margin 5.
  const TCase cases[] = {
      {wpTopLeft, 5, 5},     {wpTop, 40, 5},     {wpTopRight, 76, 5},
      {wpLeft, 5, 25},       {wpCenter, 40, 25}, {wpRight, 76, 25},
      {wpBottomLeft, 5, 46}, {wpBottom, 40, 46}, {wpBottomRight, 76, 46},
  };
  for (const TCase& c : cases) {
    int x = 0, y = 0;
    WatermarkOrigin(c.Place, 101, 61, 20, 10, 5, x, y);
    EXPECT_EQ(x, c.X) << int(c.Place);
    EXPECT_EQ(y, c.Y) << int(c.Place);
  }
  // A mask larger than the picture: negative, truncated toward zero, centred.
  int x = 0, y = 0;
  WatermarkOrigin(wpCenter, 10, 10, 25, 13, 0, x, y);
  EXPECT_EQ(x, -7);
  EXPECT_EQ(y, -1);
}

TEST(RotateMask, TurnsExactlyByQuartersAndResamplesDiagonals) {
  TWatermarkMask mask{QByteArray("\x01\x02\x03\x04\x05\x06", 6), 3, 2};
  const TWatermarkMask same = RotateMask(mask, 0);
  EXPECT_EQ(same.Bytes, mask.Bytes);
  EXPECT_EQ(same.Width, 3);

  // Counter-clockwise: the first row becomes the first column read from the bottom.
  const TWatermarkMask up = RotateMask(mask, DirectionAngle(wdVertical));
  ASSERT_EQ(up.Width, 2);
  ASSERT_EQ(up.Height, 3);
  EXPECT_EQ(up.Bytes, QByteArray("\x03\x06\x02\x05\x01\x04", 6));

  const TWatermarkMask solid = Solid(40, 10);
  for (TWatermarkDirection d : {wdDiagonalUp, wdDiagonalDown}) {
    const TWatermarkMask turned = RotateMask(solid, DirectionAngle(d));
    const double c = std::cos(std::numbers::pi / 4);
    EXPECT_EQ(turned.Width, int(std::ceil(50 * c)) + 1) << int(d);
    EXPECT_EQ(turned.Height, int(std::ceil(50 * c)) + 1) << int(d);
    // The centre is covered, the corners are not; rising to the right means the top right end
    // is covered when turned up and the bottom right when turned down.
    EXPECT_EQ(At(turned, turned.Width / 2, turned.Height / 2), 255);
    EXPECT_EQ(At(turned, 0, 0), 0);
    const int near = 6, far = turned.Width - 7;
    const bool upward = d == wdDiagonalUp;
    EXPECT_GT(At(turned, far, upward ? near : far), 200) << int(d);
    EXPECT_EQ(At(turned, far, upward ? far : near), 0) << int(d);
  }
}

TEST(GlowMask, AveragesABoxAndBrightensIt) {
  TWatermarkMask dot{QByteArray(25, '\0'), 5, 5};
  dot.Bytes[12] = char(255);
  EXPECT_EQ(GlowMask(dot, 0).Bytes, dot.Bytes);
  const TWatermarkMask glow = GlowMask(dot, 1);
  // 255 / 9 * 2.4 = 68 inside the 3 x 3 box, 0 beyond.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(At(glow, x, y), std::abs(x - 2) <= 1 && std::abs(y - 2) <= 1 ? 68 : 0) << x << y;
  // Missing neighbours count as 0 and the divisor stays: a corner dot keeps the same weight.
  TWatermarkMask corner{QByteArray(25, '\0'), 5, 5};
  corner.Bytes[0] = char(255);
  EXPECT_EQ(At(GlowMask(corner, 1), 0, 0), 68);
}

TEST(BlendMask, MixesTheColourThroughTheMaskAndClipsAtTheEdges) {
  for (int bits : {8, 16}) {
    const int top = bits == 16 ? 65535 : 255;
    TExportBitmap bitmap = Grey(10, 10, bits, 0);
    BlendMask(bitmap, Solid(4, 4), 8, -2, 255, 255, 255, 1.0);
    EXPECT_EQ(Sample(bitmap, 9, 0), top) << bits;
    EXPECT_EQ(Sample(bitmap, 8, 1, 2), top) << bits;
    EXPECT_EQ(Sample(bitmap, 7, 0), 0) << bits;
    EXPECT_EQ(Sample(bitmap, 9, 2), 0) << bits;

    TWatermarkMask half{QByteArray(1, char(255)), 1, 1};
    BlendMask(bitmap, half, 0, 5, 100, 200, 0, 0.5);
    EXPECT_EQ(Sample(bitmap, 0, 5, 0), bits == 16 ? 12850 : 50) << bits;
    EXPECT_EQ(Sample(bitmap, 0, 5, 1), bits == 16 ? 25700 : 100) << bits;

    const TExportBitmap before = bitmap;
    BlendMask(bitmap, Solid(10, 10), 0, 0, 255, 255, 255, 0);
    EXPECT_TRUE(bitmap.Pixels == before.Pixels) << bits;
  }
}

TEST(ApplyWatermark, DrawsNothingWhereThereIsNothingToDraw) {
  TFixedRasterizer rasterizer{Solid(4, 4)};
  struct TCase {
    const char* Name;
    TWatermarkSettings Settings;
    int W, H;
  };
  TWatermarkSettings off = Stamp();
  off.Enabled = false;
  TWatermarkSettings clear = Stamp();
  clear.Opacity = 0;
  const TCase cases[] = {
      {"off", off, 50, 50},         {"blanks", Stamp(QStringLiteral("  \t ")), 50, 50},
      {"narrow", Stamp(), 7, 50},   {"low", Stamp(), 50, 7},
      {"opacity 0", clear, 50, 50},
  };
  for (const TCase& c : cases) {
    TExportBitmap bitmap = Grey(c.W, c.H, 8, 0);
    ApplyWatermark(bitmap, c.Settings, rasterizer.Function());
    EXPECT_EQ(bitmap.Pixels.count(char(255)), 0) << c.Name;
  }
  TExportBitmap bitmap = Grey(50, 50, 8, 0);
  ApplyWatermark(bitmap, Stamp(), {});
  EXPECT_EQ(bitmap.Pixels.count(char(255)), 0);
  rasterizer.Mask = {};
  ApplyWatermark(bitmap, Stamp(), rasterizer.Function());
  EXPECT_EQ(bitmap.Pixels.count(char(255)), 0);
}

TEST(ApplyWatermark, SizesTheTextByTheShortSideAndPlacesIt) {
  TFixedRasterizer rasterizer{Solid(6, 4)};
  TExportBitmap small = Grey(8, 8, 8, 0);
  TWatermarkSettings s = Stamp();
  ApplyWatermark(small, s, rasterizer.Function());
  EXPECT_EQ(rasterizer.Heights.back(), 8);
  // Bottom right with margin 0: the mask's corner on the picture's corner.
  EXPECT_EQ(Sample(small, 7, 7), 255);
  EXPECT_EQ(Sample(small, 2, 4), 255);
  EXPECT_EQ(Sample(small, 1, 7), 0);
  EXPECT_EQ(Sample(small, 7, 3), 0);

  TExportBitmap large = Grey(6000, 4000, 8, 0);
  ApplyWatermark(large, s, rasterizer.Function());
  EXPECT_EQ(rasterizer.Heights.back(), 160);

  // The halo reaches h / 16 = 10 pixels beyond a mask drawn at 160, darkening white.
  TExportBitmap white = Grey(6000, 4000, 8, 255);
  s.Shadow = true;
  s.Place = wpCenter;
  rasterizer.Mask = Solid(100, 100);
  rasterizer.Mask.Bytes.fill('\0');
  for (int y = 30; y < 70; ++y)
    for (int x = 30; x < 70; ++x)
      rasterizer.Mask.Bytes[y * 100 + x] = char(255);
  ApplyWatermark(white, s, rasterizer.Function());
  const int ox = (6000 - 100) / 2, oy = (4000 - 100) / 2;
  EXPECT_EQ(Sample(white, ox + 50, oy + 50), 255);  // the text itself, white on the halo
  EXPECT_LT(Sample(white, ox + 25, oy + 50), 255);  // 5 pixels out: darkened
  EXPECT_LT(Sample(white, ox + 21, oy + 50), 255);  // 9 pixels out
  EXPECT_EQ(Sample(white, ox + 19, oy + 50), 255);  // 11 pixels out: untouched
}

TEST(ApplyWatermark, AMaskLargerThanThePictureStaysCentred) {
  TWatermarkMask mask{QByteArray(30 * 20, '\0'), 30, 20};
  mask.Bytes[10 * 30 + 15] = char(255);  // the mask's centre pixel (15, 10)
  TFixedRasterizer rasterizer{mask};
  TExportBitmap bitmap = Grey(10, 10, 16, 0);
  TWatermarkSettings s = Stamp();
  s.Place = wpCenter;
  ApplyWatermark(bitmap, s, rasterizer.Function());
  EXPECT_EQ(Sample(bitmap, 5, 5), 65535);
  EXPECT_EQ(bitmap.Pixels.count(char(255)), 6);  // one pixel, three 16-bit samples
}

TEST(ApplyWatermark, TilingStopsAfterSixHundredStamps) {
  TFixedRasterizer rasterizer{Solid(1, 1)};
  TWatermarkSettings s = Stamp();
  s.Tiled = true;
  // Stamps of 1 x 1 with a gap of 0: one per pixel, rows of 1000 from y = 0, odd rows shifted.
  TExportBitmap bitmap = Grey(1000, 1000, 8, 0);
  ApplyWatermark(bitmap, s, rasterizer.Function());
  EXPECT_EQ(bitmap.Pixels.count(char(255)), 600 * 3);
  EXPECT_EQ(Sample(bitmap, 0, 0), 255);
  EXPECT_EQ(Sample(bitmap, 599, 0), 255);
  EXPECT_EQ(Sample(bitmap, 600, 0), 0);
  EXPECT_EQ(Sample(bitmap, 0, 1), 0);
}

TEST(TextRasterizer, DrawsTheTextInsideAnEmptyFrame) {
  const TWatermarkMask mask =
      DrawMask(QStringLiteral("Kelvo"), QStringLiteral("DejaVu Sans"), false, false, 160);
  ASSERT_GT(mask.Width, 40);
  ASSERT_GT(mask.Height, 160);
  ASSERT_EQ(mask.Bytes.size(), qsizetype(mask.Width) * mask.Height);
  int inside = 0;
  for (int y = 0; y < mask.Height; ++y)
    for (int x = 0; x < mask.Width; ++x) {
      const bool frame = x < 20 || y < 20 || x >= mask.Width - 20 || y >= mask.Height - 20;
      if (frame)
        ASSERT_EQ(At(mask, x, y), 0) << x << "," << y;
      else
        inside += At(mask, x, y) == 255;
    }
  EXPECT_GT(inside, 1000);
  EXPECT_TRUE(
      DrawMask(QString(), QStringLiteral("DejaVu Sans"), false, false, 160).Bytes.isEmpty());

  // A worker draws the same mask while the main thread waits for it without running its loop.
  const TTextRasterizer rasterizer = FmxTextRasterizer();
  std::future<TWatermarkMask> worker = std::async(std::launch::async, [&] {
    return rasterizer(QStringLiteral("Kelvo"), QStringLiteral("DejaVu Sans"), false, false, 160);
  });
  const TWatermarkMask fromWorker = worker.get();
  EXPECT_EQ(fromWorker.Width, mask.Width);
  EXPECT_EQ(fromWorker.Height, mask.Height);
  EXPECT_TRUE(fromWorker.Bytes == mask.Bytes);
}
