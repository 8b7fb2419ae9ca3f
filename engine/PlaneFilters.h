#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// Memory for planes and pictures. Blocks of many megabytes are laid on huge pages where the system
// offers them: a fresh picture-sized plane then takes some fifty page faults instead of tens of
// thousands, which otherwise cost more than a filter's arithmetic.
void* AllocatePlaneMemory(std::size_t bytes);
void FreePlaneMemory(void* memory, std::size_t bytes) noexcept;
// Advises the whole huge pages inside a block of many megabytes that another allocator made (a
// picture's byte array), before anything touches it.
void AdviseHugePages(void* memory, std::size_t bytes);

// Allocates without zeroing: every filter writes each value of its output, and it does so on the
// pool threads, so a fresh plane costs no serial pass over its memory before the parallel one.
template <class T>
struct TUninitAllocator : std::allocator<T> {
  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocatePlaneMemory(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { FreePlaneMemory(p, n * sizeof(T)); }
  template <class U>
  struct rebind {
    using other = TUninitAllocator<U>;
  };
  TUninitAllocator() = default;
  template <class U>
  TUninitAllocator(const TUninitAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... TArgs>
  void construct(U* p, TArgs&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<TArgs>(args)...);
  }
};

// Filters on planes of single floats (width x height values, row after row) for the detail pass and
// the dehaze veil. Each reads a source plane and hands back a new plane of the same size; positions
// outside the plane take the nearest edge value; source and destination may be one plane. Sums are
// single precision, rows run in parallel.
using TPlane = std::vector<float, TUninitAllocator<float>>;

// The normalised weights from -radius to +radius for sigma, radius max(1, ceil(3 sigma)) but at
// most maxRadius; the GPU's detail passes take the very same floats.
std::vector<float> GaussianKernel(double sigma, int& radius,
                                  int maxRadius = std::numeric_limits<int>::max());

// Separable Gaussian with a kernel radius of max(1, ceil(3 sigma)); a copy below sigma 0.3.
void Blur(const TPlane& source, TPlane& dest, int width, int height, double sigma);

// A wide Gaussian: blurs a copy reduced by floor(sigma / 3) in each direction (block means) with
// sigma / F and enlarges it bilinearly; the plain Blur when the reduction would be below 2.
void BlurLarge(const TPlane& source, TPlane& dest, int width, int height, double sigma);

// Edge-preserving smoothing over (2 radius + 1)^2 neighbours: spatial weights with sigma
// 0.6 radius + 0.2 times range weights of the rounded difference in levels (at most 255).
void Bilateral(const TPlane& source, TPlane& dest, int width, int height, int radius,
               double rangeSigma);
