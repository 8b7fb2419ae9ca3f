#include "engine/LookRowsAvx2.h"

#include <algorithm>
#include <atomic>

#include "engine/Grain.h"

#if defined(__x86_64__) || defined(__i386__)
// This compiler's AVX-512 conversions start from an undefined register and warn about it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#define KELVO_AVX2 __attribute__((target("avx2")))
#define KELVO_AVX512 __attribute__((target("avx2,avx512f,avx512dq,avx512vl")))

namespace {

using TVec = __m256;

// Lanes where mask is set take a, the others b.
KELVO_AVX2 inline TVec Select(TVec mask, TVec a, TVec b) {
  return _mm256_blendv_ps(b, a, mask);
}

// Eight pixels of the three planes, and back.
KELVO_AVX2 inline void LoadRgb(const float* r, const float* g, const float* b, int k, TVec& vr,
                               TVec& vg, TVec& vb) {
  vr = _mm256_loadu_ps(r + k), vg = _mm256_loadu_ps(g + k), vb = _mm256_loadu_ps(b + k);
}
KELVO_AVX2 inline void StoreRgb(float* r, float* g, float* b, int k, TVec vr, TVec vg, TVec vb) {
  _mm256_storeu_ps(r + k, vr), _mm256_storeu_ps(g + k, vg), _mm256_storeu_ps(b + k, vb);
}

// A table read as the scalar steps read it: entry i and i + 1 of the position, weighted by its
// fraction. Indices are clamped into the table, so lanes the caller drops read nothing outside.
KELVO_AVX2 inline TVec Interpolate(const float* table, int last, TVec p) {
  __m256i i = _mm256_cvttps_epi32(p);
  i = _mm256_min_epi32(_mm256_max_epi32(i, _mm256_setzero_si256()), _mm256_set1_epi32(last - 1));
  const TVec f = _mm256_sub_ps(p, _mm256_cvtepi32_ps(i));
  // Entries i and i + 1 as one 64-bit load per lane: eight plain loads cost less than gathers.
  alignas(32) int at[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(at), i);
  const auto pairs = [table, &at](int a, int b) {
    const __m128 first =
        _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + at[a])));
    return _mm_loadh_pi(first, reinterpret_cast<const __m64*>(table + at[b]));
  };
  // Lanes 0, 1, 4, 5 in lo and 2, 3, 6, 7 in hi, so that the shuffles part the entries in order.
  const TVec lo = _mm256_set_m128(pairs(4, 5), pairs(0, 1));
  const TVec hi = _mm256_set_m128(pairs(6, 7), pairs(2, 3));
  const TVec e0 = _mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
  const TVec e1 = _mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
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

// The straight line above 1 costs double-precision work, done only when a lane needs it.
KELVO_AVX2 inline TVec Encode(const TLumTables& tables, TVec x) {
  const TVec inside =
      Interpolate(tables.Encode.data(), TableSize, _mm256_mul_ps(x, _mm256_set1_ps(TableSize)));
  const TVec positive = _mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_GT_OQ);
  const TVec high = _mm256_cmp_ps(x, _mm256_set1_ps(1), _CMP_GE_OQ);
  const TVec low = _mm256_and_ps(positive, inside);
  return _mm256_testz_ps(high, high) ? low : Select(high, AboveOne(x, false), low);
}

KELVO_AVX2 inline TVec Decode(const TLumTables& tables, TVec v) {
  const TVec inside =
      Interpolate(tables.Decode.data(), TableSize, _mm256_mul_ps(v, _mm256_set1_ps(TableSize)));
  const TVec positive = _mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OQ);
  const TVec high = _mm256_cmp_ps(v, _mm256_set1_ps(1), _CMP_GE_OQ);
  if (_mm256_testz_ps(high, high)) return _mm256_and_ps(positive, inside);
  return _mm256_and_ps(positive, Select(high, AboveOne(v, true), inside));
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

