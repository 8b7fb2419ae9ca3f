/*
 * Checks the export renderer against a slow second implementation written out here, and its
 * helpers against tables of expected numbers. ReferenceRender samples, develops, converts and
 * dithers one pixel at a time, and the renderer's bytes must equal its bytes exactly, so a change
 * to the sampling, look, output transform or dither has to be made on both sides. Other tests
 * cover size planning, dither statistics, thread independence, progress and cancelling, and the
 * detail pass on bitmaps. The last two hold the AVX2 row kernels to the scalar arithmetic and are
 * skipped on a processor without those instructions.
 */
#include "export/ExportRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <random>
#include <vector>

#include "engine/DevelopLook.h"
#include "engine/Geometry.h"
#include "engine/GeometrySettings.h"
#include "engine/MaskedLook.h"
#include "engine/MasksJson.h"
#include "export/ColorOut.h"
#include "export/OutputRowsAvx2.h"

// Qt's emit keyword would swallow TBB's function of that name.
#pragma push_macro("emit")
#undef emit
#include <tbb/task_arena.h>
#pragma pop_macro("emit")

namespace {

TEditChange Num(const QString& key, double value) {
  return TEditChange::Number(key, value);
}

// A noisy picture of w x h with the native size of nw x nh.
ILinearImage NoisyImage(int w, int h, int nw, int nh, unsigned seed = 7) {
  const auto image = TLinearImage::Create(w, h, nw, nh);
  // The standard fixes the sequence of mt19937 for a given seed, so the picture is the same on
  // each platform and run. The remainder keeps samples at 39999 or less, about 0.61 of full scale.
  std::mt19937 rnd(seed);
  for (qint64 i = 0; i < qint64(w) * h * 3; ++i)
    image->Pixels()[i] = quint16(rnd() % 40000);
  return image;
}

// One colour all over.
ILinearImage FlatImage(int w, int h, quint16 r, quint16 g, quint16 b) {
  const auto image = TLinearImage::Create(w, h, w, h);
  for (qint64 i = 0; i < qint64(w) * h; ++i) {
    image->Pixels()[i * 3] = r;
    image->Pixels()[i * 3 + 1] = g;
    image->Pixels()[i * 3 + 2] = b;
  }
  return image;
}

// The render written out pixel by pixel: bilinear sample of the level, the look through ProcessAt,
// the output transform and the hashed dither.
TExportBitmap ReferenceRender(const ILinearImage& level, const IEditState& state,
                              const TExportSettings& settings) {
  // Works in native pixels of the photo, while the level may be smaller. Both native sizes must be
  // above zero, as they are divisors below. There is no detail or sharpening step here, so only
  // states and settings without them can be compared with this result.
  const int nw = level->NativeWidth(), nh = level->NativeHeight();
  const IGeometry geometry = CreateGeometry(nw, nh, GeometrySettingsFromState(state, {}), false);
  const int gw = geometry ? geometry->OutputWidth() : nw;
  const int gh = geometry ? geometry->OutputHeight() : nh;
  const TExportSize size = PlanExportSize(nw, nh, state, settings);
  // Each axis has its own zoom, taken from the rounded size. At 205 x 137 out of 600 x 400 these
  // are 0.34167 and 0.3425; using one scale for both would shift the sample positions down the
  // picture.
  const double zx = double(size.Width) / gw, zy = double(size.Height) / gh;
  const IDevelopLook look = CreateLookWithMasks(state, {}, nw, nh, TWhiteBalanceInfo{});
  const TOutputTransform transform(settings.Space);
  const int bits = FormatHas16Bit(settings.Format) ? settings.BitDepth : 8;
  TExportBitmap out = NewExportBitmap(size.Width, size.Height, bits);
  const int lw = level->Width(), lh = level->Height();
  const auto sample = [&](int x, int y, int c) -> double {
    // Clamping repeats the edge pixels, which the four-point sample needs where a position falls
    // less than half a pixel from the border or outside the picture.
    x = std::clamp(x, 0, lw - 1);
    y = std::clamp(y, 0, lh - 1);
    return level->Pixels()[(size_t(y) * lw + x) * 3 + c];
  };
  for (int y = 0; y < size.Height; ++y)
    for (int x = 0; x < size.Width; ++x) {
      // Goes from the output pixel's centre to unscaled output coordinates; with a geometry, the
      // next step takes them on to native source coordinates.
      double px = (x + 0.5) / zx, py = (y + 0.5) / zy;
      if (geometry) geometry->OutputToSource(px, py, px, py);
      // The half pixel taken off puts whole numbers on the level's pixel centres. For output x = 0
      // at 205 of 600 wide, px is 1.463; on a level 300 wide fx is 0.232, so the sample is 77
      // percent pixel 0 and 23 percent pixel 1.
      const double fx = px * lw / nw - 0.5, fy = py * lh / nh - 0.5;
      // floor, not a plain cast, because fx can be negative at the border: -0.3 must give x0 = -1
      // and a weight of 0.7, where a cast would give 0 and a negative weight.
      const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
      const double tx = fx - x0, ty = fy - y0;
      float rgb[3];
      for (int c = 0; c < 3; ++c)
        rgb[c] = float(((sample(x0, y0, c) * (1 - tx) + sample(x0 + 1, y0, c) * tx) * (1 - ty) +
                        (sample(x0, y0 + 1, c) * (1 - tx) + sample(x0 + 1, y0 + 1, c) * tx) * ty) /
                       65535);
      // The look gets the native source position rather than the output one, so effects that
      // depend on place, such as masks, stay fixed to the photo under a crop or turn.
      if (look) look->ProcessAt(float(px), float(py), rgb[0], rgb[1], rgb[2]);
      quint16 v[3];
      transform.Convert(rgb[0], rgb[1], rgb[2], v[0], v[1], v[2]);
      for (int c = 0; c < 3; ++c) {
        const size_t i = (size_t(y) * size.Width + x) * 3 + c;
        if (bits == 16) {
          reinterpret_cast<quint16*>(out.Pixels.data())[i] = v[c];
          continue;
        }
        // The dither depends only on x, y and channel, so neither thread nor order of rows can
        // change it. The products wrap at 32 bits, which is well defined for unsigned values and
        // part of the result.
        quint32 hash = quint32(x) * 73856093u ^ quint32(y) * 19349663u ^ quint32(c) * 83492791u;
        hash ^= hash >> 13;
        hash *= 1274126177u;
        hash ^= hash >> 16;
        // Adds a fraction from 0 up to just under 1 before cutting to a whole number. A value of
        // 30000 is 116.73 in 8 bits, so about 73 percent of pixels become 117 and the rest 116.
        const float s = float(v[c] / 257.0 + (hash & 0xFFFF) / 65536.0);
        out.Pixels[qsizetype(i)] = char(std::min(255, int(s)));
      }
    }
  return out;
}

// Passes the same default white balance info that ReferenceRender gives its look; the two must
// agree or the comparisons fail.
TExportBitmap Render(const ILinearImage& image, const IEditState& state,
                     const TExportSettings& settings, const TExportProgress& progress = {}) {
  return RenderExport(image, state, TWhiteBalanceInfo{}, settings, {}, progress);
}

IEditState StateWithGeometry(const TGeometrySettings& geometry) {
  return EmptyEditState()->Apply(GeometryChanges(geometry));
}

TExportSettings Resized(bool resize, int longSide) {
  TExportSettings settings;
  settings.Resize = resize;
  settings.LongSide = longSide;
  return settings;
}

}  // namespace

