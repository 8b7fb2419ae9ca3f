#include "photo/ViewRender.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/ParallelRows.h"
#include "photo/ViewRowAvx2.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// The entry of GGamma for a linear value: 0 or less (and NaN) read entry 0, 1 or more the last
// entry, so no value indexes outside the table.
inline int GammaIndex(float v) {
  v = v > 0 ? v : 0;
  v = v < 1 ? v : 1;
  return int(RoundEven(v * float(GammaSize)));
}

// One output channel: a row of GMatrix times the colour, the sum formed in double.
inline float MatrixRow(int i, float r, float g, float b) {
  return float(double(GMatrix[i][0]) * r + double(GMatrix[i][1]) * g + double(GMatrix[i][2]) * b);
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

  // The two rows a position reads, and the second one's weight.
  struct TRows {
    const quint16* Row0;
    const quint16* Row1;
    quint32 W;
  };
  TRows RowsOf(const TTap& ty) const {
    const size_t stride = size_t(LevelW) * 3;
    return {Pixels + size_t(ty.I0) * stride, Pixels + size_t(ty.I1) * stride, quint32(ty.W)};
  }

  // Integer bilinear blend of the four taps, truncating, into values 0..1.
  static void Sample(const TRows& rows, const TTap& tx, float& r, float& g, float& b) {
    const quint16* p00 = rows.Row0 + size_t(tx.I0) * 3;
    const quint16* p01 = rows.Row0 + size_t(tx.I1) * 3;
    const quint16* p10 = rows.Row1 + size_t(tx.I0) * 3;
    const quint16* p11 = rows.Row1 + size_t(tx.I1) * 3;
    const quint32 wx = quint32(tx.W), wy = rows.W;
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

#ifdef __SSE2__
// The 32-bit lanes of v (each below 65536) times w (at most 256, in the even 16-bit lanes, 0 in the
// odd ones): low and high halves of the 16-bit products joined.
inline __m128i MulLanes(__m128i v, __m128i w) {
  return _mm_add_epi32(_mm_mullo_epi16(v, w), _mm_slli_epi32(_mm_mulhi_epu16(v, w), 16));
}

// (a * (256 - w) + b * w) / 256 per 32-bit lane, with wa = 256 - w and wb = w as MulLanes wants.
inline __m128i BlendLanes(__m128i a, __m128i b, __m128i wa, __m128i wb) {
  return _mm_srli_epi32(_mm_add_epi32(MulLanes(a, wa), MulLanes(b, wb)), 8);
}

// A pixel's three samples in the low three 32-bit lanes. Reads 8 bytes: callers keep the last
// pixel of the image out.
inline __m128i LoadPixel(const quint16* p) {
  return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                            _mm_setzero_si128());
}
#endif

// Samples a row of n pixels through their column taps, as TView::Sample does one.
void SampleRow(const TView::TRows& rows, const TTap* taps, int n, int levelW, float* r, float* g,
               float* b) {
  int k = 0;
#ifdef __SSE2__
  const __m128i wy = _mm_set1_epi32(int(rows.W)), wy0 = _mm_set1_epi32(int(256 - rows.W));
  const __m128 scale = _mm_set1_ps(1.0f / 65535);
  alignas(16) float lanes[4];
  for (; k < n; ++k) {
    const TTap& t = taps[k];
    if (t.I0 >= levelW - 1 || t.I1 >= levelW - 1) break;  // the last column reads scalar
    const __m128i wx = _mm_set1_epi32(t.W), wx0 = _mm_set1_epi32(256 - t.W);
    const __m128i top = BlendLanes(LoadPixel(rows.Row0 + size_t(t.I0) * 3),
                                   LoadPixel(rows.Row0 + size_t(t.I1) * 3), wx0, wx);
    const __m128i bottom = BlendLanes(LoadPixel(rows.Row1 + size_t(t.I0) * 3),
                                      LoadPixel(rows.Row1 + size_t(t.I1) * 3), wx0, wx);
    _mm_store_ps(lanes, _mm_mul_ps(_mm_cvtepi32_ps(BlendLanes(top, bottom, wy0, wy)), scale));
    r[k] = lanes[0];
    g[k] = lanes[1];
    b[k] = lanes[2];
  }
#endif
  for (; k < n; ++k)
    TView::Sample(rows, taps[k], r[k], g[k], b[k]);
}

// One range's working rows, so that no row allocates: two blocks, since ranges can be a row or
// two of a small picture.
struct TRowScratch {
  explicit TRowScratch(int width)
      : fFloats(size_t(width) * 5), fInts(size_t(width) * 4), fWidth(size_t(width)) {}
  float* X() { return fFloats.data(); }
  float* Y() { return fFloats.data() + fWidth; }
  float* R() { return fFloats.data() + 2 * fWidth; }
  float* G() { return fFloats.data() + 3 * fWidth; }
  float* B() { return fFloats.data() + 4 * fWidth; }
  int* IndexR() { return fInts.data(); }  // into GGamma
  int* IndexG() { return fInts.data() + fWidth; }
  int* IndexB() { return fInts.data() + 2 * fWidth; }
  int* Columns() { return fInts.data() + 3 * fWidth; }

 private:
  std::vector<float> fFloats;
  std::vector<int> fInts;
  size_t fWidth;
};

// GGamma entries of the n pixels, channel by channel. SSE2 is part of every x86-64 processor; it
// does four pixels at a time with the very operations of the scalar form (products and sums in
// double, the clamps as max and min, which pass no NaN on), so both give the same entries.
void GammaIndices(const float* r, const float* g, const float* b, int n, int* ir, int* ig,
                  int* ib) {
  int k = 0;
#ifdef __SSE2__
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1), steps = _mm_set1_ps(GammaSize);
  const __m128 big = _mm_set1_ps(8388608.0f);
  int* out[3] = {ir, ig, ib};
  for (; k + 4 <= n; k += 4) {
    const __m128 fr = _mm_loadu_ps(r + k), fg = _mm_loadu_ps(g + k), fb = _mm_loadu_ps(b + k);
    const __m128d r0 = _mm_cvtps_pd(fr), r1 = _mm_cvtps_pd(_mm_movehl_ps(fr, fr));
    const __m128d g0 = _mm_cvtps_pd(fg), g1 = _mm_cvtps_pd(_mm_movehl_ps(fg, fg));
    const __m128d b0 = _mm_cvtps_pd(fb), b1 = _mm_cvtps_pd(_mm_movehl_ps(fb, fb));
    for (int i = 0; i < 3; ++i) {
      const __m128d m0 = _mm_set1_pd(GMatrix[i][0]), m1 = _mm_set1_pd(GMatrix[i][1]),
                    m2 = _mm_set1_pd(GMatrix[i][2]);
      const auto row = [&](__m128d cr, __m128d cg, __m128d cb) {
        return _mm_cvtpd_ps(
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(m0, cr), _mm_mul_pd(m1, cg)), _mm_mul_pd(m2, cb)));
      };
      __m128 v = _mm_movelh_ps(row(r0, g0, b0), row(r1, g1, b1));
      v = _mm_min_ps(_mm_max_ps(v, zero), one);
      v = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(v, steps), big), big);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out[i] + k), _mm_cvttps_epi32(v));
    }
  }
