/*
 * Checks the way from 8-bit sRGB pixels to a finished edited picture. The first half holds
 * LinearFromBgra, which turns pictures upright and converts them to 16-bit linear ProPhoto,
 * against Qt's own rotation and against the formula written out. The second half holds
 * RenderEditedPicture as the reference: drawing in bands of rows, and drawing while the source is
 * still being read, must give the same bytes as it does. A small GPU renderer in place of a real
 * one shows when drawing goes to it and when it falls back to the processor.
 */
#include "photo/EditedPicture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/Masks.h"
#include "engine/MasksJson.h"
#include "photo/GpuRenderer.h"
#include "photo/ViewRender.h"

namespace {

// A picture whose every pixel has its own colour: R = 10 x, G = 10 y, B = 7.
QImage Pattern(int w, int h) {
  // Ten per step keeps neighbours well apart. Colours stay distinct only up to 26 pixels a side,
  // as 10 * 25 = 250 still fits a byte.
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, qRgb(10 * x, 10 * y, 7));
  return image;
}

// Passes the image's own bytes per line, since rows may be padded. Left at 0, the native sizes
// fall back to the size of the turned picture.
ILinearImage FromImage(const QImage& image, int rotation, int nativeW = 0, int nativeH = 0) {
  return LinearFromBgra(image.constBits(), int(image.bytesPerLine()), image.width(), image.height(),
                        rotation, nativeW, nativeH);
}

// The sizes are compared first, so memcmp never runs past the end of a smaller image.
bool SamePixels(const TLinearImage& a, const TLinearImage& b) {
  return a.Width() == b.Width() && a.Height() == b.Height() &&
         std::memcmp(a.Pixels(), b.Pixels(), size_t(a.Bytes())) == 0;
}

TEST(LinearFromBgra, RefusesPicturesWithoutTwoPixelsEachWay) {
  const QImage wide = Pattern(5, 1), tall = Pattern(1, 5);
  EXPECT_EQ(FromImage(wide, 0), nullptr);
  EXPECT_EQ(FromImage(tall, 0), nullptr);
  // Five pixels of four bytes make the 20 bytes per line, so the missing pixels are the only
  // reason left to refuse this one.
  EXPECT_EQ(LinearFromBgra(nullptr, 20, 5, 5, 0, 0, 0), nullptr);
}

// Held against Qt's own turn of the same picture, converted unturned.
TEST(LinearFromBgra, TurnsThePictureUpright) {
  // Not square, so a quarter turn also shows in the size: 5 x 3 becomes 3 x 5.
  const QImage source = Pattern(5, 3);
  struct TCase {
    // Turn is the angle Rotation must come to: 450 is 90 after a full turn, -90 is 270, and 45,
    // not being a quarter turn, leaves the picture as it is.
    int Rotation, Turn;
  } cases[] = {{0, 0}, {90, 90}, {180, 180}, {270, 270}, {-90, 270}, {450, 90}, {45, 0}, {-720, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Rotation);
    const ILinearImage turned = FromImage(source, c.Rotation);
    const ILinearImage expected = FromImage(source.transformed(QTransform().rotate(c.Turn)), 0);
    ASSERT_NE(turned, nullptr);
    EXPECT_TRUE(SamePixels(*turned, *expected));
    // No native size was given, so it must follow the size after the turn, not the one before it.
    EXPECT_EQ(turned->NativeWidth(), turned->Width());
    EXPECT_EQ(turned->NativeHeight(), turned->Height());
  }
}

TEST(LinearFromBgra, KeepsTheNativeSizeGiven) {
  const ILinearImage image = FromImage(Pattern(6, 4), 0, 6000, 4000);
  EXPECT_EQ(image->Width(), 6);
  EXPECT_EQ(image->NativeWidth(), 6000);
  EXPECT_EQ(image->NativeHeight(), 4000);
  // One side of 0 makes the pair unusable, so even the given 6000 is dropped for the picture's own
  // 6.
  EXPECT_EQ(FromImage(Pattern(6, 4), 0, 6000, 0)->NativeWidth(), 6);
}

