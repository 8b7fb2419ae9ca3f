#include "photo/EditedPicture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

#if defined(__x86_64__)
// This compiler's AVX-512 conversions start from an undefined register and warn about it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

#include "engine/GeometrySettings.h"
#include "engine/MaskedLook.h"
#include "engine/ParallelRows.h"
#include "photo/GpuRenderer.h"
#include "photo/ViewRender.h"

namespace {

// Entry i: the linear value of the sRGB code i, computed in double and stored single.
const std::array<float, 256> DecodeTable = [] {
  std::array<float, 256> table{};
  for (int i = 0; i < 256; ++i) {
    const double c = i / 255.0;
    table[size_t(i)] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
  }
  return table;
}();

// v x 65535 rounded (halves to even) and clamped to 0..65535. Clamped first, which gives the same;
// then adding 2^52 leaves no fraction bits, so the sum is rounded by the current (nearest-even)
// mode without a library call.
inline quint16 ToSample(float v) {
  constexpr double big = 4503599627370496.0;
  const double clamped = std::clamp(double(v) * 65535, 0.0, 65535.0);
  return quint16((clamped + big) - big);
}

// Entry [c][i]: column c of the matrix in single precision times the decoded code i, each product
// formed in double, for the three outputs and a spare zero; so one 256-bit load gives a code's
// share of every output, summed as the conversion sums them.
struct alignas(32) TShare {
  double Out[4];
};
using TShareTables = std::array<std::array<TShare, 256>, 3>;
const TShareTables& ShareTables() {
  static const TShareTables tables = [] {
    const TMatrix3f m = ToSingle(SrgbToProPhoto);
    TShareTables t{};
    for (size_t c = 0; c < 3; ++c)
      for (size_t i = 0; i < 256; ++i)
        for (size_t k = 0; k < 3; ++k)
          t[c][i].Out[k] = double(m[k][c]) * double(DecodeTable[i]);
    return t;
  }();
  return tables;
}

// One output row of count pixels, the source pixel of pixel x at in + x * step bytes.
void ConvertRow(const TShareTables& t, const quint8* in, qint64 step, int count, quint16* o) {
  for (int x = 0; x < count; ++x, in += step, o += 3) {
    const TShare &r = t[0][in[2]], &g = t[1][in[1]], &b = t[2][in[0]];
    for (size_t k = 0; k < 3; ++k)
      o[k] = ToSample(float(r.Out[k] + g.Out[k] + b.Out[k]));
  }
}

using TConvertRow = void (*)(const TShareTables&, const quint8*, qint64, int, quint16*);

#if defined(__x86_64__)
#define KELVO_AVX2 __attribute__((target("avx2")))

// The three samples of one pixel as ConvertRow gives them, in the low 16-bit lanes: the same
// sums, the same rounding to single, and the product, clamp and rounding of ToSample (nothing
// between the product and the clamp for a compiler to fuse).
KELVO_AVX2 inline __m128i SampleAvx2(const TShareTables& t, const quint8* p) {
  const __m256d scale = _mm256_set1_pd(65535);
  const __m256d sum =
      _mm256_add_pd(_mm256_add_pd(_mm256_load_pd(t[0][p[2]].Out), _mm256_load_pd(t[1][p[1]].Out)),
                    _mm256_load_pd(t[2][p[0]].Out));
  __m256d v = _mm256_mul_pd(_mm256_cvtps_pd(_mm256_cvtpd_ps(sum)), scale);
  v = _mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), scale);
  const __m128i whole =
      _mm256_cvtpd_epi32(_mm256_round_pd(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
  return _mm_packus_epi32(whole, whole);
}

// ConvertRow with a pixel's three outputs in one register.
KELVO_AVX2 void ConvertRowAvx2(const TShareTables& t, const quint8* in, qint64 step, int count,
                               quint16* o) {
  // Eight bytes stored per pixel, the last two overwritten by the next pixel; the row's last
  // pixel is stored exactly, for the next row may belong to another thread.
  int x = 0;
  for (; x + 1 < count; ++x, in += step, o += 3)
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), SampleAvx2(t, in));
  if (x < count) {
    alignas(16) quint16 last[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(last), SampleAvx2(t, in));
    std::copy_n(last, 3, o);
  }
}

#define KELVO_AVX512 __attribute__((target("avx2,avx512f,avx512vl")))

