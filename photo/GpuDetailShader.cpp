#include "photo/GpuDetail.h"

// Every read is a texel fetch at a position clamped to the plane it reads. Sums and the formulas
// the processor rounds are marked precise, so that they add the same products in the same order
// as the processor's single-precision loops; rounding is half to even, as nearbyint rounds.
const char* const GpuDetailShaderSource = R"(#version 430 core

#ifdef KELVO_VERTEX

// Three vertices (-1, 1), (3, 1), (-1, -3): one triangle over the whole target.
void main() {
  int u = (gl_VertexID * 2) & 2, v = gl_VertexID & 2;
  gl_Position = vec4(float(2 * u - 1), float(1 - 2 * v), 0.0, 1.0);
}

#else

layout(std140, binding = 0) uniform PassData {
  int TargetW, TargetH, SrcW, SrcH, I0, I1, I2, I3;
  float F0, F1, F2, F3, F4, F5, F6, F7;
  vec4 Kernel[24];
};

layout(binding = 0) uniform sampler2D T0;
layout(binding = 1) uniform sampler2D T1;

layout(location = 0) out vec4 Out0;
layout(location = 1) out vec4 Out1;

const float Haze = 240.0;

ivec2 Pixel() { return ivec2(gl_FragCoord.xy); }

vec4 At0(ivec2 p) { return texelFetch(T0, clamp(p, ivec2(0), ivec2(SrcW - 1, SrcH - 1)), 0); }

vec3 Bytes(vec4 c) { return roundEven(c.rgb * 255.0); }

vec4 Picture(vec3 bytes) { return vec4(clamp(roundEven(bytes), 0.0, 255.0) / 255.0, 1.0); }

// A blurred plane at the pixel: the plane itself (I0 <= 1), or a plane shrunk I0 times to
// I1 x I2 and read bilinearly as the processor enlarges it.
float BlurAt(ivec2 p) {
  if (I0 <= 1) return texelFetch(T1, p, 0).r;
  precise float fx = (float(p.x) + 0.5) / float(I0) - 0.5;
  precise float fy = (float(p.y) + 0.5) / float(I0) - 0.5;
  int x0 = int(floor(fx)), y0 = int(floor(fy));
  precise float wx = fx - float(x0);
  precise float wy = fy - float(y0);
  ivec2 last = ivec2(I1 - 1, I2 - 1);
  int xa = clamp(x0, 0, last.x), xb = clamp(x0 + 1, 0, last.x);
  int ya = clamp(y0, 0, last.y), yb = clamp(y0 + 1, 0, last.y);
  float a = texelFetch(T1, ivec2(xa, ya), 0).r, b = texelFetch(T1, ivec2(xb, ya), 0).r;
  float c = texelFetch(T1, ivec2(xa, yb), 0).r, d = texelFetch(T1, ivec2(xb, yb), 0).r;
  precise float top = a * (1.0 - wx) + b * wx;
  precise float bottom = c * (1.0 - wx) + d * wx;
  precise float result = top * (1.0 - wy) + bottom * wy;
  return result;
}

void PS_Min() {
  vec3 c = Bytes(At0(Pixel()));
  Out0 = vec4(min(c.r, min(c.g, c.b)), 0.0, 0.0, 0.0);
}

void PS_Planes() {
  vec3 c = Bytes(At0(Pixel()));
  precise float y = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
  precise float cb = c.b - y;
  precise float cr = c.r - y;
  Out0 = vec4(y, 0.0, 0.0, 0.0);
  Out1 = vec4(cb, cr, 0.0, 0.0);
}

void PS_Blur() {
  ivec2 p = Pixel(), step = ivec2(I1, I2);
  precise vec4 sum = vec4(0.0);
  for (int k = -I0; k <= I0; ++k) {
    int i = k + I0;
    sum += At0(p + k * step) * Kernel[i >> 2][i & 3];
  }
  Out0 = sum;
}

void PS_Down() {
  ivec2 first = Pixel() * I0;
  precise float sum = 0.0;
  for (int dy = 0; dy < I0; ++dy)
    for (int dx = 0; dx < I0; ++dx)
      sum += At0(first + ivec2(dx, dy)).r;
  precise float mean = sum / (float(I0) * float(I0));
  Out0 = vec4(mean, 0.0, 0.0, 0.0);
}

void PS_Bilateral() {
  ivec2 p = Pixel();
  float centre = At0(p).r;
  precise float sumW = 0.0, sumWV = 0.0;
  for (int dy = -I0; dy <= I0; ++dy)
    for (int dx = -I0; dx <= I0; ++dx) {
      float v = At0(p + ivec2(dx, dy)).r;
      float d = min(255.0, roundEven(abs(v - centre)));
      precise float w = exp(-float(dx * dx + dy * dy) / F0) * exp(-(d * d) / F1);
      sumW += w;
      sumWV += w * v;
    }
  precise float result = sumWV / sumW;
  Out0 = vec4(result, 0.0, 0.0, 0.0);
}

void PS_Texture() {
  ivec2 p = Pixel();
  float y = At0(p).r;
  precise float result = y + clamp(F0 * (y - BlurAt(p)), -60.0, 60.0);
  Out0 = vec4(result, 0.0, 0.0, 0.0);
}

void PS_Clarity() {
  ivec2 p = Pixel();
  float y = At0(p).r;
  precise float m = (y - 128.0) / 128.0;
  precise float change = F0 * (y - BlurAt(p)) * max(0.0, 1.0 - m * m);
  precise float result = y + clamp(change, -60.0, 60.0);
  Out0 = vec4(result, 0.0, 0.0, 0.0);
}

// Written out rather than smoothstep, so that the ramp divides by the masking itself.
void PS_Sharp() {
  ivec2 p = Pixel();
  float y = At0(p).r;
  precise float d = y - BlurAt(p);
  precise float edge = 1.0;
  if (F1 > 0.0) {
    float ad = abs(d);
    if (ad <= 0.5 * F1) {
      edge = 0.0;
    } else if (ad < 1.5 * F1) {
      precise float t = (ad - 0.5 * F1) / F1;
      edge = t * t * (3.0 - 2.0 * t);
    }
  }
  precise float result = y + clamp(F0 * d * edge, -80.0, 80.0);
  Out0 = vec4(result, 0.0, 0.0, 0.0);
}

void PS_Dehaze() {
  ivec2 p = Pixel();
  vec3 c = Bytes(At0(p));
  precise vec3 result;
  if (I3 == 1) {
    precise float t = clamp(1.0 - 0.5 * F0 * BlurAt(p) / Haze, 0.4, 1.0);
    result = (c - Haze) / t + Haze;
  } else {
    precise float k = 0.5 * F0;
    result = c * (1.0 - k) + Haze * k;
  }
  Out0 = Picture(result);
}

void PS_Final() {
  ivec2 p = Pixel();
  float y = At0(p).r;
  vec2 c = texelFetch(T1, p, 0).rg;
  precise float b = y + c.x;
  precise float r = y + c.y;
  precise float g = (y - 0.299 * r - 0.114 * b) / 0.587;
  Out0 = Picture(vec3(r, g, b));
}

void main() { KELVO_ENTRY(); }

#endif
)";
