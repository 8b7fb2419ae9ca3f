#pragma once

#include "engine/MaskEvaluator.h"

// Row kernels of the mask evaluator for processors with AVX2, chosen at run time as the look's
// kernels are: four pixels at a time in double precision through the very operations of the plain
// part values, in the same order (no fused multiply-adds), so every strength comes out bit for bit
// as ValuePixel gives it. Each does a leading multiple of four pixels and answers how many it did;
// the caller's plain loop does the rest.

// The part's value at pixels (x[k], y[k]) with their lightness, hue and saturation.
int MaskPartRowAvx2(const TMaskEvaluator::TPart& part, const float* x, const float* y,
                    const float* lum, const float* hue, const float* sat, double* value, int count);
// a combined with v by op, as further parts combine.
int MaskCombineRowAvx2(TMaskOp op, double* a, const double* v, int count);
// The strengths of the combined values: 1 - a when inverted, times the density, as singles.
int MaskStrengthRowAvx2(const double* a, bool invert, double density, float* out, int count);
