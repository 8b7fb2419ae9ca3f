#pragma once

#include <QtGlobal>

class TOutputTransform;

// The export's output conversion over a row for processors with AVX2 and FMA, chosen at run
// time: eight pixels at a time through the very operations of TOutputTransform::Convert and the
// hashed dither (matrix products summed in double, the table read and interpolated in singles, the
// dither offset added in double), so every sample comes out as the scalar path gives it. Each
// kernel does the leading multiple of eight pixels and answers how many it did; the caller's
// scalar loop does the rest.

// True when the processor runs these kernels.
bool OutputRowsAvx2();

// Pixels 0 .. count - 1 of row y to 16-bit samples, three per pixel.
int ConvertRowAvx2(const TOutputTransform& transform, const float* r, const float* g,
                   const float* b, int count, quint16* out);
// The same dithered to 8 bits with the hash of (x, y, channel), x counting from 0.
int ConvertDitherRowAvx2(const TOutputTransform& transform, const float* r, const float* g,
                         const float* b, int count, int y, quint8* out);

// The other way, before the look: pixels 0 .. count - 1 of a row of 16-bit samples (three per
// pixel) to values 0..1, each v / 65535 formed in double and rounded to single.
int UnitRowAvx2(const quint16* pixels, int count, float* r, float* g, float* b);
