#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "engine/Masks.h"

// Brush strokes painted into coverage maps of at most MapSide pixels on the long side. Finished
// maps are immutable and shared: the mask evaluators, the GPU description and the process-wide
// brush cache all hold the same values, so building a look never copies a cached map.
//
// The cache keeps, per brush component ("m3.0": mask 3, component 0), the map of every stroke
// but the last and the map with the last stroke on top. While the user drags, each rebuilt look
// copies the last map and paints only the stroke's new end; earlier strokes are painted again only
// when they change. Looks are built on several threads at once: the cache is guarded by one lock,
// held only to look up or store an entry, never while painting or copying a map.

// The longest side of a brush map.
inline constexpr int MapSide = 1280;

using TMapValues = std::shared_ptr<const std::vector<float>>;

// A finished map: W x H coverage values 0..1, row by row from the top.
struct TBrushMap {
  int W = 0;
  int H = 0;
  TMapValues Data;
};

// A map being painted, owned by the thread that paints it.
struct TBrushCanvas {
  int W = 0;
  int H = 0;
  std::vector<float> Data;
};

struct TBrushCacheEntry {
  double SourceW = 0;  // the native size the maps were made for
  double SourceH = 0;
  // The strokes painted into Map: every stroke of the component but the last.
  std::shared_ptr<const std::vector<TBrushStroke>> Strokes;
  TBrushMap Map;
  bool HasLast = false;  // Last and LastMap are valid
  TBrushStroke Last;     // the last stroke as it was when LastMap was painted
  TBrushMap LastMap;     // Map with Last on top
};
using IBrushCacheEntry = std::shared_ptr<const TBrushCacheEntry>;

// Shape, erase flag, radius, feather and every point value equal (exact comparisons).
bool SameStroke(const TBrushStroke& a, const TBrushStroke& b);

// One dab centred on (cx, cy) with radius r, all in map pixels. Painting adds the dab's weight as
// coverage, erasing takes it away; a dab reaches only pixels within r plus one pixel.
void Stamp(TBrushCanvas& map, TBrushShape shape, double cx, double cy, double r, double feather,
           bool erase);

// Paints the stroke's dabs onto the map for a native size width x height. firstPoint is a point
// index: a fresh paint starts at 0 and stamps point 0 itself; a continuation (stampFirst false)
// starts at the last point already painted and does not stamp it again.
void PaintStroke(TBrushCanvas& map, const TBrushStroke& stroke, double width, double height,
                 int firstPoint, bool stampFirst = true);

// The coverage of the strokes for a native size width x height, through the cache entry of key
// (an empty key neither reads nor stores). A size that is not positive gives a 1 x 1 empty map.
TBrushMap RasterBrush(const std::vector<TBrushStroke>& strokes, double width, double height,
                      const QString& key);

// The cache entry of a key, none when absent. For tests and diagnostics, like the two below.
IBrushCacheEntry BrushCacheFind(const QString& key);
int BrushCacheCount();
void BrushCacheClear();
