#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "export/ExportImage.h"

// An 8-bit picture with what photos have: smooth gradients, a hard-edged disc and fine noise, the
// same bytes on every run.
inline TExportBitmap PhotoLikeBitmap(int width, int height) {
  TExportBitmap bitmap = NewExportBitmap(width, height, 8);
  auto* p = reinterpret_cast<std::uint8_t*>(bitmap.Pixels.data());
  std::uint32_t seed = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x, p += 3) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = int(seed >> 28) - 8;
      const double fx = double(x) / width, fy = double(y) / height;
      const bool disc = (fx - 0.6) * (fx - 0.6) + (fy - 0.4) * (fy - 0.4) < 0.05;
      const int r = disc ? 220 : int(255 * fx);
      const int g = disc ? 40 : int(128 + 100 * std::sin(fy * 9));
      const int b = disc ? 60 : int(255 * (1 - fx) * fy);
      p[0] = std::uint8_t(std::clamp(r + noise, 0, 255));
      p[1] = std::uint8_t(std::clamp(g + noise, 0, 255));
      p[2] = std::uint8_t(std::clamp(b + noise, 0, 255));
    }
  return bitmap;
}

// Pixel (x, y) of an 8-bit bitmap.
inline std::uint8_t* PixelAt(TExportBitmap& bitmap, int x, int y) {
  return reinterpret_cast<std::uint8_t*>(bitmap.Pixels.data()) +
         (std::size_t(y) * std::size_t(bitmap.Width) + std::size_t(x)) * 3;
}