TEST(PlanExportSize, ShrinksToTheLongSideAndNeverEnlarges) {
  struct TCase {
    int NW, NH;
    IEditState State;
    bool Resize;
    int LongSide;
    int W, H;
  };
  TGeometrySettings square;
  square.HasCrop = true;
  // The four numbers are left, top, right and bottom: (0.75 - 0.25) * 6000 = 3000 wide and 0.75 *
  // 4000 = 3000 high.
  square.Crop = Rect(0.25, 0, 0.75, 0.75);  // 3000 x 3000 of 6000 x 4000
  TGeometrySettings turned;
  // A quarter turn swaps the sides to 4000 x 6000, so the long side limits the height: at 1500 the
  // width is 4000 * 1500 / 6000 = 1000.
  turned.Rot90 = 1;
  // The short side is rounded and held to at least 1: 4000 * 2048 / 6000 = 1365.33 gives 1365, and
  // 4 * 100 / 6000 = 0.07 gives 1. A photo of 0 x 0 also plans as 1 x 1, although RenderExport
  // refuses to render it.
  const TCase cases[] = {
      {6000, 4000, nullptr, false, 2048, 6000, 4000},
      {6000, 4000, nullptr, true, 2048, 2048, 1365},
      {6000, 4000, nullptr, true, 8000, 6000, 4000},
      {6000, 4000, StateWithGeometry(square), true, 1000, 1000, 1000},
      {4000, 6000, EmptyEditState(), true, 1500, 1000, 1500},
      {6000, 4000, StateWithGeometry(turned), true, 1500, 1000, 1500},
      {6000, 4, nullptr, true, 100, 100, 1},
      {0, 0, nullptr, false, 2048, 1, 1},
  };
  for (const TCase& c : cases) {
    const TExportSize size = PlanExportSize(c.NW, c.NH, c.State, Resized(c.Resize, c.LongSide));
    EXPECT_EQ(size.Width, c.W) << c.NW << "x" << c.NH << " to " << c.LongSide;
    EXPECT_EQ(size.Height, c.H) << c.NW << "x" << c.NH << " to " << c.LongSide;
  }
  // Scale is the exact ratio of the long sides, not one recovered from the rounded height, which
  // would be 1365 / 4000 = 0.34125 instead of 0.34133.
  EXPECT_DOUBLE_EQ(PlanExportSize(6000, 4000, nullptr, Resized(true, 2048)).Scale, 2048.0 / 6000);
  EXPECT_DOUBLE_EQ(PlanExportSize(6000, 4000, nullptr, Resized(true, 8000)).Scale, 1);
}