#endif
  for (; k < n; ++k) {
    ir[k] = GammaIndex(MatrixRow(0, r[k], g[k], b[k]));
    ig[k] = GammaIndex(MatrixRow(1, r[k], g[k], b[k]));
    ib[k] = GammaIndex(MatrixRow(2, r[k], g[k], b[k]));
  }
}

// Develops the n gathered pixels (positions x, y; samples r, g, b, changed in place) and writes
// them to their columns.
void FinishRow(const TLook* look, float viewZoom, const float* x, const float* y, float* r,
               float* g, float* b, const int* columns, int n, TRowScratch& s, quint32* out) {
  if (look && n > 0) look->ProcessRow(x, y, r, g, b, n, viewZoom);
  const int vector = ViewRowAvx2Supported() ? n / 8 * 8 : 0;
  EncodeRowAvx2(r, g, b, columns, vector, out);
  int *ir = s.IndexR(), *ig = s.IndexG(), *ib = s.IndexB();
  GammaIndices(r + vector, g + vector, b + vector, n - vector, ir, ig, ib);
  const quint8* gamma = GGamma.data();
  for (int k = 0; k < n - vector; ++k)
    out[columns[vector + k]] =
        0xFF000000u | quint32(gamma[ir[k]]) << 16 | quint32(gamma[ig[k]]) << 8 | gamma[ib[k]];
}

