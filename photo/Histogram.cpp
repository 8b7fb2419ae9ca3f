/*
 * Counts the 8-bit channel values and luminance of a picture into its histogram. The image
 * overload picks the byte order from the format and passes the raw rows on to the pixel overload,
 * which walks them on a square grid.
 */
#include "photo/Histogram.h"

#include <QImage>
#include <algorithm>
#include <cmath>

void ComputeHistogramFromPixels(const quint8* data, int width, int height, int pitch,
                                THistogramPixelOrder order, THistogram& histogram, int maxSamples) {
  histogram.Clear();
  if (!data || width <= 0 || height <= 0) return;
  const qint64 pixels = qint64(width) * height;
  qint64 step = 1;
  // The root spreads the reduction over both axes. 6000 x 4000 pixels at a limit of 800000 give a
  // ratio of 30 and a step of 6, so 1000 x 667 are counted.
  if (maxSamples > 0 && pixels > maxSamples)
    step = std::max<qint64>(1, qint64(std::ceil(std::sqrt(double(pixels) / maxSamples))));
  const int red = order == hpoBGRA ? 2 : 0, blue = 2 - red;
  for (qint64 y = 0; y < height; y += step) {
    const quint8* row = data + y * pitch;
    for (qint64 x = 0; x < width; x += step) {
      const quint8* p = row + x * 4;
      const quint32 r = p[red], g = p[1], b = p[blue];
      ++histogram.R[r];
      ++histogram.G[g];
      ++histogram.B[b];
      // The largest sum, 255 * 256 + 128, still gives bin 255.
      ++histogram.L[(54 * r + 183 * g + 19 * b + 128) / 256];
      ++histogram.Samples;
    }
  }
}

bool ComputeHistogram(const QImage& image, THistogram& histogram) {
  histogram.Clear();
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return false;
  THistogramPixelOrder order;
  switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
      order = hpoBGRA;
      break;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
      order = hpoRGBA;
      break;
    default:
      return false;
  }
  ComputeHistogramFromPixels(image.constBits(), image.width(), image.height(),
                             int(image.bytesPerLine()), order, histogram, HistogramMaxSamples);
  return histogram.Samples > 0;
}
