#include "photo/ViewRender.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/ParallelRows.h"

const std::array<quint8, GammaSize + 1> GGamma = [] {
  std::array<quint8, GammaSize + 1> table{};
  for (int j = 0; j <= GammaSize; ++j) {
    const double x = double(j) / GammaSize;
    const double v = x <= 0.0031308 ? x * 12.92 : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
    table[size_t(j)] = quint8(std::clamp(std::nearbyint(v * 255), 0.0, 255.0));
  }
  return table;
}();

namespace {

// Halves to even for 0 <= v < 2^52 without a library call: adding 2^52 leaves no fraction bits, so
// the sum is rounded by the current (nearest-even) rounding mode.
inline double RoundEven(double v) {
  constexpr double big = 4503599627370496.0;
  return (v + big) - big;
}
inline float RoundEven(float v) {  // 0 <= v < 2^23
  constexpr float big = 8388608.0f;
  return (v + big) - big;
}

// A linear value to its 8-bit sRGB code; NaN reads as 0, so it never indexes the table.
inline quint32 Encode(float v) {
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  return GGamma[size_t(RoundEven(v * float(GammaSize)))];
}

inline quint32 ToPixel(float r, float g, float b) {
  const auto row = [r, g, b](int i) {
    return float(double(GMatrix[i][0]) * r + double(GMatrix[i][1]) * g + double(GMatrix[i][2]) * b);
  };
  return 0xFF000000u | Encode(row(0)) << 16 | Encode(row(1)) << 8 | Encode(row(2));
}

// The two level pixels a position reads along one axis and the second one's weight in 1/256.
struct TTap {
  int I0 = 0, I1 = 0, W = 0;
};

inline int ClampIndex(double v, int size) {
  return int(std::clamp(v, 0.0, double(size - 1)));
}

// s is a position in level pixels (pixel k spans k..k + 1).
inline TTap MakeTap(double s, int size, bool nearest) {
  if (nearest) {
    const int i = ClampIndex(std::floor(s), size);
    return {i, i, 0};
  }
  const double t = s - 0.5, f = std::floor(t);
  return {ClampIndex(f, size), ClampIndex(f + 1, size),
          int(std::clamp(RoundEven((t - f) * 256), 0.0, 256.0))};
}

// The picture's destination pixels along one axis: those whose centres lie inside it.
void PictureRange(double origin, double extent, double zoom, int dest, int& start, int& end) {
  const double first = std::max(0.0, std::ceil(origin - 0.5));
  const double last = std::min(double(dest), std::ceil(origin + extent * zoom - 0.5));
  start = int(std::min(first, double(dest)));
  end = int(std::clamp(last, double(start), double(dest)));
}

// What every row of one call shares.
struct TView {
  const quint16* Pixels;
  int LevelW, LevelH;
  double ScaleX, ScaleY;
  double Zoom, OriginX, OriginY;
  bool Nearest;
  quint8* Dest;
  int Pitch, DestW;
  quint32 Back;
  const TLook* Look;
  float ViewZoom;

  quint32* Row(int j) const { return reinterpret_cast<quint32*>(Dest + qint64(j) * Pitch); }
  // The destination pixel centre in native (or output) coordinates.
  double NativeX(int i) const { return (i + 0.5 - OriginX) / Zoom; }
  double NativeY(int j) const { return (j + 0.5 - OriginY) / Zoom; }

