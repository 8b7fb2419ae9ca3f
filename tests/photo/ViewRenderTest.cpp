/*
 * Checks the view renderer by drawing small synthetic photos into a padded byte frame and
 * comparing the pixels with expected codes or with a slow second implementation written in the
 * test. Random sources, looks and geometries go through both, and equality is exact, so the
 * rounding steps of the reference are part of what is tested. A recording look shows which photo
 * positions reach a look, and with what zoom. Sampling once and developing several times must give
 * the same bytes as a direct render.
 */
#include "photo/ViewRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "engine/MaskedLook.h"
#include "engine/MasksJson.h"
#include "tests/engine/LookFixtures.h"

namespace {

// Opaque and not a grey, so a background pixel can't be mistaken for any grey a test expects.
constexpr quint32 Back = 0xFF123456;
constexpr quint8 Padding = 0xAB;

// A source of w x h pixels standing for a photo of nw x nh, every pixel (r, g, b).
ILinearImage Flat(int w, int h, int nw, int nh, quint16 r, quint16 g, quint16 b) {
  auto image = TLinearImage::Create(w, h, nw, nh);
  quint16* p = image->Pixels();
  for (qint64 i = 0; i < qint64(w) * h; ++i, p += 3)
    p[0] = r, p[1] = g, p[2] = b;
  return image;
}

ILinearImage Random(TRandom& rnd, int w, int h, int nw, int nh) {
  auto image = TLinearImage::Create(w, h, nw, nh);
  // About one sample in seven is forced to 0 or 65535, so that clamping and full-range
  // interpolation occur in nearly every image; the rest take the top 16 bits of the random number.
  for (qint64 i = 0; i < qint64(w) * h * 3; ++i) {
    const uint64_t v = rnd.Next();
    // Mostly smooth values, some at the ends.
    image->Pixels()[i] = v % 7 == 0 ? quint16(v % 2 ? 65535 : 0) : quint16(v >> 48);
  }
  return image;
}

// A destination with a few bytes of padding after every row, which no render may touch.
struct TFrame {
  TFrame(int w, int h) : W(w), H(h), Pitch(w * 4 + 12), Bytes(size_t(Pitch) * size_t(h), Padding) {}
  quint32 At(int i, int j) const {
    quint32 v;
    // Copied rather than read through a cast pointer, which keeps the access valid for a byte
    // buffer of any alignment.
    std::memcpy(&v, Bytes.data() + size_t(j) * Pitch + size_t(i) * 4, 4);
    return v;
  }
  // Scans from the end of the pixels to the pitch in every row. With W = 0 the whole buffer counts
  // as padding, so the check then proves that nothing at all was written.
  bool PaddingKept() const {
    for (int j = 0; j < H; ++j)
      for (int k = W * 4; k < Pitch; ++k)
        if (Bytes[size_t(j) * Pitch + size_t(k)] != Padding) return false;
    return true;
  }
  void Render(const ILinearImage& source, double zoom, double ox, double oy,
              const IDevelopLook& look = nullptr, const IGeometry& geometry = nullptr) {
    RenderLinearView(source, zoom, ox, oy, Bytes.data(), Pitch, W, H, Back, look, geometry);
  }
  // The same through a sampled view, developed with each look in turn; the frame gets the last.
  void SampleAndDevelop(const ILinearImage& source, double zoom, double ox, double oy,
                        const std::vector<IDevelopLook>& looks, const IGeometry& geometry) {
    // One sampled view serves all the looks. If developing changed it, or left pixels of an
    // earlier look in the frame, the final bytes would differ from a direct render with the last
    // look.
    const TSampledView sampled = SampleLinearView(source, zoom, ox, oy, W, H, Back, geometry);
    for (const IDevelopLook& look : looks)
      DevelopSampledView(sampled, Bytes.data(), Pitch, look);
  }
  // Bytes is sized from Pitch, and members are initialised in declaration order, so Pitch must
  // stay declared before Bytes.
  int W, H, Pitch;
  std::vector<quint8> Bytes;
};

// Opaque 0xAARRGGBB with the same code in each colour byte: 188 gives 0xFFBCBCBC. The code must
// not exceed 255, or it would spill into the next channel.
quint32 Grey(quint32 v) {
  return 0xFF000000u | v << 16 | v << 8 | v;
}

// Counts the pixels it is asked for and keeps their positions, changing nothing.
class TSpyLook final : public TLook {
 public:
  void Process(float&, float&, float&) const override {}
  void ProcessAt(float x, float y, float&, float&, float&, float viewZoom) const override {
    // Allows calls from several threads at once. The order of Calls is then not fixed, so a test
    // must sort or search the list, and read it only after the render has returned.
    std::lock_guard lock(fMutex);
    Calls.push_back({x, y, viewZoom});
  }
  struct TCall {
    float X, Y, Zoom;
  };
  mutable std::vector<TCall> Calls;

