/*
 * Provides the scalar JPEG pixel kernels and picks between them and the AVX2 set.
 * ColorHalveRowsPlain chains the colour and halving kernels over short pieces, while DctQuantPlain
 * works on one block by itself. Callers reach the kernels through a table of function pointers
 * that JpegKernels selects once.
 */
#include "export/JpegKernels.h"

#include <algorithm>

#include "export/JpegKernelsAvx2.h"
#include "export/JpegWriter.h"

namespace {

// The equations' products for every 8-bit value, so that a sample costs three table reads.
struct TColorTables {
  double YR[256], YG[256], YB[256];
  double CbR[256], CbG[256], CbB[256];
  double CrR[256], CrG[256], CrB[256];

  TColorTables() {
    for (int v = 0; v < 256; ++v) {
      YR[v] = 0.299 * v;
      YG[v] = 0.587 * v;
      YB[v] = 0.114 * v;
      CbR[v] = -0.168736 * v;
      CbG[v] = -0.331264 * v;
      CbB[v] = 0.5 * v;
      CrR[v] = 0.5 * v;
      CrG[v] = -0.418688 * v;
      CrB[v] = -0.081312 * v;
    }
  }
};

// Built on the first call and shared afterwards; C++ makes this initialisation safe across
// threads.
const TColorTables& ColorTables() {
  static const TColorTables tables;
  return tables;
}

}  // namespace

void ColorRowPlain(const std::uint8_t* rgb, int count, float* y, float* cb, float* cr) {
  const TColorTables& t = ColorTables();
  for (int k = 0; k < count; ++k, rgb += 3) {
    // Taking off 128 centres Y on 0, from -128 for black to 127 for white. Cb and Cr are centred
    // on 0 already.
    y[k] = float(t.YR[rgb[0]] + t.YG[rgb[1]] + t.YB[rgb[2]] - 128.0);
    cb[k] = float(t.CbR[rgb[0]] + t.CbG[rgb[1]] + t.CbB[rgb[2]]);
    cr[k] = float(t.CrR[rgb[0]] + t.CrG[rgb[1]] + t.CrB[rgb[2]]);
  }
}

void HalveRowPlain(const float* top, const float* bottom, int count, float* out) {
  for (int v = 0; v < count; ++v)
    out[v] = float(0.25 * (double(top[2 * v]) + double(top[2 * v + 1]) + double(bottom[2 * v]) +
                           double(bottom[2 * v + 1])));
}

void ColorHalveRowsPlain(const std::uint8_t* top, const std::uint8_t* bottom, int count,
                         float* yTop, float* yBottom, float* cb, float* cr) {
  // Counted in output samples, so a piece reads 128 pixels per row and the chroma buffers stay
  // small and fixed. A count of 100 runs as 64 and then 36.
  constexpr int Piece = 64;
  float cbTop[2 * Piece], crTop[2 * Piece], cbBottom[2 * Piece], crBottom[2 * Piece];
  for (int first = 0; first < count; first += Piece) {
    const int n = std::min(Piece, count - first);
    const std::size_t at = std::size_t(first) * 2;
    ColorRowPlain(top + at * 3, 2 * n, yTop + at, cbTop, crTop);
    ColorRowPlain(bottom + at * 3, 2 * n, yBottom + at, cbBottom, crBottom);
    HalveRowPlain(cbTop, cbBottom, n, cb + first);
    HalveRowPlain(crTop, crBottom, n, cr + first);
  }
}

// Rounding example: a quotient of 2.5 gives 16387 and so 3, while -2.5 gives 16382 and so -2.
// Quotients must stay above -16384.5 for the sum to remain positive.
void DctQuantPlain(const float* samples, int stride, const double* reciprocal,
                   std::int16_t* coefficients) {
  float block[64];
  for (int row = 0; row < 8; ++row)
    for (int k = 0; k < 8; ++k)
      block[row * 8 + k] = samples[row * stride + k];
  // Dct transforms in place, which is why the samples were first packed into a local block.
  Dct(block);
  // The offset makes the sum positive, so the conversion's truncation is a floor and halves round
  // upward on both sides of 0.
  for (int n = 0; n < 64; ++n)
    coefficients[n] = std::int16_t(int(double(block[n]) * reciprocal[n] + 16384.5) - 16384);
}

const TJpegKernels& PlainJpegKernels() {
  static const TJpegKernels kernels{ColorRowPlain, HalveRowPlain, ColorHalveRowsPlain,
                                    DctQuantPlain};
  return kernels;
}

// The table holds just addresses, so creating it runs no AVX2 instruction; the processor check
// decides whether callers get it.
const TJpegKernels* Avx2JpegKernels() {
  static const TJpegKernels kernels{ColorRowAvx2, HalveRowAvx2, ColorHalveRowsAvx2, DctQuantAvx2};
  return JpegKernelsAvx2() ? &kernels : nullptr;
}

// The reference stays valid because both tables are function-local statics.
const TJpegKernels& JpegKernels() {
  static const TJpegKernels& chosen = Avx2JpegKernels() ? *Avx2JpegKernels() : PlainJpegKernels();
  return chosen;
}
