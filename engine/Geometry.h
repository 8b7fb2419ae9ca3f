#pragma once

#include <array>
#include <memory>

#include "engine/GeometrySettings.h"

// The transform chain from the source (the linear image at its native size, SW x SH) to the canvas
// (after quarter turns and mirrors, OW x OH; straightening and perspective act inside it) to the
// output (the crop of the canvas). Smaller images of a photo use the same native coordinates.

// Everything the point maps need, computed once.
struct TChain {
  int SW = 0, SH = 0;  // source size
  int OW = 0, OH = 0;  // canvas size
  int Rot90 = 0;       // 0..3
  bool FlipH = false, FlipV = false;
  double Cos = 1, Sin = 0;  // of the straightening angle
  double A = 0;             // vertical perspective coefficient
  double B = 0;             // horizontal perspective coefficient
  double HW = 0, HH = 0;    // half the canvas size
};

// Source corners top-left, top-right, bottom-right, bottom-left, as multiples of the source size.
inline constexpr std::array<int, 4> CornerX = {0, 1, 1, 0};
inline constexpr std::array<int, 4> CornerY = {0, 0, 1, 1};

using TQuad = std::array<TPointD, 4>;

// The least width and height of a crop, in canvas pixels.
inline constexpr int MinCropSide = 16;

void CanvasSize(int sw, int sh, int turns, int& ow, int& oh);
TChain MakeChain(int sw, int sh, const TGeometrySettings& settings);
// Quarter turns (turn 1 is clockwise) and back.
void SourceToOriented(const TChain& chain, double x, double y, double& ox, double& oy);
void OrientedToSource(const TChain& chain, double x, double y, double& sx, double& sy);
// Straightening and perspective about the canvas centre, and back. The perspective denominator is
// kept at least 1e-6 in size both ways, so no point maps to an infinity.
void OrientedToCanvas(const TChain& chain, double x, double y, double& cx, double& cy);
void CanvasToOriented(const TChain& chain, double x, double y, double& ox, double& oy);
void SourceToCanvas(int sw, int sh, const TGeometrySettings& settings, double x, double y,
                    double& cx, double& cy);

// The source corners on the canvas: the area that shows picture.
TQuad ValidQuad(int sw, int sh, const TGeometrySettings& settings);
// Inside or on an edge (within 1e-6), whatever the winding; a point that is not finite is outside.
bool InsideQuad(const TQuad& quad, double x, double y);
// On the canvas (w x h), not inverted, and all four corners inside the quad.
bool RectValidIn(const TQuad& quad, int w, int h, const TRectD& rect);
// The rectangle, or the largest one of its proportions shrunk about its centre (the canvas centre
// when its own is off the picture) that is valid.
TRectD FitInside(const TQuad& quad, int w, int h, const TRectD& rect);
// The crop in canvas pixels that is drawn and exported, fitted anew from the stored crop each time,
// so that a change of angle or perspective never rewrites the stored crop. A crop narrower or lower
// than MinCropSide pixels gives the whole canvas.
TRectD EffectiveCrop(int sw, int sh, const TGeometrySettings& settings);

struct TGpuGeometryCfg;

class TGeometry;
using IGeometry = std::shared_ptr<const TGeometry>;

// An immutable geometry: maps between output and source pixels for the renderers.
class TGeometry {
 public:
  // The output size is the crop's size rounded (halves to even), at least 1; EKelvoError when it
  // does not fit a 32-bit integer.
  TGeometry(const TChain& chain, const TRectD& crop);

  int SourceWidth() const { return fChain.SW; }
  int SourceHeight() const { return fChain.SH; }
  int CanvasWidth() const { return fChain.OW; }
  int CanvasHeight() const { return fChain.OH; }
  int OutputWidth() const { return fOutW; }
  int OutputHeight() const { return fOutH; }
  TRectD CropPx() const { return fCrop; }
  // Runs once per output pixel: arithmetic on the precomputed chain only. No clipping: points off
  // the source map outside 0..SW, 0..SH.
  void OutputToSource(double x, double y, double& sx, double& sy) const;
  void SourceToOutput(double sx, double sy, double& x, double& y) const;
  // The constants with which the GPU renderer maps output pixels exactly as OutputToSource does.
  void GpuDescribe(TGpuGeometryCfg& cfg) const;

 private:
  TChain fChain;
  TRectD fCrop;
  int fOutW;
  int fOutH;
};

// No geometry for default settings (callers then draw the source as it is); otherwise the geometry
// cropped to EffectiveCrop, or spanning the whole canvas while the crop tool is open.
IGeometry CreateGeometry(int sw, int sh, const TGeometrySettings& settings, bool wholeCanvas);
