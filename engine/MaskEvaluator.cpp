/*
 * Works out how strongly a mask applies at each pixel. The constructor turns the mask's components
 * into parts with ready-made numbers, scaling geometry to the given width and height, rastering
 * brush strokes and decoding subject coverage. ValuePixel and ValueRow then fold the parts in
 * order: the first sets the value, later ones join it by their operation, and inversion and
 * density come last. Both must give the same result, so a change to the scalar steps also concerns
 * the AVX2 row kernels. GpuDescribe hands the same parts over as floats, with their maps appended
 * to one shared array.
 */
#include "engine/MaskEvaluator.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/LookRowsAvx2.h"
#include "engine/MaskRowsAvx2.h"

namespace {

constexpr double DegToRad = 0.017453292519943295;

// Eases t from 0 to 1 with a level slope at both ends: 0.25 gives 0.15625 and 0.5 gives 0.5.
// Callers keep t within 0 to 1, as the curve turns back outside it.
double Smooth(double t) {
  return t * t * (3 - 2 * t);
}

// A part that gives 0 everywhere: a linear gradient whose two points coincide.
TMaskEvaluator::TPart NullPart(TMaskOp op) {
  // The operation still counts: intersecting with a part of 0 clears the mask, while adding or
  // subtracting it changes nothing.
  TMaskEvaluator::TPart part;
  part.Op = op;
  return part;
}

// Projects the pixel onto the line from A along D, so t is 0 at the first point and 1 at the
// second. With A at 0, D of (100, 0) and x at 25, t is 0.25 and the value Smooth(0.75), about
// 0.84. Before the first point the mask is full, past the second it is 0.
double LinearValue(const TMaskEvaluator::TPart& p, double x, double y) {
  if (p.InvLen2 == 0) return 0;
  const double t = ((x - p.AX) * p.DX + (y - p.AY) * p.DY) * p.InvLen2;
  return t <= 0 ? 1 : (t >= 1 ? 0 : Smooth(1 - t));
}

double RadialValue(const TMaskEvaluator::TPart& p, double x, double y) {
  const double dx = x - p.CX, dy = y - p.CY;
  const double u = (dx * p.Cos + dy * p.Sin) * p.InvRX;
  const double w = (-dx * p.Sin + dy * p.Cos) * p.InvRY;
  const double d2 = u * u + w * w;
  if (d2 >= 1) return 0;  // outside: no square root needed
  const double d = std::sqrt(d2);
  return d <= p.Inner ? 1 : (d >= 1 ? 0 : Smooth(1 - (d - p.Inner) / (1 - p.Inner)));
}

// A range starting at 0 has no dark edge and one ending at 0.999 or above no bright edge, so
// lightness above 1 stays inside it.
double LuminosityValue(const TMaskEvaluator::TPart& p, double l) {
  double rise = 1;
  // The fall-off lies outside the range, which itself keeps full strength. With LumLo 0.5 and
  // LumFall 0.2, lightness 0.4 is halfway up the ramp from 0.3 and gives 0.5.
  if (p.LumLo > 0 && l < p.LumLo)
    rise = l <= p.LumLo - p.LumFall ? 0 : Smooth((l - (p.LumLo - p.LumFall)) / p.LumFall);
  double fall = 1;
  if (p.LumHi < 0.999 && l > p.LumHi)
    fall = l >= p.LumHi + p.LumFall ? 0 : 1 - Smooth((l - p.LumHi) / p.LumFall);
  return rise * fall;
}

double ColorValue(const TMaskEvaluator::TPart& p, double hue, double sat) {
  double d = std::abs(hue - p.ColHue);
  // Hue is a circle, so the shorter way round counts: 350 against 10 differs by 340, which becomes
  // 20. This holds while both hues lie within one turn.
  if (d > 180) d = 360 - d;
  double v = d <= p.ColRange               ? 1
             : d >= p.ColRange + p.ColFall ? 0
                                           : 1 - Smooth((d - p.ColRange) / p.ColFall);
  // Weakly saturated pixels fade out over the 0.1 above the threshold and are 0 at or below it. A
  // threshold of 0 turns the test off, so greys are then judged by hue alone.
  if (p.ColSat > 0 && sat < p.ColSat + 0.1)
    v = sat <= p.ColSat ? 0 : v * Smooth((sat - p.ColSat) / 0.1);
  return v;
}

// Bilinear between map pixel centres; within one map pixel outside the map the edge value
// continues, beyond that the value is 0.
double MapValue(const TMaskEvaluator::TPart& p, double x, double y) {
  // Map pixel centres lie at half positions, so subtracting 0.5 makes whole numbers fall on
  // centres.
  const double fx = x * p.MapSX - 0.5, fy = y * p.MapSY - 0.5;
  // Written as a negated test so that NaN also ends here, before the conversion to int.
  if (!(fx >= -1 && fx < p.MapW && fy >= -1 && fy < p.MapH)) return 0;
  const double fx0 = std::floor(fx), fy0 = std::floor(fy);
  const double tx = fx - fx0, ty = fy - fy0;
  const int x0 = int(fx0), y0 = int(fy0);
  // Neighbours off the map are pulled back to its edge. At fx -0.25 the left neighbour is -1, so
  // both columns become 0 and the blend gives the edge value.
  const int xa = std::max(x0, 0), ya = std::max(y0, 0);
  const int xb = std::min(x0 + 1, p.MapW - 1), yb = std::min(y0 + 1, p.MapH - 1);
  const float* m = p.Map->data();
  const size_t ra = size_t(ya) * size_t(p.MapW), rb = size_t(yb) * size_t(p.MapW);
  return (m[ra + xa] * (1 - tx) + m[ra + xb] * tx) * (1 - ty) +
         (m[rb + xa] * (1 - tx) + m[rb + xb] * tx) * ty;
}

double PartValue(const TMaskEvaluator::TPart& p, double x, double y, double lum, double hue,
                 double sat) {
  switch (p.Kind) {
    case mkLinear:
      return LinearValue(p, x, y);
    case mkRadial:
      return RadialValue(p, x, y);
    case mkLuminosity:
      return LuminosityValue(p, lum);
    case mkColor:
      return ColorValue(p, hue, sat);
    case mkBrush:
    case mkSubject:
      return MapValue(p, x, y);
  }
  return 0;
}

// A further part's value v joined to the value a of the parts before it.
double Combine(TMaskOp op, double a, double v) {
  // With both values 0.5, adding gives 0.75, subtracting 0.25 and intersecting 0.25. Inputs within
  // 0 to 1 keep the result there, so no clamping follows.
  if (op == moAdd) return a + v - a * v;
  if (op == moSubtract) return a * (1 - v);
  return a * v;
}

int32_t GpuOp(TMaskOp op) {
  return op == moSubtract ? GpuOpSubtract : (op == moIntersect ? GpuOpIntersect : GpuOpAdd);
}

}  // namespace

