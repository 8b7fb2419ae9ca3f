/*
 * Maps points between the source image, the canvas and the output picture, and works out which
 * crop is drawn. Going forward, a point is quarter-turned, mirrored, rotated and put in
 * perspective about the canvas centre, then shifted by the crop corner; going back undoes these
 * steps in reverse order. CreateGeometry ties the parts together and keeps the constants and the
 * fitted crop in a TGeometry. GpuDescribe copies the same constants, so a new step has to go into
 * both directions and that record.
 */
#include "engine/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/KelvoError.h"
#include "engine/GpuLookDesc.h"

namespace {

constexpr double DegreesToRadians = 0.017453292519943295;
constexpr double Epsilon = 1e-6;
constexpr int FitHalvings = 40;

// Its own inverse, so both directions call it: on a canvas 100 wide, 10 becomes 90 and then 10
// again. It measures against the canvas size, so it belongs between quarter turn and rotation.
void Mirror(const TChain& chain, double& x, double& y) {
  if (chain.FlipH) x = chain.OW - x;
  if (chain.FlipV) y = chain.OH - y;
}

// A perspective denominator never comes closer to zero than 1e-6 (a negative one becomes 1e-6 too).
double Denominator(double d) {
  return std::abs(d) < Epsilon ? Epsilon : d;
}

int OutputSide(double size) {
  const double rounded = std::nearbyint(size);
  // The negated test also catches NaN, and it must come before the cast, because converting an
  // out-of-range double to int is undefined.
  if (!(rounded <= std::numeric_limits<int>::max()))
    throw EKelvoError(QStringLiteral("Output size out of range"));
  return std::max(1, int(rounded));
}

}  // namespace

void CanvasSize(int sw, int sh, int turns, int& ow, int& oh) {
  const bool odd = (((turns % 4) + 4) % 4) % 2 == 1;
  ow = odd ? sh : sw;
  oh = odd ? sw : sh;
}

TChain MakeChain(int sw, int sh, const TGeometrySettings& s) {
  TChain c;
  c.SW = sw;
  c.SH = sh;
  c.Rot90 = ((s.Rot90 % 4) + 4) % 4;
  c.FlipH = s.FlipH;
  c.FlipV = s.FlipV;
  CanvasSize(sw, sh, c.Rot90, c.OW, c.OH);
  c.Cos = std::cos(s.Angle * DegreesToRadians);
  c.Sin = std::sin(s.Angle * DegreesToRadians);
  c.A = std::clamp(s.PerspV, -100.0, 100.0) / 100 * 0.35;
  c.B = std::clamp(s.PerspH, -100.0, 100.0) / 100 * 0.35;
  c.HW = c.OW / 2.0;
  c.HH = c.OH / 2.0;
  return c;
}

void SourceToOriented(const TChain& c, double x, double y, double& ox, double& oy) {
  switch (c.Rot90) {
    case 1:
      // For a 6000 x 4000 source, (0, 0) goes to (4000, 0), the top-right corner; OrientedToSource
      // takes it back.
      ox = c.SH - y, oy = x;
      break;
    case 2:
      ox = c.SW - x, oy = c.SH - y;
      break;
    case 3:
      ox = y, oy = c.SW - x;
      break;
    default:
      ox = x, oy = y;
  }
}

void OrientedToSource(const TChain& c, double x, double y, double& sx, double& sy) {
  switch (c.Rot90) {
    case 1:
      sx = y, sy = c.SH - x;
      break;
    case 2:
      sx = c.SW - x, sy = c.SH - y;
      break;
    case 3:
      sx = c.SW - y, sy = x;
      break;
    default:
      sx = x, sy = y;
  }
}

void OrientedToCanvas(const TChain& c, double x, double y, double& cx, double& cy) {
  const double p = x - c.HW, q = y - c.HH;
  // Rotate in pixels first and divide by the half sizes afterwards; rotating the scaled values
  // would skew the picture on a canvas that is not square.
  const double u = (p * c.Cos - q * c.Sin) / c.HW;
  const double v = (p * c.Sin + q * c.Cos) / c.HH;
  const double d = Denominator(1 + c.B * u + c.A * v);
  cx = u / d * c.HW + c.HW;
  cy = v / d * c.HH + c.HH;
}

void CanvasToOriented(const TChain& c, double x, double y, double& ox, double& oy) {
  const double u = (x - c.HW) / c.HW, v = (y - c.HH) / c.HH;
  // Solving the forward division for u and v flips the signs: with B = 0.35 and A = 0, u = 1 maps
  // to 1 / 1.35 = 0.741, and 0.741 / (1 - 0.35 * 0.741) is 1 again.
  const double d = Denominator(1 - c.B * u - c.A * v);
  const double a = u / d * c.HW, b = v / d * c.HH;
  ox = a * c.Cos + b * c.Sin + c.HW;
  oy = -a * c.Sin + b * c.Cos + c.HH;
}

void SourceToCanvas(int sw, int sh, const TGeometrySettings& settings, double x, double y,
                    double& cx, double& cy) {
  const TChain chain = MakeChain(sw, sh, settings);
  double ox, oy;
  SourceToOriented(chain, x, y, ox, oy);
  Mirror(chain, ox, oy);
  OrientedToCanvas(chain, ox, oy, cx, cy);
}

TQuad ValidQuad(int sw, int sh, const TGeometrySettings& settings) {
  TQuad quad;
  for (size_t i = 0; i < quad.size(); ++i)
    SourceToCanvas(sw, sh, settings, double(CornerX[i]) * sw, double(CornerY[i]) * sh, quad[i].X,
                   quad[i].Y);
  return quad;
}