// sRGB primaries and greys against the published Bradford-adapted sRGB to ProPhoto matrix.
TEST(LinearFromBgra, ConvertsSrgbToLinearProPhoto) {
  // The three greys of each row stay equal because a grey keeps its colour through the matrix. 128
  // decodes as ((128 / 255 + 0.055) / 1.055) ^ 2.4 = 0.21586.
  struct TCase {
    QRgb Colour;
    double R, G, B;  // expected linear values
  } cases[] = {
      {qRgb(0, 0, 0), 0, 0, 0},
      {qRgb(128, 128, 128), 0.2158605, 0.2158605, 0.2158605},
      {qRgb(255, 0, 0), 0.5293, 0.0984, 0.0169},
      {qRgb(0, 255, 0), 0.3301, 0.8734, 0.1177},
      {qRgb(0, 0, 255), 0.1407, 0.0282, 0.8654},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(qRed(c.Colour) * 65536 + qGreen(c.Colour) * 256 + qBlue(c.Colour));
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(c.Colour);
    const ILinearImage linear = FromImage(image, 0);
    const quint16* p = linear->Pixels();
    // The expected values have four decimals, so about 39 of 65535 steps are allowed either way.
    EXPECT_NEAR(p[0], c.R * 65535, 0.0006 * 65535);
    EXPECT_NEAR(p[1], c.G * 65535, 0.0006 * 65535);
    EXPECT_NEAR(p[2], c.B * 65535, 0.0006 * 65535);
    // Black gets no tolerance: it must be exactly 0 in all three channels.
    if (c.Colour == qRgb(0, 0, 0)) {
      EXPECT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0);
    }
  }
  // White lands a hair above 1 in red after the matrix: clamped, never wrapped.
  QImage white(2, 2, QImage::Format_RGB32);
  white.fill(Qt::white);
  const ILinearImage linear = FromImage(white, 0);
  const quint16* p = linear->Pixels();
  // A sample that wrapped round would land near 0, far below this bound, while the few steps lost
  // to rounding stay above it.
  for (int k = 0; k < 3; ++k)
    EXPECT_GE(p[k], 65500) << k;
}

TEST(LinearFromBgra, EverySampleIsTheConversionWrittenOut) {
  // Every code in every channel, against the conversion written out: the decode in double stored
  // single, the single-precision matrix summed in double, times 65535 rounded halves to even.
  QImage image(256, 256, QImage::Format_RGB32);
  // Red runs through all codes along a row and green down a column. Blue does so within a row too,
  // since 7 is odd and its multiples reach all 256 remainders.
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      image.setPixel(x, y, qRgb(x, y, (x * 7 + y * 13) & 255));
  const ILinearImage linear = FromImage(image, 0);
  // The matrix is rounded to single precision first, because the samples are compared exactly and
  // the double one could tip a rounding the other way.
  const TMatrix3f m = ToSingle(SrgbToProPhoto);
  // Codes up to 10 take the straight part, as 10 / 255 = 0.0392 is below 0.04045, and from 11 on
  // the power applies. The trip through float drops the digits that a value stored single would
  // not have.
  const auto decode = [](int code) {
    const double c = code / 255.0;
    return double(float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4)));
  };
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const QRgb in = image.pixel(x, y);
      const double r = decode(qRed(in)), g = decode(qGreen(in)), b = decode(qBlue(in));
      for (int k = 0; k < 3; ++k) {
        // The sum is formed in double and rounded to single once. Summing in float would round at
        // each step and could end on a neighbouring value.
        const float v = float(double(m[k][0]) * r + double(m[k][1]) * g + double(m[k][2]) * b);
        // nearbyint follows the current rounding mode, by default halves to even. Clamping comes
        // before the cast, since a value above 65535 does not fit quint16.
        const double want = std::clamp(std::nearbyint(double(v) * 65535), 0.0, 65535.0);
        ASSERT_EQ(linear->Pixels()[(size_t(y) * 256 + x) * 3 + k], quint16(want))
            << x << ", " << y << " channel " << k;
      }
    }
}

