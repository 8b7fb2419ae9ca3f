#include "photo/GpuViewShader.h"

// Three vertices (-1, 1), (3, 1), (-1, -3): one triangle over the whole target, no vertex data.
const char* const GpuVertexSource = R"(#version 430 core
void main() {
  int u = (gl_VertexID * 2) & 2, v = gl_VertexID & 2;
  gl_Position = vec4(float(2 * u - 1), float(1 - 2 * v), 0.0, 1.0);
}
)";

// Every stage mirrors the engine's stage of the same name.
//
// The renderer compiles one program for each set of parts a frame needs, given as the macros
// below, since a software rasteriser runs every branch it cannot rule out at compile time: the
// KELVO_STAGES bits are the look flags of any look of the frame, and KELVO_LOOK, KELVO_MASKS,
// KELVO_RED_EYE, KELVO_GEOMETRY, KELVO_NEAREST and KELVO_SCALE_TABLES are 0 or 1; PerceptualSize
// and GammaSize come with them. The uniform tests stay, so a program of more parts draws the same
// pixels.
const char* const GpuShaderSource = R"(#version 430 core

layout(std140, binding = 0) uniform View {
  int DestW, DestH, ColStart, ColEnd, RowStart, RowEnd, LevelW, LevelH;
  double Zoom, OriginX, OriginY, ScaleX, ScaleY;
  int Nearest, HasLook, GlobalLook, Pad3, Pad4, Pad5;
  vec4 Back, M0, M1, M2;
  int MaskCount, NeedsLum, Pad0, Pad1;
  int GeoOn, GeoRot, GeoFlipH, GeoFlipV;
  double GeoSW, GeoSH, GeoOW, GeoOH, GeoCos, GeoSin, GeoA, GeoB, GeoHW, GeoHH, GeoCropL, GeoCropT;
  vec4 IM0, IM1, IM2;
  int RedEyeOffset, RedEyeCount, NeedsColor, Pad2;
};

struct LookCfg {
  float gr, gg, gb, sat, vib;
  int flags, toneOff, lumaOff, chanOff, mixOff, gradeOff, grainOff;
};
struct MaskCfg {
  int compFirst, compCount, lookIndex, flags;
  float density, pad1, pad2, pad3;
};
struct CompCfg {
  int kind, op, pad1, pad2;
  vec4 a, b, c;
};
layout(std430, binding = 1) readonly buffer LooksBlock { LookCfg Looks[]; };
layout(std430, binding = 2) readonly buffer LutsBlock { float Luts[]; };
layout(std430, binding = 3) readonly buffer MasksBlock { MaskCfg Masks[]; };
layout(std430, binding = 4) readonly buffer CompsBlock { CompCfg Comps[]; };
layout(std430, binding = 5) readonly buffer MapBlock { float MapData[]; };
// The processor's tables, the same for every frame: the perceptual scale both ways, entry i
// standing for i / PerceptualSize, and the sRGB table, entry j the 8-bit value of linear
// j / GammaSize.
layout(std430, binding = 6) readonly buffer TablesBlock {
  vec2 ScaleSteps[2 * PerceptualSize];  // entry i and the step to entry i + 1, encoding first
  uint Gamma[GammaSize + 1];
};

// The exact 16-bit samples: filtering is done here with the processor's weights.
layout(binding = 0) uniform usampler2D Src;

out vec4 Color;

const float LumR = 0.288, LumG = 0.7119, LumB = 0.0001;
const double TopSlope = 0.44LF;
const int LutSize = 4096;
const float BandHue[8] = float[8](0.0, 30.0, 60.0, 120.0, 180.0, 240.0, 275.0, 320.0);

