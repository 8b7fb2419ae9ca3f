#include "engine/LookRowsAvx2.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KELVO_AVX2 __attribute__((target("avx2")))

namespace {

using TVec = __m256;

// Lanes where mask is set take a, the others b.
KELVO_AVX2 inline TVec Select(TVec mask, TVec a, TVec b) {
  return _mm256_blendv_ps(b, a, mask);
}

// A table read as the scalar steps read it: entry i and i + 1 of the position, weighted by its
// fraction. Indices are clamped into the table, so lanes the caller drops read nothing outside.
KELVO_AVX2 inline TVec Interpolate(const float* table, int last, TVec p) {
  __m256i i = _mm256_cvttps_epi32(p);
  i = _mm256_min_epi32(_mm256_max_epi32(i, _mm256_setzero_si256()), _mm256_set1_epi32(last - 1));
  const TVec f = _mm256_sub_ps(p, _mm256_cvtepi32_ps(i));
  const TVec e0 = _mm256_i32gather_ps(table, i, 4);
  const TVec e1 = _mm256_i32gather_ps(table + 1, i, 4);
  return _mm256_add_ps(e0, _mm256_mul_ps(_mm256_sub_ps(e1, e0), f));
}

// The straight line above 1 of the perceptual scale, in double as the scalar steps compute it:
// (x - 1) * TopSlope + 1 when encoding, (x - 1) / TopSlope + 1 when decoding.
KELVO_AVX2 inline __m256d AboveOne(__m256d x, bool decode) {
  const __m256d one = _mm256_set1_pd(1), slope = _mm256_set1_pd(TopSlope);
  const __m256d t = _mm256_sub_pd(x, one);
  return _mm256_add_pd(decode ? _mm256_div_pd(t, slope) : _mm256_mul_pd(t, slope), one);
}

KELVO_AVX2 inline TVec AboveOne(TVec x, bool decode) {
  const __m256d lo = AboveOne(_mm256_cvtps_pd(_mm256_castps256_ps128(x)), decode);
  const __m256d hi = AboveOne(_mm256_cvtps_pd(_mm256_extractf128_ps(x, 1)), decode);
  return _mm256_set_m128(_mm256_cvtpd_ps(hi), _mm256_cvtpd_ps(lo));
}

KELVO_AVX2 inline TVec Encode(const TLumTables& tables, TVec x) {
  const TVec one = _mm256_set1_ps(1);
  const TVec above = AboveOne(x, false);
  const TVec inside =
      Interpolate(tables.Encode.data(), TableSize, _mm256_mul_ps(x, _mm256_set1_ps(TableSize)));
  const TVec positive = _mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_GT_OQ);
  return Select(_mm256_cmp_ps(x, one, _CMP_GE_OQ), above, _mm256_and_ps(positive, inside));
}

KELVO_AVX2 inline TVec Decode(const TLumTables& tables, TVec v) {
  const TVec one = _mm256_set1_ps(1);
  const TVec above = AboveOne(v, true);
  const TVec inside =
      Interpolate(tables.Decode.data(), TableSize, _mm256_mul_ps(v, _mm256_set1_ps(TableSize)));
  const TVec positive = _mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OQ);
  return _mm256_and_ps(positive, Select(_mm256_cmp_ps(v, one, _CMP_GE_OQ), above, inside));
}

KELVO_AVX2 inline TVec LutAt(const TLut& table, TVec p) {
  constexpr int steps = GpuLutSize - 1;
  const TVec one = _mm256_set1_ps(1);
  const TVec first = _mm256_set1_ps(table[0]);
  const TVec above = _mm256_add_ps(_mm256_set1_ps(table[steps]), _mm256_sub_ps(p, one));
  const TVec inside = Interpolate(table.data(), steps, _mm256_mul_ps(p, _mm256_set1_ps(steps)));
  const TVec positive = _mm256_cmp_ps(p, _mm256_setzero_ps(), _CMP_GT_OQ);
  return Select(positive, Select(_mm256_cmp_ps(p, one, _CMP_GE_OQ), above, inside), first);
}

KELVO_AVX2 inline TVec Luminance(TVec r, TVec g, TVec b) {
  return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(float(LumR)), r),
                                     _mm256_mul_ps(_mm256_set1_ps(float(LumG)), g)),
                       _mm256_mul_ps(_mm256_set1_ps(float(LumB)), b));
}

KELVO_AVX2 inline TVec SmoothStep(TVec t) {
  return _mm256_mul_ps(_mm256_mul_ps(t, t),
                       _mm256_sub_ps(_mm256_set1_ps(3), _mm256_mul_ps(_mm256_set1_ps(2), t)));
}