TMaskEvaluator::TMaskEvaluator(const TMask& mask, double width, double height,
                               const QString& cacheKey)
    : fInvert(mask.Invert), fDensity(std::clamp(mask.Density, 0.0, 1.0)) {
  // std::clamp lets NaN through because its comparisons fail; the negated test catches it.
  if (!(fDensity >= 0)) fDensity = 0;  // NaN
  const bool sized = width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height);
  fParts.reserve(mask.Components.size());
  for (size_t i = 0; i < mask.Components.size(); ++i) {
    const TMaskComponent& c = mask.Components[i];
    TPart p;
    p.Kind = c.Kind;
    p.Op = c.Op;
    switch (c.Kind) {
      case mkLinear: {
        p.AX = c.X1 * width;
        p.AY = c.Y1 * height;
        p.DX = (c.X2 - c.X1) * width;
        p.DY = (c.Y2 - c.Y1) * height;
        const double len2 = p.DX * p.DX + p.DY * p.DY;
        // Points less than 0.001 apart get 0, which LinearValue takes as a gradient without
        // direction instead of dividing by almost nothing.
        p.InvLen2 = len2 < 1e-6 ? 0 : 1 / len2;
        break;
      }
      case mkRadial:
        p.CX = c.X1 * width;
        p.CY = c.Y1 * height;
        p.Cos = std::cos(c.Angle * DegToRad);
        p.Sin = std::sin(c.Angle * DegToRad);
        // The smallest radius of 0.001 keeps the division finite for a flat or empty ellipse.
        p.InvRX = 1 / std::max(c.RX * width, 0.001);
        p.InvRY = 1 / std::max(c.RY * width, 0.001);
        // Inner stays at 0.998 or below, so RadialValue never divides by 0 in its feather.
        p.Inner = 1 - std::max(c.Feather, 0.002);
        break;
      case mkLuminosity:
        p.LumLo = c.X1;
        p.LumHi = c.X2;
        // The added 0.02 keeps the ramp wider than 0 without feather; a feather of 1 gives 0.32.
        p.LumFall = c.Feather * 0.3 + 0.02;
        fNeedsLum = true;
        break;
      case mkColor:
        p.ColHue = c.X1;
        p.ColRange = c.X2;
        // The 4 degrees keep a soft edge without feather: a range of 30 with feather 0.5 falls off
        // over 19.
        p.ColFall = c.X2 * c.Feather + 4;
        p.ColSat = c.Y1;
        fNeedsColor = true;
        break;
      case mkBrush: {
        if (!sized) {
          p = NullPart(c.Op);
          break;
        }
        // The component's index is joined to the key, so two brushes of one mask do not share a
        // cache entry. An empty key is passed on as a null string.
        const TBrushMap map =
            RasterBrush(c.Strokes, width, height,
                        cacheKey.isEmpty() ? QString() : cacheKey + '.' + QString::number(i));
        p.Map = map.Data;
        p.MapW = map.W;
        p.MapH = map.H;
        p.MapSX = map.W / width;
        p.MapSY = map.H / height;
        break;
      }
      case mkSubject: {
        QByteArray bytes;
        const qint64 count = qint64(c.DataW) * c.DataH;
        // The order matters: count is formed in 64 bits and checked against INT_MAX before it is
        // narrowed for decoding.
        if (!sized || c.DataW <= 0 || c.DataH <= 0 || count > INT_MAX ||
            !DecodeCoverage(c.Data, int(count), bytes)) {
          p = NullPart(c.Op);
          break;
        }
        auto values = std::make_shared<std::vector<float>>(size_t(bytes.size()));
        // Coverage bytes become 0 to 1, so 51 gives 0.2. The cast to quint8 keeps bytes above 127
        // from turning negative where char is signed.
        for (qsizetype k = 0; k < bytes.size(); ++k)
          (*values)[size_t(k)] = float(quint8(bytes[k])) / 255;
        p.Map = std::move(values);
        p.MapW = c.DataW;
        p.MapH = c.DataH;
        p.MapSX = c.DataW / width;
        p.MapSY = c.DataH / height;
        break;
      }
    }
    fParts.push_back(std::move(p));
  }
}