  // Integer bilinear blend of the four taps, truncating, into values 0..1.
  void Sample(const TTap& tx, const TTap& ty, float& r, float& g, float& b) const {
    const size_t stride = size_t(LevelW) * 3;
    const quint16* p00 = Pixels + size_t(ty.I0) * stride + size_t(tx.I0) * 3;
    const quint16* p01 = Pixels + size_t(ty.I0) * stride + size_t(tx.I1) * 3;
    const quint16* p10 = Pixels + size_t(ty.I1) * stride + size_t(tx.I0) * 3;
    const quint16* p11 = Pixels + size_t(ty.I1) * stride + size_t(tx.I1) * 3;
    const quint32 wx = quint32(tx.W), wy = quint32(ty.W);
    const auto blend = [&](int c) {
      const quint32 top = (p00[c] * (256 - wx) + p01[c] * wx) / 256;
      const quint32 bottom = (p10[c] * (256 - wx) + p11[c] * wx) / 256;
      return float((top * (256 - wy) + bottom * wy) / 256) * (1.0f / 65535);
    };
    r = blend(0);
    g = blend(1);
    b = blend(2);
  }
};

// One range's working rows, so that no row allocates.
struct TRowScratch {
  explicit TRowScratch(int width)
      : X(size_t(width)),
        Y(size_t(width)),
        R(size_t(width)),
        G(size_t(width)),
        B(size_t(width)),
        Columns(size_t(width)) {}
  std::vector<float> X, Y, R, G, B;
  std::vector<int> Columns;
};

// Develops the n gathered pixels and writes them to their columns.
void FinishRow(const TView& view, TRowScratch& s, int n, quint32* out) {
  if (view.Look && n > 0)
    view.Look->ProcessRow(s.X.data(), s.Y.data(), s.R.data(), s.G.data(), s.B.data(), n,
                          view.ViewZoom);
  for (int k = 0; k < n; ++k)
    out[s.Columns[size_t(k)]] = ToPixel(s.R[size_t(k)], s.G[size_t(k)], s.B[size_t(k)]);
}

// True when the call draws only background: no pixels, no native size or no usable zoom.
bool BackgroundOnly(const ILinearImage& source, double zoom, double originX, double originY) {
  return !source || source->Width() < 1 || source->Height() < 1 || source->NativeWidth() <= 0 ||
         source->NativeHeight() <= 0 || !(zoom > 0) || !std::isfinite(zoom) ||
         !std::isfinite(originX) || !std::isfinite(originY);
}

TView MakeView(const ILinearImage& source, double zoom, double originX, double originY,
               quint8* dest, int pitch, int destW, quint32 back, const IDevelopLook& look) {
  TView v;
  v.Pixels = source->Pixels();
  v.LevelW = source->Width();
  v.LevelH = source->Height();
  v.ScaleX = double(source->Width()) / source->NativeWidth();
  v.ScaleY = double(source->Height()) / source->NativeHeight();
  v.Zoom = zoom;
  v.OriginX = originX;
  v.OriginY = originY;
  v.Nearest = zoom / v.ScaleX >= NearestFromRatio;
  v.Dest = dest;
  v.Pitch = pitch;
  v.DestW = destW;
  v.Back = back | 0xFF000000u;
  v.Look = look.get();
  v.ViewZoom = float(zoom);
  return v;
}

void FillBackground(quint8* dest, int pitch, int destW, int destH, quint32 back) {
  ParallelForRows(destH, [=](int first, int end) {
    for (int j = first; j < end; ++j)
      FillPixels(reinterpret_cast<quint32*>(dest + qint64(j) * pitch), destW, back | 0xFF000000u);
  });
}

}  // namespace

void FillPixels(quint32* dest, int count, quint32 value) {
  if (count > 0) std::fill_n(dest, count, value);
}