float S(float t) { return t * t * (3.0 - 2.0 * t); }
// S of t clamped to 0..1; NaN gives 0.
float Ramp(float t) { return t >= 1.0 ? 1.0 : (t > 0.0 ? S(t) : 0.0); }
float SmoothStep(float e0, float e1, float x) { return Ramp((x - e0) / (e1 - e0)); }
float Lum(vec3 c) { return LumR * c.r + LumG * c.g + LumB * c.b; }

// The processor's interpolation in its table of the perceptual scale from first (0 encodes,
// PerceptualSize decodes) for 0 < v < 1, every step rounded to single precision.
float ScaleTable(int first, float v) {
  precise float p = v * float(PerceptualSize);
  int i = int(p);
  vec2 t = ScaleSteps[first + i];
  precise float f = p - float(i), e = t.x + t.y * f;
  return e;
}

// The perceptual scale, straight in double above 1 as the processor takes it; below 1 read from
// the processor's tables, or computed.
float EncodeLum(float x) {
  if (x >= 1.0) {
    precise double e = (double(x) - 1.0LF) * TopSlope + 1.0LF;
    return float(e);
  }
  if (!(x > 0.0)) return 0.0;
#if KELVO_SCALE_TABLES
  return ScaleTable(0, x);
#else
  return x <= 0.0031308 ? 12.92 * x : 1.055 * pow(x, 1.0 / 2.4) - 0.055;
#endif
}

float DecodeLum(float v) {
  if (!(v > 0.0)) return 0.0;
  if (v >= 1.0) {
    precise double e = (double(v) - 1.0LF) / TopSlope + 1.0LF;
    return float(e);
  }
#if KELVO_SCALE_TABLES
  return ScaleTable(PerceptualSize, v);
#else
  return v <= 0.04045 ? v / 12.92 : pow((v + 0.055) / 1.055, 2.4);
#endif
}

// A table of LutSize + 1 entries at o, read at perceptual v; straight on with slope 1 above 1.
float Table(int o, float v) {
  if (!(v > 0.0)) return Luts[o];
  if (v >= 1.0) return Luts[o + LutSize] + (v - 1.0);
  float f = v * float(LutSize);
  int i = int(f);
  return Luts[o + i] + (Luts[o + i + 1] - Luts[o + i]) * (f - float(i));
}

// A table on the luminance: the channels scaled alike, what the cap leaves over added to all.
vec3 LumTable(int o, vec3 c) {
  float y = Lum(c);
  float y2 = DecodeLum(Luts[o]), k = 0.0;
  if (y > 1e-6) {
    y2 = DecodeLum(Table(o, EncodeLum(y)));
    k = min(y2 / y, 64.0);
  }
  return c * k + vec3(y2 - y * k);
}

vec3 Hsv(vec3 c) {
  float mx = max(c.r, max(c.g, c.b)), mn = min(c.r, min(c.g, c.b)), d = mx - mn;
  float s = mx <= 0.0 ? 0.0 : d / mx, h = 0.0;
  if (d > 1e-12) {
    if (c.r == mx) h = (c.g - c.b) / d;
    else if (c.g == mx) h = 2.0 + (c.b - c.r) / d;
    else h = 4.0 + (c.r - c.g) / d;
    h *= 60.0;
    if (h < 0.0) h += 360.0;
  }
  return vec3(h, s, mx);
}

vec3 FromHsv(float h, float s, float v) {
  if (!(h > 0.0 && h < 360.0)) h -= 360.0 * floor(h / 360.0);
  h /= 60.0;
  float i = floor(h), f = h - i;
  float p = v * (1.0 - s), q = v * (1.0 - s * f), t = v * (1.0 - s * (1.0 - f));
  if (i == 0.0) return vec3(v, t, p);
  if (i == 1.0) return vec3(q, v, p);
  if (i == 2.0) return vec3(p, v, t);
  if (i == 3.0) return vec3(p, q, v);
  if (i == 4.0) return vec3(t, p, v);
  return vec3(v, p, q);
}