// Channel c's shares of pixels p and q, p's in the low half.
KELVO_AVX512 inline __m512d SharesOfTwo(const TShareTables& t, size_t c, const quint8* p,
                                        const quint8* q) {
  const size_t byte = 2 - c;  // B, G, R in memory
  return _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_load_pd(t[c][p[byte]].Out)),
                            _mm256_load_pd(t[c][q[byte]].Out), 1);
}

// ConvertRowAvx2 on two pixels per 512-bit register, which halves the conversions and roundings
// per pixel; the leftover pixels, the row's last among them, go through ConvertRowAvx2.
KELVO_AVX512 void ConvertRowAvx512(const TShareTables& t, const quint8* in, qint64 step, int count,
                                   quint16* o) {
  const __m512d scale = _mm512_set1_pd(65535);
  int x = 0;
  // Pairs while a pixel follows them, for the second pixel's store reaches into the next one.
  for (; x + 2 < count; x += 2, in += 2 * step, o += 6) {
    const quint8 *p = in, *q = in + step;
    const __m512d sum = _mm512_add_pd(
        _mm512_add_pd(SharesOfTwo(t, 0, p, q), SharesOfTwo(t, 1, p, q)), SharesOfTwo(t, 2, p, q));
    __m512d v = _mm512_mul_pd(_mm512_cvtps_pd(_mm512_cvtpd_ps(sum)), scale);
    v = _mm512_min_pd(_mm512_max_pd(v, _mm512_setzero_pd()), scale);
    // Rounded by the current (nearest-even) mode, as the two-step form rounds.
    const __m256i whole = _mm512_cvtpd_epi32(v);
    const __m256i packed = _mm256_packus_epi32(whole, whole);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(packed));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 3), _mm256_extracti128_si256(packed, 1));
  }
  ConvertRowAvx2(t, in, step, count - x, o);
}

TConvertRow RowConverter() {
  // Every feature ConvertRowAvx512 is compiled for: the compiler may use any of them.
  static const TConvertRow convert =
      !__builtin_cpu_supports("avx2")                                           ? ConvertRow
      : __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") ? ConvertRowAvx512
                                                                                : ConvertRowAvx2;
  return convert;
}
#else
TConvertRow RowConverter() {
  return ConvertRow;
}
#endif

}  // namespace

TBgraLinear::TBgraLinear(const quint8* bgra, int pitch, int width, int height, int rotation,
                         int nativeWidth, int nativeHeight) {
  if (!bgra || width < 2 || height < 2) return;
  const int turn = ((rotation % 360) + 360) % 360;
  const bool sideways = turn == 90 || turn == 270;
  const int outW = sideways ? height : width;
  const int outH = sideways ? width : height;
  if (nativeWidth < 1 || nativeHeight < 1) {
    nativeWidth = outW;
    nativeHeight = outH;
  }
  std::shared_ptr<TLinearImage> image = TLinearImage::Create(outW, outH, nativeWidth, nativeHeight);
  fOut = image->Pixels();
  fImage = std::move(image);
  fRows = std::make_unique<std::atomic<quint8>[]>(size_t(outH));

  // Source address of output pixel (x, y) = origin + x * stepX + y * stepY, in bytes.
  const qint64 px = 4, row = pitch;
  qint64 origin = 0;
  fStepX = px, fStepY = row;
  switch (turn) {
    case 90:
      origin = (height - 1) * row, fStepX = -row, fStepY = px;
      break;
    case 180:
      origin = (height - 1) * row + (width - 1) * px, fStepX = -px, fStepY = -row;
      break;
    case 270:
      origin = (width - 1) * px, fStepX = row, fStepY = -px;
      break;
    default:
      break;
  }
  fOrigin = bgra + origin;
}

void TBgraLinear::ReadRows(int first, int end) {
  if (!fImage) return;
  first = std::max(first, 0);
  end = std::min(end, fImage->Height());
  enum : quint8 { unread, reading, done };
  const TShareTables& t = ShareTables();
  const TConvertRow convert = RowConverter();
  const int width = fImage->Width();
  for (int y = first; y < end; ++y) {
    quint8 state = unread;
    if (!fRows[size_t(y)].compare_exchange_strong(state, reading, std::memory_order_relaxed))
      continue;
    convert(t, fOrigin + y * fStepY, fStepX, width, fOut + qint64(y) * width * 3);
    fRows[size_t(y)].store(done, std::memory_order_release);
  }
  // Rows another thread took: a row's conversion takes microseconds.
  for (int y = first; y < end; ++y)
    while (fRows[size_t(y)].load(std::memory_order_acquire) != done)
      std::this_thread::yield();
}

