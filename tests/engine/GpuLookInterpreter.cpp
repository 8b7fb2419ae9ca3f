/*
 * Evaluates a GPU look description for a single pixel on the processor. InterpretGpuDesc measures
 * the values masks select by, runs the global look, blends in each mask's local look by its
 * strength, and finishes with the red-eye spots. InterpretGpuLook runs the stages whose flags are
 * set, in a fixed order, reading curves and parameter blocks from the shared Luts array at the
 * offsets in the look record. Results are compared bit for bit elsewhere, so float and double
 * types and the order of operations matter.
 */
#include "tests/engine/GpuLookInterpreter.h"

#include <algorithm>
#include <cmath>

#include "engine/ColorGrade.h"
#include "engine/ColorMath.h"
#include "engine/Grain.h"

namespace {

float Lum(float r, float g, float b) {
  return float(LumR) * r + float(LumG) * g + float(LumB) * b;
}

float Smooth(float t) {
  return t * t * (3 - 2 * t);
}

// A 4097-entry table starting at Luts[offset], read at perceptual value p.
float Table(const TGpuLookDesc& d, int offset, float p) {
  const float* t = d.Luts.data() + offset;
  // The negated test also sends NaN to the first entry; p > 0 written the plain way round would
  // let it reach the index.
  if (!(p > 0)) return t[0];
  // Above 1 the curve continues with slope 1, so 1.2 gives the last entry plus 0.2 and highlights
  // keep their differences.
  if (p >= 1) return t[GpuLutSize - 1] + (p - 1);
  const float u = p * float(GpuLutSize - 1);
  // Here p is below 1, so j is at most 4095 and j + 1 stays within the table.
  const int j = int(u);
  return t[j] + (t[j + 1] - t[j]) * (u - float(j));
}

// Moves luminance along a curve by scaling the channels, which keeps their ratios. The gain stops
// at 64 and the rest is added equally: y 0.001 with target 0.1 gives k 64 and add 0.036. Near
// black k is 0, so the pixel becomes a grey at the curve's first entry.
void Luma(const TGpuLookDesc& d, int offset, float& r, float& g, float& b) {
  const float y = Lum(r, g, b);
  float y2 = DecodeLum(d.Luts[offset]), k = 0;
  if (y > 1e-6f) {
    y2 = DecodeLum(Table(d, offset, EncodeLum(y)));
    k = std::min(y2 / y, 64.0f);
  }
  const float add = y2 - y * k;
  r = r * k + add;
  g = g * k + add;
  b = b * k + add;
}

void Matrix(const TMatrix3& m, float& r, float& g, float& b) {
  // Copies are needed because r, g and b are overwritten while later rows still read the input.
  const float a = r, c = g, e = b;
  r = float(m[0][0]) * a + float(m[0][1]) * c + float(m[0][2]) * e;
  g = float(m[1][0]) * a + float(m[1][1]) * c + float(m[1][2]) * e;
  b = float(m[2][0]) * a + float(m[2][1]) * c + float(m[2][2]) * e;
}

// Block: per band, hue shift in degrees, saturation and value changes as fractions.
void Mixer(const float* p, float& r, float& g, float& b) {
  float sr = r, sg = g, sb = b;
  Matrix(ProPhotoToSrgb, sr, sg, sb);
  double hue, sat, value;
  RgbToHsv(EncodeLum(std::max(sr, 0.0f)), EncodeLum(std::max(sg, 0.0f)),
           EncodeLum(std::max(sb, 0.0f)), hue, sat, value);
  // Near-greys have no dependable hue, so they pass unchanged.
  if (sat < 0.01 || value <= 0) return;
  int k = MixerBandCount - 1;
  while (k > 0 && MixerBandHue[k] > hue)
    --k;
  const int next = (k + 1) % MixerBandCount;
  // The last band blends towards the first across the wrap, so its upper end is 360 and not the
  // first band's hue.
  const double to = k == MixerBandCount - 1 ? 360 : MixerBandHue[next];
  const float t = Smooth(float((hue - MixerBandHue[k]) / (to - MixerBandHue[k])));
  float delta[3];
  for (int i = 0; i < 3; ++i)
    delta[i] = (1 - t) * p[3 * k + i] + t * p[3 * next + i];
  // Leaving here spares untouched pixels the trip through HSV, which would clip negative channels
  // and add rounding.
  if (delta[0] == 0 && delta[1] == 0 && delta[2] == 0) return;
  // Hue and value changes fade in between saturation 0.02 and 0.25, reaching half at 0.135, to
  // avoid a jump at the grey cut-off. The saturation change is a factor and needs no fade.
  const float fade = sat <= 0.02 ? 0 : (sat >= 0.25 ? 1 : Smooth(float((sat - 0.02) / 0.23)));
  double nr, ng, nb;
  HsvToRgb(hue + delta[0] * fade, std::clamp(sat * (1 + delta[1]), 0.0, 1.0),
           value * (1 + delta[2] * fade), nr, ng, nb);
  r = DecodeLum(float(nr));
  g = DecodeLum(float(ng));
  b = DecodeLum(float(nb));
  Matrix(SrgbToProPhoto, r, g, b);
}

// Block: shadow edges, highlight edges, four luminance offsets, four zones' RGB offsets.
void Grade(const float* p, float& r, float& g, float& b) {
  float* c[3] = {&r, &g, &b};
  for (float* v : c)
    *v = std::max(*v, 0.0f);
  const float l = EncodeLum(Lum(r, g, b));
  // The outer comparisons come first, so equal edges never reach the division.
  float s = l <= p[0] ? 1 : (l >= p[1] ? 0 : 1 - Smooth((l - p[0]) / (p[1] - p[0])));
  float h = l <= p[2] ? 0 : (l >= p[3] ? 1 : Smooth((l - p[2]) / (p[3] - p[2])));
  float m = 1 - s - h;
  // Overlapping zones would make the midtone weight negative: s 0.8 and h 0.6 give -0.4. They are
  // scaled to sum to 1, about 0.57 and 0.43, with no midtone.
  if (s + h > 1) {
    const float sum = s + h;
    s /= sum;
    h /= sum;
    m = 0;
  }
  const float shift = s * p[4] + m * p[5] + h * p[6] + p[7];
  for (int i = 0; i < 3; ++i)
    *c[i] = DecodeLum(EncodeLum(*c[i]) + shift + s * p[8 + i] + m * p[11 + i] + h * p[14 + i] +
                      p[17 + i]);
}

float Ramp(float t) {
  return t <= 0 ? 0 : (t >= 1 ? 1 : Smooth(t));
}

// Returns one component's strength at a pixel. The meaning of the P slots depends on Kind, and an
// unknown kind selects nothing.
float Component(const TGpuLookDesc& d, const TGpuCompCfg& c, float x, float y, float lum, float hue,
                float sat) {
  const float* p = c.P;
  switch (c.Kind) {
    case GpuCompLinear: {
      if (p[4] == 0) return 0;
      // Full strength up to the start point, then falling along the direction: with direction (1,
      // 0) and p[4] 0.01, a point 50 further on gets 0.5.
      return 1 - Ramp(((x - p[0]) * p[2] + (y - p[1]) * p[3]) * p[4]);
    }
    case GpuCompRadial: {
      const float dx = x - p[0], dy = y - p[1];
      const float u = (dx * p[2] + dy * p[3]) * p[4], w = (-dx * p[3] + dy * p[2]) * p[5];
      return 1 - Ramp((std::sqrt(u * u + w * w) - p[6]) / (1 - p[6]));
    }
    case GpuCompLuminosity: {
      // A range touching black or white has no falloff on that side, so values above 1 remain
      // selected.
      const float rise = p[0] <= 0 ? 1 : Ramp((lum - (p[0] - p[2])) / p[2]);
      const float fall = p[1] >= 0.999f ? 1 : 1 - Ramp((lum - p[1]) / p[2]);
      return rise * fall;
    }
    case GpuCompMap: {
      const int mw = int(p[2]), mh = int(p[3]), first = int(p[4]);
      // Texel centres sit at halves, hence the shift. Positions up to one texel outside blend
      // clamped edge texels; further out the strength is 0.
      const float fx = x * p[0] - 0.5f, fy = y * p[1] - 0.5f;
      const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
      if (x0 + 1 < 0 || y0 + 1 < 0 || x0 >= mw || y0 >= mh) return 0;
      const float tx = fx - float(x0), ty = fy - float(y0);
      auto at = [&](int mx, int my) {
        return d.MapData[size_t(first) + size_t(std::clamp(my, 0, mh - 1)) * size_t(mw) +
                         size_t(std::clamp(mx, 0, mw - 1))];
      };
      return (at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx) * (1 - ty) +
             (at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx) * ty;
    }
    case GpuCompColor: {
      float dh = std::abs(hue - p[0]);
      // Hue is circular: 350 against 10 differs by 340, which becomes 20.
      if (dh > 180) dh = 360 - dh;
      float v = 1 - Ramp((dh - p[1]) / p[2]);
      if (p[3] > 0 && sat < p[3] + 0.1f) v = sat <= p[3] ? 0 : v * Smooth((sat - p[3]) / 0.1f);
      return v;
    }
  }
  return 0;
}

float MaskStrength(const TGpuLookDesc& d, const TGpuMaskCfg& m, float x, float y, float lum,
                   float hue, float sat) {
  float a = 0;
  for (int k = 0; k < m.CompCount; ++k) {
    const TGpuCompCfg& c = d.Comps.at(size_t(m.CompFirst + k));
    const float v = Component(d, c, x, y, lum, hue, sat);
    // The first component sets the strength whatever its Op. After that, two halves give 0.75 when
    // added and 0.25 when subtracted or intersected. A mask with no components is 0, or full once
    // inverted, before Density.
    if (k == 0)
      a = v;
    else if (c.Op == GpuOpAdd)
      a = a + v - a * v;
    else if (c.Op == GpuOpSubtract)
      a = a * (1 - v);
    else
      a = a * v;
  }
  if (m.Flags & GpuMaskInvert) a = 1 - a;
  return a * m.Density;
}

// Spot: centre x, centre y, 1 / radius, amount.
void RedEyeSpot(const float* spot, float x, float y, float& r, float& g, float& b) {
  const float dx = x - spot[0], dy = y - spot[1];
  const float dist = std::sqrt(dx * dx + dy * dy) * spot[2];
  if (dist >= 1.4f) return;
  const float e = 1 - Ramp((dist - 1) / 0.4f);
  // Acts where red exceeds the stronger of green and blue by a ratio of 1.25, in full from 2.2,
  // which spares ordinary skin and grey. The small constant prevents division by zero.
  const float h = Ramp((r / (std::max(g, b) + 0.00001f) - 1.25f) / 0.95f);
  const float l = Ramp((r - 0.002f) / 0.018f);
  const float k = e * h * l * spot[3];
  if (k <= 0) return;
  // Red drops to the green-blue mean before all three darken. With k 1, (0.4, 0.1, 0.1) becomes
  // (0.1, 0.1, 0.1) and then 0.05 each.
  r += ((g + b) / 2 - r) * k;
  r *= 1 - 0.5f * k;
  g *= 1 - 0.5f * k;
  b *= 1 - 0.5f * k;
}

}  // namespace