// GrainHash of eight cells from ix GrainHashX + iy GrainHashY (the 32-bit products wrap as the
// unsigned ones do).
KELVO_AVX2 inline TVec Hash(__m256i h) {
  h = _mm256_xor_si256(h, _mm256_srli_epi32(h, 13));
  h = _mm256_mullo_epi32(h, _mm256_set1_epi32(int(GrainHashMix)));
  h = _mm256_xor_si256(h, _mm256_srli_epi32(h, 16));
  // GrainNoise of the low 24 bits.
  const TVec f = _mm256_cvtepi32_ps(_mm256_and_si256(h, _mm256_set1_epi32(0xFFFFFF)));
  const TVec low = _mm256_sub_ps(_mm256_mul_ps(f, _mm256_set1_ps(0x1p-23f)), _mm256_set1_ps(1));
  return _mm256_add_ps(low, _mm256_add_ps(_mm256_mul_ps(f, _mm256_set1_ps(0x1p-47f)),
                                          _mm256_mul_ps(f, _mm256_set1_ps(0x1p-71f))));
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

KELVO_AVX2 inline __m128 SmoothStep(__m128 t) {
  return _mm_mul_ps(_mm_mul_ps(t, t), _mm_sub_ps(_mm_set1_ps(3), _mm_mul_ps(_mm_set1_ps(2), t)));
}

// One row of a matrix times (a, b, c), summed left to right.
KELVO_AVX2 inline TVec MatrixRow(const std::array<float, 3>& row, TVec a, TVec b, TVec c) {
  return AddProduct(AddProduct(_mm256_mul_ps(_mm256_set1_ps(row[0]), a), _mm256_set1_ps(row[1]), b),
                    _mm256_set1_ps(row[2]), c);
}

// m x (a, b, c) in single precision, rows summed left to right.
KELVO_AVX2 inline void MulMatrix(const TMatrix3f& m, TVec a, TVec b, TVec c, TVec& x, TVec& y,
                                 TVec& z) {
  x = MatrixRow(m[0], a, b, c);
  y = MatrixRow(m[1], a, b, c);
  z = MatrixRow(m[2], a, b, c);
}

// Each band's distance to the next one, the last band's to red at 360 degrees.
constexpr std::array<double, MixerBandCount> MixerBandWidth = [] {
  std::array<double, MixerBandCount> w{};
  for (int k = 0; k < MixerBandCount; ++k)
    w[size_t(k)] =
        (k == MixerBandCount - 1 ? 360 : MixerBandHue[size_t(k + 1)]) - MixerBandHue[size_t(k)];
  return w;
}();

// The mixer's per-band hue, saturation and value changes as singles in registers, looked up by band
// with permutations.
struct TMixerBands {
  __m256 Change[3];
};

KELVO_AVX2 inline TMixerBands MixerBands(const TMixerGpuBlock& block) {
  TMixerBands bands;
  for (int property = 0; property < 3; ++property) {
    float change[MixerBandCount];
    for (int k = 0; k < MixerBandCount; ++k)
      change[k] = block[size_t(3 * k + property)];
    bands.Change[property] = _mm256_loadu_ps(change);
  }
  return bands;
}

// Entry k of eight singles, for four lanes.
KELVO_AVX2 inline __m128 Pick(__m256 table, __m128i k) {
  return _mm256_castps256_ps128(_mm256_permutevar8x32_ps(table, _mm256_castsi128_si256(k)));
}

// The low 32 bits of four 64-bit lanes: four whole-lane masks or small integers as 32-bit lanes.
KELVO_AVX2 inline __m128i Narrow(__m256i v) {
  return _mm256_castsi256_si128(
      _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
}
KELVO_AVX2 inline __m128 Narrow(__m256d mask) {
  return _mm_castsi128_ps(Narrow(_mm256_castpd_si256(mask)));
}

// One of a band's three changes (property 0 hue, 1 saturation, 2 value) between band k and the
// next: (1 - t) of the one, t of the other.
KELVO_AVX2 inline __m128 BandDelta(const TMixerBands& bands, int property, __m128i k, __m128i next,
                                   __m128 t, __m128 t1) {
  const __m256 change = bands.Change[property];
  return _mm_add_ps(_mm_mul_ps(t1, Pick(change, k)), _mm_mul_ps(t, Pick(change, next)));
}

// The two halves of eight lanes in double, and back.
KELVO_AVX2 inline __m256d Low(TVec v) {
  return _mm256_cvtps_pd(_mm256_castps256_ps128(v));
}
KELVO_AVX2 inline __m256d High(TVec v) {
  return _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1));
}
KELVO_AVX2 inline TVec Join(__m256d low, __m256d high) {
  return _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
}

// Four pixels of the mixer in double, from their perceptual display values: their hue,
// saturation and value, the changes of their bands faded by saturation, in Keep the lanes the
// mixer leaves alone (greys, black, bands without change), and once moved (MixMove) the new
// display values R, G, B.
struct TMixerLanes {
  __m256d Hue, Sat, Value;
  __m128 Dh, Ds, Dl, Fade;
  __m128 Keep;
  __m256d R, G, B;
};