 private:
  mutable std::mutex fMutex;
};

// The view written straight from its definition, one pixel at a time through ProcessAt.
class TReference {
 public:
  TReference() {
    const double toXyz[3][3] = {
        {0.7976749, 0.1351917, 0.0313534}, {0.2880402, 0.7118741, 0.0000857}, {0.0, 0.0, 0.82521}};
    const double toSrgb[3][3] = {{3.1338561, -1.6168667, -0.4906146},
                                 {-0.9787684, 1.9161415, 0.033454},
                                 {0.0719453, -0.2289914, 1.4052427}};
    // Multiplies toSrgb by toXyz, so a colour goes to XYZ first and then to linear sRGB. The sum
    // is kept in double and rounded to float once, as rounding between steps could change the last
    // bits and with them an output code.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double sum = 0;
        for (int k = 0; k < 3; ++k)
          sum += toSrgb[i][k] * toXyz[k][j];
        fMatrix[i][j] = float(sum);
      }
  }

  quint32 Pixel(const TLinearImage& src, double zoom, double ox, double oy, int i, int j,
                const TLook* look, const TGeometry* geometry) const {
    // The picture's extent is the geometry's output size when there is one, otherwise the photo's
    // native size; the size of the source image itself plays no part here.
    const double pw = geometry ? geometry->OutputWidth() : src.NativeWidth();
    const double ph = geometry ? geometry->OutputHeight() : src.NativeHeight();
    // A pixel belongs to the picture when its centre i + 0.5 lies from ox up to, but not
    // including, ox + pw * zoom. With ox = 2.5, pw = 4 and zoom 1 that is columns 2 to 5: the
    // centre of column 2 is exactly on the left edge and counts, that of column 6 is on the right
    // edge and doesn't.
    if (i < std::max(0.0, std::ceil(ox - 0.5)) || i >= std::ceil(ox + pw * zoom - 0.5) ||
        j < std::max(0.0, std::ceil(oy - 0.5)) || j >= std::ceil(oy + ph * zoom - 0.5))
      return Back;
    double sx = (i + 0.5 - ox) / zoom, sy = (j + 0.5 - oy) / zoom;
    if (geometry) {
      // OutputToSource writes its results into sx and sy, so the output position is copied first.
      const double outX = sx, outY = sy;
      geometry->OutputToSource(outX, outY, sx, sy);
      // A geometry can map an output pixel outside the photo. Up to half a native pixel beyond the
      // edge is still drawn, with Tap clamping to the border sample; farther out it is background
      // and the look isn't called.
      if (sx < -0.5 || sy < -0.5 || sx > src.NativeWidth() + 0.5 || sy > src.NativeHeight() + 0.5)
        return Back;
    }
    const double scaleX = double(src.Width()) / src.NativeWidth();
    const double scaleY = double(src.Height()) / src.NativeHeight();
    // zoom / scaleX is the number of screen pixels per source column. From 4 upwards both axes use
    // nearest sampling, even if the vertical scale differs slightly through rounding of the source
    // size.
    const bool nearest = zoom / scaleX >= 4;
    int x0, x1, wx, y0, y1, wy;
    Tap(sx * scaleX, src.Width(), nearest, x0, x1, wx);
    Tap(sy * scaleY, src.Height(), nearest, y0, y1, wy);
    float c[3];
    for (int k = 0; k < 3; ++k) {
      const auto at = [&](int y, int x) {
        return int(src.Pixels()[(y * src.Width() + x) * 3 + k]);
      };
      // Interpolates across, then down, in integers, and each division by 256 drops the fraction.
      // Halfway between 0 and 65535 this gives 65535 * 128 / 256 = 32767. Merging the divisions
      // into one would keep bits that are dropped here and change some results.
      const int top = (at(y0, x0) * (256 - wx) + at(y0, x1) * wx) / 256;
      const int bottom = (at(y1, x0) * (256 - wx) + at(y1, x1) * wx) / 256;
      c[k] = float((top * (256 - wy) + bottom * wy) / 256) * (1.0f / 65535);
    }
    // The look gets the position in native photo pixels, after the geometry and before scaling to
    // the source size, so its result doesn't depend on which size was sampled.
    if (look) look->ProcessAt(float(sx), float(sy), c[0], c[1], c[2], float(zoom));
    quint32 out = 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
      // Products and sum are in double with a single rounding to float at the end; the order of
      // these steps decides the last bit that Encode sees.
      const float v = float(double(fMatrix[k][0]) * c[0] + double(fMatrix[k][1]) * c[1] +
                            double(fMatrix[k][2]) * c[2]);
      out |= quint32(Encode(v)) << (16 - 8 * k);
    }
    return out;
  }

 private:
  // Gives two sample indices and the weight of the second in 256ths. Sample k has its centre at k
  // + 0.5, hence the shift: s = 3.25 gives t = 2.75, so samples 2 and 3 with w = 192. Near an edge
  // both indices clamp to the same sample and the weight no longer matters. The size must be at
  // least 1.
  static void Tap(double s, int size, bool nearest, int& i0, int& i1, int& w) {
    const auto clamp = [size](double v) { return int(std::clamp(v, 0.0, double(size - 1))); };
    if (nearest) {
      // No half-pixel shift here: sample k covers the positions from k up to k + 1, so floor alone
      // finds it.
      i0 = i1 = clamp(std::floor(s));
      w = 0;
      return;
    }
    const double t = s - 0.5, f = std::floor(t);
    i0 = clamp(f);
    i1 = clamp(f + 1);
    w = int(std::clamp(std::nearbyint((t - f) * 256), 0.0, 256.0));
  }

  static int Encode(float v) {
    // Written as a negated comparison so that NaN gives 0 too, along with zero and negative
    // values. Infinity is caught by the next test.
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    // The value is first rounded to a step of 1/8192, and only then put through the sRGB curve.
    // 32768 / 65535 becomes 4096 / 8192 = 0.5, the curve gives about 0.7354, and times 255 that
    // rounds to 188.
    const double x = std::nearbyint(v * 8192.0) / 8192;
    const double e = x <= 0.0031308 ? x * 12.92 : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
    return int(std::clamp(std::nearbyint(e * 255), 0.0, 255.0));
  }

  float fMatrix[3][3];
};

