#include "engine/BrushRaster.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TBrushCanvas Canvas(int w, int h, float fill = 0) {
  return {w, h, std::vector<float>(size_t(w) * size_t(h), fill)};
}

float At(const TBrushCanvas& c, int x, int y) {
  return c.Data[size_t(y) * size_t(c.W) + size_t(x)];
}

// A stroke along a wavy path, as a drag leaves it.
TBrushStroke Wave(int points, double radius = 0.02, bool erase = false) {
  TBrushStroke s = NewBrushStroke(bsCircle, radius, 0.5, erase, 0.1, 0.5);
  s.Points.clear();
  for (int i = 0; i < points; ++i) {
    s.Points.push_back(0.1 + 0.8 * i / std::max(points - 1, 1));
    s.Points.push_back(0.5 + 0.3 * std::sin(i * 0.7));
  }
  return s;
}

TBrushStroke FirstPoints(const TBrushStroke& s, int points) {
  TBrushStroke part = s;
  part.Points.resize(size_t(2 * points));
  return part;
}

class BrushRaster : public ::testing::Test {
 protected:
  void SetUp() override { BrushCacheClear(); }
  void TearDown() override { BrushCacheClear(); }
};

}  // namespace

TEST_F(BrushRaster, StampShapesAndFeather) {
  // Circle of radius 4 at (10, 10): solid inside, fading over the outer half, nothing outside.
  TBrushCanvas c = Canvas(21, 21);
  Stamp(c, bsCircle, 10, 10, 4, 0.5, false);
  EXPECT_EQ(At(c, 9, 9), 1);
  EXPECT_EQ(At(c, 10, 10), 1);
  EXPECT_GT(At(c, 12, 10), 0);
  EXPECT_LT(At(c, 12, 10), 1);
  EXPECT_GT(At(c, 12, 10), At(c, 13, 10));
  EXPECT_EQ(At(c, 14, 10), 0);
  EXPECT_EQ(At(c, 13, 13), 0);  // towards a corner, outside the circle
  // A second dab adds coverage as m + w - m w; erasing multiplies by 1 - w.
  const float once = At(c, 12, 10);
  Stamp(c, bsCircle, 10, 10, 4, 0.5, false);
  EXPECT_FLOAT_EQ(At(c, 12, 10), once + once - once * once);
  Stamp(c, bsCircle, 10, 10, 4, 0.5, true);
  EXPECT_EQ(At(c, 10, 10), 0);

  // A square reaches its corners.
  TBrushCanvas sq = Canvas(21, 21);
  Stamp(sq, bsSquare, 10, 10, 4, 0, false);
  EXPECT_EQ(At(sq, 12, 12), 1);
  EXPECT_EQ(At(sq, 14, 14), 0);

  // A triangle points up (y grows downwards): its apex lies a radius above the centre and its flat
  // side half a radius below.
  TBrushCanvas tri = Canvas(21, 21);
  Stamp(tri, bsTriangle, 10.5, 10.5, 8, 0, false);
  EXPECT_EQ(At(tri, 10, 4), 1);   // 0.75 radius up
  EXPECT_EQ(At(tri, 10, 13), 1);  // 0.375 radius down
  EXPECT_EQ(At(tri, 10, 16), 0);  // 0.75 radius down
  EXPECT_EQ(At(tri, 4, 4), 0);    // beside the apex
  EXPECT_EQ(At(tri, 6, 13), 1);   // towards a bottom corner

  // Dabs partly or wholly off the map touch only the map; feather 0 still softens the rim.
  TBrushCanvas edge = Canvas(8, 8);
  Stamp(edge, bsCircle, -1, -1, 3, 0, false);
  Stamp(edge, bsCircle, 50, 50, 3, 0, false);
  Stamp(edge, bsCircle, NAN, 3, 3, 0, false);
  EXPECT_EQ(At(edge, 0, 0), 1);
  EXPECT_EQ(At(edge, 7, 7), 0);
}