void RenderLinearView(const ILinearImage& source, double zoom, double originX, double originY,
                      quint8* dest, int pitch, int destW, int destH, quint32 back,
                      const IDevelopLook& look, const IGeometry& geometry) {
  if (geometry) {
    RenderGeometryView(source, zoom, originX, originY, dest, pitch, destW, destH, back, look,
                       geometry);
    return;
  }
  if (destW <= 0 || destH <= 0) return;
  if (BackgroundOnly(source, zoom, originX, originY)) {
    FillBackground(dest, pitch, destW, destH, back);
    return;
  }
  const TView view = MakeView(source, zoom, originX, originY, dest, pitch, destW, back, look);
  int colStart, colEnd, rowStart, rowEnd;
  PictureRange(originX, source->NativeWidth(), zoom, destW, colStart, colEnd);
  PictureRange(originY, source->NativeHeight(), zoom, destH, rowStart, rowEnd);
  // Horizontal taps and native positions, once per call.
  std::vector<TTap> columns(static_cast<size_t>(destW));
  std::vector<float> nativeX(static_cast<size_t>(destW));
  for (int i = colStart; i < colEnd; ++i) {
    const double nx = view.NativeX(i);
    columns[size_t(i)] = MakeTap(nx * view.ScaleX, view.LevelW, view.Nearest);
    nativeX[size_t(i)] = float(nx);
  }
  ParallelForRows(destH, [&](int first, int end) {
    TRowScratch s(colEnd - colStart);
    for (int i = colStart; i < colEnd; ++i) {
      s.X[size_t(i - colStart)] = nativeX[size_t(i)];
      s.Columns[size_t(i - colStart)] = i;
    }
    for (int j = first; j < end; ++j) {
      quint32* out = view.Row(j);
      if (j < rowStart || j >= rowEnd) {
        FillPixels(out, destW, view.Back);
        continue;
      }
      FillPixels(out, colStart, view.Back);
      FillPixels(out + colEnd, destW - colEnd, view.Back);
      const double ny = view.NativeY(j);
      const TTap row = MakeTap(ny * view.ScaleY, view.LevelH, view.Nearest);
      const int n = colEnd - colStart;
      std::fill_n(s.Y.begin(), n, float(ny));
      for (int k = 0; k < n; ++k)
        view.Sample(columns[size_t(colStart + k)], row, s.R[size_t(k)], s.G[size_t(k)],
                    s.B[size_t(k)]);
      FinishRow(view, s, n, out);
    }
  });
}

void RenderGeometryView(const ILinearImage& source, double zoom, double originX, double originY,
                        quint8* dest, int pitch, int destW, int destH, quint32 back,
                        const IDevelopLook& look, const IGeometry& geometry) {
  if (destW <= 0 || destH <= 0) return;
  if (!geometry || BackgroundOnly(source, zoom, originX, originY)) {
    FillBackground(dest, pitch, destW, destH, back);
    return;
  }
  const TView view = MakeView(source, zoom, originX, originY, dest, pitch, destW, back, look);
  const double nativeW = source->NativeWidth(), nativeH = source->NativeHeight();
  int colStart, colEnd, rowStart, rowEnd;
  PictureRange(originX, geometry->OutputWidth(), zoom, destW, colStart, colEnd);
  PictureRange(originY, geometry->OutputHeight(), zoom, destH, rowStart, rowEnd);
  const TGeometry& g = *geometry;
  ParallelForRows(destH, [&](int first, int end) {
    TRowScratch s(colEnd - colStart);
    for (int j = first; j < end; ++j) {
      quint32* out = view.Row(j);
      FillPixels(out, destW, view.Back);
      if (j < rowStart || j >= rowEnd) continue;
      const double oy = view.NativeY(j);
      int n = 0;
      for (int i = colStart; i < colEnd; ++i) {
        double sx, sy;
        g.OutputToSource(view.NativeX(i), oy, sx, sy);
        // The corners that straightening or perspective uncover; a point within half a pixel of
        // the photo samples its edge. Written so that NaN is outside too.
        if (!(sx >= -0.5 && sy >= -0.5 && sx <= nativeW + 0.5 && sy <= nativeH + 0.5)) continue;
        const size_t k = size_t(n++);
        view.Sample(MakeTap(sx * view.ScaleX, view.LevelW, view.Nearest),
                    MakeTap(sy * view.ScaleY, view.LevelH, view.Nearest), s.R[k], s.G[k], s.B[k]);
        s.X[k] = float(sx);
        s.Y[k] = float(sy);
        s.Columns[k] = i;
      }
      FinishRow(view, s, n, out);
    }
  });
}