TEditChange Num(const char* key, double value) {
  return TEditChange::Number(key, value);
}

// A look of the kinds renderers get: none, global, or masked with red eye.
IDevelopLook RandomLook(TRandom& rnd, int nw, int nh) {
  // Two of the four outcomes fall to the default, so half the looks are global, a quarter are
  // masked and a quarter are null. A caller that needs a look must draw again on null.
  switch (rnd.Next() % 4) {
    case 0:
      return nullptr;
    case 1: {
      TMask radial = NewMask(2, NewRadialComponent(0.5, 0.4, 0.3, 0.2, moAdd));
      radial.Invert = rnd.Chance(0.5);
      const TEditChanges changes = {
          Num("g.exposure", rnd.Uniform(-1, 1)),
          Num("g.grainAmount", rnd.Uniform(0, 80)),
          TEditChange::Json(
              MasksKey,
              MasksToJson({NewMask(1, NewLinearComponent(0.1, 0.1, 0.6, 0.7, moAdd)), radial})),
          Num("m1.exposure", rnd.Uniform(-2, 2)),
          Num("m2.saturation", rnd.Uniform(-80, 80)),
          TEditChange::Json(RedEyeKey, R"([{"x":0.4,"y":0.5,"r":0.1}])")};
      return CreateLookWithMasks(EmptyEditState()->Apply(changes), {}, nw, nh, TWhiteBalanceInfo{},
                                 rnd.Chance(0.5) ? 2 : 0);
    }
    default:
      return std::make_shared<const TDevelopLook>(RandomSettings(rnd));
  }
}