TEST(OutputSharpenValues, FollowsTheMediumTables) {
  struct TCase {
    TOutputSharpen Sharpen;
    TSharpenAmount Amount;
    double A, R, M;
  };
  // In these rows the amount varies with both medium and strength, while radius and masking follow
  // the medium alone. With shNone the amount is 0 even at high strength.
  const TCase cases[] = {
      {shNone, saHigh, 0, 1, 0},
      {shScreen, saLow, 30, 0.7, 20},
      {shScreen, saStandard, 50, 0.7, 20},
      {shScreen, saHigh, 75, 0.7, 20},
      {shPrintMatte, saLow, 45, 1.2, 25},
      {shPrintMatte, saHigh, 100, 1.2, 25},
      {shPrintGloss, saStandard, 55, 0.9, 25},
      {shPrintGloss, saHigh, 80, 0.9, 25},
  };
  for (const TCase& c : cases) {
    const TOutputSharpenValues v = OutputSharpenValues(c.Sharpen, c.Amount);
    EXPECT_EQ(v.Amount, c.A) << int(c.Sharpen) << " " << int(c.Amount);
    EXPECT_EQ(v.Radius, c.R) << int(c.Sharpen);
    EXPECT_EQ(v.Masking, c.M) << int(c.Sharpen);
  }
}

TEST(RenderExport, EveryPixelIsTheRowBodyWithTheLookAtEachPosition) {
  TGeometrySettings crop;
  crop.HasCrop = true;
  crop.Crop = Rect(0.1, 0.2, 0.8, 0.9);
  crop.Angle = 3;
  TGeometrySettings turn;
  turn.Rot90 = 1;
  turn.FlipH = true;
  // The mask has id 1, which the "m1." keys below refer to; its linear component runs between two
  // points at the same height, so its strength changes across the picture.
  const TEditChange mask = TEditChange::Json(
      MasksKey, MasksToJson({NewMask(1, NewLinearComponent(0.2, 0.5, 0.6, 0.5, moAdd))}));
  const IEditState masked = EmptyEditState()->Apply(
      {Num("g.exposure", 0.7), Num("g.contrast", 25), mask, Num("m1.exposure", -1),
       Num("m1.saturation", 40), Num("g.grainAmount", 30)});
  struct TCase {
    const char* Name;
    IEditState State;
    TExportFormat Format;
    int Bits;
    TOutputSpace Space;
  };
  // The cases vary geometry, masks, colour space and bit depth together. The WebP case asks for 16
  // bits, but the reference drops to 8 unless FormatHas16Bit allows them.
  const TCase cases[] = {
      {"plain", nullptr, efJpeg, 8, osSrgb},
      {"crop", StateWithGeometry(crop), efPng, 16, osAdobeRgb},
      {"turn", StateWithGeometry(turn), efJpeg, 8, osDisplayP3},
      {"masked", masked, efTiff, 16, osProPhoto},
      {"masked, cropped, 8 bits", masked->Apply(GeometryChanges(crop)), efWebp, 16, osSrgb},
  };
  const ILinearImage image = NoisyImage(90, 60, 90, 60);
  for (const TCase& c : cases) {
    TExportSettings settings;
    settings.Format = c.Format;
    settings.BitDepth = c.Bits;
    settings.Space = c.Space;
    const TExportBitmap got = Render(image, c.State, settings);
    const TExportBitmap want = ReferenceRender(image, c.State, settings);
    EXPECT_EQ(got.Bits, want.Bits) << c.Name;
    EXPECT_EQ(got.Width, want.Width) << c.Name;
    EXPECT_EQ(got.Height, want.Height) << c.Name;
    EXPECT_TRUE(got.Pixels == want.Pixels) << c.Name;
  }
}