KELVO_AVX2 [[gnu::always_inline]] inline TMixerLanes MixFour(const TMixerBands& bands, __m256d r,
                                                             __m256d g, __m256d b) {
  const __m256d zero = _mm256_setzero_pd();
  // RgbToHsv: the first largest and smallest, as std::max and std::min pick them.
  const __m256d max = _mm256_max_pd(b, _mm256_max_pd(g, r));
  const __m256d min = _mm256_min_pd(b, _mm256_min_pd(g, r));
  const __m256d value = max;
  const __m256d sat = _mm256_blendv_pd(_mm256_div_pd(_mm256_sub_pd(max, min), max), zero,
                                       _mm256_cmp_pd(max, zero, _CMP_LE_OQ));
  const __m256d d = _mm256_sub_pd(max, min);
  // The one division of the case each lane takes: red, else green, else blue largest.
  const __m256d redMax = _mm256_cmp_pd(r, max, _CMP_EQ_OQ);
  const __m256d greenMax = _mm256_cmp_pd(g, max, _CMP_EQ_OQ);
  const __m256d numerator =
      _mm256_blendv_pd(_mm256_blendv_pd(_mm256_sub_pd(r, g), _mm256_sub_pd(b, r), greenMax),
                       _mm256_sub_pd(g, b), redMax);
  const __m256d q = _mm256_div_pd(numerator, d);
  const __m256d h = _mm256_blendv_pd(
      _mm256_add_pd(q, _mm256_blendv_pd(_mm256_set1_pd(4), _mm256_set1_pd(2), greenMax)), q,
      redMax);
  __m256d hue = _mm256_mul_pd(_mm256_set1_pd(60), h);
  hue = _mm256_blendv_pd(hue, _mm256_add_pd(hue, _mm256_set1_pd(360)),
                         _mm256_cmp_pd(hue, zero, _CMP_LT_OQ));
  hue = _mm256_blendv_pd(hue, zero, _mm256_cmp_pd(d, _mm256_set1_pd(1e-12), _CMP_LE_OQ));
  const __m256d grey = _mm256_or_pd(_mm256_cmp_pd(sat, _mm256_set1_pd(0.01), _CMP_LT_OQ),
                                    _mm256_cmp_pd(value, zero, _CMP_LE_OQ));
  // The band below the hue: the last one whose centre is not above it (all of them for NaN). The
  // centres rise, so the bands blended in where the hue is not below them end at that one, and
  // their count is its number.
  __m256d centre = _mm256_set1_pd(MixerBandHue[0]), width = _mm256_set1_pd(MixerBandWidth[0]);
  __m256i band = _mm256_setzero_si256();
  for (int j = 1; j < MixerBandCount; ++j) {
    const __m256d from = _mm256_cmp_pd(_mm256_set1_pd(MixerBandHue[size_t(j)]), hue, _CMP_NGT_UQ);
    centre = _mm256_blendv_pd(centre, _mm256_set1_pd(MixerBandHue[size_t(j)]), from);
    width = _mm256_blendv_pd(width, _mm256_set1_pd(MixerBandWidth[size_t(j)]), from);
    band = _mm256_sub_epi64(band, _mm256_castpd_si256(from));
  }
  const __m128i k = Narrow(band);
  const __m128i next =
      _mm_and_si128(_mm_add_epi32(k, _mm_set1_epi32(1)), _mm_set1_epi32(MixerBandCount - 1));
  const __m128 t = SmoothStep(_mm256_cvtpd_ps(_mm256_div_pd(_mm256_sub_pd(hue, centre), width)));
  const __m128 t1 = _mm_sub_ps(_mm_set1_ps(1), t);
  const __m128 dh = BandDelta(bands, 0, k, next, t, t1), ds = BandDelta(bands, 1, k, next, t, t1),
               dl = BandDelta(bands, 2, k, next, t, t1);
  const __m128 zeroF = _mm_setzero_ps();
  const __m128 still = _mm_and_ps(_mm_and_ps(_mm_cmpeq_ps(dh, zeroF), _mm_cmpeq_ps(ds, zeroF)),
                                  _mm_cmpeq_ps(dl, zeroF));
  // Hue and value changes fade in with saturation: near-greys have no reliable hue.
  const __m128 ramp = SmoothStep(_mm256_cvtpd_ps(
      _mm256_div_pd(_mm256_sub_pd(sat, _mm256_set1_pd(0.02)), _mm256_set1_pd(0.23))));
  const __m128 fade =
      _mm_blendv_ps(_mm_blendv_ps(ramp, _mm_set1_ps(1),
                                  Narrow(_mm256_cmp_pd(sat, _mm256_set1_pd(0.25), _CMP_GE_OQ))),
                    zeroF, Narrow(_mm256_cmp_pd(sat, _mm256_set1_pd(0.02), _CMP_LE_OQ)));
  TMixerLanes out;
  out.Hue = hue, out.Sat = sat, out.Value = value;
  out.Dh = dh, out.Ds = ds, out.Dl = dl, out.Fade = fade;
  out.Keep = _mm_or_ps(Narrow(grey), still);
  return out;
}