// From 262144 pixels on the rows run in parallel; the result must be what the same rows give
// converted one by one (each row on its own is below the threshold).
TEST(LinearFromBgra, LargePictureMatchesItsRowsConvertedAlone) {
  // Twelve million pixels, far above the threshold, and not square, so that mixing up width and
  // height in the turn would show.
  QImage large(4000, 3000, QImage::Format_RGB32);
  for (int y = 0; y < large.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(large.scanLine(y));
    for (int x = 0; x < large.width(); ++x)
      line[x] = qRgb(x * 7 % 256, y * 13 % 256, (x ^ y) % 256);
  }
  const ILinearImage image = FromImage(large, 90);
  ASSERT_EQ(image->Width(), 3000);
  ASSERT_EQ(image->Height(), 4000);
  EXPECT_EQ(image->NativeWidth(), 3000);
  EXPECT_EQ(image->NativeHeight(), 4000);
  // Output row y of a 90-degree turn is source column y read bottom up.
  for (int y : {0, 1, 1999, 3999}) {
    SCOPED_TRACE(y);
    // Copies one source column and lets Qt turn it into a row of 3000 pixels, the way the whole
    // picture was turned.
    const QImage column = large.copy(y, 0, 1, 3000).transformed(QTransform().rotate(90));
    // The row is doubled because a picture of a single row is refused. Its 6000 pixels are still
    // far below the threshold.
    QImage twoRows(3000, 2, QImage::Format_RGB32);
    for (int x = 0; x < 3000; ++x) {
      twoRows.setPixel(x, 0, column.pixel(x, 0));
      twoRows.setPixel(x, 1, column.pixel(x, 0));
    }
    const ILinearImage alone = FromImage(twoRows, 0);
    // The offset counts samples, three to a pixel, while memcmp counts bytes, six to a pixel. Only
    // the first of the two equal rows is compared.
    EXPECT_EQ(std::memcmp(image->Pixels() + qint64(y) * 3000 * 3, alone->Pixels(), 3000 * 6), 0);
  }
}

// --- RenderEditedPicture ---

// A stand-in for the GPU renderer: ready or not, and drawing one colour or declining.
class TStandInGpu : public TGpuRenderer {
 public:
  TStandInGpu(bool ready, bool draws) : fReady(ready), fDraws(draws) {}
  bool Ready() const override { return fReady; }
  // Notes the call before it may decline, so the tests can tell a renderer that was not asked from
  // one that refused.
  bool Render(const ILinearImage&, double, double, double, quint8* dest, int pitch, int destW,
              int destH, quint32, const IDevelopLook&, const IGeometry&,
              const TDetailSettings* detail) override {
    ++Calls;
    SawDetail = detail != nullptr;
    if (!fDraws) return false;
    // Rows start pitch bytes apart, so they are filled one at a time.
    for (int j = 0; j < destH; ++j)
      FillPixels(reinterpret_cast<quint32*>(dest + j * pitch), destW, Drawn);
    return true;
  }
  // Opaque green, which the grey test image cannot give, so finding it proves that this renderer's
  // pixels were kept.
  static constexpr quint32 Drawn = 0xFF00FF00;
  int Calls = 0;
  bool SawDetail = false;

 private:
  bool fReady, fDraws;
};

// A mid-grey 60 x 40 image standing for a photo of nw x nh.
ILinearImage Grey(int nw = 6000, int nh = 4000) {
  // The 60 x 40 samples are all alike, so differences in the drawn pixels come from the edits. A
  // native side of 0 makes an image that rendering refuses.
  auto image = TLinearImage::Create(60, 40, nw, nh);
  std::fill(image->Pixels(), image->Pixels() + 60 * 40 * 3, quint16(12000));
  return image;
}

IEditState State(const TEditChanges& changes) {
  return EmptyEditState()->Apply(changes);
}