// The colour as the display shows it, on the perceptual scale.
vec3 DisplayPerceptual(vec3 c) {
  vec3 d = max(vec3(dot(M0.xyz, c), dot(M1.xyz, c), dot(M2.xyz, c)), vec3(0.0));
  return vec3(EncodeLum(d.r), EncodeLum(d.g), EncodeLum(d.b));
}

vec3 Mixer(int o, vec3 c) {
  vec3 hsv = Hsv(DisplayPerceptual(c));
  float h = hsv.x, s = hsv.y, v = hsv.z;
  if (s < 0.01 || v <= 0.0) return c;
  int k = 7;
  while (k > 0 && BandHue[k] > h) --k;
  int next = (k + 1) % 8;
  float to = k == 7 ? 360.0 : BandHue[next];
  float t = S((h - BandHue[k]) / (to - BandHue[k]));
  vec3 delta = (1.0 - t) * vec3(Luts[o + 3 * k], Luts[o + 3 * k + 1], Luts[o + 3 * k + 2]) +
               t * vec3(Luts[o + 3 * next], Luts[o + 3 * next + 1], Luts[o + 3 * next + 2]);
  if (delta == vec3(0.0)) return c;
  float fade = s <= 0.02 ? 0.0 : (s >= 0.25 ? 1.0 : S((s - 0.02) / 0.23));
  vec3 e = FromHsv(h + delta.x * fade, clamp(s * (1.0 + delta.y), 0.0, 1.0),
                   v * (1.0 + delta.z * fade));
  vec3 l = vec3(DecodeLum(e.r), DecodeLum(e.g), DecodeLum(e.b));
  return vec3(dot(IM0.xyz, l), dot(IM1.xyz, l), dot(IM2.xyz, l));
}

vec3 Grade(int o, vec3 c) {
  c = max(c, vec3(0.0));
  float l = EncodeLum(Lum(c));
  float sh = l <= Luts[o] ? 1.0 : (l >= Luts[o + 1] ? 0.0 :
             1.0 - S((l - Luts[o]) / (Luts[o + 1] - Luts[o])));
  float hi = l <= Luts[o + 2] ? 0.0 : (l >= Luts[o + 3] ? 1.0 :
             S((l - Luts[o + 2]) / (Luts[o + 3] - Luts[o + 2])));
  float mi = 1.0 - sh - hi;
  if (sh + hi > 1.0) {
    float sum = sh + hi;
    sh /= sum;
    hi /= sum;
    mi = 0.0;
  }
  float shift = sh * Luts[o + 4] + mi * Luts[o + 5] + hi * Luts[o + 6] + Luts[o + 7];
  vec3 r;
  for (int i = 0; i < 3; ++i)
    r[i] = DecodeLum(EncodeLum(c[i]) + shift + sh * Luts[o + 8 + i] + mi * Luts[o + 11 + i] +
                     hi * Luts[o + 14 + i] + Luts[o + 17 + i]);
  return r;
}

float GrainHash(int ix, int iy) {
  uint h = uint(ix) * 374761393u + uint(iy) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return float(h & 0xFFFFFFu) / 8388607.5 - 1.0;
}

vec3 Grain(int o, vec3 c, float x, float y) {
  float amp = Luts[o], cell = Luts[o + 1];
  float y0 = Lum(c);
  if (!(y0 > 1e-5) || !(amp > 0.0)) return c;
  float scale = min(cell * float(Zoom), 1.0);
  if (!(scale > 0.0)) scale = 0.0;
  vec2 q = vec2(x, y) / cell;
  // Cell indices must fit 32 bits; farther positions get no grain.
  if (!(abs(q.x) < 2.0e9 && abs(q.y) < 2.0e9)) return c;
  vec2 g = floor(q);
  ivec2 i = ivec2(g);
  vec2 f = q - g;
  f = f * f * (3.0 - 2.0 * f);
  float n = (GrainHash(i.x, i.y) * (1.0 - f.x) + GrainHash(i.x + 1, i.y) * f.x) * (1.0 - f.y) +
            (GrainHash(i.x, i.y + 1) * (1.0 - f.x) + GrainHash(i.x + 1, i.y + 1) * f.x) * f.y;
  float v = EncodeLum(y0);
  float w = 2.8 * v * (1.0 - v) + 0.3;
  float v2 = max(v + amp * scale * n * w, 0.0);
  return c * (DecodeLum(v2) / y0);
}