IGeometry RandomGeometry(TRandom& rnd, int nw, int nh) {
  // Null in about three rounds of ten, so tests that draw from here also cover rendering without a
  // geometry.
  if (rnd.Chance(0.3)) return nullptr;
  TGeometrySettings s;
  s.Rot90 = int(rnd.Next() % 4);
  s.FlipH = rnd.Chance(0.3);
  s.FlipV = rnd.Chance(0.3);
  if (rnd.Chance(0.6)) s.Angle = rnd.Uniform(-20, 20);
  if (rnd.Chance(0.4)) s.PerspV = rnd.Uniform(-60, 60);
  if (rnd.Chance(0.4)) s.PerspH = rnd.Uniform(-60, 60);
  if (rnd.Chance(0.5)) {
    s.HasCrop = true;
    s.Crop =
        Rect(rnd.Uniform(0, 0.3), rnd.Uniform(0, 0.3), rnd.Uniform(0.6, 1), rnd.Uniform(0.6, 1));
  }
  return CreateGeometry(nw, nh, s, rnd.Chance(0.3));
}

}  // namespace

TEST(ViewRender, EncodesGreysThroughTheSrgbCurve) {
  // The samples cover both parts of the curve: 100 falls in its linear part and gives 5, 11796 is
  // about 0.18 and gives 118, and 1 is so small that it rounds to step 0.
  const struct {
    quint16 Sample;
    quint32 Code;
  } cases[] = {{65535, 255}, {32768, 188}, {11796, 118}, {100, 5}, {1, 0}, {0, 0}};
  for (const auto& c : cases) {
    TFrame frame(1, 1);
    frame.Render(Flat(1, 1, 1, 1, c.Sample, c.Sample, c.Sample), 1, 0, 0);
    EXPECT_EQ(frame.At(0, 0), Grey(c.Code)) << c.Sample;
  }
  TFrame red(1, 1);
  // Pure red gives about 2.03, -0.23 and -0.01 after the matrix, so one pixel tests clamping at
  // both ends.
  red.Render(Flat(1, 1, 1, 1, 65535, 0, 0), 1, 0, 0);
  EXPECT_EQ(red.At(0, 0), 0xFFFF0000u);  // the negative matrix results clamp to 0
  EXPECT_EQ(GGamma[0], 0);
  // GammaSize is itself a valid index: the table has an entry for both 0 and 1.
  EXPECT_EQ(GGamma[GammaSize], 255);
}