// Takes rows to be packed without padding. memcpy reads the four bytes without asking for an
// aligned address.
quint32 PixelAt(const QByteArray& bytes, int width, int x, int y) {
  quint32 v;
  std::memcpy(&v, bytes.constData() + (qsizetype(y) * width + x) * 4, 4);
  return v;
}

// The values it starts with are ones a correct render does not leave: a size of -1, and GpuDrew
// true although most calls pass no GPU. An output that was not set is thus noticed.
struct TRendered {
  bool Ok = false;
  QByteArray Bytes;
  int Width = -1, Height = -1;
  bool GpuDrew = true;
};

TRendered Render(const ILinearImage& linear, const IEditState& state, int maxSide,
                 TGpuRenderer* gpu = nullptr) {
  TRendered r;
  // Old content that must be gone afterwards, also when rendering fails, where the buffer has to
  // come back empty.
  r.Bytes = "stale";
  r.Ok = RenderEditedPicture(linear, state, DefaultWhiteBalance(), maxSide, r.Bytes, r.Width,
                             r.Height, gpu, &r.GpuDrew);
  return r;
}

TEST(RenderEditedPicture, SizesTheLongSideToMaxSide) {
  const IEditState exposure = State({TEditChange::Number("g.exposure", 1)});
  // Cuts a sixth from the left and right of 6000 x 4000, leaving 4000 x 4000, so both sides come
  // out at 256.
  const IEditState square =
      State({TEditChange::Number("g.cropL", 1.0 / 6), TEditChange::Number("g.cropR", 5.0 / 6)});
  // The short side is rounded to the nearest pixel: 8 * 4000 / 6000 = 5.33 gives 5, 100 * 4000 /
  // 6000 = 66.7 gives 67, and upright 256 * 4000 / 6000 = 170.7 gives 171.
  struct TCase {
    const char* Name;
    ILinearImage Linear;
    IEditState Edit;
    int MaxSide;
    bool Ok;
    int Width, Height;
  } cases[] = {
      {"below 8", Grey(), exposure, 7, false, 0, 0},
      {"8 across 6000 x 4000", Grey(), exposure, 8, true, 8, 5},
      {"2048", Grey(), exposure, 2048, true, 2048, 1365},
      {"empty state", Grey(), EmptyEditState(), 100, true, 100, 67},
      {"square crop", Grey(), square, 256, true, 256, 256},
      {"upright photo", Grey(4000, 6000), exposure, 256, true, 171, 256},
      {"no image", nullptr, exposure, 256, false, 0, 0},
      {"no state", Grey(), nullptr, 256, false, 0, 0},
      {"no native size", Grey(0, 4000), exposure, 256, false, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRendered r = Render(c.Linear, c.Edit, c.MaxSide);
    EXPECT_EQ(r.Ok, c.Ok);
    EXPECT_EQ(r.Width, c.Width);
    EXPECT_EQ(r.Height, c.Height);
    // Four bytes a pixel and no padding. For the refused cases this asks for an empty buffer.
    EXPECT_EQ(r.Bytes.size(), qsizetype(c.Width) * c.Height * 4);
    EXPECT_FALSE(r.GpuDrew);
  }
}

TEST(RenderEditedPicture, DrawsTheLookAndMasksButNoDetail) {
  const TEditChange exposure = TEditChange::Number("g.exposure", 1);
  // Full strength in the left fifth, none from the middle on.
  const TMask mask = NewMask(1, NewLinearComponent(0.2, 0.5, 0.5, 0.5, moAdd));
  const TEditChange masks = TEditChange::Json(MasksKey, MasksToJson({mask}));
  const TEditChange darken = TEditChange::Number("m1.exposure", -2);
  // At 60 pixels across, a drawn pixel matches one sample of the image, so the places looked at
  // below are easy to find: x = 2 lies in the left fifth and x = 50 past the middle.
  const TRendered plain = Render(Grey(), EmptyEditState(), 60);
  const TRendered brighter = Render(Grey(), State({exposure}), 60);
  const TRendered masked = Render(Grey(), State({exposure, masks, darken}), 60);
  const TRendered sharpened = Render(Grey(),
                                     State({exposure, TEditChange::Number("g.sharpAmount", 150),
                                            TEditChange::Number("g.noiseLum", 80)}),
                                     60);
  // The lowest byte of the pixel, its blue, is enough to compare brightness in a grey picture.
  EXPECT_GT(PixelAt(brighter.Bytes, 60, 30, 20) & 0xFF, PixelAt(plain.Bytes, 60, 30, 20) & 0xFF);
  // The mask darkens its side only.
  EXPECT_LT(PixelAt(masked.Bytes, 60, 2, 20) & 0xFF, PixelAt(brighter.Bytes, 60, 2, 20) & 0xFF);
  EXPECT_EQ(PixelAt(masked.Bytes, 60, 50, 20), PixelAt(brighter.Bytes, 60, 50, 20));
  // Sharpening and noise reduction are set high, yet not one byte may differ from the picture with
  // the exposure alone.
  EXPECT_EQ(sharpened.Bytes, brighter.Bytes);
}

// Bands of rows, each drawn into a buffer of its own, give the rows of the whole picture: with a
// straightened crop, a mask placed on the photo and grain, which all follow the position.
TEST(DrawEditedRows, BandsMakeTheWholePicture) {
  QImage photo(300, 200, QImage::Format_RGB32);
  // Red and green run from 0 to 255 across the whole width and height, and blue changes at each
  // step, so a row drawn from the wrong place shows.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x)
      photo.setPixel(x, y, qRgb(x * 255 / 299, y * 255 / 199, (x * 7 + y * 13) % 256));
  const ILinearImage linear = FromImage(photo, 0, 6000, 4000);
  const TMask mask = NewMask(1, NewRadialComponent(0.4, 0.6, 0.3, 0.2, moAdd));
  const IEditState state =
      State({TEditChange::Number("g.exposure", 0.5), TEditChange::Number("g.grainAmount", 40),
             TEditChange::Number("g.cropL", 0.1), TEditChange::Number("g.cropB", 0.85),
             TEditChange::Number("g.angle", 3), TEditChange::Json(MasksKey, MasksToJson({mask})),
             TEditChange::Number("m1.exposure", -1)});
  const TRendered whole = Render(linear, state, 500);
  ASSERT_TRUE(whole.Ok);
  TEditedDrawing drawing;
  // Planned once and drawn from many times: bands of any height must come from the same plan,
  // without state left by the band before.
  ASSERT_TRUE(PlanEditedDrawing(linear, state, DefaultWhiteBalance(), 500, drawing));
  EXPECT_EQ(drawing.Width, whole.Width);
  ASSERT_EQ(drawing.Height, whole.Height);
  const int pitch = drawing.Width * 4;
  // Single rows, a height that fits no round block size, a larger one, and the whole picture in
  // one go.
  for (const int band : {1, 7, 64, drawing.Height}) {
    SCOPED_TRACE(band);
    QByteArray banded;
    for (int first = 0; first < drawing.Height; first += band) {
      // The last band may be shorter, so its buffer is sized by end - first rather than by band.
      const int end = std::min(drawing.Height, first + band);
      QByteArray rows(qsizetype(end - first) * pitch, '\0');
      // The pointer is that of row first, not of the picture's top, so the rows go to the start of
      // the band's own buffer.
      DrawEditedRows(drawing, first, end, reinterpret_cast<quint8*>(rows.data()), pitch);
      banded += rows;
    }
    EXPECT_EQ(banded, whole.Bytes);
  }
}

// Drawn while the picture is still being read, a block of rows at a time, the picture is the one
// drawn from the picture read whole: at its own size, enlarged, reduced, turned, and through a
// geometry, which reads it whole first. Each case has its own colours, so a row left unread cannot
// hold the right ones from an earlier case's freed image.
TEST(DrawEditedReading, DrawsWhatThePictureReadWholeGives) {
  const TMask mask = NewMask(1, NewRadialComponent(0.4, 0.6, 0.3, 0.2, moAdd));
  const TEditChanges look = {TEditChange::Number("g.exposure", 0.5),
                             TEditChange::Number("g.grainAmount", 40),
                             TEditChange::Json(MasksKey, MasksToJson({mask})),
                             TEditChange::Number("m1.exposure", -1)};
  // The crop and the angle are what bring a geometry into play. The other cases leave them out, so
  // that rows can be drawn as they are read.
  TEditChanges geometry = look;
  geometry.push_back(TEditChange::Number("g.cropL", 0.1));
  geometry.push_back(TEditChange::Number("g.angle", 3));
  // The photo is 300 pixels on its long side, so 300 draws it at its own size, 700 enlarges it and
  // 120 reduces it. Turned by 90 it stands 200 x 300, and 300 is its own size again.
  const struct TCase {
    const char* Name;
    int Rotation, MaxSide;
    TEditChanges Changes;
  } cases[] = {
      {"own size", 0, 300, look},      {"enlarged", 0, 700, look},
      {"reduced", 0, 120, look},       {"turned", 90, 300, look},
      {"upside down", 180, 256, look}, {"through a geometry", 0, 300, geometry},
  };
  int shift = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QImage photo(300, 200, QImage::Format_RGB32);
    // Moves the blue channel by 40 for each case, up to 240 in the sixth, so no two cases share
    // it.
    shift += 40;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x)
        photo.setPixel(x, y, qRgb(x * 255 / 299, y * 255 / 199, (x * 7 + y * 13 + shift) % 256));
    // The native size is that of the upright picture, so a quarter turn swaps its sides. The half
    // turn keeps them.
    const bool sideways = c.Rotation == 90;
    const int nw = sideways ? 4000 : 6000, nh = sideways ? 6000 : 4000;
    const IEditState state = State(c.Changes);
    TBgraLinear source(photo.constBits(), int(photo.bytesPerLine()), 300, 200, c.Rotation, nw, nh);
    TEditedDrawing drawing;
    // The plan is made from the source's image before its rows are read. It needs the sizes and
    // settings, and the pixels follow during the drawing below.
    ASSERT_TRUE(PlanEditedDrawing(source.Image(), state, DefaultWhiteBalance(), c.MaxSide, drawing));
    QByteArray read(qsizetype(drawing.Width) * drawing.Height * 4, '\0');
    DrawEditedReading(drawing, source, reinterpret_cast<quint8*>(read.data()), drawing.Width * 4);
    // The same photo converted completely first and then rendered, as the picture to match.
    const TRendered whole = Render(FromImage(photo, c.Rotation, nw, nh), state, c.MaxSide);
    ASSERT_TRUE(whole.Ok);
    EXPECT_EQ(read, whole.Bytes);
  }
}

