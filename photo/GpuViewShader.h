#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/ColorMath.h"
#include "photo/ViewRender.h"

// The view shader: a vertex shader that covers the target with one triangle and a fragment shader
// that computes, for every destination pixel, what the processor view renderer writes there: the
// pixel centre mapped back through zoom, origin and geometry, the 16-bit source sampled with the
// processor's integer weights, the whole look with its masks and red eye, then sRGB.

// GLSL 4.30 sources, compiled when the renderer makes its device.
extern const char* const GpuVertexSource;
extern const char* const GpuShaderSource;

// A level pixel covering this many destination pixels across, or more, is sampled nearest.
inline constexpr float NearestFromRatioGpu = 4.0f;

// The shader's storage block of the processor's own tables (std430), the same for every frame, so
// that both paths read the perceptual scale and write 8-bit values alike.
// Entry i of the perceptual tables holds GEncode[i] (GDecode[i]) and the step to entry i + 1, as
// the processor's interpolation forms it, so that a look-up reads once; the shader sees both
// tables as one array.
struct TGpuTables {
  float Encode[TableSize][2];
  float Decode[TableSize][2];
  uint32_t Gamma[GammaSize + 1];  // GGamma, one entry a word
  uint32_t Pad[3];                // to the 16 bytes in which the block's size is counted
};
static_assert(std::is_standard_layout_v<TGpuTables> && sizeof(TGpuTables) % 16 == 0 &&
              offsetof(TGpuTables, Decode) == sizeof(TGpuTables::Encode));

// The shader's uniform block View (std140): the frame's constants.
struct TViewCB {
  int32_t DestW = 0;
  int32_t DestH = 0;
  int32_t ColStart = 0;  // the picture window: destination pixels whose centres lie inside it
  int32_t ColEnd = 0;
  int32_t RowStart = 0;
  int32_t RowEnd = 0;
  int32_t LevelW = 0;  // source level size
  int32_t LevelH = 0;
  // Double, as the processor maps pixel centres to level positions: in single floats a position
  // a hundred-thousandth below a texel edge rounds onto it at 6000 pixels, and the whole column
  // takes the next texel.
  double Zoom = 0;  // destination pixels per native pixel
  double OriginX = 0;
  double OriginY = 0;
  double ScaleX = 0;  // level size / native size
  double ScaleY = 0;
  int32_t Nearest = 0;
  int32_t HasLook = 0;
  int32_t GlobalLook = 0;
  int32_t Pad3 = 0;
  int32_t Pad4 = 0;
  int32_t Pad5 = 0;
  float Back[4] = {};  // background red, green, blue in 0..1, and 1
  float M0[4] = {};    // working space to linear sRGB, row by row
  float M1[4] = {};
  float M2[4] = {};
  int32_t MaskCount = 0;
  int32_t NeedsLum = 0;
  int32_t Pad0 = 0;
  int32_t Pad1 = 0;
  int32_t GeoOn = 0;  // then the fields of TGpuGeometryCfg up to CropT, its padding left out
  int32_t GeoRot = 0;
  int32_t GeoFlipH = 0;
  int32_t GeoFlipV = 0;
  double GeoSW = 0;
  double GeoSH = 0;
  double GeoOW = 0;
  double GeoOH = 0;
  double GeoCos = 0;
  double GeoSin = 0;
  double GeoA = 0;
  double GeoB = 0;
  double GeoHW = 0;
  double GeoHH = 0;
  double GeoCropL = 0;
  double GeoCropT = 0;
  float IM0[4] = {};  // linear sRGB to working space
  float IM1[4] = {};
  float IM2[4] = {};
  int32_t RedEyeOffset = 0;
  int32_t RedEyeCount = 0;
  int32_t NeedsColor = 0;
  int32_t Pad2 = 0;
};
static_assert(std::is_standard_layout_v<TViewCB> && sizeof(TViewCB) == 352);
static_assert(offsetof(TViewCB, Zoom) == 32 && offsetof(TViewCB, ScaleY) == 64 &&
              offsetof(TViewCB, Nearest) == 72 && offsetof(TViewCB, Pad5) == 92 &&
              offsetof(TViewCB, Back) == 96 && offsetof(TViewCB, MaskCount) == 160 &&
              offsetof(TViewCB, GeoOn) == 176 && offsetof(TViewCB, GeoSW) == 192 &&
              offsetof(TViewCB, GeoCropT) == 280 && offsetof(TViewCB, IM0) == 288 &&
              offsetof(TViewCB, RedEyeOffset) == 336 && offsetof(TViewCB, Pad2) == 348);
