/*
 * Declares AVX2 versions of the JPEG encoder's pixel kernels, to be called only where the
 * processor check succeeds.
 */
#pragma once

#include "export/JpegKernels.h"

// True when the processor runs the AVX2 kernels.
bool JpegKernelsAvx2();

void ColorRowAvx2(const std::uint8_t* rgb, int count, float* y, float* cb, float* cr);
void HalveRowAvx2(const float* top, const float* bottom, int count, float* out);
// Here count is chroma samples written: 64 takes 128 pixels from each row.
void ColorHalveRowsAvx2(const std::uint8_t* top, const std::uint8_t* bottom, int count, float* yTop,
                        float* yBottom, float* cb, float* cr);
void DctQuantAvx2(const float* samples, int stride, const double* reciprocal,
                  std::int16_t* coefficients);
