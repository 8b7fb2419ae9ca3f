#include "engine/Grain.h"

#include <algorithm>
#include <cmath>

#include "engine/ColorMath.h"

namespace {

inline float Smooth(float f) {
  return f * f * (3 - 2 * f);
}

// Grid indices must fit 32 bits; farther positions (and NaN) get no grain.
constexpr float MaxCellIndex = 2.0e9f;

}  // namespace

float GrainHash(int32_t ix, int32_t iy) {
  uint32_t h = uint32_t(ix) * 374761393u + uint32_t(iy) * 668265263u;
  h ^= h >> 13;
  h *= 1274126177u;
  h ^= h >> 16;
  return float(double(h & 0xFFFFFFu) / 8388607.5 - 1.0);
}

void GrainApply(float& r, float& g, float& b, float x, float y, float amp, float cell, float zoom) {
  const float y0 = float(LumR) * r + float(LumG) * g + float(LumB) * b;
  if (!(y0 > 1e-5f) || !(amp > 0)) return;
  float scale = std::min(cell * zoom, 1.0f);
  if (!(scale > 0)) scale = 0;  // a zoom of 0 or less (or NaN) shows no grain
  const float gx = std::floor(x / cell), gy = std::floor(y / cell);
  if (!(std::fabs(gx) < MaxCellIndex && std::fabs(gy) < MaxCellIndex)) return;
  const int32_t ix = int32_t(gx), iy = int32_t(gy);
  const float fx = Smooth(x / cell - gx), fy = Smooth(y / cell - gy);
  const float noise = (GrainHash(ix, iy) * (1 - fx) + GrainHash(ix + 1, iy) * fx) * (1 - fy) +
                      (GrainHash(ix, iy + 1) * (1 - fx) + GrainHash(ix + 1, iy + 1) * fx) * fy;
  const float v = EncodeLum(y0);
  const float w = 2.8f * v * (1 - v) + 0.3f;
  const float v2 = std::max(0.0f, v + amp * scale * noise * w);
  const float k = DecodeLum(v2) / y0;
  r *= k;
  g *= k;
  b *= k;
}