// a + b * c
KELVO_AVX2 inline TVec AddProduct(TVec a, TVec b, TVec c) {
  return _mm256_add_ps(a, _mm256_mul_ps(b, c));
}

// GrainHash of eight cells.
KELVO_AVX2 inline TVec Hash(__m256i ix, __m256i iy) {
  __m256i h = _mm256_add_epi32(_mm256_mullo_epi32(ix, _mm256_set1_epi32(374761393)),
                               _mm256_mullo_epi32(iy, _mm256_set1_epi32(668265263)));
  h = _mm256_xor_si256(h, _mm256_srli_epi32(h, 13));
  h = _mm256_mullo_epi32(h, _mm256_set1_epi32(1274126177));
  h = _mm256_xor_si256(h, _mm256_srli_epi32(h, 16));
  h = _mm256_and_si256(h, _mm256_set1_epi32(0xFFFFFF));
  const __m256d scale = _mm256_set1_pd(1 / 8388607.5), one = _mm256_set1_pd(1);
  const __m256d lo =
      _mm256_sub_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(h)), scale), one);
  const __m256d hi =
      _mm256_sub_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(h, 1)), scale), one);
  return _mm256_set_m128(_mm256_cvtpd_ps(hi), _mm256_cvtpd_ps(lo));
}

// The grid cell below q and q's place in it, as GrainApply floors: truncation, one less where that
// rounded up, and the sign of q kept on a zero.
KELVO_AVX2 inline void Floor(TVec q, __m256i& index, TVec& fraction) {
  const __m256i t = _mm256_cvttps_epi32(q);
  const TVec ft = _mm256_cvtepi32_ps(t);
  const TVec up = _mm256_cmp_ps(ft, q, _CMP_GT_OQ);
  const TVec sign = _mm256_set1_ps(-0.0f);
  const TVec kept = _mm256_or_ps(_mm256_andnot_ps(sign, ft), _mm256_and_ps(sign, q));
  const __m256i less = _mm256_sub_epi32(t, _mm256_set1_epi32(1));
  index = _mm256_castps_si256(Select(up, _mm256_castsi256_ps(less), _mm256_castsi256_ps(t)));
  fraction = _mm256_sub_ps(q, Select(up, _mm256_cvtepi32_ps(less), kept));
}

// ((s q0 + m q1) + h q2) + q3: the zones' share of a grading value.
KELVO_AVX2 inline TVec ZoneSum(TVec s, TVec m, TVec h, const float* q) {
  const TVec sm = AddProduct(_mm256_mul_ps(s, _mm256_set1_ps(q[0])), m, _mm256_set1_ps(q[1]));
  return _mm256_add_ps(AddProduct(sm, h, _mm256_set1_ps(q[2])), _mm256_set1_ps(q[3]));
}

}  // namespace

bool LookRowsAvx2() {
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported;
}

KELVO_AVX2 int ApplyLumaRowAvx2(const TLumTables& tables, const TLut& table, float* r, float* g,
                                float* b, int count) {
  const TVec lumR = _mm256_set1_ps(float(LumR)), lumG = _mm256_set1_ps(float(LumG)),
             lumB = _mm256_set1_ps(float(LumB));
  const TVec dark = _mm256_set1_ps(1e-6f), most = _mm256_set1_ps(64);
  const TVec darkY2 = _mm256_set1_ps(DecodeLum(tables, table[0]));
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    const TVec vr = _mm256_loadu_ps(r + k), vg = _mm256_loadu_ps(g + k),
               vb = _mm256_loadu_ps(b + k);
    const TVec y = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(lumR, vr), _mm256_mul_ps(lumG, vg)),
                                 _mm256_mul_ps(lumB, vb));
    const TVec lit = _mm256_cmp_ps(y, dark, _CMP_GT_OQ);
    const TVec litY2 = Decode(tables, LutAt(table, Encode(tables, y)));
    // min(q, 64) as the scalar step takes it: 64 only when 64 < q, so NaN stays.
    const TVec litK = _mm256_min_ps(most, _mm256_div_ps(litY2, y));
    const TVec y2 = Select(lit, litY2, darkY2);
    const TVec k8 = _mm256_and_ps(lit, litK);
    const TVec d = _mm256_sub_ps(y2, _mm256_mul_ps(y, k8));
    _mm256_storeu_ps(r + k, _mm256_add_ps(_mm256_mul_ps(vr, k8), d));
    _mm256_storeu_ps(g + k, _mm256_add_ps(_mm256_mul_ps(vg, k8), d));
    _mm256_storeu_ps(b + k, _mm256_add_ps(_mm256_mul_ps(vb, k8), d));
  }
  return k;
}