// HsvToRgb of the moved colours into R, G and B.
KELVO_AVX2 [[gnu::always_inline]] inline void MixMove(TMixerLanes& lanes) {
  const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1);
  const __m256d hue = lanes.Hue, sat = lanes.Sat, value = lanes.Value;
  const __m128 dh = lanes.Dh, ds = lanes.Ds, dl = lanes.Dl, fade = lanes.Fade;
  const __m256d newHue = _mm256_add_pd(hue, _mm256_cvtps_pd(_mm_mul_ps(dh, fade)));
  __m256d newSat = _mm256_mul_pd(sat, _mm256_cvtps_pd(_mm_add_ps(_mm_set1_ps(1), ds)));
  // std::clamp to 0..1: 0 below, 1 above, NaN kept.
  newSat = _mm256_blendv_pd(newSat, zero, _mm256_cmp_pd(newSat, zero, _CMP_LT_OQ));
  newSat = _mm256_blendv_pd(newSat, one, _mm256_cmp_pd(one, newSat, _CMP_LT_OQ));
  const __m256d newValue =
      _mm256_mul_pd(value, _mm256_cvtps_pd(_mm_add_ps(_mm_set1_ps(1), _mm_mul_ps(dl, fade))));
  const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(newHue, zero, _CMP_GT_OQ),
                                       _mm256_cmp_pd(newHue, _mm256_set1_pd(360), _CMP_LT_OQ));
  const __m256d full = _mm256_set1_pd(360);
  // Hues inside 0..360 keep their value: the wrap is paid only when a lane leaves the range.
  const __m256d wrapped =
      _mm256_movemask_pd(inside) == 0xF
          ? newHue
          : _mm256_blendv_pd(
                _mm256_sub_pd(newHue,
                              _mm256_mul_pd(full, _mm256_floor_pd(_mm256_div_pd(newHue, full)))),
                newHue, inside);
  const __m256d sector = _mm256_div_pd(wrapped, _mm256_set1_pd(60));
  const __m256d i = _mm256_round_pd(sector, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  const __m256d f = _mm256_sub_pd(sector, i);
  const __m256d p = _mm256_mul_pd(newValue, _mm256_sub_pd(one, newSat));
  const __m256d q = _mm256_mul_pd(newValue, _mm256_sub_pd(one, _mm256_mul_pd(newSat, f)));
  const __m256d u =
      _mm256_mul_pd(newValue, _mm256_sub_pd(one, _mm256_mul_pd(newSat, _mm256_sub_pd(one, f))));
  // Sector 5 and anything else (NaN) first, then 4 down to 0.
  lanes.R = newValue, lanes.G = p, lanes.B = q;
  const __m256d sectorR[5] = {newValue, q, p, p, u}, sectorG[5] = {u, newValue, newValue, q, p},
                sectorB[5] = {p, p, u, newValue, newValue};
  for (int s = 4; s >= 0; --s) {
    const __m256d is = _mm256_cmp_pd(i, _mm256_set1_pd(s), _CMP_EQ_OQ);
    lanes.R = _mm256_blendv_pd(lanes.R, sectorR[s], is);
    lanes.G = _mm256_blendv_pd(lanes.G, sectorG[s], is);
    lanes.B = _mm256_blendv_pd(lanes.B, sectorB[s], is);
  }
}

// The same for eight pixels at once in 512-bit registers, with masks for the lanes.
struct TMixerLanes8 {
  __m512d Hue, Sat, Value;
  __m256 Dh, Ds, Dl, Fade;
  __mmask8 Keep;
  __m512d R, G, B;
};