TEST_F(BrushRaster, MapSizeFollowsTheNativeSize) {
  struct TCase {
    double W, H;
    int MapW, MapH;
  };
  const TCase cases[] = {{6000, 4000, 1280, 854}, {800, 600, 800, 600}, {3000, 10, 1280, 5},
                         {0.4, 0.4, 1, 1},        {0, 400, 1, 1},       {-10, -10, 1, 1}};
  for (const TCase& c : cases) {
    const TBrushMap map = RasterBrush({Wave(3)}, c.W, c.H, {});
    EXPECT_EQ(map.W, c.MapW) << c.W << " x " << c.H;
    EXPECT_EQ(map.H, c.MapH) << c.W << " x " << c.H;
    ASSERT_EQ(map.Data->size(), size_t(c.MapW) * size_t(c.MapH));
  }
  EXPECT_EQ(BrushCacheCount(), 0);  // an empty key keeps the cache out
}

TEST_F(BrushRaster, GrowingStrokePaintedPointByPointEqualsTheFinishedStroke) {
  const TBrushStroke first = Wave(5, 0.05);
  const TBrushStroke last = Wave(40, 0.015);
  const TBrushMap whole = RasterBrush({first, last}, 3000, 2000, {});
  // Through the cache, rebuilt after every new point, starting from the stroke's single point.
  IBrushCacheEntry previous;
  for (int n = 1; n <= 40; ++n) {
    const TBrushMap map = RasterBrush({first, FirstPoints(last, n)}, 3000, 2000, "m1.0");
    const IBrushCacheEntry entry = BrushCacheFind("m1.0");
    ASSERT_TRUE(entry && entry->HasLast);
    EXPECT_EQ(entry->LastMap.Data, map.Data);  // stored as is, not copied
    if (previous) {
      EXPECT_EQ(entry->Map.Data, previous->Map.Data);  // the base is painted once
    }
    previous = entry;
    const TBrushMap fresh =
        n == 40 ? whole : RasterBrush({first, FirstPoints(last, n)}, 3000, 2000, {});
    ASSERT_EQ(*map.Data, *fresh.Data) << n << " points";
  }
  // The same strokes again: the cached map itself, nothing painted or copied.
  EXPECT_EQ(RasterBrush({first, last}, 3000, 2000, "m1.0").Data, previous->LastMap.Data);
  EXPECT_EQ(BrushCacheFind("m1.0"), previous);
}

TEST_F(BrushRaster, CachedMapsAreUsedOnlyForTheSameStrokesAndSize) {
  const TBrushStroke a = Wave(6, 0.04), b = Wave(9, 0.02, true), c = Wave(12, 0.03);
  RasterBrush({a, b, c}, 1000, 800, "k");
  struct TCase {
    const char* Name;
    std::vector<TBrushStroke> Strokes;
    double W, H;
  };
  TBrushStroke moved = a;
  moved.Points[1] += 0.01;
  TBrushStroke wider = c;
  wider.Radius = 0.05;
  TBrushStroke shorter = FirstPoints(c, 4);
  const TCase cases[] = {
      {"an earlier stroke changed", {moved, b, c}, 1000, 800},
      {"the last stroke's dab changed", {a, b, wider}, 1000, 800},
      {"the last stroke shrank", {a, b, shorter}, 1000, 800},
      {"a stroke added", {a, b, c, a}, 1000, 800},
      {"a stroke removed", {a, c}, 1000, 800},
      {"another native size", {a, b, c}, 1000, 700},
      {"no strokes", {}, 1000, 800},
      {"the first again", {a, b, c}, 1000, 800},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    const TBrushMap cached = RasterBrush(t.Strokes, t.W, t.H, "k");
    const TBrushMap fresh = RasterBrush(t.Strokes, t.W, t.H, {});
    ASSERT_EQ(cached.W, fresh.W);
    ASSERT_EQ(cached.H, fresh.H);
    EXPECT_EQ(*cached.Data, *fresh.Data);
  }
}

TEST_F(BrushRaster, CacheOfNineEntriesIsEmptiedBeforeTheNextStore) {
  const TBrushStroke s = Wave(3);
  for (int i = 0; i < 9; ++i)
    RasterBrush({s}, 200, 100, "m" + QString::number(i));
  EXPECT_EQ(BrushCacheCount(), 9);
  // Also for a key the table already holds.
  RasterBrush({s, s}, 200, 100, "m4");
  EXPECT_EQ(BrushCacheCount(), 1);
  ASSERT_TRUE(BrushCacheFind("m4"));
  EXPECT_EQ(BrushCacheFind("m4")->Strokes->size(), 1u);
  // A look-up that changes nothing stores nothing.
  RasterBrush({s, s}, 200, 100, "m4");
  EXPECT_EQ(BrushCacheCount(), 1);
}