KELVO_AVX2 int ChannelCurvesRowAvx2(const TLumTables& tables, const std::array<TLut, 3>& luts,
                                    float* r, float* g, float* b, int count) {
  float* channels[3] = {r, g, b};
  int k = 0;
  for (; k + 8 <= count; k += 8)
    for (int c = 0; c < 3; ++c) {
      // Negatives and NaN encode as 0, as the scalar step's clamp at 0 makes them.
      const TVec v = _mm256_loadu_ps(channels[c] + k);
      _mm256_storeu_ps(channels[c] + k, Decode(tables, LutAt(luts[size_t(c)], Encode(tables, v))));
    }
  return k;
}

KELVO_AVX2 int SaturationVibranceRowAvx2(float saturation, float vibrance, float* r, float* g,
                                         float* b, int count) {
  const TVec one = _mm256_set1_ps(1), zero = _mm256_setzero_ps();
  const TVec base = _mm256_add_ps(one, _mm256_set1_ps(saturation)), vib = _mm256_set1_ps(vibrance);
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    const TVec vr = _mm256_loadu_ps(r + k), vg = _mm256_loadu_ps(g + k),
               vb = _mm256_loadu_ps(b + k);
    const TVec y = Luminance(vr, vg, vb);
    // The first largest and smallest, as std::max and std::min of the three pick them.
    const TVec mx = _mm256_max_ps(vb, _mm256_max_ps(vg, vr));
    const TVec mn = _mm256_min_ps(vb, _mm256_min_ps(vg, vr));
    const TVec s = _mm256_and_ps(_mm256_cmp_ps(mx, _mm256_set1_ps(1e-6f), _CMP_GT_OQ),
                                 _mm256_div_ps(_mm256_sub_ps(mx, mn), mx));
    const TVec factor = _mm256_max_ps(AddProduct(base, vib, _mm256_sub_ps(one, s)), zero);
    _mm256_storeu_ps(r + k, AddProduct(y, _mm256_sub_ps(vr, y), factor));
    _mm256_storeu_ps(g + k, AddProduct(y, _mm256_sub_ps(vg, y), factor));
    _mm256_storeu_ps(b + k, AddProduct(y, _mm256_sub_ps(vb, y), factor));
  }
  return k;
}

KELVO_AVX2 int GradeRowAvx2(const TLumTables& tables, const TGradeGpuBlock& block, float* r,
                            float* g, float* b, int count) {
  const TVec zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1);
  const TVec lo0 = _mm256_set1_ps(block[0]), lo1 = _mm256_set1_ps(block[1]);
  const TVec hi0 = _mm256_set1_ps(block[2]), hi1 = _mm256_set1_ps(block[3]);
  const TVec loWidth = _mm256_set1_ps(block[1] - block[0]);
  const TVec hiWidth = _mm256_set1_ps(block[3] - block[2]);
  float* channels[3] = {r, g, b};
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    TVec v[3];
    for (int c = 0; c < 3; ++c)
      v[c] = _mm256_max_ps(_mm256_loadu_ps(channels[c] + k), zero);  // NaN and negatives to 0
    const TVec l = Encode(tables, Luminance(v[0], v[1], v[2]));
    TVec s = Select(
        _mm256_cmp_ps(l, lo0, _CMP_LE_OQ), one,
        Select(_mm256_cmp_ps(l, lo1, _CMP_GE_OQ), zero,
               _mm256_sub_ps(one, SmoothStep(_mm256_div_ps(_mm256_sub_ps(l, lo0), loWidth)))));
    TVec h = Select(_mm256_cmp_ps(l, hi0, _CMP_LE_OQ), zero,
                    Select(_mm256_cmp_ps(l, hi1, _CMP_GE_OQ), one,
                           SmoothStep(_mm256_div_ps(_mm256_sub_ps(l, hi0), hiWidth))));
    // Wide blends make the zones overlap: shadows and highlights share the whole weight.
    const TVec sum = _mm256_add_ps(s, h);
    const TVec overlap = _mm256_cmp_ps(sum, one, _CMP_GT_OQ);
    const TVec m = Select(overlap, zero, _mm256_sub_ps(_mm256_sub_ps(one, s), h));
    s = Select(overlap, _mm256_div_ps(s, sum), s);
    h = Select(overlap, _mm256_div_ps(h, sum), h);
    const float lum[4] = {block[4], block[5], block[6], block[7]};
    const TVec shift = ZoneSum(s, m, h, lum);
    for (int c = 0; c < 3; ++c) {
      const float tint[4] = {block[8 + c], block[11 + c], block[14 + c], block[17 + c]};
      // ((((encoded + shift) + s t0) + m t1) + h t2) + t3, as the scalar step adds them.
      TVec e = _mm256_add_ps(Encode(tables, v[c]), shift);
      e = AddProduct(e, s, _mm256_set1_ps(tint[0]));
      e = AddProduct(e, m, _mm256_set1_ps(tint[1]));
      e = AddProduct(e, h, _mm256_set1_ps(tint[2]));
      e = _mm256_add_ps(e, _mm256_set1_ps(tint[3]));
      _mm256_storeu_ps(channels[c] + k, Decode(tables, e));
    }
  }
  return k;
}