TEST(RenderExport, ASmallExportSamplesTheHalvedLevel) {
  // 600 x 400 at a long side of 205: zoom 0.341 reads the level of scale 0.5.
  const ILinearImage image = NoisyImage(600, 400, 600, 400);
  TExportSettings settings;
  settings.Resize = true;
  settings.LongSide = 205;
  const IEditState state = EmptyEditState()->Apply({Num("g.exposure", 0.3)});
  const TExportBitmap got = Render(image, state, settings);
  EXPECT_EQ(got.Width, 205);
  EXPECT_EQ(got.Height, 137);
  // Both comparisons are needed: the first shows that the halved level is read, the second that
  // reading the full level would have given other bytes, so the first cannot pass by chance. The
  // planned height is 400 * 205 / 600 = 136.67, rounded to 137.
  EXPECT_TRUE(got.Pixels == ReferenceRender(ShrinkByTwo(image), state, settings).Pixels);
  EXPECT_FALSE(got.Pixels == ReferenceRender(image, state, settings).Pixels);
}

TEST(RenderExport, DitherKeepsExactLevelsAndSplitsHalfwayValues) {
  // ProPhoto output has the working space's primaries, so a grey keeps one value in all channels.
  TExportSettings settings;
  settings.Space = osProPhoto;
  const TOutputTransform transform(osProPhoto);
  // The first grey sample whose encoding has the given remainder by 257.
  const auto greyWith = [&](int remainder) {
    for (int s = 20000; s < 60000; ++s) {
      quint16 v[3];
      const float linear = float(s / 65535.0);
      transform.Convert(linear, linear, linear, v[0], v[1], v[2]);
      if (v[0] % 257 == remainder && v[1] == v[0] && v[2] == v[0])
        return std::pair(quint16(s), v[0]);
    }
    // Reached when no sample fits; the zero makes the ASSERT_NE after the call fail. The casts
    // matter, as both returns of the lambda must have the same pair type.
    return std::pair(quint16(0), quint16(0));
  };
  const auto [exact, exactValue] = greyWith(0);
  ASSERT_NE(exact, 0);
  const TExportBitmap flat = Render(FlatImage(64, 64, exact, exact, exact), nullptr, settings);
  // With remainder 0 the 8-bit value is a whole number, and a dither fraction below 1 cannot lift
  // it to the next level, so the flat picture must show no noise at all.
  for (qsizetype i = 0; i < flat.Pixels.size(); ++i)
    ASSERT_EQ(quint8(flat.Pixels[i]), exactValue / 257) << i;

  // 128 / 257 is 0.498, so a sample goes up when its dither fraction is at least 0.502, which an
  // even hash does for about 49.8 percent of them.
  const auto [halfway, halfwayValue] = greyWith(128);
  ASSERT_NE(halfway, 0);
  const TExportBitmap split =
      Render(FlatImage(200, 150, halfway, halfway, halfway), nullptr, settings);
  const int low = halfwayValue / 257;
  qsizetype up = 0;
  for (qsizetype i = 0; i < split.Pixels.size(); ++i) {
    const int v = quint8(split.Pixels[i]);
    ASSERT_TRUE(v == low || v == low + 1) << i;
    up += v == low + 1;
  }
  // There are 200 * 150 * 3 = 90000 samples, so between 40500 and 49500 must have gone up.
  EXPECT_GT(up, split.Pixels.size() * 45 / 100);
  EXPECT_LT(up, split.Pixels.size() * 55 / 100);
}

