#pragma once

#include <QtGlobal>
#include <array>

class QImage;

// Counts of the 8-bit values of a picture's red, green, blue and luminance, large pictures sampled
// on a regular grid. Luminance is (54 R + 183 G + 19 B + 128) / 256, truncated (weights sum to
// 256).

inline constexpr int HistogramBins = 256;
// The most pixels counted of a picture on screen.
inline constexpr int HistogramMaxSamples = 800000;

struct THistogram {
  std::array<quint32, HistogramBins> R{}, G{}, B{}, L{};
  quint32 Samples = 0;  // pixels counted

  void Clear() { *this = THistogram(); }
};

// Memory order of a 4-byte pixel; the alpha byte is ignored.
enum THistogramPixelOrder { hpoBGRA, hpoRGBA };

// Clears the histogram and counts every s-th pixel of every s-th row, starting with the first, s
// chosen so that about maxSamples (positive) pixels are counted. Nothing is counted without data
// or for a width or height of 0 or less.
void ComputeHistogramFromPixels(const quint8* data, int width, int height, int pitch,
                                THistogramPixelOrder order, THistogram& histogram, int maxSamples);
// Clears the histogram and counts an image of 32-bit BGRA (RGB32, ARGB32, premultiplied ARGB32) or
// RGBA (RGBX8888, RGBA8888, premultiplied RGBA8888) pixels with HistogramMaxSamples. False, with
// the histogram empty, for any other format or an empty image.
bool ComputeHistogram(const QImage& image, THistogram& histogram);
