/*
 * Provides memory for large planes and the smoothing filters that work on them. Each filter
 * finishes reading its source, or works into a separate plane, before it writes the destination,
 * which lets both be the same plane. Blur and BlurLarge prepare an intermediate result first and
 * then fill the output rows in parallel.
 */
#include "engine/PlaneFilters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>

#include "engine/ParallelRows.h"
#include "engine/PlaneRows.h"

namespace {

constexpr std::size_t HugePage = std::size_t(2) << 20;
// Below this a block keeps the ordinary heap.
constexpr std::size_t HugeBlock = 4 * HugePage;

// Rounds up to whole huge pages, as aligned_alloc wants a multiple of the alignment: 9 MiB becomes
// 10 MiB.
std::size_t HugeSize(std::size_t bytes) {
  return (bytes + HugePage - 1) / HugePage * HugePage;
}

}  // namespace

void* AllocatePlaneMemory(std::size_t bytes) {
  if (bytes < HugeBlock) return ::operator new(bytes);
  const std::size_t size = HugeSize(bytes);
  void* memory = std::aligned_alloc(HugePage, size);
  if (!memory) throw std::bad_alloc();
  // Given before the first write, because pages are laid out when they are first touched.
  AdviseHugePages(memory, size);
  return memory;
}

void AdviseHugePages(void* memory, std::size_t bytes) {
  if (bytes < HugeBlock) return;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(memory);
  // Start rounds up and end rounds down, so memory outside the block is never advised: 10 MiB
  // starting 1 MiB past a boundary gives the 8 MiB in between.
  const std::uintptr_t first = (start + HugePage - 1) / HugePage * HugePage;
  const std::uintptr_t end = (start + bytes) / HugePage * HugePage;
  // Only advice: without huge pages nothing changes.
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

void FreePlaneMemory(void* memory, std::size_t bytes) noexcept {
  // The size picks the allocator, so it must be the size passed to AllocatePlaneMemory.
  if (bytes < HugeBlock)
    ::operator delete(memory);
  else
    std::free(memory);
}

std::vector<float> GaussianKernel(double sigma, int& radius, int maxRadius) {
  // Sigma 2 gives radius 6 and 13 weights. Sigma must not be 0, or the centre weight becomes 0/0.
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
  const TGaussianBlur blur(sigma);
  TPlane temp;
  // Must be complete before the vertical pass, which needs rows beyond its own range.
  blur.Horizontal(PlaneRowSource(source, width), temp, width, height);
  // The vertical pass only reads temp, so it may write over the source.
  dest.resize(size_t(width) * size_t(height));
  ParallelForRows(height, [&](int first, int end) {
    std::vector<const float*> rows;
    for (int y = first; y < end; ++y)
      blur.VerticalRow(temp, width, height, y, dest.data() + size_t(y) * width, rows);
  });
}

void BlurLarge(const TPlane& source, TPlane& dest, int width, int height, double sigma) {
  // True for sigma below 6.
  if (int(std::floor(sigma / 3)) < 2) {
    Blur(source, dest, width, height, sigma);
    return;
  }
  TPlane unused;
  TRowBlur blur(sigma, true, width, height, unused);
  // Takes in the source before dest, possibly the same plane, is resized and written.
  blur.Build(PlaneRowSource(source, width));
  dest.resize(size_t(width) * size_t(height));
  ParallelForRows(height, [&](int first, int end) {
    TRowBlur::TRows rows(blur);
    for (int y = first; y < end; ++y)
      rows.Row(y, dest.data() + size_t(y) * width);
  });
}

void Bilateral(const TPlane& source, TPlane& dest, int width, int height, int radius,
               double rangeSigma) {
  // Separate from dest, since neighbours in the source are still needed while rows are written.
  TPlane result;
  BilateralRows(PlaneRowSource(source, width), result, width, height, radius, rangeSigma);
  dest = std::move(result);
}