// One pixel without a look, as SampleRow and FinishRow give it.
quint32 PlainPixel(const TView::TRows& rows, const TTap& tap) {
  float r, g, b;
  TView::Sample(rows, tap, r, g, b);
  const quint8* gamma = GGamma.data();
  return 0xFF000000u | quint32(gamma[GammaIndex(MatrixRow(0, r, g, b))]) << 16 |
         quint32(gamma[GammaIndex(MatrixRow(1, r, g, b))]) << 8 |
         gamma[GammaIndex(MatrixRow(2, r, g, b))];
}

// The columns of a call without a look as ViewRowAvx2 reads them, and the run of them it can take:
// those whose second tap is the pixel after the first (or weighs nothing) and whose eight samples
// lie inside the level row. Only the columns at the picture's edges fall outside it.
struct TPlainColumns {
  std::vector<int> Offsets;
  std::vector<float> Weights;
  int VectorFirst = 0, VectorEnd = 0;

  TPlainColumns(const TTap* taps, int n, int levelW) : Offsets(size_t(n)), Weights(size_t(n)) {
    const auto fits = [&](const TTap& t) {
      return (t.I1 == t.I0 + 1 || t.W == 0) && t.I0 + 3 <= levelW;
    };
    for (int k = 0; k < n; ++k) {
      Offsets[size_t(k)] = taps[k].I0 * 3;
      Weights[size_t(k)] = float(taps[k].W);
    }
    int first = 0, end = n;
    while (first < end && !fits(taps[first]))
      ++first;
    while (end > first && !fits(taps[end - 1]))
      --end;
    if (!std::all_of(taps + first, taps + end, fits)) end = first;
    VectorFirst = first;
    VectorEnd = first + (end - first) / 8 * 8;
  }
};

// A row without a look: the vector run through ViewRowAvx2, the edges pixel by pixel.
void PlainRow(const TView::TRows& rows, const TTap* taps, const TPlainColumns& columns, int n,
              quint32* out) {
  for (int k = 0; k < columns.VectorFirst; ++k)
    out[k] = PlainPixel(rows, taps[k]);
  const int first = columns.VectorFirst;
  ViewRowAvx2(rows.Row0, rows.Row1, int(rows.W), columns.Offsets.data() + first,
              columns.Weights.data() + first, columns.VectorEnd - first, out + first);
  for (int k = columns.VectorEnd; k < n; ++k)
    out[k] = PlainPixel(rows, taps[k]);
}