KELVO_AVX512 [[gnu::always_inline]] inline TMixerLanes8 MixEight(const TMixerBands& bands,
                                                                 __m512d r, __m512d g, __m512d b) {
  const __m512d zero = _mm512_setzero_pd();
  const __m512d max = _mm512_max_pd(b, _mm512_max_pd(g, r));
  const __m512d min = _mm512_min_pd(b, _mm512_min_pd(g, r));
  const __m512d value = max;
  const __m512d d = _mm512_sub_pd(max, min);
  const __m512d sat =
      _mm512_mask_blend_pd(_mm512_cmp_pd_mask(max, zero, _CMP_LE_OQ), _mm512_div_pd(d, max), zero);
  const __mmask8 redMax = _mm512_cmp_pd_mask(r, max, _CMP_EQ_OQ);
  const __mmask8 greenMax = _mm512_cmp_pd_mask(g, max, _CMP_EQ_OQ);
  const __m512d numerator = _mm512_mask_blend_pd(
      redMax, _mm512_mask_blend_pd(greenMax, _mm512_sub_pd(r, g), _mm512_sub_pd(b, r)),
      _mm512_sub_pd(g, b));
  const __m512d q = _mm512_div_pd(numerator, d);
  const __m512d h = _mm512_mask_blend_pd(
      redMax,
      _mm512_add_pd(q, _mm512_mask_blend_pd(greenMax, _mm512_set1_pd(4), _mm512_set1_pd(2))), q);
  __m512d hue = _mm512_mul_pd(_mm512_set1_pd(60), h);
  hue =
      _mm512_mask_add_pd(hue, _mm512_cmp_pd_mask(hue, zero, _CMP_LT_OQ), hue, _mm512_set1_pd(360));
  hue = _mm512_mask_mov_pd(hue, _mm512_cmp_pd_mask(d, _mm512_set1_pd(1e-12), _CMP_LE_OQ), zero);
  const __mmask8 grey = _mm512_cmp_pd_mask(sat, _mm512_set1_pd(0.01), _CMP_LT_OQ) |
                        _mm512_cmp_pd_mask(value, zero, _CMP_LE_OQ);
  __m512d centre = _mm512_set1_pd(MixerBandHue[0]), width = _mm512_set1_pd(MixerBandWidth[0]);
  __m256i band = _mm256_setzero_si256();
  for (int j = 1; j < MixerBandCount; ++j) {
    const __mmask8 from =
        _mm512_cmp_pd_mask(_mm512_set1_pd(MixerBandHue[size_t(j)]), hue, _CMP_NGT_UQ);
    centre = _mm512_mask_mov_pd(centre, from, _mm512_set1_pd(MixerBandHue[size_t(j)]));
    width = _mm512_mask_mov_pd(width, from, _mm512_set1_pd(MixerBandWidth[size_t(j)]));
    band = _mm256_mask_add_epi32(band, from, band, _mm256_set1_epi32(1));
  }
  const __m256i next = _mm256_and_si256(_mm256_add_epi32(band, _mm256_set1_epi32(1)),
                                        _mm256_set1_epi32(MixerBandCount - 1));
  const TVec t = SmoothStep(_mm512_cvtpd_ps(_mm512_div_pd(_mm512_sub_pd(hue, centre), width)));
  const TVec t1 = _mm256_sub_ps(_mm256_set1_ps(1), t);
  TVec dd[3];
  for (int property = 0; property < 3; ++property) {
    const __m256 change = bands.Change[property];
    dd[property] = _mm256_add_ps(_mm256_mul_ps(t1, _mm256_permutevar8x32_ps(change, band)),
                                 _mm256_mul_ps(t, _mm256_permutevar8x32_ps(change, next)));
  }
  const TVec dh = dd[0], ds = dd[1], dl = dd[2];
  const TVec zeroF = _mm256_setzero_ps();
  const __mmask8 still = _mm256_cmp_ps_mask(dh, zeroF, _CMP_EQ_OQ) &
                         _mm256_cmp_ps_mask(ds, zeroF, _CMP_EQ_OQ) &
                         _mm256_cmp_ps_mask(dl, zeroF, _CMP_EQ_OQ);
  const TVec ramp = SmoothStep(_mm512_cvtpd_ps(
      _mm512_div_pd(_mm512_sub_pd(sat, _mm512_set1_pd(0.02)), _mm512_set1_pd(0.23))));
  TVec fade = _mm256_mask_mov_ps(ramp, _mm512_cmp_pd_mask(sat, _mm512_set1_pd(0.25), _CMP_GE_OQ),
                                 _mm256_set1_ps(1));
  fade = _mm256_mask_mov_ps(fade, _mm512_cmp_pd_mask(sat, _mm512_set1_pd(0.02), _CMP_LE_OQ), zeroF);
  TMixerLanes8 out;
  out.Hue = hue, out.Sat = sat, out.Value = value;
  out.Dh = dh, out.Ds = ds, out.Dl = dl, out.Fade = fade;
  out.Keep = grey | still;
  return out;
}

