/*
 * Paints brush strokes as rows of overlapping dabs into float coverage maps and keeps recent
 * results in a process-wide table. RasterBrush looks up the key's entry, reuses or extends the map
 * of all strokes but the last, then paints the last stroke on a copy, or just its new end when it
 * grew. PaintStroke turns points into evenly spaced centres, and Stamp blends each dab into the
 * canvas. For a keyed brush, a new base is stored before the last stroke is painted, and the entry
 * is replaced once that stroke is done.
 */
#include "engine/BrushRaster.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace {

// Entries are replaced whole and only ever read through their shared pointers, so the lock is held
// just long enough to copy or swap a pointer. The table is emptied when a store finds more than
// MaxEntriesKept entries, so it never holds more than one entry beyond that.
std::mutex GBrushCacheLock;
std::map<QString, IBrushCacheEntry> GBrushCache;
constexpr size_t MaxEntriesKept = 8;

constexpr double Sin60 = 0.8660254037844386;

double Smooth(double t) {
  return t * t * (3 - 2 * t);
}

// Moves the pixels into the shared constant vector, so the canvas is spent afterwards and must not
// be painted on again.
TBrushMap Finish(TBrushCanvas&& canvas) {
  return {canvas.W, canvas.H, std::make_shared<const std::vector<float>>(std::move(canvas.Data))};
}

// Copies every value, because the map may be shared with the cache and other threads. The map must
// hold data.
TBrushCanvas CanvasOf(const TBrushMap& map) {
  return {map.W, map.H, *map.Data};
}

TBrushMap EmptyMap(int w, int h) {
  return {w, h, std::make_shared<const std::vector<float>>(size_t(w) * size_t(h), 0.0f)};
}

bool SameDab(const TBrushStroke& a, const TBrushStroke& b) {
  return a.Shape == b.Shape && a.Erase == b.Erase && a.Radius == b.Radius && a.Feather == b.Feather;
}

// The cached entry is usable as the base when it was made for this size and each stroke it holds
// is the stroke of the same index.
bool UsableBase(const IBrushCacheEntry& entry, const std::vector<TBrushStroke>& strokes,
                size_t prefix, double width, double height, int w, int h) {
  // With four strokes prefix is 3: an entry holding strokes 0 and 1 is usable and leaves stroke 2
  // to paint, while one holding four is refused, since a dab cannot be taken back out of a map.
  if (!entry || entry->SourceW != width || entry->SourceH != height || entry->Map.W != w ||
      entry->Map.H != h || !entry->Strokes || entry->Strokes->size() > prefix)
    return false;
  for (size_t i = 0; i < entry->Strokes->size(); ++i)
    if (!SameStroke((*entry->Strokes)[i], strokes[i])) return false;
  return true;
}

// The last stroke grew from the cached one: same dabs, and the cached points are its first points.
bool Continues(const TBrushCacheEntry& entry, const TBrushStroke& last, int w, int h) {
  const TBrushStroke& was = entry.Last;
  // Points holds x and y in turn, so a size of 2 is one point, the least a continuation can start
  // from.
  return entry.HasLast && SameDab(was, last) && was.Points.size() >= 2 &&
         was.Points.size() <= last.Points.size() &&
         std::equal(was.Points.begin(), was.Points.end(), last.Points.begin()) &&
         entry.LastMap.W == w && entry.LastMap.H == h;
}

// Entries and tables that leave the cache are freed after the lock is released.
void Store(const QString& key, IBrushCacheEntry entry) {
  std::map<QString, IBrushCacheEntry> dropped;
  {
    std::lock_guard lock(GBrushCacheLock);
    if (GBrushCache.size() > MaxEntriesKept) dropped.swap(GBrushCache);
    // The replaced entry ends up in the parameter, which outlives the lock's block.
    GBrushCache[key].swap(entry);
  }
}

void Replace(const QString& key, IBrushCacheEntry entry) {
  std::lock_guard lock(GBrushCacheLock);
  const auto it = GBrushCache.find(key);
  // A key that has gone, because another store emptied the table meanwhile, is not put back, so
  // only Store can make the table grow.
  if (it != GBrushCache.end()) it->second.swap(entry);
}

}  // namespace

