#pragma once

#include <array>

#include "engine/ColorGrade.h"
#include "engine/DevelopLook.h"

// Row kernels of the develop look for processors with AVX2, chosen at run time. Eight pixels at a
// time through the very single- and double-precision operations of the scalar steps, in the same
// order (no fused multiply-adds), so every pixel comes out bit for bit as the scalar step gives it.
// Each kernel does the leading multiple of eight pixels and answers how many it did; the caller's
// scalar loop does the rest.

// True when the processor runs these kernels.
bool LookRowsAvx2();
// True when the processor also has AVX-512 (F, DQ, VL) and it is not switched off: the mixer then
// works on eight pixels at once with the same operations. Off, tests hold the two paths equal.
bool LookRowsAvx512();
void SetLookRowsAvx512(bool allowed);

// ApplyLuma through the table.
int ApplyLumaRowAvx2(const TLumTables& tables, const TLut& table, float* r, float* g, float* b,
                     int count);
// Each channel through its table on the perceptual scale, negatives as 0. Tables marked in
// identity hold the identity (FillIdentity) exactly.
int ChannelCurvesRowAvx2(const TLumTables& tables, const std::array<TLut, 3>& luts,
                         const std::array<bool, 3>& identity, float* r, float* g, float* b,
                         int count);
// Saturation and vibrance.
int SaturationVibranceRowAvx2(float saturation, float vibrance, float* r, float* g, float* b,
                              int count);
// Colour grading with the stage's block (GradeGpuParams).
int GradeRowAvx2(const TLumTables& tables, const TGradeGpuBlock& block, float* r, float* g,
                 float* b, int count);
// Film grain (GrainApply) at native positions (x[k], y[k]).
int GrainRowAvx2(const TLumTables& tables, const float* x, const float* y, float* r, float* g,
                 float* b, int count, float amp, float cell, float zoom);
// The colour mixer with the stage's block (MixerGpuParams).
int MixerRowAvx2(const TLumTables& tables, const TMixerGpuBlock& block, float* r, float* g,
                 float* b, int count);
// The perceptual lightness of the pixels' luminance, 0 for none or negative (a mask's selector).
int LightnessRowAvx2(const TLumTables& tables, const float* r, const float* g, const float* b,
                     float* lum, int count);
