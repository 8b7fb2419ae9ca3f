#pragma once

#include <vector>

// Filters on planes of single floats (width x height values, row after row) for the detail pass and
// the dehaze veil. Each reads a source plane and hands back a new plane of the same size; positions
// outside the plane take the nearest edge value. Sums are single precision, rows run in parallel.
using TPlane = std::vector<float>;

// Separable Gaussian with a kernel radius of max(1, ceil(3 sigma)); a copy below sigma 0.3.
void Blur(const TPlane& source, TPlane& dest, int width, int height, double sigma);

// A wide Gaussian: blurs a copy reduced by floor(sigma / 3) in each direction (block means) with
// sigma / F and enlarges it bilinearly; the plain Blur when the reduction would be below 2.
void BlurLarge(const TPlane& source, TPlane& dest, int width, int height, double sigma);

// Edge-preserving smoothing over (2 radius + 1)^2 neighbours: spatial weights with sigma
// 0.6 radius + 0.2 times range weights of the rounded difference in levels (at most 255).
void Bilateral(const TPlane& source, TPlane& dest, int width, int height, int radius,
               double rangeSigma);