vec3 ApplyLook(int index, vec3 c, float x, float y) {
  LookCfg L = Looks[index];
#if (KELVO_STAGES & 1) != 0
  if ((L.flags & 1) != 0) c *= vec3(L.gr, L.gg, L.gb);
#endif
#if (KELVO_STAGES & 2) != 0
  if ((L.flags & 2) != 0) c = LumTable(L.toneOff, c);
#endif
#if (KELVO_STAGES & 4) != 0
  if ((L.flags & 4) != 0) {
    float l = Lum(c);
    float mx = max(c.r, max(c.g, c.b)), mn = min(c.r, min(c.g, c.b));
    float s = mx > 1e-6 ? (mx - mn) / mx : 0.0;
    float k = max(0.0, 1.0 + L.sat + L.vib * (1.0 - s));
    c = vec3(l) + (c - vec3(l)) * k;
  }
#endif
#if (KELVO_STAGES & 8) != 0
  if ((L.flags & 8) != 0) c = LumTable(L.lumaOff, c);
#endif
#if (KELVO_STAGES & 16) != 0
  if ((L.flags & 16) != 0)
    for (int i = 0; i < 3; ++i)
      c[i] = DecodeLum(Table(L.chanOff + i * (LutSize + 1), EncodeLum(max(c[i], 0.0))));
#endif
#if (KELVO_STAGES & 32) != 0
  if ((L.flags & 32) != 0) c = Mixer(L.mixOff, c);
#endif
#if (KELVO_STAGES & 64) != 0
  if ((L.flags & 64) != 0) c = Grade(L.gradeOff, c);
#endif
#if (KELVO_STAGES & 128) != 0
  if ((L.flags & 128) != 0) c = Grain(L.grainOff, c, x, y);
#endif
  return c;
}

float MapAt(int first, int w, int h, int mx, int my) {
  return MapData[first + clamp(my, 0, h - 1) * w + clamp(mx, 0, w - 1)];
}

float Component(CompCfg k, float x, float y, float lum, float hue, float sat) {
  vec4 a = k.a, b = k.b;
  if (k.kind == 0) {  // linear
    if (b.x == 0.0) return 0.0;
    return 1.0 - Ramp(((x - a.x) * a.z + (y - a.y) * a.w) * b.x);
  }
  if (k.kind == 1) {  // radial
    float dx = x - a.x, dy = y - a.y;
    float u = (dx * a.z + dy * a.w) * b.x, w = (-dx * a.w + dy * a.z) * b.y;
    return 1.0 - Ramp((sqrt(u * u + w * w) - b.z) / (1.0 - b.z));
  }
  if (k.kind == 2) {  // luminosity
    float rise = a.x <= 0.0 ? 1.0 : Ramp((lum - (a.x - a.z)) / a.z);
    float fall = a.y >= 0.999 ? 1.0 : 1.0 - Ramp((lum - a.y) / a.z);
    return rise * fall;
  }
  if (k.kind == 4) {  // colour range
    float dh = abs(hue - a.x);
    if (dh > 180.0) dh = 360.0 - dh;
    float v = 1.0 - Ramp((dh - a.y) / a.z);
    if (a.w > 0.0 && sat < a.w + 0.1) v = sat <= a.w ? 0.0 : v * S((sat - a.w) / 0.1);
    return v;
  }
  // coverage map
  int w = int(a.z), h = int(a.w), first = int(b.x);
  float fx = x * a.x - 0.5, fy = y * a.y - 0.5;
  float gx = floor(fx), gy = floor(fy);
  if (gx + 1.0 < 0.0 || gy + 1.0 < 0.0 || gx >= float(w) || gy >= float(h)) return 0.0;
  int mx = int(gx), my = int(gy);
  float tx = fx - gx, ty = fy - gy;
  return (MapAt(first, w, h, mx, my) * (1.0 - tx) + MapAt(first, w, h, mx + 1, my) * tx) *
             (1.0 - ty) +
         (MapAt(first, w, h, mx, my + 1) * (1.0 - tx) + MapAt(first, w, h, mx + 1, my + 1) * tx) *
             ty;
}