void FinishRow(const TView& view, TRowScratch& s, int n, quint32* out) {
  FinishRow(view.Look, view.ViewZoom, s.X(), s.Y(), s.R(), s.G(), s.B(), s.Columns(), n, s, out);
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

// The rows a render draws the picture in, with what every row of it shares: the picture's
// columns and, without a geometry, their taps and native positions.
struct TPictureRows {
  const TGeometry* Geometry = nullptr;
  int ColStart = 0, ColEnd = 0, RowStart = 0, RowEnd = 0;
  double NativeW = 0, NativeH = 0;
  std::vector<TTap> Taps;        // by column, without a geometry
  std::vector<float> NativeX;    // by column, without a geometry
  // The picture's columns as ViewRowAvx2 reads them, without a geometry where the processor
  // allows.
  std::unique_ptr<TPlainColumns> Vector;
};

TPictureRows PictureRows(const ILinearImage& source, const TView& view, int destW, int destH,
                         const TGeometry* geometry) {
  TPictureRows p;
  p.Geometry = geometry;
  p.NativeW = source->NativeWidth();
  p.NativeH = source->NativeHeight();
  PictureRange(view.OriginX, geometry ? geometry->OutputWidth() : p.NativeW, view.Zoom, destW,
               p.ColStart, p.ColEnd);
  PictureRange(view.OriginY, geometry ? geometry->OutputHeight() : p.NativeH, view.Zoom, destH,
               p.RowStart, p.RowEnd);
  if (!geometry) {
    // Horizontal taps and native positions, once per call.
    p.Taps.resize(size_t(destW));
    p.NativeX.resize(size_t(destW));
    for (int i = p.ColStart; i < p.ColEnd; ++i) {
      const double nx = view.NativeX(i);
      p.Taps[size_t(i)] = MakeTap(nx * view.ScaleX, view.LevelW, view.Nearest);
      p.NativeX[size_t(i)] = float(nx);
    }
    if (ViewRowAvx2Supported())
      p.Vector = std::make_unique<TPlainColumns>(p.Taps.data() + p.ColStart,
                                                 std::max(0, p.ColEnd - p.ColStart), view.LevelW);
  }
  return p;
}

// The pixels of row j that show the picture, gathered: their columns, native positions and
// samples. Answers how many there are.
int SampleRowPixels(const TView& view, const TPictureRows& p, int j, float* x, float* y, float* r,
                    float* g, float* b, int* columns) {
  if (j < p.RowStart || j >= p.RowEnd) return 0;
  const double oy = view.NativeY(j);
  if (!p.Geometry) {
    const int n = p.ColEnd - p.ColStart;
    for (int k = 0; k < n; ++k) {
      x[k] = p.NativeX[size_t(p.ColStart + k)];
      columns[k] = p.ColStart + k;
    }
    std::fill_n(y, n, float(oy));
    const TView::TRows rows = view.RowsOf(MakeTap(oy * view.ScaleY, view.LevelH, view.Nearest));
    const TTap* taps = p.Taps.data() + p.ColStart;
    int first = 0, end = 0;  // the run sampled eight at a time
    if (p.Vector) {
      const TPlainColumns& c = *p.Vector;
      first = c.VectorFirst;
      end = c.VectorEnd;
      SampleRowAvx2(rows.Row0, rows.Row1, int(rows.W), c.Offsets.data() + first,
                    c.Weights.data() + first, end - first, r + first, g + first, b + first);
    }
    SampleRow(rows, taps, first, view.LevelW, r, g, b);
    SampleRow(rows, taps + end, n - end, view.LevelW, r + end, g + end, b + end);
    return n;
  }
  int n = 0;
  for (int i = p.ColStart; i < p.ColEnd; ++i) {
    double sx, sy;
    p.Geometry->OutputToSource(view.NativeX(i), oy, sx, sy);
    // The corners that straightening or perspective uncover; a point within half a pixel of the
    // photo samples its edge. Written so that NaN is outside too.
    if (!(sx >= -0.5 && sy >= -0.5 && sx <= p.NativeW + 0.5 && sy <= p.NativeH + 0.5)) continue;
    const int k = n++;
    TView::Sample(view.RowsOf(MakeTap(sy * view.ScaleY, view.LevelH, view.Nearest)),
                  MakeTap(sx * view.ScaleX, view.LevelW, view.Nearest), r[k], g[k], b[k]);
    x[k] = float(sx);
    y[k] = float(sy);
    columns[k] = i;
  }
  return n;
}

// RenderLinearView and RenderGeometryView: every row is the background with the picture's
// pixels drawn over it.
void RenderView(const ILinearImage& source, double zoom, double originX, double originY,
                quint8* dest, int pitch, int destW, int destH, quint32 back,
                const IDevelopLook& look, const TGeometry* geometry) {
  const TView view = MakeView(source, zoom, originX, originY, dest, pitch, destW, back, look);
  const TPictureRows p = PictureRows(source, view, destW, destH, geometry);
  ParallelForRows(destH, [&](int first, int end) {
    TRowScratch s(p.ColEnd - p.ColStart);
    for (int j = first; j < end; ++j) {
      quint32* out = view.Row(j);
      FillPixels(out, destW, view.Back);
      const int n = SampleRowPixels(view, p, j, s.X(), s.Y(), s.R(), s.G(), s.B(), s.Columns());
      FinishRow(view, s, n, out);
    }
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
  if (!view.Look && ViewRowAvx2Supported()) {
    const TPictureRows p = PictureRows(source, view, destW, destH, nullptr);
    const int n = p.ColEnd - p.ColStart;
    const TTap* taps = p.Taps.data() + p.ColStart;
    const TPlainColumns plain(taps, n, view.LevelW);
    ParallelForRows(destH, [&](int first, int end) {
      for (int j = first; j < end; ++j) {
        quint32* out = view.Row(j);
        if (j < p.RowStart || j >= p.RowEnd) {
          FillPixels(out, destW, view.Back);
          continue;
        }
        FillPixels(out, p.ColStart, view.Back);
        FillPixels(out + p.ColEnd, destW - p.ColEnd, view.Back);
        const TView::TRows rows =
            view.RowsOf(MakeTap(view.NativeY(j) * view.ScaleY, view.LevelH, view.Nearest));
        PlainRow(rows, taps, plain, n, out + p.ColStart);
      }
    });
    return;
  }
  RenderView(source, zoom, originX, originY, dest, pitch, destW, destH, back, look, nullptr);
}

void LinearViewSourceRows(const ILinearImage& source, double zoom, double originY, int destH,
                          int firstRow, int endRow, int& first, int& end) {
  first = end = 0;
  if (BackgroundOnly(source, zoom, 0, originY)) return;
  const TView view = MakeView(source, zoom, 0, originY, nullptr, 0, 0, 0, nullptr);
  int rowStart, rowEnd;
  PictureRange(originY, source->NativeHeight(), zoom, destH, rowStart, rowEnd);
  firstRow = std::max(firstRow, rowStart);
  endRow = std::min(endRow, rowEnd);
  if (firstRow >= endRow) return;
  // The taps only move down with the row.
  const auto tap = [&view](int j) {
    return MakeTap(view.NativeY(j) * view.ScaleY, view.LevelH, view.Nearest);
  };
  first = tap(firstRow).I0;
  end = tap(endRow - 1).I1 + 1;
}

void RenderGeometryView(const ILinearImage& source, double zoom, double originX, double originY,
                        quint8* dest, int pitch, int destW, int destH, quint32 back,
                        const IDevelopLook& look, const IGeometry& geometry) {
  if (destW <= 0 || destH <= 0) return;
  if (!geometry || BackgroundOnly(source, zoom, originX, originY)) {
    FillBackground(dest, pitch, destW, destH, back);
    return;
  }
  RenderView(source, zoom, originX, originY, dest, pitch, destW, destH, back, look,
             geometry.get());
}

TSampledView SampleLinearView(const ILinearImage& source, double zoom, double originX,
                              double originY, int destW, int destH, quint32 back,
                              const IGeometry& geometry) {
  TSampledView sampled;
  sampled.Back = back | 0xFF000000u;
  if (destW <= 0 || destH <= 0) return sampled;
  sampled.Width = destW;
  sampled.Height = destH;
  sampled.ViewZoom = float(zoom);
  sampled.Count.assign(size_t(destH), 0);
  if (BackgroundOnly(source, zoom, originX, originY)) return sampled;
  const size_t cells = size_t(destW) * size_t(destH);
  for (std::vector<float>* v : {&sampled.X, &sampled.Y, &sampled.R, &sampled.G, &sampled.B})
    v->resize(cells);
  sampled.Columns.resize(cells);
  const TView view = MakeView(source, zoom, originX, originY, nullptr, 0, destW, back, nullptr);
  const TPictureRows p = PictureRows(source, view, destW, destH, geometry.get());
  ParallelForRows(destH, [&](int first, int end) {
    for (int j = first; j < end; ++j) {
      const size_t at = size_t(j) * size_t(destW);
      sampled.Count[size_t(j)] = SampleRowPixels(
          view, p, j, sampled.X.data() + at, sampled.Y.data() + at, sampled.R.data() + at,
          sampled.G.data() + at, sampled.B.data() + at, sampled.Columns.data() + at);
    }
  });
  return sampled;
}

void DevelopSampledView(const TSampledView& sampled, quint8* dest, int pitch,
                        const IDevelopLook& look) {
  const int w = sampled.Width;
  ParallelForRows(sampled.Height, [&](int first, int end) {
    TRowScratch s(w);
    for (int j = first; j < end; ++j) {
      quint32* out = reinterpret_cast<quint32*>(dest + qint64(j) * pitch);
      FillPixels(out, w, sampled.Back);
      const int n = sampled.Count[size_t(j)];
      if (n == 0) continue;
      const size_t at = size_t(j) * size_t(w);
      std::copy_n(sampled.R.data() + at, n, s.R());
      std::copy_n(sampled.G.data() + at, n, s.G());
      std::copy_n(sampled.B.data() + at, n, s.B());
      FinishRow(look.get(), sampled.ViewZoom, sampled.X.data() + at, sampled.Y.data() + at,
                s.R(), s.G(), s.B(), sampled.Columns.data() + at, n, s, out);
    }
  });
}