void InterpretGpuLook(const TGpuLookDesc& d, int lookIndex, float x, float y, float zoom, float& r,
                      float& g, float& b) {
  const TGpuLookCfg& c = d.Looks.at(size_t(lookIndex));
  if (c.Flags & GpuLookGains) {
    r *= c.GainR;
    g *= c.GainG;
    b *= c.GainB;
  }
  if (c.Flags & GpuLookTone) Luma(d, c.ToneOffset, r, g, b);
  if (c.Flags & GpuLookColor) {
    const float l = Lum(r, g, b);
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const float s = mx > 1e-6f ? (mx - mn) / mx : 0;
    // Vibrance weighs less on saturated pixels: (0.4, 0.2, 0.2) has s 0.5, so vibrance 0.4 gives f
    // 1.2. The floor at 0 stops at grey instead of inverting colours.
    const float f = std::max(0.0f, 1 + c.Saturation + c.Vibrance * (1 - s));
    r = l + (r - l) * f;
    g = l + (g - l) * f;
    b = l + (b - l) * f;
  }
  if (c.Flags & GpuLookLuma) Luma(d, c.LumaOffset, r, g, b);
  if (c.Flags & GpuLookChannels) {
    float* ch[3] = {&r, &g, &b};
    for (int i = 0; i < 3; ++i)
      *ch[i] =
          DecodeLum(Table(d, c.ChannelOffset + i * GpuLutSize, EncodeLum(std::max(*ch[i], 0.0f))));
  }
  if (c.Flags & GpuLookMixer) Mixer(d.Luts.data() + c.MixerOffset, r, g, b);
  if (c.Flags & GpuLookGrade) Grade(d.Luts.data() + c.GradeOffset, r, g, b);
  if (c.Flags & GpuLookGrain)
    GrainApply(r, g, b, x, y, d.Luts[c.GrainOffset], d.Luts[c.GrainOffset + 1], zoom);
}