float MaskStrength(MaskCfg m, float x, float y, float lum, float hue, float sat) {
  float acc = 0.0;
  for (int k = 0; k < m.compCount; ++k) {
    CompCfg comp = Comps[m.compFirst + k];
    float v = Component(comp, x, y, lum, hue, sat);
    if (k == 0) acc = v;
    else if (comp.op == 0) acc = acc + v - acc * v;
    else if (comp.op == 1) acc = acc * (1.0 - v);
    else acc = acc * v;
  }
  if ((m.flags & 1) != 0) acc = 1.0 - acc;
  return acc * m.density;
}

vec3 RedEye(vec3 c, float x, float y) {
  for (int i = 0; i < RedEyeCount; ++i) {
    int o = RedEyeOffset + 4 * i;
    float dx = x - Luts[o], dy = y - Luts[o + 1];
    float d = sqrt(dx * dx + dy * dy) * Luts[o + 2];
    if (d >= 1.4) continue;
    float e = 1.0 - SmoothStep(1.0, 1.4, d);
    float red = SmoothStep(1.25, 2.2, c.r / (max(c.g, c.b) + 0.00001)) *
                SmoothStep(0.002, 0.02, c.r);
    float k = e * red * Luts[o + 3];
    if (!(k > 0.0)) continue;
    c.r += ((c.g + c.b) / 2.0 - c.r) * k;
    c *= 1.0 - 0.5 * k;
  }
  return c;
}

vec3 ProcessAt(float x, float y, vec3 c) {
#if KELVO_MASKS
  // Masks select by the pixel as it comes in.
  float lum = NeedsLum != 0 ? EncodeLum(max(Lum(c), 0.0)) : 0.5;
  float hue = 0.0, sat = 0.0;
  if (NeedsColor != 0) {
    vec3 hsv = Hsv(DisplayPerceptual(c));
    hue = hsv.x;
    sat = hsv.y;
  }
#endif
#if KELVO_STAGES != 0
  if (GlobalLook >= 0) c = ApplyLook(GlobalLook, c, x, y);
#endif
#if KELVO_MASKS
  for (int i = 0; i < MaskCount; ++i) {
    MaskCfg m = Masks[i];
    float s = MaskStrength(m, x, y, lum, hue, sat);
    if (!(s > 0.001)) continue;
    if (m.lookIndex >= 0) c += (ApplyLook(m.lookIndex, c, x, y) - c) * s;
    if ((m.flags & 2) != 0) c = vec3(c.r + (1.0 - c.r) * 0.4 * s, c.gb * (1.0 - 0.4 * s));
  }
#endif
#if KELVO_RED_EYE
  c = RedEye(c, x, y);
#endif
  return c;
}

// A row of the output matrix times the colour, summed in double as the processor sums it.
float OutputRow(vec4 m, vec3 c) {
  precise double s =
      double(m.x) * double(c.r) + double(m.y) * double(c.g) + double(m.z) * double(c.b);
  return float(s);
}