bool InsideQuad(const TQuad& quad, double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  bool positive = false, negative = false;
  for (size_t i = 0; i < quad.size(); ++i) {
    const TPointD& a = quad[i];
    const TPointD& b = quad[(i + 1) % quad.size()];
    // The sign tells the side of the edge. Inside a convex quad no two edges disagree, whichever
    // way round a mirror has turned it.
    const double cross = (b.X - a.X) * (y - a.Y) - (b.Y - a.Y) * (x - a.X);
    // NaN would fail both comparisons below and so pass as lying on the edge.
    if (std::isnan(cross)) return false;
    positive = positive || cross > Epsilon;
    negative = negative || cross < -Epsilon;
  }
  return !(positive && negative);
}

bool RectValidIn(const TQuad& quad, int w, int h, const TRectD& r) {
  return r.L >= -Epsilon && r.T >= -Epsilon && r.R <= w + Epsilon && r.B <= h + Epsilon &&
         r.L < r.R && r.T < r.B && InsideQuad(quad, r.L, r.T) && InsideQuad(quad, r.R, r.T) &&
         InsideQuad(quad, r.R, r.B) && InsideQuad(quad, r.L, r.B);
}

TRectD FitInside(const TQuad& quad, int w, int h, const TRectD& rect) {
  if (RectValidIn(quad, w, h, rect)) return rect;
  double cx = (rect.L + rect.R) / 2, cy = (rect.T + rect.B) / 2;
  // The source centre always lands on the canvas centre, so that point is on the picture at every
  // angle and perspective.
  if (!InsideQuad(quad, cx, cy) || cx < 0 || cy < 0 || cx > w || cy > h) cx = w / 2.0, cy = h / 2.0;
  const double hw = rect.Width() / 2, hh = rect.Height() / 2;
  const auto scaled = [&](double f) {
    return Rect(cx - hw * f, cy - hh * f, cx + hw * f, cy + hh * f);
  };
  double low = 0, high = 1;
  for (int i = 0; i < FitHalvings; ++i) {
    // low is the largest factor found valid, high the upper bound. About a centre inside a convex
    // quad smaller rectangles nest in larger ones, so halving works; if no factor passes, low
    // stays 0 and the result is empty.
    const double mid = (low + high) / 2;
    (RectValidIn(quad, w, h, scaled(mid)) ? low : high) = mid;
  }
  return scaled(low);
}

TRectD EffectiveCrop(int sw, int sh, const TGeometrySettings& s) {
  int ow, oh;
  CanvasSize(sw, sh, s.Rot90, ow, oh);
  TRectD crop = Rect(0, 0, ow, oh);
  if (s.HasCrop)
    crop = Rect(std::clamp(s.Crop.L, 0.0, 1.0) * ow, std::clamp(s.Crop.T, 0.0, 1.0) * oh,
                std::clamp(s.Crop.R, 0.0, 1.0) * ow, std::clamp(s.Crop.B, 0.0, 1.0) * oh);
  // Written so that a side that is not a number also falls back to the whole canvas.
  if (!(crop.Width() >= MinCropSide) || !(crop.Height() >= MinCropSide)) crop = Rect(0, 0, ow, oh);
  // The least size is checked before fitting, so the fitted crop can be smaller than MinCropSide.
  return FitInside(ValidQuad(sw, sh, s), ow, oh, crop);
}

TGeometry::TGeometry(const TChain& chain, const TRectD& crop)
    : fChain(chain),
      fCrop(crop),
      fOutW(OutputSide(crop.Width())),
      fOutH(OutputSide(crop.Height())) {}

void TGeometry::OutputToSource(double x, double y, double& sx, double& sy) const {
  double ox, oy;
  // Only the crop corner is added, with no scaling, so one output pixel stays one canvas pixel
  // even where the size was rounded.
  CanvasToOriented(fChain, x + fCrop.L, y + fCrop.T, ox, oy);
  Mirror(fChain, ox, oy);
  OrientedToSource(fChain, ox, oy, sx, sy);
}

void TGeometry::SourceToOutput(double sx, double sy, double& x, double& y) const {
  double ox, oy;
  SourceToOriented(fChain, sx, sy, ox, oy);
  Mirror(fChain, ox, oy);
  OrientedToCanvas(fChain, ox, oy, x, y);
  x -= fCrop.L;
  y -= fCrop.T;
}

void TGeometry::GpuDescribe(TGpuGeometryCfg& cfg) const {
  cfg = TGpuGeometryCfg{};
  cfg.Rot90 = fChain.Rot90;
  cfg.FlipH = fChain.FlipH ? 1 : 0;
  cfg.FlipV = fChain.FlipV ? 1 : 0;
  cfg.SW = fChain.SW;
  cfg.SH = fChain.SH;
  cfg.OW = fChain.OW;
  cfg.OH = fChain.OH;
  cfg.Cos = fChain.Cos;
  cfg.Sin = fChain.Sin;
  cfg.A = fChain.A;
  cfg.B = fChain.B;
  cfg.HW = fChain.HW;
  cfg.HH = fChain.HH;
  cfg.CropL = fCrop.L;
  cfg.CropT = fCrop.T;
  cfg.OutW = fOutW;
  cfg.OutH = fOutH;
}

IGeometry CreateGeometry(int sw, int sh, const TGeometrySettings& s, bool wholeCanvas) {
  if (GeometrySettingsAreDefault(s)) return nullptr;
  const TChain chain = MakeChain(sw, sh, s);
  // The whole canvas is not fitted into the quad, so its corners may map outside the source.
  const TRectD crop = wholeCanvas ? Rect(0, 0, chain.OW, chain.OH) : EffectiveCrop(sw, sh, s);
  return std::make_shared<const TGeometry>(chain, crop);
}