void InterpretGpuDesc(const TGpuLookDesc& d, float x, float y, float zoom, float& r, float& g,
                      float& b) {
  // Masks select by the pixel as it comes in.
  float lum = 0.5f, hue = 0, sat = 0;
  if (d.NeedsLum) lum = EncodeLum(std::max(0.0f, Lum(r, g, b)));
  if (d.NeedsColor) {
    float sr = r, sg = g, sb = b;
    Matrix(ProPhotoToSrgb, sr, sg, sb);
    double h, s, v;
    RgbToHsv(EncodeLum(std::max(sr, 0.0f)), EncodeLum(std::max(sg, 0.0f)),
             EncodeLum(std::max(sb, 0.0f)), h, s, v);
    hue = float(h);
    sat = float(s);
  }
  if (d.GlobalLook >= 0) InterpretGpuLook(d, d.GlobalLook, x, y, zoom, r, g, b);
  // Masks run in order, each on the previous one's result, but their selection still uses the
  // values measured above, so a look cannot shift what a later mask picks.
  for (const TGpuMaskCfg& m : d.Masks) {
    const float s = MaskStrength(d, m, x, y, lum, hue, sat);
    if (s <= 0.001f) continue;
    if (m.LookIndex >= 0) {
      float lr = r, lg = g, lb = b;
      InterpretGpuLook(d, m.LookIndex, x, y, zoom, lr, lg, lb);
      r += (lr - r) * s;
      g += (lg - g) * s;
      b += (lb - b) * s;
    }
    if (m.Flags & GpuMaskShow) {
      r += (1 - r) * 0.4f * s;
      g *= 1 - 0.4f * s;
      b *= 1 - 0.4f * s;
    }
  }
  for (int i = 0; i < d.RedEyeCount; ++i) {
    const float* spot = d.Luts.data() + d.RedEyeOffset + GpuRedEyeFloats * i;
    RedEyeSpot(spot, x, y, r, g, b);
  }
}
