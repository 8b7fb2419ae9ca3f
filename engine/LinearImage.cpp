#include "engine/LinearImage.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

#include "engine/ParallelRows.h"

namespace {

// Bytes of the samples of a width x height image; raises before anything is allocated.
size_t SampleBytes(int width, int height) {
  if (width < 0 || height < 0)
    throw EKelvoError(QStringLiteral("Invalid image size %1 x %2").arg(width).arg(height));
  qint64 bytes;
  if (__builtin_mul_overflow(qint64(width), qint64(height), &bytes) ||
      __builtin_mul_overflow(bytes, qint64(6), &bytes) ||
      quint64(bytes) > quint64(std::numeric_limits<std::ptrdiff_t>::max()))
    throw EIntOverflow();
  return size_t(bytes);
}

constexpr size_t HugePage = size_t(2) << 20;

// Large buffers start on a 2 MiB boundary and are advised as huge pages: filling a fresh buffer of
// tens of megabytes otherwise costs more in page faults than the halving that fills it.
quint16* AllocateSamples(size_t bytes) {
  const size_t alignment = bytes >= HugePage ? HugePage : 64;
  const size_t size = std::max(alignment, (bytes + alignment - 1) / alignment * alignment);
  void* memory = std::aligned_alloc(alignment, size);
  if (!memory) throw std::bad_alloc();
  if (alignment == HugePage) madvise(memory, size, MADV_HUGEPAGE);
  return static_cast<quint16*>(memory);
}

// One output row from source rows r0 and r1 (the same row for the last row of an odd height).
void ShrinkRow(const quint16* r0, const quint16* r1, int width, quint16* out) {
  const int pairs = width / 2;
  for (int x = 0; x < pairs; ++x, r0 += 6, r1 += 6, out += 3)
    for (int c = 0; c < 3; ++c)
      out[c] = quint16((unsigned(r0[c]) + r0[c + 3] + r1[c] + r1[c + 3] + 2) >> 2);
  if (width % 2 != 0)  // the last column counts twice
    for (int c = 0; c < 3; ++c)
      out[c] = quint16((2 * (unsigned(r0[c]) + r1[c]) + 2) >> 2);
}

}  // namespace

TLinearImage::TLinearImage(int width, int height, int nativeWidth, int nativeHeight,
                           quint16* pixels, bool ownMemory, std::shared_ptr<void> owner)
    : fWidth(width),
      fHeight(height),
      fNativeWidth(nativeWidth),
      fNativeHeight(nativeHeight),
      fPixels(pixels),
      fOwnMemory(ownMemory),
      fOwner(std::move(owner)) {}

std::shared_ptr<TLinearImage> TLinearImage::Create(int width, int height, int nativeWidth,
                                                   int nativeHeight) {
  const size_t bytes = SampleBytes(width, height);
  // The image exists before its samples, so a failed allocation leaves nothing behind.
  std::shared_ptr<TLinearImage> image(
      new TLinearImage(width, height, nativeWidth, nativeHeight, nullptr, true, nullptr));
  image->fPixels = AllocateSamples(bytes);
  return image;
}

std::shared_ptr<TLinearImage> TLinearImage::CreateExternal(int width, int height, int nativeWidth,
                                                           int nativeHeight, quint16* pixels,
                                                           std::shared_ptr<void> owner) {
  if (SampleBytes(width, height) > 0 && !pixels)
    throw EKelvoError(QStringLiteral("No samples for a %1 x %2 image").arg(width).arg(height));
  return std::shared_ptr<TLinearImage>(
      new TLinearImage(width, height, nativeWidth, nativeHeight, pixels, false, std::move(owner)));
}

TLinearImage::~TLinearImage() {
  if (fOwnMemory) std::free(fPixels);
  fOwner.reset();
}

double TLinearImage::Scale() const {
  return fNativeWidth <= 0 ? 1.0 : double(fWidth) / double(fNativeWidth);
}

ILinearImage ShrinkByTwo(const ILinearImage& source) {
  if (!source) return nullptr;
  const int width = source->Width();
  const int height = source->Height();
  std::shared_ptr<TLinearImage> result = TLinearImage::Create(
      (width + 1) / 2, (height + 1) / 2, source->NativeWidth(), source->NativeHeight());
  const quint16* in = source->Pixels();
  quint16* out = result->Pixels();
  const size_t inRow = size_t(width) * 3;
  const size_t outRow = size_t(result->Width()) * 3;
  ParallelForRows(result->Height(), [=](int first, int end) {
    for (int y = first; y < end; ++y) {
      const int y1 = std::min(2 * y + 1, height - 1);
      ShrinkRow(in + size_t(2 * y) * inRow, in + size_t(y1) * inRow, width,
                out + size_t(y) * outRow);
    }
  });
  return result;
}