bool SameStroke(const TBrushStroke& a, const TBrushStroke& b) {
  return SameDab(a, b) && a.Points == b.Points;
}

void Stamp(TBrushCanvas& map, TBrushShape shape, double cx, double cy, double r, double feather,
           bool erase) {
  if (!std::isfinite(cx) || !std::isfinite(cy) || !(r > 0) || !std::isfinite(r)) return;
  const double f = std::max(feather, 0.002);
  const double inner = 1 - f;
  const double x0 = std::max(0.0, std::floor(cx - r - 1));
  const double x1 = std::min(map.W - 1.0, std::ceil(cx + r + 1));
  const double y0 = std::max(0.0, std::floor(cy - r - 1));
  const double y1 = std::min(map.H - 1.0, std::ceil(cy + r + 1));
  // The bounds are still doubles here, so a centre far off the map is turned away before the
  // conversion to int could overflow.
  if (x0 > x1 || y0 > y1) return;
  for (int y = int(y0); y <= int(y1); ++y) {
    float* row = map.Data.data() + size_t(y) * size_t(map.W);
    const double dy = y + 0.5 - cy;
    for (int x = int(x0); x <= int(x1); ++x) {
      const double dx = x + 0.5 - cx;
      // Distance from the dab's centre, scaled so that its edge lies at 1 for each shape.
      double d;
      switch (shape) {
        case bsSquare:
          d = std::max(std::abs(dx), std::abs(dy)) / r;
          break;
        case bsTriangle:
          // Equilateral, apex up (y grows downwards): inradius r / 2, circumradius r.
          d = std::max({dy, Sin60 * dx - 0.5 * dy, -Sin60 * dx - 0.5 * dy}) / (0.5 * r);
          break;
        default:
          d = std::sqrt(dx * dx + dy * dy) / r;
          break;
      }
      if (d >= 1) continue;
      // Full weight up to inner, then a smooth fall to 0 at the edge: with feather 0.5, d = 0.75
      // gives Smooth(0.5) = 0.5.
      const double w = d <= inner ? 1 : Smooth(1 - (d - inner) / (1 - inner));
      const double m = row[x];
      // Both formulas keep coverage within 0..1: with m = 0.5 and w = 0.5, painting gives 0.75 and
      // erasing 0.25.
      row[x] = float(erase ? m * (1 - w) : m + w - m * w);
    }
  }
}

void PaintStroke(TBrushCanvas& map, const TBrushStroke& stroke, double width, double height,
                 int firstPoint, bool stampFirst) {
  const int n = int(stroke.Points.size() / 2);
  if (n == 0 || firstPoint >= n || !(width > 0) || !(height > 0)) return;
  firstPoint = std::max(firstPoint, 0);
  const double sx = map.W / width, sy = map.H / height;
  const double r = std::max(stroke.Radius * width * sx, 0.5);
  const double spacing = std::max(r * 0.25, 0.7);
  auto point = [&](int k, double& x, double& y) {
    // Points are fractions of the native size. A far-off one is pulled to just outside the map,
    // which limits the number of dabs per segment.
    x = std::clamp(stroke.Points[2 * size_t(k)] * width * sx, -1 - r, map.W + r + 1);
    y = std::clamp(stroke.Points[2 * size_t(k) + 1] * height * sy, -1 - r, map.H + r + 1);
  };
  double px, py;
  point(firstPoint, px, py);
  if (stampFirst) Stamp(map, stroke.Shape, px, py, r, stroke.Feather, stroke.Erase);
  for (int k = firstPoint + 1; k < n; ++k) {
    double x, y;
    point(k, x, y);
    const double dx = x - px, dy = y - py;
    // A distance of 25 at spacing 10 gives 3 steps, the last one exactly on the end point. The
    // start is left out because it is already stamped, and a repeated point gives 0 steps and no
    // dab.
    const int steps = int(std::ceil(std::sqrt(dx * dx + dy * dy) / spacing));
    for (int j = 1; j <= steps; ++j) {
      const double t = double(j) / steps;
      Stamp(map, stroke.Shape, px + dx * t, py + dy * t, r, stroke.Feather, stroke.Erase);
    }
    px = x;
    py = y;
  }
}