// Whatever a look gives, every pixel encodes as the reference encodes it: the special values
// across a row wide enough for the vector path and its scalar tail.
TEST(ViewRender, EncodesEveryValueALookGivesAsTheReference) {
  static const float specials[] = {
      std::nanf(""), -std::nanf(""), INFINITY, -INFINITY,   1e30f,      -1e30f,     0,    -0.0f,
      1e-40f,        -1e-40f,        1,        0.99999994f, 1.0000001f, 0.0031308f, 0.5f, 2,
      -0.25f};
  class TSpecials final : public TLook {
   public:
    void Process(float&, float&, float&) const override {}
    void ProcessAt(float x, float y, float& r, float& g, float& b, float) const override {
      // At zoom 1 the truncated position is the pixel index. Each row starts 7 further into the 17
      // values, and 7 and 17 share no factor, so over 19 rows every column gets every special
      // value in red, whichever path handles that column. The other strides mix different values
      // within a pixel.
      const size_t n = std::size(specials), i = size_t(x) + size_t(y) * 7;
      r = specials[i % n], g = specials[(i / 3) % n], b = specials[(i * 5 + 1) % n];
    }
  };
  const auto look = std::make_shared<TSpecials>();
  const ILinearImage source = Flat(23, 19, 23, 19, 1000, 1000, 1000);
  TFrame frame(23, 19);
  frame.Render(source, 1, 0, 0, look);
  // The reference calls the same look at the same positions, so a difference can only come from
  // the matrix and the encoding.
  const TReference reference;
  for (int j = 0; j < frame.H; ++j)
    for (int i = 0; i < frame.W; ++i)
      ASSERT_EQ(frame.At(i, j), reference.Pixel(*source, 1, 0, 0, i, j, look.get(), nullptr))
          << i << ", " << j;
}

TEST(ViewRender, DrawsOnlyBackgroundWithoutAPicture) {
  const auto spy = std::make_shared<TSpyLook>();
  TGeometrySettings quarter;
  quarter.Rot90 = 1;
  const IGeometry turn = CreateGeometry(8, 6, quarter, false);
  struct TCase {
    const char* Name;
    ILinearImage Source;
    double Zoom;
    IGeometry Geometry;
  } cases[] = {
      {"no source", nullptr, 1, nullptr},
      {"zero width", TLinearImage::Create(0, 6, 8, 6), 1, nullptr},
      {"no native size", Flat(8, 6, 0, 6, 9, 9, 9), 1, nullptr},
      {"zero zoom", Flat(8, 6, 8, 6, 9, 9, 9), 0, nullptr},
      {"NaN zoom", Flat(8, 6, 8, 6, 9, 9, 9), std::nan(""), nullptr},
      {"geometry, no native size", Flat(8, 6, 8, 0, 9, 9, 9), 1, turn},
      {"geometry, zero zoom", Flat(8, 6, 8, 6, 9, 9, 9), 0, turn},
      {"picture off the frame", Flat(8, 6, 8, 6, 9, 9, 9), 1, nullptr},
  };
  for (const TCase& c : cases) {
    TFrame frame(5, 4);
    // At -100 the 8 pixel wide picture ends at -92, left of the frame: the input is valid but
    // there is nothing to draw.
    const double origin = std::string(c.Name) == "picture off the frame" ? -100 : 0;
    frame.Render(c.Source, c.Zoom, origin, 0, spy, c.Geometry);
    for (int j = 0; j < frame.H; ++j)
      for (int i = 0; i < frame.W; ++i)
        ASSERT_EQ(frame.At(i, j), Back) << c.Name;
    EXPECT_TRUE(frame.PaddingKept()) << c.Name;
    // The look must not run when nothing is drawn. The spy is shared by all the cases, so its list
    // has to stay empty throughout.
    EXPECT_TRUE(spy->Calls.empty()) << c.Name;
  }
  // A destination without pixels is left alone; the background alpha is forced.
  TFrame empty(0, 3);
  RenderLinearView(Flat(8, 6, 8, 6, 9, 9, 9), 1, 0, 0, empty.Bytes.data(), empty.Pitch, 0, 3, Back,
                   spy, nullptr);
  EXPECT_TRUE(empty.PaddingKept());
  TFrame clear(2, 2);
  RenderLinearView(nullptr, 1, 0, 0, clear.Bytes.data(), clear.Pitch, 2, 2, 0x00123456, nullptr,
                   nullptr);
  EXPECT_EQ(clear.At(1, 1), Back);
}

