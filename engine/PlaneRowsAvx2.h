#pragma once

#include <QtGlobal>

// Row kernels of the plane filters and the detail pass for processors with AVX2, chosen at run
// time. Eight values at a time through the very single-precision operations of the plain loops in
// PlaneRows, in the same order (no fused multiply-adds), so every value comes out bit for bit as
// the plain loop gives it. Each kernel does a leading run of whole groups of eight and answers
// where it stopped; the caller's plain loop does the rest.

// True when the processor runs these kernels and they are not switched off.
bool PlaneRowsAvx2();
// Off, the plain loops do every value on any processor: tests hold the two paths equal.
void SetPlaneRowsAvx2(bool allowed);

// out[x] = sum of rows[j][x] * kernel[j] over j = 0 .. taps - 1, added in that order from 0.
int BlurColumnAvx2(const float* const* rows, const float* kernel, int taps, float* out, int width);
// The bilateral filter of rows[radius], rows[j] being the row j - radius away, each readable from
// -radius to width + radius; spatial holds the (2 radius + 1)^2 weights row by row.
int BilateralRowAvx2(const float* const* rows, int radius, const float* spatial, const float* range,
                     float* out, int width);

// Planes of BGRA bytes: luminance, a colour difference (channel 0 blue, 2 red) and the darkest
// of B, G and R, as floats.
int LumaRowAvx2(const uchar* bgra, float* out, int width);
int ChromaRowAvx2(const uchar* bgra, int channel, float* out, int width);
int DarkRowAvx2(const uchar* bgra, float* out, int width);
// B = luma + cb, R = luma + cr and G from them, rounded into the bytes; a missing cb or cr is the
// bytes' own.
int RecombineRowAvx2(const float* luma, const float* cb, const float* cr, uchar* bgra, int width);
// Dehaze of the bytes: towards clear with the veil (remove) or towards the haze level.
int DehazeRowAvx2(uchar* bgra, const float* veil, float strength, bool remove, int width);

// The enlargement: out[x] = reduced[a[x]] * (1 - w[x]) + reduced[b[x]] * w[x], and
// out[x] = top[x] * (1 - w) + bottom[x] * w.
int SpreadRowAvx2(const float* reduced, const int* a, const int* b, const float* w, float* out,
                  int width);
int LerpRowAvx2(const float* top, const float* bottom, float w, float* out, int width);

// The luminance steps: luma += clamp(change, -limit, limit) with the change of texture
// (k (luma - blur)), clarity (weighted towards the midtones) and sharpening (edge-masked).
int TextureRowAvx2(float* luma, const float* blur, float k, int width);
int ClarityRowAvx2(float* luma, const float* blur, float k, int width);
int SharpenRowAvx2(float* luma, const float* blur, float amount, float masking, int width);