TEST(RenderExport, OneThreadOrAllGiveTheSameBytes) {
  const ILinearImage image = NoisyImage(300, 200, 300, 200);
  const IEditState state =
      EmptyEditState()->Apply({Num("g.exposure", 0.4), Num("g.grainAmount", 40),
                               Num("g.sharpAmount", 60), Num("g.clarity", 30)});
  TExportSettings settings;
  settings.Sharpen = shScreen;
  TExportBitmap single;
  // An arena of one slot leaves all the parallel work to the calling thread; the render after it
  // uses the default arena. Grain and the neighbourhood filters are switched on because they would
  // show a dependence on how rows are split.
  tbb::task_arena(1).execute([&] { single = Render(image, state, settings); });
  const TExportBitmap all = Render(image, state, settings);
  EXPECT_TRUE(single.Pixels == all.Pixels);
  EXPECT_TRUE(all.Pixels == Render(image, state, settings).Pixels);
}

TEST(RenderExport, ReportsProgressAndStopsWhenTheAnswerIsNo) {
  const ILinearImage image = NoisyImage(100, 200, 100, 200);
  const IEditState detail = EmptyEditState()->Apply({Num("g.sharpAmount", 50)});
  // Every fraction reported, in order of arrival; answers false at the fraction given.
  struct TRecorder {
    // Reported fractions are not negative, so -1 means that no report is answered with false.
    double StopAt = -1;
    std::mutex Lock;
    std::vector<double> Seen;
    TExportProgress Progress() {
      return [this](double f) {
        // Reports for rows can arrive from several threads at once, so the list needs the lock.
        // The callback holds a pointer to the recorder, which must outlive the render.
        std::lock_guard guard(Lock);
        Seen.push_back(f);
        // An exact comparison of doubles, so StopAt has to be the very constant that the renderer
        // reports.
        return f != StopAt;
      };
    }
  };
  struct TCase {
    const char* Name;
    IEditState State;
    TOutputSharpen Sharpen;
    double StopAt;
    std::vector<double> Tail;  // the reports after the rows'
  };
  // The detail pass and the output sharpening each ask with 0.85 before they start, hence two such
  // reports when both run; 0.9 closes the render. A refused report is the last one in the list.
  const TCase cases[] = {
      {"no detail", nullptr, shNone, -1, {0.9}},
      {"detail", detail, shNone, -1, {0.85, 0.9}},
      {"detail and sharpening", detail, shPrintGloss, -1, {0.85, 0.85, 0.9}},
      {"stop in detail", detail, shNone, 0.85, {0.85}},
      {"stop in sharpening", nullptr, shScreen, 0.85, {0.85}},
      {"stop at the end", nullptr, shNone, 0.9, {0.9}},
  };
  for (const TCase& c : cases) {
    TRecorder recorder;
    recorder.StopAt = c.StopAt;
    TExportSettings settings;
    settings.Sharpen = c.Sharpen;
    if (c.StopAt < 0) {
      Render(image, c.State, settings, recorder.Progress());
    } else {
      try {
        Render(image, c.State, settings, recorder.Progress());
        // Without this line a render that ignored the answer and returned normally would go
        // unnoticed here.
        ADD_FAILURE() << c.Name << ": not stopped";
      } catch (const EExportCancelled& e) {
        EXPECT_EQ(e.Message(), "cancelled") << c.Name;
      }
    }
    // Rows 0, 64, 128 and 192 of 200 report 0.256, 0.512, 0.768 and 0.8 in some order.
    ASSERT_EQ(recorder.Seen.size(), 4 + c.Tail.size()) << c.Name;
    // Only the first four reports are sorted, since rows finish in any order. The tail is compared
    // as it arrived, because those steps follow one another.
    std::vector<double> rows(recorder.Seen.begin(), recorder.Seen.begin() + 4);
    std::sort(rows.begin(), rows.end());
    // The doubles are compared exactly, so these expressions must round as the renderer's do. The
    // last band holds only rows 192 to 199, so it ends at 0.8 instead of 256 * 0.8 / 200.
    EXPECT_EQ(rows, (std::vector<double>{64 * 0.8 / 200, 128 * 0.8 / 200, 192 * 0.8 / 200, 0.8}))
        << c.Name;
    EXPECT_EQ(std::vector<double>(recorder.Seen.begin() + 4, recorder.Seen.end()), c.Tail)
        << c.Name;
  }
}