TEST(ViewRender, PicksNearestSamplingByTheHorizontalLevelScale) {
  // Half size, level columns alternating black and white: bilinear sampling shows in-between
  // values, nearest only the two ends.
  auto source = TLinearImage::Create(16, 4, 32, 8);
  // The width is even, so the parity of the running index is that of the column and all rows have
  // the same stripes.
  for (int i = 0; i < 16 * 4; ++i)
    for (int c = 0; c < 3; ++c)
      source->Pixels()[i * 3 + c] = i % 2 ? 65535 : 0;
  const struct {
    double Zoom;
    bool Nearest;
  } cases[] = {{0.5, false}, {1.99, false}, {2.0, true}, {3, true}};
  for (const auto& c : cases) {
    TFrame frame(40, 4);
    // The source is half size, so zoom 1.99 means 3.98 screen pixels per source column and zoom 2
    // exactly 4, where nearest begins. The origin -0.3 matters at zoom 0.5: each tap then lies 0.3
    // past a sample centre and blends two columns, while with origin 0 it would hit the centres
    // and show pure black and white.
    frame.Render(source, c.Zoom, -0.3, 0);
    bool between = false;
    for (int i = 0; i < frame.W; ++i) {
      const quint32 v = frame.At(i, 1) & 0xFF;
      between = between || (v != 0 && v != 255);
    }
    EXPECT_EQ(between, !c.Nearest) << c.Zoom;
  }
}

TEST(ViewRender, DrawsThePixelsWhoseCentresLieInThePicture) {
  const ILinearImage white = Flat(20, 4, 20, 4, 65535, 65535, 65535);
  const struct {
    double Origin;
    int First, End;  // picture columns
  } cases[] = {{10.4, 10, 30}, {10.6, 11, 31}, {-5, 0, 15}, {0, 0, 20}};
  for (const auto& c : cases) {
    TFrame frame(40, 6);
    // The vertical origin 1 puts the four picture rows at 1 to 4, leaving rows 0 and 5 of the
    // frame as background.
    frame.Render(white, 1, c.Origin, 1);
    for (int i = 0; i < frame.W; ++i) {
      const bool inside = i >= c.First && i < c.End;
      EXPECT_EQ(frame.At(i, 2), inside ? Grey(255) : Back) << c.Origin << " column " << i;
    }
    EXPECT_EQ(frame.At(15, 0), Back);  // above the picture
    EXPECT_EQ(frame.At(15, 5), Back);  // below
    EXPECT_TRUE(frame.PaddingKept());
  }
}

TEST(ViewRender, TheLookGetsNativePositionsAndTheZoom) {
  const auto spy = std::make_shared<TSpyLook>();
  TFrame frame(12, 10);
  // A half-size source of a 100 x 80 photo at zoom 0.25 from (3, 2): columns 3 to 11, rows 2 to 9.
  frame.Render(Flat(50, 40, 100, 80, 9, 9, 9), 0.25, 3, 2, spy);
  // Pairs are (y, x), so the row by row order of expected is already sorted and only seen needs
  // sorting. Equal lists also prove one call per drawn pixel, 8 * 9 = 72 in all. Exact comparison
  // works because the positions 2, 6, 10 and so on are whole numbers.
  std::vector<std::pair<float, float>> expected, seen;
  for (int j = 2; j < 10; ++j)
    for (int i = 3; i < 12; ++i)
      expected.push_back({float((j + 0.5 - 2) / 0.25), float((i + 0.5 - 3) / 0.25)});
  for (const TSpyLook::TCall& call : spy->Calls) {
    seen.push_back({call.Y, call.X});
    // The zoom is relative to the native photo: 0.25 as passed in, not the 0.5 that applies to the
    // half-size source.
    EXPECT_EQ(call.Zoom, 0.25f);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, expected);
}