// HsvToRgb of the moved colours into R, G and B.
KELVO_AVX512 [[gnu::always_inline]] inline void MixMove(TMixerLanes8& lanes) {
  const __m512d zero = _mm512_setzero_pd(), one = _mm512_set1_pd(1);
  const __m512d hue = lanes.Hue, sat = lanes.Sat, value = lanes.Value;
  const TVec dh = lanes.Dh, ds = lanes.Ds, dl = lanes.Dl, fade = lanes.Fade;
  const __m512d newHue = _mm512_add_pd(hue, _mm512_cvtps_pd(_mm256_mul_ps(dh, fade)));
  __m512d newSat = _mm512_mul_pd(sat, _mm512_cvtps_pd(_mm256_add_ps(_mm256_set1_ps(1), ds)));
  newSat = _mm512_mask_mov_pd(newSat, _mm512_cmp_pd_mask(newSat, zero, _CMP_LT_OQ), zero);
  newSat = _mm512_mask_mov_pd(newSat, _mm512_cmp_pd_mask(one, newSat, _CMP_LT_OQ), one);
  const __m512d newValue = _mm512_mul_pd(
      value, _mm512_cvtps_pd(_mm256_add_ps(_mm256_set1_ps(1), _mm256_mul_ps(dl, fade))));
  const __m512d full = _mm512_set1_pd(360);
  const __mmask8 inside =
      _mm512_cmp_pd_mask(newHue, zero, _CMP_GT_OQ) & _mm512_cmp_pd_mask(newHue, full, _CMP_LT_OQ);
  const __m512d wrapped =
      inside == 0xFF
          ? newHue
          : _mm512_mask_blend_pd(
                inside,
                _mm512_sub_pd(newHue,
                              _mm512_mul_pd(full, _mm512_roundscale_pd(
                                                      _mm512_div_pd(newHue, full),
                                                      _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC))),
                newHue);
  const __m512d sector = _mm512_div_pd(wrapped, _mm512_set1_pd(60));
  const __m512d i = _mm512_roundscale_pd(sector, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  const __m512d f = _mm512_sub_pd(sector, i);
  const __m512d p = _mm512_mul_pd(newValue, _mm512_sub_pd(one, newSat));
  const __m512d q = _mm512_mul_pd(newValue, _mm512_sub_pd(one, _mm512_mul_pd(newSat, f)));
  const __m512d u =
      _mm512_mul_pd(newValue, _mm512_sub_pd(one, _mm512_mul_pd(newSat, _mm512_sub_pd(one, f))));
  lanes.R = newValue, lanes.G = p, lanes.B = q;
  const __m512d sectorR[5] = {newValue, q, p, p, u}, sectorG[5] = {u, newValue, newValue, q, p},
                sectorB[5] = {p, p, u, newValue, newValue};
  for (int s = 4; s >= 0; --s) {
    const __mmask8 is = _mm512_cmp_pd_mask(i, _mm512_set1_pd(s), _CMP_EQ_OQ);
    lanes.R = _mm512_mask_mov_pd(lanes.R, is, sectorR[s]);
    lanes.G = _mm512_mask_mov_pd(lanes.G, is, sectorG[s]);
    lanes.B = _mm512_mask_mov_pd(lanes.B, is, sectorB[s]);
  }
}

// The moving pass of the mixer over n display values (a multiple of 8) in place, and for each pixel
// in keep whether the mixer leaves it alone: one four-lane half after the other, or (MoveEights)
// eight lanes at once.
KELVO_AVX2 [[gnu::noinline]] void MoveFours(const TMixerBands& bands, float* er, float* eg,
                                            float* eb, float* keep, int n) {
  for (int k = 0; k < n; k += 8) {
    TVec vr, vg, vb;
    LoadRgb(er, eg, eb, k, vr, vg, vb);
    TMixerLanes lo = MixFour(bands, Low(vr), Low(vg), Low(vb));
    TMixerLanes hi = MixFour(bands, High(vr), High(vg), High(vb));
    const TVec still = _mm256_set_m128(hi.Keep, lo.Keep);
    _mm256_storeu_ps(keep + k, still);
    if (_mm256_movemask_ps(still) == 0xFF) continue;  // every pixel stays as it is
    MixMove(lo);
    MixMove(hi);
    StoreRgb(er, eg, eb, k, Join(lo.R, hi.R), Join(lo.G, hi.G), Join(lo.B, hi.B));
  }
}

KELVO_AVX512 [[gnu::noinline]] void MoveEights(const TMixerBands& bands, float* er, float* eg,
                                               float* eb, float* keep, int n) {
  for (int k = 0; k < n; k += 8) {
    TVec vr, vg, vb;
    LoadRgb(er, eg, eb, k, vr, vg, vb);
    TMixerLanes8 l = MixEight(bands, _mm512_cvtps_pd(vr), _mm512_cvtps_pd(vg), _mm512_cvtps_pd(vb));
    _mm256_storeu_ps(keep + k, _mm256_castsi256_ps(_mm256_movm_epi32(l.Keep)));
    if (l.Keep == 0xFF) continue;
    MixMove(l);
    StoreRgb(er, eg, eb, k, _mm512_cvtpd_ps(l.R), _mm512_cvtpd_ps(l.G), _mm512_cvtpd_ps(l.B));
  }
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

namespace {
std::atomic<bool> Avx512Allowed{true};
}  // namespace

bool LookRowsAvx512() {
  static const bool supported = LookRowsAvx2() && __builtin_cpu_supports("avx512f") &&
                                __builtin_cpu_supports("avx512dq") &&
                                __builtin_cpu_supports("avx512vl");
  return supported && Avx512Allowed.load(std::memory_order_relaxed);
}

void SetLookRowsAvx512(bool allowed) {
  Avx512Allowed.store(allowed, std::memory_order_relaxed);
}

KELVO_AVX2 int ApplyLumaRowAvx2(const TLumTables& tables, const TLut& table, float* r, float* g,
                                float* b, int count) {
  const TVec dark = _mm256_set1_ps(1e-6f), most = _mm256_set1_ps(64);
  const TVec darkY2 = _mm256_set1_ps(DecodeLum(tables, table[0]));
  // Pieces of the row one table at a time, as the channel curves go.
  constexpr int piece = 512;
  float luma[piece], mapped[piece];
  const int done = count / 8 * 8;
  for (int first = 0; first < done; first += piece) {
    const int n = std::min(piece, done - first);
    float *pr = r + first, *pg = g + first, *pb = b + first;
    for (int k = 0; k < n; k += 8) {
      TVec vr, vg, vb;
      LoadRgb(pr, pg, pb, k, vr, vg, vb);
      const TVec y = Luminance(vr, vg, vb);
      _mm256_storeu_ps(luma + k, y);
      _mm256_storeu_ps(mapped + k, Encode(tables, y));
    }
    for (int k = 0; k < n; k += 8)
      _mm256_storeu_ps(mapped + k, LutAt(table, _mm256_loadu_ps(mapped + k)));
    for (int k = 0; k < n; k += 8) {
      TVec vr, vg, vb;
      LoadRgb(pr, pg, pb, k, vr, vg, vb);
      const TVec y = _mm256_loadu_ps(luma + k);
      const TVec lit = _mm256_cmp_ps(y, dark, _CMP_GT_OQ);
      const TVec litY2 = Decode(tables, _mm256_loadu_ps(mapped + k));
      // min(q, 64) as the scalar step takes it: 64 only when 64 < q, so NaN stays.
      const TVec litK = _mm256_min_ps(most, _mm256_div_ps(litY2, y));
      const TVec y2 = Select(lit, litY2, darkY2);
      const TVec k8 = _mm256_and_ps(lit, litK);
      const TVec d = _mm256_sub_ps(y2, _mm256_mul_ps(y, k8));
      StoreRgb(pr, pg, pb, k, _mm256_add_ps(_mm256_mul_ps(vr, k8), d),
               _mm256_add_ps(_mm256_mul_ps(vg, k8), d), _mm256_add_ps(_mm256_mul_ps(vb, k8), d));
    }
  }
  return done;
}

KELVO_AVX2 int ChannelCurvesRowAvx2(const TLumTables& tables, const std::array<TLut, 3>& luts,
                                    const std::array<bool, 3>& identity, float* r, float* g,
                                    float* b, int count) {
  // The identity table gives back every value below 2^24: below 1, entries i / 4096 and (i + 1) /
  // 4096 weighted by the exact fraction of p 4096 add up to p without rounding; from 1, 1 + (p - 1)
  // is p while p - 1 is exact. Such a table is read only for the eight values holding a larger one.
  const TVec exactBelow = _mm256_set1_ps(0x1p24f);
  float* channels[3] = {r, g, b};
  const int done = count / 8 * 8;
  // One table at a time over the whole row, in place: its entries stay in the nearest cache.
  // Negatives and NaN encode as 0, as the scalar step's clamp at 0 makes them.
  for (float* channel : channels)
    for (int k = 0; k < done; k += 8)
      _mm256_storeu_ps(channel + k, Encode(tables, _mm256_loadu_ps(channel + k)));
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < done; k += 8) {
      const TVec p = _mm256_loadu_ps(channels[c] + k);
      if (identity[size_t(c)] &&
          _mm256_movemask_ps(_mm256_cmp_ps(p, exactBelow, _CMP_LT_OQ)) == 0xFF)
        continue;
      _mm256_storeu_ps(channels[c] + k, LutAt(luts[size_t(c)], p));
    }
  for (float* channel : channels)
    for (int k = 0; k < done; k += 8)
      _mm256_storeu_ps(channel + k, Decode(tables, _mm256_loadu_ps(channel + k)));
  return done;
}

KELVO_AVX2 int SaturationVibranceRowAvx2(float saturation, float vibrance, float* r, float* g,
                                         float* b, int count) {
  const TVec one = _mm256_set1_ps(1), zero = _mm256_setzero_ps();
  const TVec base = _mm256_add_ps(one, _mm256_set1_ps(saturation)), vib = _mm256_set1_ps(vibrance);
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    TVec vr, vg, vb;
    LoadRgb(r, g, b, k, vr, vg, vb);
    const TVec y = Luminance(vr, vg, vb);
    // The first largest and smallest, as std::max and std::min of the three pick them.
    const TVec mx = _mm256_max_ps(vb, _mm256_max_ps(vg, vr));
    const TVec mn = _mm256_min_ps(vb, _mm256_min_ps(vg, vr));
    const TVec s = _mm256_and_ps(_mm256_cmp_ps(mx, _mm256_set1_ps(1e-6f), _CMP_GT_OQ),
                                 _mm256_div_ps(_mm256_sub_ps(mx, mn), mx));
    const TVec factor = _mm256_max_ps(AddProduct(base, vib, _mm256_sub_ps(one, s)), zero);
    StoreRgb(r, g, b, k, AddProduct(y, _mm256_sub_ps(vr, y), factor),
             AddProduct(y, _mm256_sub_ps(vg, y), factor),
             AddProduct(y, _mm256_sub_ps(vb, y), factor));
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
      _mm256_storeu_ps(channels[c] + k, e);
    }
  }
  // The perceptual values back to linear in a second pass: one table at a time.
  for (float* channel : channels)
    for (int j = 0; j < k; j += 8)
      _mm256_storeu_ps(channel + j, Decode(tables, _mm256_loadu_ps(channel + j)));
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
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    TVec vr, vg, vb;
    LoadRgb(r, g, b, k, vr, vg, vb);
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
    // The next column and row add their factor to the cell's sum.
    const __m256i right = _mm256_set1_epi32(int(GrainHashX)),
                  down = _mm256_set1_epi32(int(GrainHashY));
    const __m256i h = _mm256_add_epi32(_mm256_mullo_epi32(ix, right), _mm256_mullo_epi32(iy, down));
    const __m256i hDown = _mm256_add_epi32(h, down);
    const TVec top = _mm256_add_ps(_mm256_mul_ps(Hash(h), gx),
                                   _mm256_mul_ps(Hash(_mm256_add_epi32(h, right)), fx));
    const TVec bottom = _mm256_add_ps(_mm256_mul_ps(Hash(hDown), gx),
                                      _mm256_mul_ps(Hash(_mm256_add_epi32(hDown, right)), fx));
    const TVec noise = _mm256_add_ps(_mm256_mul_ps(top, gy), _mm256_mul_ps(bottom, fy));
    const TVec v = Encode(tables, y0);
    const TVec w =
        _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(2.8f), v), _mm256_sub_ps(one, v)),
                      _mm256_set1_ps(0.3f));
    const TVec v2 = _mm256_max_ps(
        _mm256_add_ps(v, _mm256_mul_ps(_mm256_mul_ps(ampScale, noise), w)), _mm256_setzero_ps());
    const TVec gain = _mm256_div_ps(Decode(tables, v2), y0);
    StoreRgb(r, g, b, k, Select(apply, _mm256_mul_ps(vr, gain), vr),
             Select(apply, _mm256_mul_ps(vg, gain), vg),
             Select(apply, _mm256_mul_ps(vb, gain), vb));
  }
  return k;
}

