#pragma once

#include <QtGlobal>

// The view's rows without a look for processors with AVX2, chosen at run time: eight pixels at a
// time sampled, converted and encoded through the very operations of the scalar path (integer
// blends carried out exactly in single precision, the matrix in double, no fused multiply-adds),
// so every pixel comes out as the scalar path gives it.

// True when the processor runs the kernel.
bool ViewRowAvx2Supported();

// Draws count pixels (a multiple of 8) of one destination row. Pixel k blends the level pixels at
// offset offsets[k] (in samples, from the start of a level row) and the one after it with the
// second's weight weights[k] (0..256, a nearest tap weighing 0), in row0 and, with the second
// row's weight wy, in row1. Reads eight samples from every offset.
void ViewRowAvx2(const quint16* row0, const quint16* row1, int wy, const int* offsets,
                 const float* weights, int count, quint32* out);

// The samples of count pixels (a multiple of 8) that ViewRowAvx2 draws from the same arguments,
// as values 0..1 into r, g and b: what the scalar sampling gives.
void SampleRowAvx2(const quint16* row0, const quint16* row1, int wy, const int* offsets,
                   const float* weights, int count, float* r, float* g, float* b);
// count linear colours (a multiple of 8) converted and encoded as ViewRowAvx2 does, pixel k
// written to out[columns[k]].
void EncodeRowAvx2(const float* r, const float* g, const float* b, const int* columns, int count,
                   quint32* out);
