#pragma once

#include <QString>
#include <vector>

#include "engine/BrushRaster.h"
#include "engine/GpuLookDesc.h"
#include "engine/Masks.h"

// One mask turned into native pixel units once, then asked for its strength 0..1 at any pixel.
// Positions are native source pixels with the image spanning 0..W and 0..H (pixel i covers i up
// to i + 1); lightness, hue and saturation are those of the pixel as it came into the look. The
// evaluator never changes after construction, so one serves every thread of a render.
class TMaskEvaluator {
 public:
  // One component in native pixels; the fields its kind does not use stay 0.
  struct TPart {
    TMaskKind Kind = mkLinear;
    TMaskOp Op = moAdd;
    // Linear: the first point and the vector to the second; 0 for InvLen2 when they coincide.
    double AX = 0, AY = 0, DX = 0, DY = 0, InvLen2 = 0;
    // Radial: centre, rotation, inverse radii (both radii scale with the width), inner share.
    double CX = 0, CY = 0, Cos = 0, Sin = 0, InvRX = 0, InvRY = 0, Inner = 0;
    // Luminosity on the perceptual scale.
    double LumLo = 0, LumHi = 0, LumFall = 0;
    // Colour in degrees; ColSat is the minimum saturation.
    double ColHue = 0, ColRange = 0, ColFall = 0, ColSat = 0;
    // Brush and subject coverage, shared with the brush cache.
    TMapValues Map;
    int MapW = 0, MapH = 0;
    double MapSX = 0, MapSY = 0;  // map pixels per native pixel
  };

  // width and height are the native size in pixels. A brush component's map comes through the
  // brush cache under cacheKey + "." + its index; an empty key keeps the cache out. Never fails:
  // a subject whose coverage does not decode, and every map part of a size that is not positive,
  // evaluate to 0 everywhere.
  TMaskEvaluator(const TMask& mask, double width, double height, const QString& cacheKey);

  bool NeedsLum() const { return fNeedsLum; }
  bool NeedsColor() const { return fNeedsColor; }

  // The strength at native position (x, y); lum is the perceptual lightness, hue in degrees and
  // sat 0..1. Allocates nothing.
  float ValuePixel(float x, float y, float lum, float hue, float sat) const;
  // ValuePixel of count pixels at once, pixel k at (x[k], y[k]) with lum[k], hue[k] and sat[k]:
  // the same values bit for bit, several pixels at a time where the processor allows. Allocates
  // nothing.
  void ValueRow(const float* x, const float* y, const float* lum, const float* hue,
                const float* sat, float* out, int count) const;
  float Value(float x, float y) const { return ValuePixel(x, y, 0.5f, 0, 0); }
  float ValueLum(float x, float y, float lum) const { return ValuePixel(x, y, lum, 0, 0); }

  // Appends the mask (its components, its record and its map values) to the description, with the
  // index of its local look in Looks (-1 for none) and show for the red tint. Refused with
  // grTooMuch beyond GpuMaxMasks masks or GpuMaxMapFloats map values in all; a refusal leaves the
  // description unchanged but Why.
  bool GpuDescribe(TGpuLookDesc& desc, int lookIndex, bool show) const;

  const std::vector<TPart>& Parts() const { return fParts; }

 private:
  std::vector<TPart> fParts;
  bool fInvert;
  double fDensity;  // 0..1
  bool fNeedsLum = false;
  bool fNeedsColor = false;
};
