#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/ColorGrade.h"

// How a look, its masks, its red-eye spots and the geometry are handed to the GPU renderer, whose
// view shader computes per pixel what ProcessAt computes on the processor. The three element
// records are the elements of the shader's storage buffers: their byte layout is shared with the
// shader source (little-endian, 4-byte fields, no padding but the Pad fields) and checked below.

// A look table: the perceptual value 0..1 in 4096 steps, both ends included.
inline constexpr int GpuLutSize = 4097;
// What one description may hold: masks, and coverage-map floats of all masks together.
inline constexpr int GpuMaxMasks = 32;
inline constexpr int GpuMaxMapFloats = 16000000;
// Sizes of the blocks in TGpuLookDesc::Luts besides the tables.
inline constexpr int GpuMixerFloats = 24;
inline constexpr int GpuGradeFloats = 20;
inline constexpr int GpuGrainFloats = 2;
inline constexpr int GpuRedEyeFloats = 4;  // per spot

// TGpuLookCfg::Flags, in the order the steps run.
inline constexpr int32_t GpuLookGains = 1;
inline constexpr int32_t GpuLookTone = 2;
inline constexpr int32_t GpuLookColor = 4;  // saturation and vibrance
inline constexpr int32_t GpuLookLuma = 8;
inline constexpr int32_t GpuLookChannels = 16;
inline constexpr int32_t GpuLookMixer = 32;
inline constexpr int32_t GpuLookGrade = 64;
inline constexpr int32_t GpuLookGrain = 128;

// TGpuMaskCfg::Flags.
inline constexpr int32_t GpuMaskInvert = 1;
inline constexpr int32_t GpuMaskShow = 2;  // tinted red

// TGpuCompCfg::Kind.
inline constexpr int32_t GpuCompLinear = 0;
inline constexpr int32_t GpuCompRadial = 1;
inline constexpr int32_t GpuCompLuminosity = 2;
inline constexpr int32_t GpuCompMap = 3;  // brush or subject coverage map
inline constexpr int32_t GpuCompColor = 4;

// TGpuCompCfg::Op: how a component joins the value of the ones before it (ignored for the first).
inline constexpr int32_t GpuOpAdd = 0;
inline constexpr int32_t GpuOpSubtract = 1;
inline constexpr int32_t GpuOpIntersect = 2;

// Every record starts with all fields 0.

// One look. An offset indexes TGpuLookDesc::Luts and is read only when its flag is set; the table
// offsets are -1 otherwise, the block offsets 0.
struct TGpuLookCfg {
  float GainR = 0;  // GpuLookGains
  float GainG = 0;
  float GainB = 0;
  float Saturation = 0;  // GpuLookColor, fractions -1..1
  float Vibrance = 0;
  int32_t Flags = 0;
  int32_t ToneOffset = 0;     // GpuLookTone: GpuLutSize floats
  int32_t LumaOffset = 0;     // GpuLookLuma: GpuLutSize floats
  int32_t ChannelOffset = 0;  // GpuLookChannels: red, green at +GpuLutSize, blue at +2 GpuLutSize
  int32_t MixerOffset = 0;    // GpuLookMixer: the MixerGpuParams block
  int32_t GradeOffset = 0;    // GpuLookGrade: the GradeGpuParams block
  int32_t GrainOffset = 0;    // GpuLookGrain: amplitude, then cell size in native pixels
};

// One mask, its components consecutive in TGpuLookDesc::Comps.
struct TGpuMaskCfg {
  int32_t CompFirst = 0;
  int32_t CompCount = 0;
  int32_t LookIndex = 0;  // the mask's local look in Looks; -1 for a shown mask without one
  int32_t Flags = 0;      // GpuMaskInvert, GpuMaskShow
  float Density = 0;
  float Pad1 = 0;
  float Pad2 = 0;
  float Pad3 = 0;
};