void TBgraLinear::ReadAll() {
  if (!fImage) return;
  const int height = fImage->Height();
  if (qint64(fImage->Width()) * height < LinearFromBgraParallelPixels)
    ReadRows(0, height);
  else
    ParallelForRows(height, [this](int first, int end) { ReadRows(first, end); });
}

ILinearImage LinearFromBgra(const quint8* bgra, int pitch, int width, int height, int rotation,
                            int nativeWidth, int nativeHeight) {
  TBgraLinear reader(bgra, pitch, width, height, rotation, nativeWidth, nativeHeight);
  reader.ReadAll();
  return reader.Image();
}

namespace {

// The geometry, output size and zoom RenderEditedPicture draws with; false where it answers
// false.
struct TEditedPlan {
  IGeometry Geometry;
  double Zoom = 1;
  int Width = 0, Height = 0;
};

bool PlanEdited(int nativeW, int nativeH, const TGeometrySettings& settings, int maxSide,
                TEditedPlan& plan) {
  if (maxSide < 8 || nativeW <= 0 || nativeH <= 0) return false;
  plan.Geometry = CreateGeometry(nativeW, nativeH, settings, false);
  const int outW = plan.Geometry ? plan.Geometry->OutputWidth() : nativeW;
  const int outH = plan.Geometry ? plan.Geometry->OutputHeight() : nativeH;
  plan.Zoom = double(maxSide) / std::max(outW, outH);
  plan.Width = std::max(1, int(std::nearbyint(outW * plan.Zoom)));
  plan.Height = std::max(1, int(std::nearbyint(outH * plan.Zoom)));
  return true;
}

bool PlanEdited(const ILinearImage& linear, const TGeometrySettings& settings, int maxSide,
                TEditedPlan& plan) {
  return linear &&
         PlanEdited(linear->NativeWidth(), linear->NativeHeight(), settings, maxSide, plan);
}

IDevelopLook EditedLook(int nativeW, int nativeH, const IEditState& state,
                        const TWhiteBalanceInfo& whiteBalance) {
  return CreateLookWithMasks(state, {}, nativeW, nativeH, whiteBalance);
}

IDevelopLook EditedLook(const ILinearImage& linear, const IEditState& state,
                        const TWhiteBalanceInfo& whiteBalance) {
  return EditedLook(linear->NativeWidth(), linear->NativeHeight(), state, whiteBalance);
}

bool SameGeometry(const TGeometrySettings& a, const TGeometrySettings& b) {
  return a.Rot90 == b.Rot90 && a.FlipH == b.FlipH && a.FlipV == b.FlipV && a.Angle == b.Angle &&
         a.PerspV == b.PerspV && a.PerspH == b.PerspH && a.HasCrop == b.HasCrop &&
         (!a.HasCrop || (a.Crop.L == b.Crop.L && a.Crop.T == b.Crop.T &&
                         a.Crop.R == b.Crop.R && a.Crop.B == b.Crop.B)) &&
         a.Aspect == b.Aspect;
}

}  // namespace

bool PlanEditedDrawing(int nativeWidth, int nativeHeight, const IEditState& state,
                       const TWhiteBalanceInfo& whiteBalance, int maxSide,
                       TEditedDrawing& drawing) {
  TEditedPlan plan;
  if (!state ||
      !PlanEdited(nativeWidth, nativeHeight, GeometrySettingsFromState(state, {}), maxSide, plan))
    return false;
  drawing.Geometry = std::move(plan.Geometry);
  drawing.Look = EditedLook(nativeWidth, nativeHeight, state, whiteBalance);
  drawing.Zoom = plan.Zoom;
  drawing.Width = plan.Width;
  drawing.Height = plan.Height;
  return true;
}