TEST(RenderExport, AFalseFirstAnswerStopsTheRows) {
  int calls = 0;
  std::mutex lock;
  const TExportProgress no = [&](double) {
    std::lock_guard guard(lock);
    ++calls;
    return false;
  };
  TExportBitmap bitmap;
  // One thread makes the count certain: with more, other bands could have reported before the
  // first false took effect. The picture has 1000 rows, so there are further bands left to skip.
  tbb::task_arena(1).execute([&] {
    EXPECT_THROW(bitmap = Render(NoisyImage(50, 1000, 50, 1000), nullptr, {}, no),
                 EExportCancelled);
  });
  EXPECT_EQ(calls, 1);
}

TEST(RenderExport, APhotoWithoutSizeIsRefused) {
  // The level itself has 4 x 4 pixels; it is the native size, zero or negative on one side, that
  // must be refused.
  for (const ILinearImage image :
       {TLinearImage::Create(4, 4, 0, 4), TLinearImage::Create(4, 4, 4, -1)}) {
    try {
      Render(image, nullptr, {});
      ADD_FAILURE() << "rendered";
    } catch (const EKelvoError& e) {
      EXPECT_EQ(e.Message(), "Export: the photo has no size");
    }
  }
}

TEST(RenderExport, SixteenBitsOnlyWhereTheFormatHasThem) {
  const ILinearImage image = NoisyImage(20, 10, 20, 10);
  for (TExportFormat format : {efJpeg, efPng, efWebp, efTiff, efGif}) {
    TExportSettings settings;
    settings.Format = format;
    settings.BitDepth = 16;
    const TExportBitmap bitmap = Render(image, nullptr, settings);
    EXPECT_EQ(bitmap.Bits, FormatHas16Bit(format) ? 16 : 8) << int(format);
    // The buffer is packed, with no padding at row ends: 600 bytes at 8 bits and 1200 at 16.
    EXPECT_EQ(bitmap.Pixels.size(), 20 * 10 * 3 * bitmap.Bits / 8) << int(format);
  }
}

TEST(ApplyDetailToBitmap, SixteenBitSamplesKeepTheirDetailWhereTheFiltersChangedNothing) {
  // A soft ramp with one bright spot: sharpening changes the spot's neighbourhood only.
  const int w = 40, h = 30;
  TExportBitmap wide = NewExportBitmap(w, h, 16);
  TExportBitmap narrow = NewExportBitmap(w, h, 8);
  auto* samples = reinterpret_cast<quint16*>(wide.Pixels.data());
  for (int i = 0; i < w * h * 3; ++i) {
    // The ramp of 30000 to 30006 rounds to the single 8-bit level 117, so the fine steps exist
    // only in the wide bitmap and would be lost if it were simply widened from 8 bits.
    samples[i] = quint16(30000 + (i % 7));
    narrow.Pixels[i] = char((samples[i] + 128) / 257);
  }
  for (int c = 0; c < 3; ++c) {
    samples[(15 * w + 20) * 3 + c] = 50000;
    narrow.Pixels[(15 * w + 20) * 3 + c] = char((50000 + 128) / 257);
  }
  const TExportBitmap before = wide;
  TDetailSettings settings = DefaultDetailSettings();
  settings.SharpAmount = 150;
  ApplyDetailToBitmap(wide, settings, 1, {});
  ApplyDetailToBitmap(narrow, settings, 1, {});
  // The pointer is fetched again because the copy in before can share the buffer until the first
  // write, after which wide has storage of its own.
  samples = reinterpret_cast<quint16*>(wide.Pixels.data());
  const auto* old = reinterpret_cast<const quint16*>(before.Pixels.constData());
  int changed = 0;
  for (int i = 0; i < w * h * 3; ++i) {
    const int o = (old[i] + 128) / 257, n = quint8(narrow.Pixels[i]);
    // Where the 8-bit result is unchanged the 16-bit sample stays as it was; elsewhere it moves by
    // the 8-bit difference times 257. The spot of 50000 is level 195, so a rise to 200 would give
    // 50000 + 5 * 257 = 51285.
    const int want = n == o ? old[i] : std::clamp(old[i] + (n - o) * 257, 0, 65535);
    ASSERT_EQ(samples[i], want) << i;
    changed += n != o;
  }
  // Without a changed sample the loop above would only have tested the copying branch.
  EXPECT_GT(changed, 0);

  // Default settings leave the bitmap and ask nothing.
  TExportBitmap untouched = before;
  ApplyDetailToBitmap(untouched, DefaultDetailSettings(), 1, [](double) -> bool {
    ADD_FAILURE() << "reported";
    return false;
  });
  EXPECT_TRUE(untouched.Pixels == before.Pixels);
}

