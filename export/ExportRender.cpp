#include "export/ExportRender.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <atomic>
#include <vector>

#include "engine/DevelopLook.h"
#include "engine/Geometry.h"
#include "engine/GeometrySettings.h"
#include "engine/LinearPyramid.h"
#include "engine/MaskedLook.h"
#include "engine/ParallelRows.h"
#include "engine/PlaneFilters.h"
#include "export/ColorOut.h"
#include "export/OutputRowsAvx2.h"

namespace {

// Amounts by TSharpenAmount, with each medium's radius and masking.
struct TSharpenTable {
  std::array<double, SharpenAmountLast + 1> Amount;
  double Radius;
  double Masking;
};
constexpr TSharpenTable ScreenAmount{{30, 50, 75}, 0.7, 20};
constexpr TSharpenTable MatteAmount{{45, 70, 100}, 1.2, 25};
constexpr TSharpenTable GlossAmount{{35, 55, 80}, 0.9, 25};

// The geometry of the state for the native size, cropped; none without a state or edits.
IGeometry ExportGeometry(int nativeWidth, int nativeHeight, const IEditState& state) {
  if (!state) return nullptr;
  return CreateGeometry(nativeWidth, nativeHeight, GeometrySettingsFromState(state, {}), false);
}

// The geometry's output size, or the native size without one; each side at least 1.
void GeometrySize(const IGeometry& geometry, int nativeWidth, int nativeHeight, int& w, int& h) {
  w = geometry ? geometry->OutputWidth() : nativeWidth;
  h = geometry ? geometry->OutputHeight() : nativeHeight;
  w = std::max(w, 1);
  h = std::max(h, 1);
}

TExportSize PlanFromGeometrySize(int w, int h, const TExportSettings& settings) {
  TExportSize size{w, h, 1};
  const int longSide = std::max(w, h);
  if (!settings.Resize || settings.LongSide >= longSide) return size;
  size.Scale = double(settings.LongSide) / longSide;
  if (w < h) {
    size.Height = settings.LongSide;
    size.Width = std::max(1, int(std::lround(w * size.Scale)));
  } else {
    size.Width = settings.LongSide;
    size.Height = std::max(1, int(std::lround(h * size.Scale)));
  }
  return size;
}

// Rows between progress reports; the rows' share of the progress.
constexpr int ProgressRows = 64;
constexpr double RowsProgress = 0.8;

// What every row of one render shares; rows only read it but for Done and Cancelled.
struct TRenderContext {
  int Rows = 0;
  std::atomic<int> Done{0};
  const TExportProgress* Progress = nullptr;
  const TOutputTransform* Transform = nullptr;
  const TLook* Look = nullptr;
  const TGeometry* Geometry = nullptr;
  double ZoomX = 1, ZoomY = 1;
  int Bits = 8;
  int W = 0;
  char* Result = nullptr;  // the output bitmap's bytes
  int NW = 0, NH = 0;
  const TLinearImage* Level = nullptr;
  bool Direct = false;  // no geometry, no resize: output pixels are the level's own
  // Without geometry a column's source position is the same in every row: per column its two
  // neighbours' sample offsets, its weight and its position, made once for all rows.
  struct TColumn {
    size_t Left = 0, Right = 0;
    double Weight = 0;
    float X = 0;
  };
  std::vector<TColumn> Columns;
  std::atomic<bool> Cancelled{false};
};

// The 8-bit sample of a 16-bit value: truncated after adding a hashed offset in [0, 1), an unbiased
// rounding that is the same for every run and every thread.
inline quint8 Dither(quint16 v, int x, int y, int c) {
  std::uint32_t h =
      std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u ^ std::uint32_t(c) * 83492791u;
  h ^= h >> 13;
  h *= 1274126177u;
  h ^= h >> 16;
  const double n = double(h & 0xFFFF) / 65536;
  const float s = float(v * (1.0 / 257) + n);
  return quint8(std::min(int(s), 255));
}

// Entry v: the sample v as a value 0..1, v / 65535 formed in double and rounded to single.
const std::vector<float>& UnitTable() {
  static const std::vector<float> table = [] {
    std::vector<float> t(65536);
    for (int v = 0; v < 65536; ++v)
      t[size_t(v)] = float(v / 65535.0);
    return t;
  }();
  return table;
}

// One range's working rows, so that no row allocates.
struct TRowScratch {
  explicit TRowScratch(int width) {
    for (std::vector<float>* v : {&X, &Y, &R, &G, &B})
      v->resize(size_t(width));
  }
  std::vector<float> X, Y, R, G, B;
  bool PixelCentres = false;  // X holds every column's centre, as each row of a direct render
};

// The bilinear neighbours of level position f (in pixels, centres at whole numbers) along a side
// of n pixels: the lower one's position, the upper one's weight and both indices, held inside.
inline void SourceNeighbours(double f, int n, double& f0, double& t, int& i0, int& i1) {
  f0 = std::floor(f);
  t = f - f0;
  i0 = int(std::clamp(f0, 0.0, double(n - 1)));
  i1 = int(std::clamp(f0 + 1, 0.0, double(n - 1)));
}

// Samples a, b above c, d (left to right) at weights tx, ty, as a value 0..1.
inline float Bilinear(quint16 a, quint16 b, quint16 c, quint16 d, double tx, double ty) {
  return float(((a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty) / 65535);
}

// The row's developed-image samples and positions: each output pixel through the geometry to the
// level, sampled bilinearly.
void SampleRow(const TRenderContext& ctx, TRowScratch& s, int y) {
  const TLinearImage& level = *ctx.Level;
  const int lw = level.Width(), lh = level.Height();
  const double sx = double(lw) / ctx.NW, sy = double(lh) / ctx.NH;
  const double gy = (y + 0.5) / ctx.ZoomY;
  const quint16* pixels = level.Pixels();
  if (ctx.Direct) {
    // Every position falls on a pixel centre, where the bilinear weights are exactly 1 and 0.
    const quint16* row = pixels + size_t(y) * lw * 3;
    const float* unit = UnitTable().data();
    const int done =
        OutputRowsAvx2() ? UnitRowAvx2(row, ctx.W, s.R.data(), s.G.data(), s.B.data()) : 0;
    const quint16* p = row + size_t(done) * 3;
    for (int x = done; x < ctx.W; ++x, p += 3) {
      s.R[size_t(x)] = unit[p[0]];
      s.G[size_t(x)] = unit[p[1]];
      s.B[size_t(x)] = unit[p[2]];
    }
    if (!s.PixelCentres)
      for (int x = 0; x < ctx.W; ++x)
        s.X[size_t(x)] = float(x + 0.5);
    s.PixelCentres = true;
    std::fill(s.Y.begin(), s.Y.end(), float(gy));
    return;
  }
  if (!ctx.Columns.empty()) {
    double fy0, ty;
    int y0, y1;
    SourceNeighbours(gy * sy - 0.5, lh, fy0, ty, y0, y1);
    const quint16* top = pixels + size_t(y0) * lw * 3;
    const quint16* bottom = pixels + size_t(y1) * lw * 3;
    float* out[3] = {s.R.data(), s.G.data(), s.B.data()};
    for (int x = 0; x < ctx.W; ++x) {
      const TRenderContext::TColumn& column = ctx.Columns[size_t(x)];
      const double tx = column.Weight;
      const quint16 *a = top + column.Left, *b = top + column.Right;
      const quint16 *c = bottom + column.Left, *d = bottom + column.Right;
      for (int k = 0; k < 3; ++k)
        out[k][x] = Bilinear(a[k], b[k], c[k], d[k], tx, ty);
      s.X[size_t(x)] = column.X;
    }
    std::fill(s.Y.begin(), s.Y.end(), float(gy));
    return;
  }
  for (int x = 0; x < ctx.W; ++x) {
    const double gx = (x + 0.5) / ctx.ZoomX;
    double px = gx, py = gy;
    if (ctx.Geometry) ctx.Geometry->OutputToSource(gx, gy, px, py);
    double fx0, tx, fy0, ty;
    int x0, x1, y0, y1;
    SourceNeighbours(px * sx - 0.5, lw, fx0, tx, x0, x1);
    SourceNeighbours(py * sy - 0.5, lh, fy0, ty, y0, y1);
    const quint16* a = pixels + (size_t(y0) * lw + x0) * 3;
    const quint16* b = pixels + (size_t(y0) * lw + x1) * 3;
    const quint16* c = pixels + (size_t(y1) * lw + x0) * 3;
    const quint16* d = pixels + (size_t(y1) * lw + x1) * 3;
    float* out[3] = {&s.R[size_t(x)], &s.G[size_t(x)], &s.B[size_t(x)]};
    for (int k = 0; k < 3; ++k)
      *out[k] = Bilinear(a[k], b[k], c[k], d[k], tx, ty);
    s.X[size_t(x)] = float(px);
    s.Y[size_t(x)] = float(py);
  }
}

void RenderRow(TRenderContext& ctx, TRowScratch& s, int y) {
  if (ctx.Cancelled.load()) return;
  SampleRow(ctx, s, y);
  if (ctx.Look)
    ctx.Look->ProcessRow(s.X.data(), s.Y.data(), s.R.data(), s.G.data(), s.B.data(), ctx.W, 1);

  const size_t rowSamples = size_t(ctx.W) * 3;
  const bool avx2 = OutputRowsAvx2();
  if (ctx.Bits == 16) {
    auto* row = reinterpret_cast<quint16*>(ctx.Result) + size_t(y) * rowSamples;
    const int done =
        avx2 ? ConvertRowAvx2(*ctx.Transform, s.R.data(), s.G.data(), s.B.data(), ctx.W, row) : 0;
    for (int x = done; x < ctx.W; ++x)
      ctx.Transform->Convert(s.R[size_t(x)], s.G[size_t(x)], s.B[size_t(x)], row[x * 3],
                             row[x * 3 + 1], row[x * 3 + 2]);
  } else {
    auto* row = reinterpret_cast<quint8*>(ctx.Result) + size_t(y) * rowSamples;
    const int done = avx2 ? ConvertDitherRowAvx2(*ctx.Transform, s.R.data(), s.G.data(), s.B.data(),
                                                 ctx.W, y, row)
                          : 0;
    for (int x = done; x < ctx.W; ++x) {
      quint16 v[3];
      ctx.Transform->Convert(s.R[size_t(x)], s.G[size_t(x)], s.B[size_t(x)], v[0], v[1], v[2]);
      for (int c = 0; c < 3; ++c)
        row[x * 3 + c] = Dither(v[c], x, y, c);
    }
  }

  if (y % ProgressRows == 0 && ctx.Progress && *ctx.Progress) {
    const int done = ctx.Done.fetch_add(ProgressRows) + ProgressRows;
    if (!(*ctx.Progress)(std::min(RowsProgress, done * RowsProgress / ctx.Rows)))
      ctx.Cancelled.store(true);
  }
}

// The space's transform, built once: its table costs a serial pass of thousands of powers that
// every render would otherwise wait for.
const TOutputTransform& SharedTransform(TOutputSpace space) {
  static const std::array<TOutputTransform, OutputSpaceLast + 1> transforms = {
      TOutputTransform(osSrgb), TOutputTransform(osDisplayP3), TOutputTransform(osAdobeRgb),
      TOutputTransform(osProPhoto)};
  // A value outside the enumeration is sRGB, as the transform itself takes it.
  return transforms[space <= OutputSpaceLast ? space : osSrgb];
}

// Raises EExportCancelled when the progress answers false.
void Report(const TExportProgress& progress, double fraction) {
  if (progress && !progress(fraction)) throw EExportCancelled();
}

}  // namespace

TExportSize PlanExportSize(int nativeWidth, int nativeHeight, const IEditState& state,
                           const TExportSettings& settings) {
  int w = 0, h = 0;
  GeometrySize(ExportGeometry(nativeWidth, nativeHeight, state), nativeWidth, nativeHeight, w, h);
  return PlanFromGeometrySize(w, h, settings);
}

TOutputSharpenValues OutputSharpenValues(TOutputSharpen sharpen, TSharpenAmount amount) {
  const TSharpenTable* table = sharpen == shScreen       ? &ScreenAmount
                               : sharpen == shPrintMatte ? &MatteAmount
                               : sharpen == shPrintGloss ? &GlossAmount
                                                         : nullptr;
  if (!table) return {};
  return {table->Amount[std::min<size_t>(amount, SharpenAmountLast)], table->Radius,
          table->Masking};
}

void ApplyDetailToBitmap(TExportBitmap& bitmap, const TDetailSettings& settings, double zoom,
                         const TExportProgress& progress) {
  if (DetailIsDefault(settings)) return;
  const int w = bitmap.Width, h = bitmap.Height;
  const bool wide = bitmap.Bits == 16;
  const qint64 pitch = qint64(w) * 4;
  std::vector<uchar, TUninitAllocator<uchar>> buffer(size_t(pitch * h));
  uchar* pixels = reinterpret_cast<uchar*>(bitmap.Pixels.data());
  // The 8-bit value of a 16-bit sample, rounded.
  const auto narrow = [](quint16 v) { return uchar((v + 128) / 257); };
  // Each depth has a loop of its own, so the 8-bit copies vectorise.
  ParallelForRows(h, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      uchar* dest = buffer.data() + y * pitch;
      if (wide) {
        const quint16* src = reinterpret_cast<const quint16*>(pixels) + size_t(y) * w * 3;
        for (int x = 0; x < w; ++x, src += 3, dest += 4) {
          dest[0] = narrow(src[2]);
          dest[1] = narrow(src[1]);
          dest[2] = narrow(src[0]);
          dest[3] = 255;
        }
      } else {
        const uchar* src = pixels + size_t(y) * w * 3;
        for (int x = 0; x < w; ++x, src += 3, dest += 4) {
          dest[0] = src[2];
          dest[1] = src[1];
          dest[2] = src[0];
          dest[3] = 255;
        }
      }
    }
  });
  Report(progress, 0.85);
  // An 8-bit picture lives on in the copy alone while the filters hold their planes.
  const qsizetype bytes = bitmap.Pixels.size();
  if (!wide) bitmap.Pixels = QByteArray();
  ApplyDetail(buffer.data(), qint64(buffer.size()), int(pitch), w, h, settings, zoom);
  if (!wide) {
    bitmap.Pixels = QByteArray(bytes, Qt::Uninitialized);
    AdviseHugePages(bitmap.Pixels.data(), size_t(bytes));
  }
  pixels = reinterpret_cast<uchar*>(bitmap.Pixels.data());
  ParallelForRows(h, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      const uchar* src = buffer.data() + y * pitch;
      if (wide) {
        quint16* dest = reinterpret_cast<quint16*>(pixels) + size_t(y) * w * 3;
        for (int x = 0; x < w; ++x, src += 4, dest += 3)
          for (int c = 0; c < 3; ++c) {
            const uchar n = src[2 - c];
            const int o = narrow(dest[c]);
            if (n != o) dest[c] = quint16(std::clamp(dest[c] + (n - o) * 257, 0, 65535));
          }
      } else {
        uchar* dest = pixels + size_t(y) * w * 3;
        for (int x = 0; x < w; ++x, src += 4, dest += 3) {
          dest[0] = src[2];
          dest[1] = src[1];
          dest[2] = src[0];
        }
      }
    }
  });
}