// The processor's level taps along one axis: first index, second index, second weight in 1/256.
ivec3 Tap(double s, int size) {
  double last = double(size - 1);
#if KELVO_NEAREST
  int i = int(clamp(floor(s), 0.0LF, last));
  return ivec3(i, i, 0);
#else
  precise double t = s - 0.5LF, f = floor(t), w = roundEven((t - f) * 256.0LF);
  return ivec3(int(clamp(f, 0.0LF, last)), int(clamp(f + 1.0LF, 0.0LF, last)),
               int(clamp(w, 0.0LF, 256.0LF)));
#endif
}

void main() {
  // Destination row j is window row j: the frame is read back as it is, nothing is flipped.
  int X = int(gl_FragCoord.x), Y = int(gl_FragCoord.y);
  if (X < ColStart || X >= ColEnd || Y < RowStart || Y >= RowEnd) {
    Color = Back;
    return;
  }
  // Positions in double, each step as the processor takes it and never fused with the next (the
  // LF literals are doubles, where a plain 1e-6 would be a float's).
  precise double nx = (double(X) + 0.5LF - OriginX) / Zoom;
  precise double ny = (double(Y) + 0.5LF - OriginY) / Zoom;
#if KELVO_GEOMETRY
  if (GeoOn != 0) {
    precise double un = (nx + GeoCropL - GeoHW) / GeoHW, vn = (ny + GeoCropT - GeoHH) / GeoHH;
    precise double w = 1.0LF - GeoB * un - GeoA * vn;
    if (abs(w) < 1e-6LF) w = 1e-6LF;
    precise double px = un / w * GeoHW, py = vn / w * GeoHH;
    precise double ox = px * GeoCos + py * GeoSin + GeoHW, oy = -px * GeoSin + py * GeoCos + GeoHH;
    if (GeoFlipH != 0) ox = GeoOW - ox;
    if (GeoFlipV != 0) oy = GeoOH - oy;
    precise dvec2 g = GeoRot == 1 ? dvec2(oy, GeoSH - ox) :
                      GeoRot == 2 ? dvec2(GeoSW - ox, GeoSH - oy) :
                      GeoRot == 3 ? dvec2(GeoSW - oy, ox) : dvec2(ox, oy);
    if (!(g.x >= -0.5LF && g.y >= -0.5LF && g.x <= GeoSW + 0.5LF && g.y <= GeoSH + 0.5LF)) {
      Color = Back;
      return;
    }
    nx = g.x;
    ny = g.y;
  }
#endif
  precise double sx = nx * ScaleX, sy = ny * ScaleY;
  ivec3 tx = Tap(sx, LevelW), ty = Tap(sy, LevelH);
  uint wx = uint(tx.z), wy = uint(ty.z);
  uvec3 p00 = texelFetch(Src, ivec2(tx.x, ty.x), 0).rgb, p01 = texelFetch(Src, ivec2(tx.y, ty.x), 0).rgb;
  uvec3 p10 = texelFetch(Src, ivec2(tx.x, ty.y), 0).rgb, p11 = texelFetch(Src, ivec2(tx.y, ty.y), 0).rgb;
  uvec3 top = (p00 * (256u - wx) + p01 * wx) / 256u;
  uvec3 bottom = (p10 * (256u - wx) + p11 * wx) / 256u;
  vec3 c = vec3((top * (256u - wy) + bottom * wy) / 256u) * (1.0 / 65535.0);
#if KELVO_LOOK
  if (HasLook != 0) c = ProcessAt(float(nx), float(ny), c);
#endif
  // The 8-bit values the processor writes: its table read at the nearest of its steps.
  vec3 d = vec3(OutputRow(M0, c), OutputRow(M1, c), OutputRow(M2, c));
  d = mix(vec3(0.0), min(d, vec3(1.0)), greaterThan(d, vec3(0.0)));  // NaN gives 0
  ivec3 j = ivec3(roundEven(d * float(GammaSize)));
  Color = vec4(float(Gamma[j.r]), float(Gamma[j.g]), float(Gamma[j.b]), 255.0) / 255.0;
}
)";