// One mask component. P by Kind, with the names of the mask evaluator's precomputed values (unused
// entries 0):
//   linear      AX, AY, DX, DY, InvLen2
//   radial      CX, CY, Cos, Sin, InvRX, InvRY, Inner
//   luminosity  LumLo, LumHi, LumFall
//   map         MapSX, MapSY (map cells per native pixel), MapW, MapH, first index in MapData
//   colour      ColHue, ColRange, ColFall, ColSat
// Positions and radii are in native source pixels; integers are held as floats.
struct TGpuCompCfg {
  int32_t Kind = 0;
  int32_t Op = 0;
  int32_t Pad1 = 0;
  int32_t Pad2 = 0;
  float P[12] = {};
};

// The constants with which the shader maps an output pixel back to native source pixels exactly
// as the geometry does, in double as it does; a pixel landing more than half a pixel outside the
// source shows the background.
struct TGpuGeometryCfg {
  int32_t Rot90 = 0;  // quarter turns 0..3
  int32_t FlipH = 0;  // 1: mirrored
  int32_t FlipV = 0;
  int32_t Pad = 0;
  double SW = 0;  // source size
  double SH = 0;
  double OW = 0;  // canvas size after the quarter turns
  double OH = 0;
  double Cos = 0;  // of the straightening angle
  double Sin = 0;
  double A = 0;  // vertical and horizontal perspective
  double B = 0;
  double HW = 0;  // half the canvas size
  double HH = 0;
  double CropL = 0;  // top-left corner of the crop on the canvas
  double CropT = 0;
  int32_t OutW = 0;  // output picture size
  int32_t OutH = 0;
};

static_assert(std::endian::native == std::endian::little, "the shader reads little-endian words");
static_assert(sizeof(float) == 4);

static_assert(std::is_standard_layout_v<TGpuLookCfg> && sizeof(TGpuLookCfg) == 48);
static_assert(offsetof(TGpuLookCfg, GainR) == 0 && offsetof(TGpuLookCfg, GainG) == 4 &&
              offsetof(TGpuLookCfg, GainB) == 8 && offsetof(TGpuLookCfg, Saturation) == 12 &&
              offsetof(TGpuLookCfg, Vibrance) == 16 && offsetof(TGpuLookCfg, Flags) == 20 &&
              offsetof(TGpuLookCfg, ToneOffset) == 24 && offsetof(TGpuLookCfg, LumaOffset) == 28 &&
              offsetof(TGpuLookCfg, ChannelOffset) == 32 &&
              offsetof(TGpuLookCfg, MixerOffset) == 36 &&
              offsetof(TGpuLookCfg, GradeOffset) == 40 && offsetof(TGpuLookCfg, GrainOffset) == 44);

static_assert(std::is_standard_layout_v<TGpuMaskCfg> && sizeof(TGpuMaskCfg) == 32);
static_assert(offsetof(TGpuMaskCfg, CompFirst) == 0 && offsetof(TGpuMaskCfg, CompCount) == 4 &&
              offsetof(TGpuMaskCfg, LookIndex) == 8 && offsetof(TGpuMaskCfg, Flags) == 12 &&
              offsetof(TGpuMaskCfg, Density) == 16 && offsetof(TGpuMaskCfg, Pad1) == 20 &&
              offsetof(TGpuMaskCfg, Pad2) == 24 && offsetof(TGpuMaskCfg, Pad3) == 28);

static_assert(std::is_standard_layout_v<TGpuCompCfg> && sizeof(TGpuCompCfg) == 64);
static_assert(offsetof(TGpuCompCfg, Kind) == 0 && offsetof(TGpuCompCfg, Op) == 4 &&
              offsetof(TGpuCompCfg, Pad1) == 8 && offsetof(TGpuCompCfg, Pad2) == 12 &&
              offsetof(TGpuCompCfg, P) == 16);

// The blocks are copied into Luts as they are: packed floats, no padding.
static_assert(std::tuple_size_v<TMixerGpuBlock> == GpuMixerFloats &&
              sizeof(TMixerGpuBlock) == GpuMixerFloats * sizeof(float));