TExportBitmap RenderExport(ILinearImage image, const IEditState& givenState,
                           const TWhiteBalanceInfo& shot, const TExportSettings& givenSettings,
                           const TTextRasterizer& rasterizer, const TExportProgress& progress) {
  const TExportSettings settings = NormalizeExportSettings(givenSettings);
  const IEditState state = givenState ? givenState : EmptyEditState();
  const int nw = image ? image->NativeWidth() : 0, nh = image ? image->NativeHeight() : 0;
  if (nw <= 0 || nh <= 0) throw EKelvoError(QStringLiteral("Export: the photo has no size"));

  const IGeometry geometry = ExportGeometry(nw, nh, state);
  int gw = 0, gh = 0;
  GeometrySize(geometry, nw, nh, gw, gh);
  const TExportSize size = PlanFromGeometrySize(gw, gh, settings);
  const IDevelopLook look = CreateLookWithMasks(state, {}, nw, nh, shot, 0);
  const int bits = FormatHas16Bit(settings.Format) ? settings.BitDepth : 8;
  TExportBitmap result = UnsetExportBitmap(size.Width, size.Height, bits);

  TRenderContext ctx;
  ctx.ZoomX = double(size.Width) / gw;
  ctx.ZoomY = double(size.Height) / gh;
  const double zoom = std::max(ctx.ZoomX, ctx.ZoomY);
  {
    const TOutputTransform& transform = SharedTransform(settings.Space);
    TLinearPyramid pyramid(image);
    const ILinearImage level = pyramid.PickLevel(zoom);
    ctx.Rows = size.Height;
    ctx.Progress = &progress;
    ctx.Transform = &transform;
    ctx.Look = look.get();
    ctx.Geometry = geometry.get();
    ctx.Bits = bits;
    ctx.W = size.Width;
    ctx.Result = result.Pixels.data();
    ctx.NW = nw;
    ctx.NH = nh;
    ctx.Level = level.get();
    ctx.Direct = !geometry && size.Width == level->Width() && size.Height == level->Height() &&
                 level->Width() == nw && level->Height() == nh;
    if (!geometry && !ctx.Direct) {
      ctx.Columns.resize(size_t(size.Width));
      const double sx = double(level->Width()) / nw;
      for (int x = 0; x < size.Width; ++x) {
        const double px = (x + 0.5) / ctx.ZoomX;
        double fx0;
        int x0, x1;
        TRenderContext::TColumn& column = ctx.Columns[size_t(x)];
        SourceNeighbours(px * sx - 0.5, level->Width(), fx0, column.Weight, x0, x1);
        column.Left = size_t(x0) * 3;
        column.Right = size_t(x1) * 3;
        column.X = float(px);
      }
    }
    ParallelForRows(size.Height, [&ctx](int first, int end) {
      TRowScratch scratch(ctx.W);
      for (int y = first; y < end; ++y)
        RenderRow(ctx, scratch, y);
    });
  }
  image.reset();  // when the caller handed it over, its memory goes before the detail pass
  if (ctx.Cancelled.load()) throw EExportCancelled();

  ApplyDetailToBitmap(result, DetailSettingsFromState(state, {}), zoom, progress);
  const TOutputSharpenValues sharpen =
      OutputSharpenValues(settings.Sharpen, settings.SharpenAmount);
  if (sharpen.Amount > 0) {
    TDetailSettings detail = DefaultDetailSettings();
    detail.SharpAmount = sharpen.Amount;
    detail.SharpRadius = sharpen.Radius;
    detail.SharpMasking = sharpen.Masking;
    ApplyDetailToBitmap(result, detail, 1, progress);
  }
  Report(progress, 0.9);
  if (settings.Watermark.Enabled) ApplyWatermark(result, settings.Watermark, rasterizer);
  return result;
}