TEST(ViewRender, TheGeometryMapsToSourcePositionsAndLeavesUncoveredCornersEmpty) {
  TGeometrySettings straighten;
  straighten.Angle = 12;
  const IGeometry geometry = CreateGeometry(60, 40, straighten, true);  // the whole canvas
  ASSERT_TRUE(geometry);
  const auto spy = std::make_shared<TSpyLook>();
  TFrame frame(60, 40);
  frame.Render(Flat(60, 40, 60, 40, 65535, 65535, 65535), 1, 0, 0, spy, geometry);
  EXPECT_EQ(frame.At(0, 0), Back);  // an uncovered corner inside the output
  EXPECT_EQ(frame.At(59, 39), Back);
  EXPECT_EQ(frame.At(30, 20), Grey(255));
  ASSERT_FALSE(spy->Calls.empty());
  for (const TSpyLook::TCall& call : spy->Calls) {
    // The half-pixel margin around the photo is the limit: a position beyond it is background and
    // must not reach the look.
    EXPECT_GE(call.X, -0.5f);
    EXPECT_LE(call.X, 60.5f);
  }
  // A quarter turn: output pixel (i, j) shows source (j, H - i) and the look gets that point.
  TGeometrySettings turn;
  turn.Rot90 = 1;
  const auto spyTurn = std::make_shared<TSpyLook>();
  TFrame turned(40, 60);
  turned.Render(Flat(60, 40, 60, 40, 9, 9, 9), 1, 0, 0, spyTurn,
                CreateGeometry(60, 40, turn, false));
  // A quarter turn covers its whole output, so every pixel of the 40 x 60 frame reaches the look.
  ASSERT_EQ(spyTurn->Calls.size(), size_t(40 * 60));
  double sx, sy;
  // The expected point for the top left pixel comes from the geometry itself, so the test holds
  // for either direction of turning. Both sides round the same doubles to float, which allows an
  // exact match.
  CreateGeometry(60, 40, turn, false)->OutputToSource(0.5, 0.5, sx, sy);
  bool found = false;
  for (const TSpyLook::TCall& call : spyTurn->Calls)
    found = found || (call.X == float(sx) && call.Y == float(sy));
  EXPECT_TRUE(found);
}

// Both branches against the reference, byte for byte, over random looks, geometries, zooms
// (nearest and bilinear), fractional origins and sources smaller than their photo.
TEST(ViewRender, EqualsThePixelByPixelReference) {
  TRandom rnd(20);
  const TReference reference;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const int nw = 20 + int(rnd.Next() % 60), nh = 16 + int(rnd.Next() % 50);
    const int level = int(rnd.Next() % 3);  // 1, 1/2 or 1/4 size
    // The shift drops the remainder, so the source scale is often not exactly 1/2 or 1/4: a width
    // of 21 becomes 10, and the scales across and down can differ.
    const ILinearImage source =
        Random(rnd, std::max(1, nw >> level), std::max(1, nh >> level), nw, nh);
    const IDevelopLook look = RandomLook(rnd, nw, nh);
    const IGeometry geometry = RandomGeometry(rnd, nw, nh);
    // Uniform in the logarithm, so small zooms are drawn as often as large ones. Nearest sampling
    // comes mainly from the reduced sources: at 1/4 size it starts at about zoom 1.
    const double zoom = std::exp(rnd.Uniform(std::log(0.05), std::log(4)));
    TFrame frame(1 + int(rnd.Next() % 70), 1 + int(rnd.Next() % 50));
    // The origin ranges from the picture just left of or above the frame to just right of or below
    // it, so partly covered frames and empty ones both occur.
    const double ox = rnd.Uniform(-nw * zoom, frame.W), oy = rnd.Uniform(-nh * zoom, frame.H);
    frame.Render(source, zoom, ox, oy, look, geometry);
    ASSERT_TRUE(frame.PaddingKept());
    for (int j = 0; j < frame.H; ++j)
      for (int i = 0; i < frame.W; ++i)
        ASSERT_EQ(frame.At(i, j),
                  reference.Pixel(*source, zoom, ox, oy, i, j, look.get(), geometry.get()))
            << i << ", " << j << " zoom " << zoom << " origin " << ox << ", " << oy;
  }
}

