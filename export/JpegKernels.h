#pragma once

#include <cstdint>

// The pixel work of the JPEG encoder: colour conversion, 4:2:0 down-sampling, and the DCT with
// quantisation. The plain kernels are the encoder's arithmetic; the AVX2 ones give the very same
// values through the same single- and double-precision operations in the same order, eight rows or
// columns at once.

// Converts count pixels of 8-bit RGB to Y (less 128), Cb and Cr with the JFIF equations, each a sum
// in double in the equations' order, rounded once to single precision.
using TJpegColorRow = void (*)(const std::uint8_t* rgb, int count, float* y, float* cb, float* cr);
// Output sample v of count: 0.25 times the sum in double of top[2v], top[2v + 1], bottom[2v] and
// bottom[2v + 1], rounded to single precision.
using TJpegHalveRow = void (*)(const float* top, const float* bottom, int count, float* out);
// Two picture rows of 2 * count pixels at once for 4:2:0: Y of each row as ColorRow gives it, and
// count samples of Cb and of Cr as HalveRow gives them from both rows' ColorRow values.
using TJpegColorHalveRows = void (*)(const std::uint8_t* top, const std::uint8_t* bottom, int count,
                                     float* yTop, float* yBottom, float* cb, float* cr);
// The forward DCT of the 8 x 8 block whose rows are stride floats apart, quantised with the
// reciprocals (natural order, single-precision values held in double): coefficients in natural
// order.
using TJpegDctQuant = void (*)(const float* samples, int stride, const double* reciprocal,
                               std::int16_t* coefficients);

struct TJpegKernels {
  TJpegColorRow ColorRow;
  TJpegHalveRow HalveRow;
  TJpegColorHalveRows ColorHalveRows;
  TJpegDctQuant DctQuant;
};

const TJpegKernels& PlainJpegKernels();
// The AVX2 kernels, or nullptr on a processor without AVX2.
const TJpegKernels* Avx2JpegKernels();
// The fastest kernels the processor runs.
const TJpegKernels& JpegKernels();

void ColorRowPlain(const std::uint8_t* rgb, int count, float* y, float* cb, float* cr);
void HalveRowPlain(const float* top, const float* bottom, int count, float* out);
void ColorHalveRowsPlain(const std::uint8_t* top, const std::uint8_t* bottom, int count,
                         float* yTop, float* yBottom, float* cb, float* cr);
void DctQuantPlain(const float* samples, int stride, const double* reciprocal,
                   std::int16_t* coefficients);
