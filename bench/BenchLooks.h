#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/BenchImages.h"
#include "engine/DevelopLook.h"
#include "engine/MaskedLook.h"
#include "engine/MasksJson.h"
#include "engine/ParallelRows.h"

// The frame and the looks the look benchmarks share, so that their figures compare.

// The plain conversion of a linear value to 8 bits the look benchmarks measure against.
inline uint8_t To8(float v) {
  return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f);
}

inline TEditChange BenchNum(const char* key, double value) {
  return TEditChange::Number(key, value);
}

// A photo-like frame: smooth colour gradients with a fine texture, values up to about 0.9.
inline ILinearImage LookBenchFrame() {
  static const ILinearImage image = [] {
    auto made = TLinearImage::Create(BenchWidth, BenchHeight, BenchWidth, BenchHeight);
    quint16* p = made->Pixels();
    for (int y = 0; y < BenchHeight; ++y)
      for (int x = 0; x < BenchWidth; ++x, p += 3) {
        const unsigned noise = (unsigned(x) * 2654435761u ^ unsigned(y) * 40503u) >> 24;
        p[0] = quint16(x * 9 + noise * 8);
        p[1] = quint16(y * 12 + noise * 8);
        p[2] = quint16((x + y) * 5 + noise * 8);
      }
    return made;
  }();
  return image;
}

// The edits of a look level: 0 gains, 1 also tone, colour and curves, 2 also mixer, grading and
// grain.
inline TEditChanges LevelBenchChanges(int level) {
  TEditChanges changes = {BenchNum("g.exposure", 0.4), BenchNum("g.temperature", 15),
                          BenchNum("g.wbKelvin", 6100)};
  if (level >= 1)
    changes.insert(changes.end(), {BenchNum("g.contrast", 30), BenchNum("g.highlights", -40),
                                   BenchNum("g.shadows", 35), BenchNum("g.vibrance", 20),
                                   BenchNum("g.saturation", 10),
                                   TEditChange::Text("g.curveLuma", "[[0,0],[0.5,0.55],[1,1]]"),
                                   TEditChange::Text("g.curveR", "[[0,0],[0.5,0.45],[1,1]]")});
  if (level >= 2)
    changes.insert(changes.end(),
                   {BenchNum("g.mixBlueLum", -30), BenchNum("g.mixOrangeSat", 20),
                    BenchNum("g.mixGreenHue", 25), BenchNum("g.gradeShadowsHue", 210),
                    BenchNum("g.gradeShadowsSat", 30), BenchNum("g.gradeHighlightsHue", 45),
                    BenchNum("g.gradeHighlightsSat", 25), BenchNum("g.grainAmount", 30),
                    BenchNum("g.grainSize", 40)});
  return changes;
}

inline IDevelopLook LevelBenchLook(int level) {
  return CreateLook(LookSettingsFromState(EmptyEditState()->Apply(LevelBenchChanges(level)), "g",
                                          {}, TWhiteBalanceInfo{}));
}

inline TBrushStroke PaintedStroke(double x, double y, int points, int seed) {
  TBrushStroke s = NewBrushStroke(bsCircle, 0.03, 0.5, false, x, y);
  s.Points.clear();
  for (int i = 0; i < points; ++i) {
    s.Points.push_back(x + 0.0008 * i);  // a longer stroke only adds points at its end
    s.Points.push_back(y + 0.05 * std::sin(i * 0.21 + seed));
  }
  return s;
}

inline TMaskComponent BenchBrush(int strokePoints) {
  TMaskComponent c = NewBrushComponent(PaintedStroke(0.55, 0.62, 120, 0), moAdd);
  for (int k = 1; k < 6; ++k)
    c.Strokes.push_back(PaintedStroke(0.5 + 0.02 * k, 0.6 + 0.03 * k, 120, k));
  c.Strokes.push_back(PaintedStroke(0.6, 0.75, strokePoints, 9));
  return c;
}

// A global look with tone, colour and a curve; with masks, a sky gradient over the top third, a
// radial on the centre and a brushed area, each with its own adjustments.
inline IEditState MaskedBenchState(bool masks, int strokePoints = 300) {
  TEditChanges changes = {
      BenchNum("g.exposure", 0.3),   BenchNum("g.contrast", 25),
      BenchNum("g.highlights", -30), BenchNum("g.shadows", 30),
      BenchNum("g.vibrance", 15),    TEditChange::Text("g.curveLuma", "[[0,0],[0.5,0.55],[1,1]]")};
  if (masks) {
    TMask radial = NewMask(2, NewRadialComponent(0.5, 0.5, 0.18, 0.12, moAdd));
    changes.insert(
        changes.end(),
        {TEditChange::Json(MasksKey,
                           MasksToJson({NewMask(1, NewLinearComponent(0.5, 0.05, 0.5, 0.4, moAdd)),
                                        radial, NewMask(3, BenchBrush(strokePoints))})),
         BenchNum("m1.exposure", -0.6), BenchNum("m1.contrast", 15), BenchNum("m2.exposure", 0.4),
         BenchNum("m2.saturation", 10), BenchNum("m3.exposure", 0.3)});
  }
  return EmptyEditState()->Apply(changes);
}

inline IDevelopLook MaskedBenchLook(bool masks) {
  return CreateLookWithMasks(MaskedBenchState(masks), {}, BenchWidth, BenchHeight,
                             TWhiteBalanceInfo{});
}

// Rows [first, end) of the look frame, one ProcessAt call per pixel (no look: the plain
// conversion), into 8-bit BGRA.
inline void ProcessAtRows(const TLook* look, const quint16* src, uint8_t* dst, int first, int end) {
  constexpr float scale = 1.0f / 65535;
  for (int y = first; y < end; ++y) {
    const quint16* s = src + size_t(y) * BenchWidth * 3;
    uint8_t* d = dst + size_t(y) * BenchWidth * 4;
    for (int x = 0; x < BenchWidth; ++x, s += 3, d += 4) {
      float r = s[0] * scale, g = s[1] * scale, b = s[2] * scale;
      if (look) look->ProcessAt(float(x) + 0.5f, float(y) + 0.5f, r, g, b);
      d[0] = To8(b), d[1] = To8(g), d[2] = To8(r), d[3] = 255;
    }
  }
}

// Seconds that rows(source, destination, first, end) take over the whole look frame into out, on
// one core or on all.
template <typename TRows>
double LookFrameSeconds(const TRows& rows, bool allCores, std::vector<uint8_t>& out) {
  const quint16* src = LookBenchFrame()->Pixels();
  const auto start = std::chrono::steady_clock::now();
  if (allCores)
    ParallelForRows(BenchHeight, [&](int first, int end) { rows(src, out.data(), first, end); });
  else
    rows(src, out.data(), 0, BenchHeight);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