TBrushMap RasterBrush(const std::vector<TBrushStroke>& strokes, double width, double height,
                      const QString& key) {
  if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
    return EmptyMap(1, 1);
  // A 2560 x 1280 source gets scale 0.5 and a 1280 x 640 map; smaller sources are never enlarged.
  const double scale = std::min(1.0, MapSide / std::max(width, height));
  const int w = std::max(1, int(std::ceil(width * scale)));
  const int h = std::max(1, int(std::ceil(height * scale)));
  const size_t prefix = strokes.empty() ? 0 : strokes.size() - 1;
  const bool keyed = !key.isEmpty();

  // The base: the coverage of every stroke but the last.
  const IBrushCacheEntry cached = keyed ? BrushCacheFind(key) : nullptr;
  const bool usable = UsableBase(cached, strokes, prefix, width, height, w, h);
  TBrushMap base = usable ? cached->Map : EmptyMap(w, h);
  const size_t resume = usable ? cached->Strokes->size() : 0;
  const bool painted = resume < prefix;
  if (painted) {
    TBrushCanvas canvas = CanvasOf(base);
    for (size_t i = resume; i < prefix; ++i)
      PaintStroke(canvas, strokes[i], width, height, 0);
    base = Finish(std::move(canvas));
  }
  std::shared_ptr<const std::vector<TBrushStroke>> painters =
      usable && !painted ? cached->Strokes
                         : std::make_shared<const std::vector<TBrushStroke>>(
                               strokes.begin(), strokes.begin() + std::ptrdiff_t(prefix));
  // Storing the base before the last stroke is painted lets other threads with this key use it
  // already. HasLast is still false, so none of them reads LastMap.
  if (keyed && (!usable || painted)) {
    auto entry = std::make_shared<TBrushCacheEntry>();
    entry->SourceW = width;
    entry->SourceH = height;
    entry->Strokes = painters;
    entry->Map = base;
    Store(key, std::move(entry));
  }
  if (strokes.empty()) return base;

  // The last stroke, continued from the cached one where it only grew.
  const TBrushStroke& last = strokes.back();
  TBrushMap result;
  // If the base was just extended, the cached LastMap lacks those strokes, so the last stroke has
  // to be painted afresh.
  if (keyed && usable && !painted && Continues(*cached, last, w, h)) {
    // With 6 known values (3 points) and 10 now (5 points), painting resumes at point 2 and adds
    // the segments to points 3 and 4.
    const size_t known = cached->Last.Points.size();
    if (known == last.Points.size()) return cached->LastMap;  // nothing new to paint or store
    TBrushCanvas canvas = CanvasOf(cached->LastMap);
    PaintStroke(canvas, last, width, height, int(known / 2) - 1, false);
    result = Finish(std::move(canvas));
  } else {
    TBrushCanvas canvas = CanvasOf(base);
    PaintStroke(canvas, last, width, height, 0);
    result = Finish(std::move(canvas));
  }
  if (keyed) {
    auto entry = std::make_shared<TBrushCacheEntry>();
    entry->SourceW = width;
    entry->SourceH = height;
    entry->Strokes = std::move(painters);
    entry->Map = base;
    entry->HasLast = true;
    entry->Last = last;
    entry->LastMap = result;
    Replace(key, std::move(entry));
  }
  return result;
}

// The returned pointer keeps its entry alive even if the table replaces or drops it meanwhile.
IBrushCacheEntry BrushCacheFind(const QString& key) {
  std::lock_guard lock(GBrushCacheLock);
  const auto it = GBrushCache.find(key);
  return it == GBrushCache.end() ? nullptr : it->second;
}

int BrushCacheCount() {
  std::lock_guard lock(GBrushCacheLock);
  return int(GBrushCache.size());
}

void BrushCacheClear() {
  // Declared before the lock, so it is destroyed after it and the maps are freed with the lock
  // released.
  std::map<QString, IBrushCacheEntry> dropped;
  std::lock_guard lock(GBrushCacheLock);
  dropped.swap(GBrushCache);
}