TEST(RenderEditedPicture, DrawsOnTheGpuOnlyWhenItIsReadyAndDraws) {
  const IEditState state = State({TEditChange::Number("g.exposure", 1)});
  // The drawing without a GPU, which is what the two cases that fall back must give byte for byte.
  const TRendered processor = Render(Grey(), state, 64);
  // Calls is how often Render must be asked: not at all while the renderer is not ready, once when
  // it declines and once when it draws.
  struct TCase {
    const char* Name;
    bool Ready, Draws;
    int Calls;
    bool Drew;
  } cases[] = {
      {"not ready", false, true, 0, false},
      {"declines", true, false, 1, false},
      {"draws", true, true, 1, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TStandInGpu gpu(c.Ready, c.Draws);
    const TRendered r = Render(Grey(), state, 64, &gpu);
    // Declining is no failure: the processor draws instead, and the caller still gets its picture.
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(gpu.Calls, c.Calls);
    // The detail settings are left out on this path as well. In the case that is not ready, Render
    // is not called and the flag keeps its first value.
    EXPECT_FALSE(gpu.SawDetail);
    EXPECT_EQ(r.GpuDrew, c.Drew);
    if (c.Drew)
      EXPECT_EQ(PixelAt(r.Bytes, r.Width, 10, 10), TStandInGpu::Drawn);
    else
      EXPECT_EQ(r.Bytes, processor.Bytes);
  }
}

}  // namespace