TEST(OutputRowsAvx2, GiveTheScalarConversionAndDitherForEveryKindOfValue) {
  if (!OutputRowsAvx2()) GTEST_SKIP() << "the processor has no AVX2 and FMA";
  // Out of range, not a number, table points and their neighbours, and noise.
  std::vector<float> values = {std::nanf(""), -1, -0.0f, 0, 1e-9f, 0.5f, 1, 1.0000001f, 7, 1e30f};
  for (int i = 0; i <= TOutputTransform::TableSteps; i += 1021)
    for (const float d : {-1e-7f, 0.0f, 1e-7f})
      values.push_back(float(i) / TOutputTransform::TableSteps + d);
  std::mt19937 rnd(3);
  std::uniform_real_distribution<float> unit(-0.1f, 1.1f);
  // Over 600 pixels, so that a row spans several of the kernels' blocks and ends part-way.
  while (values.size() % 3 != 0 || values.size() < 1845)
    values.push_back(unit(rnd));
  const int n = int(values.size() / 3);
  std::vector<float> r(values.begin(), values.begin() + n),
      g(values.begin() + n, values.begin() + 2 * n),
      b(values.begin() + 2 * n, values.begin() + 3 * n);
  std::rotate(g.begin(), g.begin() + 5, g.end());  // so NaN and the extremes meet other values
  for (const TOutputSpace space : {osSrgb, osAdobeRgb, osDisplayP3, osProPhoto}) {
    const TOutputTransform transform(space);
    std::vector<quint16> wide(size_t(n) * 3);
    std::vector<quint8> narrow(size_t(n) * 3);
    // With a row number this high the product with y in the hash exceeds 32 bits, so the kernel
    // must wrap just as the scalar code does.
    const int y = 4097;
    const int doneWide = ConvertRowAvx2(transform, r.data(), g.data(), b.data(), n, wide.data());
    const int doneNarrow =
        ConvertDitherRowAvx2(transform, r.data(), g.data(), b.data(), n, y, narrow.data());
    // The kernels convert whole blocks of eight and return how many pixels they did; 615 pixels
    // would give 608. The caller has to finish the remainder, and the comparison below stops at
    // that count.
    EXPECT_EQ(doneWide, n / 8 * 8);
    EXPECT_EQ(doneNarrow, n / 8 * 8);
    for (int x = 0; x < doneWide; ++x) {
      quint16 v[3];
      transform.Convert(r[size_t(x)], g[size_t(x)], b[size_t(x)], v[0], v[1], v[2]);
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(wide[size_t(x) * 3 + c], v[c]) << space << " " << x << " " << c;
        quint32 hash = quint32(x) * 73856093u ^ quint32(y) * 19349663u ^ quint32(c) * 83492791u;
        hash ^= hash >> 13;
        hash *= 1274126177u;
        hash ^= hash >> 16;
        const float s = float(v[c] / 257.0 + (hash & 0xFFFF) / 65536.0);
        ASSERT_EQ(narrow[size_t(x) * 3 + c], std::min(255, int(s))) << space << " " << x;
      }
    }
  }
}

TEST(OutputRowsAvx2, UnitRowGivesEverySampleItsQuotientRoundedToSingle) {
  if (!OutputRowsAvx2()) GTEST_SKIP() << "the processor has no AVX2 and FMA";
  // Every 16-bit value in each channel, the channels shifted against each other; a count that is
  // no multiple of eight.
  const int n = 65536 + 5;
  std::vector<quint16> pixels(size_t(n) * 3);
  for (int x = 0; x < n; ++x)
    for (int c = 0; c < 3; ++c)
      pixels[size_t(x) * 3 + c] = quint16(x * (c == 1 ? 7 : 1) + c * 4099);
  std::vector<float> r(pixels.size() / 3), g(r.size()), b(r.size());
  const int done = UnitRowAvx2(pixels.data(), n, r.data(), g.data(), b.data());
  EXPECT_EQ(done, n / 8 * 8);
  // The expected value is divided in double and then rounded once to float. Multiplying by a
  // single-precision reciprocal could differ in the last bit, and ASSERT_EQ accepts no such
  // difference.
  const float* out[3] = {r.data(), g.data(), b.data()};
  for (int x = 0; x < done; ++x)
    for (int c = 0; c < 3; ++c)
      ASSERT_EQ(out[c][x], float(pixels[size_t(x) * 3 + c] / 65535.0)) << x << " " << c;
}
