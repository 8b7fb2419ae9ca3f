#pragma once

#include "engine/LinearImage.h"

// A 6000 x 4000 linear image of hashed samples, made once per run and shared by the benchmarks that
// only need every sample to differ.
inline constexpr int BenchWidth = 6000;
inline constexpr int BenchHeight = 4000;

inline ILinearImage HashedBenchImage() {
  static const ILinearImage image = [] {
    auto made = TLinearImage::Create(BenchWidth, BenchHeight, BenchWidth, BenchHeight);
    quint16* p = made->Pixels();
    for (size_t i = 0; i < size_t(BenchWidth) * BenchHeight * 3; ++i)
      p[i] = quint16(i * 2654435761u >> 16);
    return made;
  }();
  return image;
}