float TMaskEvaluator::ValuePixel(float x, float y, float lum, float hue, float sat) const {
  double a = 0;
  for (size_t i = 0; i < fParts.size(); ++i) {
    const TPart& p = fParts[i];
    const double v = PartValue(p, x, y, lum, hue, sat);
    // The first part's operation is ignored, as there is nothing before it to join. A mask without
    // parts stays 0, or gives the full density when inverted.
    a = i == 0 ? v : Combine(p.Op, a, v);
  }
  if (fInvert) a = 1 - a;
  return float(a * fDensity);
}

void TMaskEvaluator::ValueRow(const float* x, const float* y, const float* lum, const float* hue,
                              const float* sat, float* out, int count) const {
  constexpr int block = 256;
  // Fixed buffers on the stack hold one block, so a row of any length needs no allocation. Values
  // stay double until the final step, as in ValuePixel.
  double a[block], v[block];
  const bool avx2 = LookRowsAvx2();
  for (int first = 0; first < count; first += block) {
    const int n = std::min(block, count - first);
    const float *bx = x + first, *by = y + first;
    const float *bl = lum + first, *bh = hue + first, *bs = sat + first;
    if (fParts.empty()) std::fill(a, a + n, 0.0);
    for (size_t i = 0; i < fParts.size(); ++i) {
      const TPart& p = fParts[i];
      double* value = i == 0 ? a : v;
      // The kernel answers how many leading pixels it did and the scalar loop carries on from
      // there; without AVX2 it starts at 0.
      for (int k = avx2 ? MaskPartRowAvx2(p, bx, by, bl, bh, bs, value, n) : 0; k < n; ++k)
        value[k] = PartValue(p, bx[k], by[k], bl[k], bh[k], bs[k]);
      if (i == 0) continue;
      for (int k = avx2 ? MaskCombineRowAvx2(p.Op, a, v, n) : 0; k < n; ++k)
        a[k] = Combine(p.Op, a[k], v[k]);
    }
    float* o = out + first;
    for (int k = avx2 ? MaskStrengthRowAvx2(a, fInvert, fDensity, o, n) : 0; k < n; ++k)
      o[k] = float((fInvert ? 1 - a[k] : a[k]) * fDensity);
  }
}