KELVO_AVX2 int MixerRowAvx2(const TLumTables& tables, const TMixerGpuBlock& block, float* r,
                            float* g, float* b, int count) {
  const TVec zero = _mm256_setzero_ps();
  const TMixerBands bands = MixerBands(block);
  const bool eights = LookRowsAvx512();
  // Pieces of the row in three passes, one table at a time: the display values encoded, the
  // colours moved, the moved colours decoded.
  constexpr int piece = 256;
  float er[piece], eg[piece], eb[piece], keep[piece];
  const int done = count / 8 * 8;
  for (int first = 0; first < done; first += piece) {
    const int n = std::min(piece, done - first);
    float *pr = r + first, *pg = g + first, *pb = b + first;
    for (int k = 0; k < n; k += 8) {
      TVec vr, vg, vb, sr, sg, sb;
      LoadRgb(pr, pg, pb, k, vr, vg, vb);
      MulMatrix(ProPhotoToSrgbF, vr, vg, vb, sr, sg, sb);
      StoreRgb(er, eg, eb, k, Encode(tables, _mm256_max_ps(sr, zero)),
               Encode(tables, _mm256_max_ps(sg, zero)), Encode(tables, _mm256_max_ps(sb, zero)));
    }
    (eights ? MoveEights : MoveFours)(bands, er, eg, eb, keep, n);
    for (int k = 0; k < n; k += 8) {
      const TVec still = _mm256_loadu_ps(keep + k);
      if (_mm256_movemask_ps(still) == 0xFF) continue;
      TVec vr, vg, vb, nr, ng, nb;
      LoadRgb(pr, pg, pb, k, vr, vg, vb);
      MulMatrix(SrgbToProPhotoF, Decode(tables, _mm256_loadu_ps(er + k)),
                Decode(tables, _mm256_loadu_ps(eg + k)), Decode(tables, _mm256_loadu_ps(eb + k)),
                nr, ng, nb);
      StoreRgb(pr, pg, pb, k, Select(still, vr, nr), Select(still, vg, ng), Select(still, vb, nb));
    }
  }
  return done;
}

KELVO_AVX2 int LightnessRowAvx2(const TLumTables& tables, const float* r, const float* g,
                                const float* b, float* lum, int count) {
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    TVec vr, vg, vb;
    LoadRgb(r, g, b, k, vr, vg, vb);
    // max(0, y) as std::max takes it: y only when above 0, so NaN gives 0.
    _mm256_storeu_ps(lum + k,
                     Encode(tables, _mm256_max_ps(Luminance(vr, vg, vb), _mm256_setzero_ps())));
  }
  return k;
}

#else

bool LookRowsAvx2() {
  return false;
}

bool LookRowsAvx512() {
  return false;
}

void SetLookRowsAvx512(bool) {}

int ApplyLumaRowAvx2(const TLumTables&, const TLut&, float*, float*, float*, int) {
  return 0;
}

int ChannelCurvesRowAvx2(const TLumTables&, const std::array<TLut, 3>&, const std::array<bool, 3>&,
                         float*, float*, float*, int) {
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

int MixerRowAvx2(const TLumTables&, const TMixerGpuBlock&, float*, float*, float*, int) {
  return 0;
}

int LightnessRowAvx2(const TLumTables&, const float*, const float*, const float*, float*, int) {
  return 0;
}

#endif