KELVO_AVX2 int GrainRowAvx2(const TLumTables& tables, const float* x, const float* y, float* r,
                            float* g, float* b, int count, float amp, float cell, float zoom) {
  if (!(amp > 0)) return count;  // no grain on any pixel
  // The same per-row scale as GrainApply's.
  float scale = std::min(cell * zoom, 1.0f);
  if (!(scale > 0)) scale = 0;
  const TVec ampScale = _mm256_set1_ps(amp * scale), cells = _mm256_set1_ps(cell);
  const TVec one = _mm256_set1_ps(1), sign = _mm256_set1_ps(-0.0f);
  const TVec farthest = _mm256_set1_ps(2.0e9f);
  const __m256i step = _mm256_set1_epi32(1);
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    const TVec vr = _mm256_loadu_ps(r + k), vg = _mm256_loadu_ps(g + k),
               vb = _mm256_loadu_ps(b + k);
    const TVec y0 = Luminance(vr, vg, vb);
    const TVec qx = _mm256_div_ps(_mm256_loadu_ps(x + k), cells);
    const TVec qy = _mm256_div_ps(_mm256_loadu_ps(y + k), cells);
    // Dark pixels and positions off the grid (NaN among them) keep their values.
    const TVec apply = _mm256_and_ps(
        _mm256_cmp_ps(y0, _mm256_set1_ps(1e-5f), _CMP_GT_OQ),
        _mm256_and_ps(_mm256_cmp_ps(_mm256_andnot_ps(sign, qx), farthest, _CMP_LT_OQ),
                      _mm256_cmp_ps(_mm256_andnot_ps(sign, qy), farthest, _CMP_LT_OQ)));
    if (_mm256_testz_ps(apply, apply)) continue;
    __m256i ix, iy;
    TVec sx, sy;
    Floor(_mm256_and_ps(apply, qx), ix, sx);
    Floor(_mm256_and_ps(apply, qy), iy, sy);
    const TVec fx = SmoothStep(sx), fy = SmoothStep(sy);
    const TVec gx = _mm256_sub_ps(one, fx), gy = _mm256_sub_ps(one, fy);
    const __m256i ix1 = _mm256_add_epi32(ix, step), iy1 = _mm256_add_epi32(iy, step);
    const TVec top =
        _mm256_add_ps(_mm256_mul_ps(Hash(ix, iy), gx), _mm256_mul_ps(Hash(ix1, iy), fx));
    const TVec bottom =
        _mm256_add_ps(_mm256_mul_ps(Hash(ix, iy1), gx), _mm256_mul_ps(Hash(ix1, iy1), fx));
    const TVec noise = _mm256_add_ps(_mm256_mul_ps(top, gy), _mm256_mul_ps(bottom, fy));
    const TVec v = Encode(tables, y0);
    const TVec w =
        _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(2.8f), v), _mm256_sub_ps(one, v)),
                      _mm256_set1_ps(0.3f));
    const TVec v2 = _mm256_max_ps(
        _mm256_add_ps(v, _mm256_mul_ps(_mm256_mul_ps(ampScale, noise), w)), _mm256_setzero_ps());
    const TVec gain = _mm256_div_ps(Decode(tables, v2), y0);
    _mm256_storeu_ps(r + k, Select(apply, _mm256_mul_ps(vr, gain), vr));
    _mm256_storeu_ps(g + k, Select(apply, _mm256_mul_ps(vg, gain), vg));
    _mm256_storeu_ps(b + k, Select(apply, _mm256_mul_ps(vb, gain), vb));
  }
  return k;
}

#else

bool LookRowsAvx2() {
  return false;
}

int ApplyLumaRowAvx2(const TLumTables&, const TLut&, float*, float*, float*, int) {
  return 0;
}

int ChannelCurvesRowAvx2(const TLumTables&, const std::array<TLut, 3>&, float*, float*, float*,
                         int) {
  return 0;
}

int SaturationVibranceRowAvx2(float, float, float*, float*, float*, int) {
  return 0;
}

int GradeRowAvx2(const TLumTables&, const TGradeGpuBlock&, float*, float*, float*, int) {
  return 0;
}

int GrainRowAvx2(const TLumTables&, const float*, const float*, float*, float*, float*, int, float,
                 float, float) {
  return 0;
}

#endif