// Wide frames over every kind of tap (edge clamps, bilinear, nearest), without a geometry, against
// the reference; with a look when withLook.
void ExpectWideRowsEqualTheReference(std::uint32_t seed, int rounds, bool withLook) {
  TRandom rnd(seed);
  const TReference reference;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    const int nw = 40 + int(rnd.Next() % 400), nh = 8 + int(rnd.Next() % 40);
    const int level = int(rnd.Next() % 3);
    const ILinearImage source =
        Random(rnd, std::max(1, nw >> level), std::max(1, nh >> level), nw, nh);
    IDevelopLook look;
    // Draws again until the look isn't null. Without withLook the loop doesn't run and the look
    // stays null.
    while (withLook && !look)
      look = RandomLook(rnd, nw, nh);
    const double zoom = std::exp(rnd.Uniform(std::log(0.2), std::log(12)));
    TFrame frame(8 + int(rnd.Next() % 400), 1 + int(rnd.Next() % 6));
    // Keeps at least half the picture's width right of the frame's left edge, and the picture's
    // left edge within the left half of the frame, so there are picture columns to test in each
    // round. The top is never below row 0.
    const double ox = rnd.Uniform(-nw * zoom / 2, frame.W / 2.0), oy = rnd.Uniform(-nh * zoom, 0);
    frame.Render(source, zoom, ox, oy, look);
    ASSERT_TRUE(frame.PaddingKept());
    for (int j = 0; j < frame.H; ++j)
      for (int i = 0; i < frame.W; ++i)
        ASSERT_EQ(frame.At(i, j), reference.Pixel(*source, zoom, ox, oy, i, j, look.get(), nullptr))
            << i << ", " << j << " zoom " << zoom << " origin " << ox << ", " << oy;
  }
}

// Without a look or a geometry whole rows go eight pixels at a time where the processor allows.
TEST(ViewRender, RowsWithoutALookEqualThePixelByPixelReference) {
  ExpectWideRowsEqualTheReference(57, 40, false);
}

// With a look they are sampled and encoded eight at a time, the look between the two.
TEST(ViewRender, WideRowsThroughALookEqualThePixelByPixelReference) {
  ExpectWideRowsEqualTheReference(91, 24, true);
}

TEST(ViewRender, TheMatrixKeepsGreysNeutral) {
  // A grey has three equal components, so each output channel is that value times the sum of its
  // row. A sum other than 1 would tint or scale greys.
  for (const auto& row : GMatrix)
    EXPECT_NEAR(row[0] + row[1] + row[2], 1, 2e-6);
}

TEST(ViewRender, ASampledViewDevelopsToTheRenderedPicture) {
  // Sampled once and developed with several looks, every look gives the pixels its render gives:
  // with and without geometry, at every sampling and offset, and with no picture at all.
  TRandom rnd(21);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const int nw = 20 + int(rnd.Next() % 60), nh = 16 + int(rnd.Next() % 50);
    const int level = int(rnd.Next() % 3);
    const ILinearImage source =
        round == 0 ? nullptr
                   : Random(rnd, std::max(1, nw >> level), std::max(1, nh >> level), nw, nh);
    // Two independent looks, either of which may be null, so developing without a look is covered
    // both before and after another one.
    const std::vector<IDevelopLook> looks = {RandomLook(rnd, nw, nh), RandomLook(rnd, nw, nh)};
    const IGeometry geometry = RandomGeometry(rnd, nw, nh);
    const double zoom = std::exp(rnd.Uniform(std::log(0.05), std::log(8)));
    const int w = 1 + int(rnd.Next() % 70), h = 1 + int(rnd.Next() % 50);
    const double ox = rnd.Uniform(-nw * zoom, w), oy = rnd.Uniform(-nh * zoom, h);
    TFrame developed(w, h);
    developed.SampleAndDevelop(source, zoom, ox, oy, looks, geometry);
    ASSERT_TRUE(developed.PaddingKept());
    TFrame rendered(w, h);
    // Only the last look is rendered directly, since its pixels must have replaced those of the
    // first.
    rendered.Render(source, zoom, ox, oy, looks.back(), geometry);
    // Compares whole buffers, so the padding is included as well as the pixels.
    ASSERT_TRUE(developed.Bytes == rendered.Bytes);
  }
}
