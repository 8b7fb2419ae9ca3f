#include "engine/PlaneFilters.h"

#include <algorithm>
#include <cmath>

#include "engine/ParallelRows.h"

std::vector<float> GaussianKernel(double sigma, int& radius, int maxRadius) {
  radius = std::clamp(int(std::ceil(3 * sigma)), 1, std::max(1, maxRadius));
  std::vector<float> kernel(size_t(2 * radius + 1));
  float sum = 0;
  for (int j = -radius; j <= radius; ++j) {
    kernel[size_t(j + radius)] = float(std::exp(-double(j) * j / (2 * sigma * sigma)));
    sum += kernel[size_t(j + radius)];
  }
  for (float& k : kernel)
    k /= sum;
  return kernel;
}

void Blur(const TPlane& source, TPlane& dest, int width, int height, double sigma) {
  if (sigma < 0.3) {
    dest = source;
    return;
  }
  int radius = 0;
  const std::vector<float> kernel = GaussianKernel(sigma, radius);
  const size_t count = size_t(width) * size_t(height);
  TPlane temp(count);
  ParallelForRows(height, [&](int first, int end) {
    // The row with its edge values repeated R times on both sides, so that the taps run over plain
    // memory; the sum still adds the taps in kernel order for every pixel.
    std::vector<float> padded(size_t(width) + 2 * size_t(radius));
    for (int y = first; y < end; ++y) {
      const float* row = source.data() + size_t(y) * width;
      std::fill(padded.begin(), padded.begin() + radius, row[0]);
      std::copy(row, row + width, padded.begin() + radius);
      std::fill(padded.end() - radius, padded.end(), row[width - 1]);
      float* out = temp.data() + size_t(y) * width;
      std::fill(out, out + width, 0.0f);
      for (int j = 0; j <= 2 * radius; ++j) {
        const float* in = padded.data() + j;
        const float k = kernel[size_t(j)];
        for (int x = 0; x < width; ++x)
          out[x] += in[x] * k;
      }
    }
  });
  TPlane result(count);
  ParallelForRows(height, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      float* out = result.data() + size_t(y) * width;
      std::fill(out, out + width, 0.0f);
      // Row by row so that the inner loop walks memory in order.
      for (int j = -radius; j <= radius; ++j) {
        const float* row = temp.data() + size_t(std::clamp(y + j, 0, height - 1)) * width;
        const float k = kernel[size_t(j + radius)];
        for (int x = 0; x < width; ++x)
          out[x] += row[x] * k;
      }
    }
  });
  dest = std::move(result);
}

void BlurLarge(const TPlane& source, TPlane& dest, int width, int height, double sigma) {
  const int factor = int(std::floor(sigma / 3));
  if (factor < 2) {
    Blur(source, dest, width, height, sigma);
    return;
  }
  const int reducedW = (width + factor - 1) / factor;
  const int reducedH = (height + factor - 1) / factor;
  const float area = float(factor) * float(factor);
  TPlane reduced(size_t(reducedW) * size_t(reducedH));
  ParallelForRows(reducedH, [&](int first, int end) {
    for (int ry = first; ry < end; ++ry) {
      for (int rx = 0; rx < reducedW; ++rx) {
        float sum = 0;
        for (int dy = 0; dy < factor; ++dy) {
          const float* row = source.data() + size_t(std::min(ry * factor + dy, height - 1)) * width;
          for (int dx = 0; dx < factor; ++dx)
            sum += row[std::min(rx * factor + dx, width - 1)];
        }
        reduced[size_t(ry) * reducedW + rx] = sum / area;
      }
    }
  });
  TPlane blurred;
  Blur(reduced, blurred, reducedW, reducedH, sigma / factor);

  // Source columns and weights of the enlargement, computed once per column.
  struct TTap {
    int a, b;
    float w;
  };
  const auto taps = [factor](int size, int reducedSize) {
    auto result = std::vector<TTap>(size_t(size));
    for (int i = 0; i < size; ++i) {
      const float f = (float(i) + 0.5f) / float(factor) - 0.5f;
      const int i0 = int(std::floor(f));
      result[size_t(i)] = {std::clamp(i0, 0, reducedSize - 1),
                           std::clamp(i0 + 1, 0, reducedSize - 1), f - float(i0)};
    }
    return result;
  };
  const std::vector<TTap> columns = taps(width, reducedW);
  const std::vector<TTap> rows = taps(height, reducedH);
  TPlane result(size_t(width) * size_t(height));
  ParallelForRows(height, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      const TTap& ty = rows[size_t(y)];
      const float* rowA = blurred.data() + size_t(ty.a) * reducedW;
      const float* rowB = blurred.data() + size_t(ty.b) * reducedW;
      float* out = result.data() + size_t(y) * width;
      for (int x = 0; x < width; ++x) {
        const TTap& tx = columns[size_t(x)];
        const float top = rowA[tx.a] * (1 - tx.w) + rowA[tx.b] * tx.w;
        const float bottom = rowB[tx.a] * (1 - tx.w) + rowB[tx.b] * tx.w;
        out[x] = top * (1 - ty.w) + bottom * ty.w;
      }
    }
  });
  dest = std::move(result);
}

void Bilateral(const TPlane& source, TPlane& dest, int width, int height, int radius,
               double rangeSigma) {
  const int n = 2 * radius + 1;
  const double spatialSigma = 0.6 * radius + 0.2;
  std::vector<float> spatial(size_t(n) * n);
  for (int j = -radius; j <= radius; ++j)
    for (int k = -radius; k <= radius; ++k)
      spatial[size_t(j + radius) * n + size_t(k + radius)] =
          float(std::exp(-double(j * j + k * k) / (2 * spatialSigma * spatialSigma)));
  float range[256];
  for (int t = 0; t < 256; ++t)
    range[t] = float(std::exp(-double(t) * t / (2 * rangeSigma * rangeSigma)));

  TPlane result(size_t(width) * size_t(height));
  ParallelForRows(height, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      for (int x = 0; x < width; ++x) {
        const float centre = source[size_t(y) * width + x];
        float sumW = 0, sumWV = 0;
        for (int j = -radius; j <= radius; ++j) {
          const float* row = source.data() + size_t(std::clamp(y + j, 0, height - 1)) * width;
          const float* spatialRow = spatial.data() + size_t(j + radius) * n + radius;
          for (int k = -radius; k <= radius; ++k) {
            const float v = row[std::clamp(x + k, 0, width - 1)];
            const int t = int(std::min(255.0f, std::nearbyint(std::abs(v - centre))));
            const float w = spatialRow[k] * range[t];
            sumW += w;
            sumWV += w * v;
          }
        }
        result[size_t(y) * width + x] = sumWV / sumW;
      }
    }
  });
  dest = std::move(result);
}