static_assert(std::tuple_size_v<TGradeGpuBlock> == GpuGradeFloats &&
              sizeof(TGradeGpuBlock) == GpuGradeFloats * sizeof(float));

// Three words and twelve doubles the renderer copies into its constant block in this order, then
// the output size.
static_assert(std::is_standard_layout_v<TGpuGeometryCfg> && sizeof(TGpuGeometryCfg) == 120);
static_assert(offsetof(TGpuGeometryCfg, Rot90) == 0 && offsetof(TGpuGeometryCfg, FlipH) == 4 &&
              offsetof(TGpuGeometryCfg, FlipV) == 8 && offsetof(TGpuGeometryCfg, Pad) == 12 &&
              offsetof(TGpuGeometryCfg, SW) == 16 && offsetof(TGpuGeometryCfg, SH) == 24 &&
              offsetof(TGpuGeometryCfg, OW) == 32 && offsetof(TGpuGeometryCfg, OH) == 40 &&
              offsetof(TGpuGeometryCfg, Cos) == 48 && offsetof(TGpuGeometryCfg, Sin) == 56 &&
              offsetof(TGpuGeometryCfg, A) == 64 && offsetof(TGpuGeometryCfg, B) == 72 &&
              offsetof(TGpuGeometryCfg, HW) == 80 && offsetof(TGpuGeometryCfg, HH) == 88 &&
              offsetof(TGpuGeometryCfg, CropL) == 96 && offsetof(TGpuGeometryCfg, CropT) == 104 &&
              offsetof(TGpuGeometryCfg, OutW) == 112 && offsetof(TGpuGeometryCfg, OutH) == 116);

// Why a frame was drawn on the processor (the values are fixed: 0..9). The engine itself sets only
// grTooMuch and grError; the others belong to the renderer or are never set.
enum TGpuReason : int32_t {
  grNone,
  grNoCard,
  grGeometry,
  grMixer,
  grGrading,
  grRedEye,
  grColorMask,
  grTooMuch,
  grDeviceLost,
  grError
};
inline constexpr int GpuReasonCount = 10;

// The language key of a reason's text ("gpu.reason.nocard"); empty for grNone and out-of-range
// values.
const char* GpuReasonKey(TGpuReason reason);

// A whole look for one frame. The renderer uploads Looks, Luts, Masks, Comps and MapData as five
// storage buffers and copies the scalars into its constants; the view zoom that scales the grain
// is the renderer's, not part of the description.
struct TGpuLookDesc {
  std::vector<TGpuLookCfg> Looks;  // the global look and the masks' local looks, in order added
  // Tables (GpuLutSize each), mixer, grading and grain blocks and red-eye spots, by offset.
  std::vector<float> Luts;
  std::vector<TGpuMaskCfg> Masks;  // in the order they are applied
  std::vector<TGpuCompCfg> Comps;
  std::vector<float> MapData;  // coverage maps, each row by row, values 0..1
  int32_t GlobalLook = -1;     // index in Looks; -1 for none
  bool NeedsLum = false;       // a mask reads the incoming pixel's perceptual luminance
  bool NeedsColor = false;     // a mask reads its hue and saturation
  int32_t RedEyeOffset = 0;    // first spot in Luts: centre x, centre y, 1 / radius, amount
  int32_t RedEyeCount = 0;
  TGpuReason Why = grNone;  // why a describer refused
};

// Empties every list and resets every scalar (GlobalLook -1, Why grNone).
void GpuClearDesc(TGpuLookDesc& desc);

// Offered by looks the card can draw; the renderer asks for it with dynamic_cast. Describing only
// reads the look and never raises: a refusal leaves its reason in Why.
class TGpuLook {
 public:
  virtual ~TGpuLook() = default;
  // Clears the description and fills it with the whole look; false when the card cannot draw it.
  virtual bool GpuDescribe(TGpuLookDesc& desc) const = 0;
  // Appends one look (its record and its blocks); index is its place in Looks, -1 when refused.
  virtual bool GpuAddLook(TGpuLookDesc& desc, int& index) const = 0;
};