bool TMaskEvaluator::GpuDescribe(TGpuLookDesc& desc, int lookIndex, bool show) const {
  // Until every check has passed only Why is written, so a refused mask leaves no half-added parts
  // or maps in the description.
  if (desc.Masks.size() >= size_t(GpuMaxMasks)) {
    desc.Why = grTooMuch;
    return false;
  }
  std::vector<TGpuCompCfg> comps;
  comps.reserve(fParts.size());
  size_t mapValues = 0;
  for (const TPart& p : fParts) {
    TGpuCompCfg c;
    c.Op = GpuOp(p.Op);
    float* q = c.P;
    switch (p.Kind) {
      case mkLinear:
        c.Kind = GpuCompLinear;
        q[0] = float(p.AX), q[1] = float(p.AY), q[2] = float(p.DX), q[3] = float(p.DY);
        q[4] = float(p.InvLen2);
        break;
      case mkRadial:
        c.Kind = GpuCompRadial;
        q[0] = float(p.CX), q[1] = float(p.CY), q[2] = float(p.Cos), q[3] = float(p.Sin);
        q[4] = float(p.InvRX), q[5] = float(p.InvRY), q[6] = float(p.Inner);
        break;
      case mkLuminosity:
        c.Kind = GpuCompLuminosity;
        q[0] = float(p.LumLo), q[1] = float(p.LumHi), q[2] = float(p.LumFall);
        break;
      case mkBrush:
      case mkSubject:
        c.Kind = GpuCompMap;
        q[0] = float(p.MapSX), q[1] = float(p.MapSY), q[2] = float(p.MapW), q[3] = float(p.MapH);
        // Where this map will begin in MapData, counting this mask's earlier maps that are not yet
        // appended. With 1000 values present and a first map of 200, the second begins at 1200.
        q[4] = float(desc.MapData.size() + mapValues);
        mapValues += size_t(p.MapW) * size_t(p.MapH);
        break;
      case mkColor:
        c.Kind = GpuCompColor;
        q[0] = float(p.ColHue), q[1] = float(p.ColRange), q[2] = float(p.ColFall);
        q[3] = float(p.ColSat);
        break;
      default:
        desc.Why = grError;
        return false;
    }
    comps.push_back(c);
  }
  if (desc.MapData.size() + mapValues > size_t(GpuMaxMapFloats)) {
    desc.Why = grTooMuch;
    return false;
  }
  TGpuMaskCfg mask;
  // Taken before the components are appended, so that it points at this mask's first one.
  mask.CompFirst = int32_t(desc.Comps.size());
  mask.CompCount = int32_t(fParts.size());
  mask.LookIndex = lookIndex;
  mask.Flags = (fInvert ? GpuMaskInvert : 0) | (show ? GpuMaskShow : 0);
  mask.Density = float(fDensity);
  desc.Masks.push_back(mask);
  desc.Comps.insert(desc.Comps.end(), comps.begin(), comps.end());
  desc.MapData.reserve(desc.MapData.size() + mapValues);
  // Maps must be appended in the order of the loop above, since the offsets were worked out from
  // it.
  for (const TPart& p : fParts)
    if (p.Kind == mkBrush || p.Kind == mkSubject)
      desc.MapData.insert(desc.MapData.end(), p.Map->begin(), p.Map->end());
  // The description is shared by several masks, so a need set by an earlier one is kept.
  desc.NeedsLum = desc.NeedsLum || fNeedsLum;
  desc.NeedsColor = desc.NeedsColor || fNeedsColor;
  return true;
}