bool PlanEditedDrawing(const ILinearImage& linear, const IEditState& state,
                       const TWhiteBalanceInfo& whiteBalance, int maxSide,
                       TEditedDrawing& drawing) {
  if (!linear || !PlanEditedDrawing(linear->NativeWidth(), linear->NativeHeight(), state,
                                    whiteBalance, maxSide, drawing))
    return false;
  drawing.Linear = linear;
  return true;
}

void DrawEditedRows(const TEditedDrawing& drawing, int first, int end, quint8* dest, int pitch) {
  // Moving the origin up by first rows leaves every pixel centre where it was: the positions are
  // whole numbers plus a half, exact in double either way.
  RenderLinearView(drawing.Linear, drawing.Zoom, 0, -first, dest, pitch, drawing.Width, end - first,
                   EditedPictureBack, drawing.Look, drawing.Geometry);
}

void DrawEditedReading(const TEditedDrawing& drawing, TBgraLinear& source, quint8* dest,
                       int pitch) {
  const int height = drawing.Height;
  if (drawing.Geometry) {
    source.ReadAll();
    DrawEditedRows(drawing, 0, height, dest, pitch);
    return;
  }
  // Blocks of rows, each reading the picture rows it samples: the pool's threads convert while
  // they join, instead of waiting for one thread to convert the whole picture.
  constexpr int block = 8;
  ParallelForRows((height + block - 1) / block, [&](int firstBlock, int endBlock) {
    const int first = firstBlock * block, end = std::min(height, endBlock * block);
    int from, to;
    LinearViewSourceRows(drawing.Linear, drawing.Zoom, 0, height, first, end, from, to);
    // One row more: the sampler reads eight bytes at a pixel, two of them past a row's last one.
    if (from < to) source.ReadRows(from, to + 1);
    DrawEditedRows(drawing, first, end, dest + qint64(first) * pitch, pitch);
  });
}

bool RenderEditedPicture(const ILinearImage& linear, const IEditState& state,
                         const TWhiteBalanceInfo& whiteBalance, int maxSide, QByteArray& bytes,
                         int& width, int& height, TGpuRenderer* gpu, bool* gpuDrew) {
  bytes.clear();
  width = height = 0;
  if (gpuDrew) *gpuDrew = false;
  TEditedDrawing d;
  if (!PlanEditedDrawing(linear, state, whiteBalance, maxSide, d)) return false;
  const int w = d.Width, h = d.Height;
  bytes.resize(qsizetype(w) * h * 4);
  auto* dest = reinterpret_cast<quint8*>(bytes.data());
  width = w;
  height = h;
  if (gpu && gpu->Ready() &&
      gpu->Render(linear, d.Zoom, 0, 0, dest, w * 4, w, h, EditedPictureBack, d.Look, d.Geometry,
                  nullptr)) {
    if (gpuDrew) *gpuDrew = true;
    return true;
  }
  DrawEditedRows(d, 0, h, dest, w * 4);
  return true;
}

IEditedSource PrepareEditedSource(const ILinearImage& linear, const IEditState& state,
                                  int maxSide) {
  TEditedPlan plan;
  const TGeometrySettings settings = GeometrySettingsFromState(state, {});
  if (!state || !PlanEdited(linear, settings, maxSide, plan)) return nullptr;
  auto source = std::make_shared<TEditedSource>();
  source->Linear = linear;
  source->Geometry = settings;
  source->MaxSide = maxSide;
  source->Sampled = SampleLinearView(linear, plan.Zoom, 0, 0, plan.Width, plan.Height,
                                     EditedPictureBack, plan.Geometry);
  return source;
}

bool EditedSourceFits(const TEditedSource& source, const ILinearImage& linear,
                      const IEditState& state, int maxSide) {
  return state && source.Linear == linear && source.MaxSide == maxSide &&
         SameGeometry(source.Geometry, GeometrySettingsFromState(state, {}));
}

void RenderEditedSource(const TEditedSource& source, const IEditState& state,
                        const TWhiteBalanceInfo& whiteBalance, QByteArray& bytes, int& width,
                        int& height) {
  const TSampledView& sampled = source.Sampled;
  const IDevelopLook look = EditedLook(source.Linear, state, whiteBalance);
  bytes.resize(qsizetype(sampled.Width) * sampled.Height * 4);
  width = sampled.Width;
  height = sampled.Height;
  DevelopSampledView(sampled, reinterpret_cast<quint8*>(bytes.data()), sampled.Width * 4, look);
}
