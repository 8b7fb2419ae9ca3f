#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/ColorMath.h"

// Film grain: smooth value noise on a grid of square cells of the native image, changing only the
// luminance, strongest in the mid-tones. The pattern is tied to native source positions, so a photo
// shows the same grain at every zoom, in every render and in export.

// The noise value of 24 hash bits: bits / 8388607.5 - 1, rounded to single. Worked out in single
// precision without a division as (bits 2^-23 - 1) + bits 2^-47 (1 + 2^-24): the first sum is
// exact, and for every 24-bit value the result is the same single (a test tries them all).
[[gnu::always_inline]] inline float GrainNoise(uint32_t bits) {
  const float f = float(bits);
  return (f * 0x1p-23f - 1.0f) + (f * 0x1p-47f + f * 0x1p-71f);
}

// The hash's factors of a cell's column and row, and the factor that mixes their sum.
inline constexpr uint32_t GrainHashX = 374761393u, GrainHashY = 668265263u,
                          GrainHashMix = 1274126177u;

// A cell's noise value in -1..1; negative indices hash as their 32-bit two's-complement patterns.
[[gnu::always_inline]] inline float GrainHash(int32_t ix, int32_t iy) {
  uint32_t h = uint32_t(ix) * GrainHashX + uint32_t(iy) * GrainHashY;
  h ^= h >> 13;
  h *= GrainHashMix;
  h ^= h >> 16;
  return GrainNoise(h & 0xFFFFFFu);
}

// Grain on one pixel at native position (x, y): amp is the strength, cell the cell size in native
// pixels (at least 1), zoom the display pixels per native pixel; cells smaller than a display pixel
// are weakened in proportion. Pixels of luminance 1e-5 or less are left alone.
void GrainApply(float& r, float& g, float& b, float x, float y, float amp, float cell, float zoom);

// The same with the perceptual tables at hand, for pixel loops.
[[gnu::always_inline]] inline void GrainApply(const TLumTables& tables, float& r, float& g,
                                              float& b, float x, float y, float amp, float cell,
                                              float zoom) {
  // Grid indices must fit 32 bits; farther positions (and NaN) get no grain.
  constexpr float maxCellIndex = 2.0e9f;
  const float y0 = float(LumR) * r + float(LumG) * g + float(LumB) * b;
  if (!(y0 > 1e-5f) || !(amp > 0)) return;
  float scale = std::min(cell * zoom, 1.0f);
  if (!(scale > 0)) scale = 0;  // a zoom of 0 or less (or NaN) shows no grain
  const float qx = x / cell, qy = y / cell;
  if (!(std::fabs(qx) < maxCellIndex && std::fabs(qy) < maxCellIndex)) return;
  // Floors by truncation, which is exact in this range; the sign is kept so that -0 stays -0.
  const int32_t tx = int32_t(qx), ty = int32_t(qy);
  const float gx = float(tx) > qx ? float(tx - 1) : std::copysign(float(tx), qx);
  const float gy = float(ty) > qy ? float(ty - 1) : std::copysign(float(ty), qy);
  const int32_t ix = float(tx) > qx ? tx - 1 : tx, iy = float(ty) > qy ? ty - 1 : ty;
  const float sx = qx - gx, sy = qy - gy;
  const float fx = sx * sx * (3 - 2 * sx), fy = sy * sy * (3 - 2 * sy);
  const float noise = (GrainHash(ix, iy) * (1 - fx) + GrainHash(ix + 1, iy) * fx) * (1 - fy) +
                      (GrainHash(ix, iy + 1) * (1 - fx) + GrainHash(ix + 1, iy + 1) * fx) * fy;
  const float v = EncodeLum(tables, y0);
  const float w = 2.8f * v * (1 - v) + 0.3f;
  const float v2 = std::max(0.0f, v + amp * scale * noise * w);
  const float k = DecodeLum(tables, v2) / y0;
  r *= k;
  g *= k;
  b *= k;
}
