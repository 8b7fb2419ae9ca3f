#include "export/OutputRowsAvx2.h"

#include <cstdint>
#include <cstring>

#include "export/ColorOut.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KELVO_AVX2 __attribute__((target("avx2")))

namespace {

// One matrix row times four pixels: the products and their sum in double, as Convert forms them,
// rounded to single.
KELVO_AVX2 inline __m128 MixFour(__m256d m0, __m256d m1, __m256d m2, __m128 r, __m128 g,
                                 __m128 b) {
  const __m256d sum = _mm256_add_pd(
      _mm256_add_pd(_mm256_mul_pd(m0, _mm256_cvtps_pd(r)), _mm256_mul_pd(m1, _mm256_cvtps_pd(g))),
      _mm256_mul_pd(m2, _mm256_cvtps_pd(b)));
  return _mm256_cvtpd_ps(sum);
}

KELVO_AVX2 inline __m256 Mix(const std::array<float, 3>& m, __m256 r, __m256 g, __m256 b) {
  const __m256d m0 = _mm256_set1_pd(m[0]), m1 = _mm256_set1_pd(m[1]), m2 = _mm256_set1_pd(m[2]);
  const __m128 lo = MixFour(m0, m1, m2, _mm256_castps256_ps128(r), _mm256_castps256_ps128(g),
                            _mm256_castps256_ps128(b));
  const __m128 hi = MixFour(m0, m1, m2, _mm256_extractf128_ps(r, 1), _mm256_extractf128_ps(g, 1),
                            _mm256_extractf128_ps(b, 1));
  return _mm256_set_m128(hi, lo);
}

// TOutputTransform::Encode of eight values. max(v, 0) gives its second operand for NaN, as the
// scalar clamp does; one 32-bit load reads table entries i and i + 1 together.
KELVO_AVX2 inline __m256i Encode(const quint16* table, __m256 v) {
  const __m256 c = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(1));
  const __m256 t = _mm256_mul_ps(c, _mm256_set1_ps(float(TOutputTransform::TableSteps)));
  const __m256i i = _mm256_cvttps_epi32(t);
  const __m256 f = _mm256_sub_ps(t, _mm256_cvtepi32_ps(i));
  // Eight plain loads: a gather costs more than its lanes on the processors at hand.
  alignas(32) std::int32_t index[8], pairs[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(index), i);
  for (int lane = 0; lane < 8; ++lane)
    std::memcpy(&pairs[lane], table + index[lane], 4);
  const __m256i pair = _mm256_load_si256(reinterpret_cast<const __m256i*>(pairs));
  const __m256 a = _mm256_cvtepi32_ps(_mm256_and_si256(pair, _mm256_set1_epi32(0xFFFF)));
  const __m256 next = _mm256_cvtepi32_ps(_mm256_srli_epi32(pair, 16));
  const __m256 e = _mm256_add_ps(_mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(next, a), f)),
                                 _mm256_set1_ps(0.5f));
  return _mm256_cvttps_epi32(e);
}

KELVO_AVX2 inline void ConvertEight(const TOutputTransform& transform, const float* r,
                                    const float* g, const float* b, int k, __m256i out[3]) {
  const __m256 vr = _mm256_loadu_ps(r + k), vg = _mm256_loadu_ps(g + k),
               vb = _mm256_loadu_ps(b + k);
  const TMatrix3f& m = transform.Matrix();
  for (int c = 0; c < 3; ++c)
    out[c] = Encode(transform.Table(), Mix(m[size_t(c)], vr, vg, vb));
}

// The 8-bit samples of four 16-bit values (in 32-bit lanes) with their hashes.
KELVO_AVX2 inline __m128i DitherFour(__m128i v, __m128i h) {
  const __m256d n = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_and_si128(h, _mm_set1_epi32(0xFFFF))),
                                  _mm256_set1_pd(1.0 / 65536));
  const __m256d s = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(v), _mm256_set1_pd(1.0 / 257)), n);
  return _mm_min_epi32(_mm_cvttps_epi32(_mm256_cvtpd_ps(s)), _mm_set1_epi32(255));
}

KELVO_AVX2 inline __m256i Dither(__m256i v, __m256i x, int y, int c) {
  __m256i h = _mm256_xor_si256(
      _mm256_mullo_epi32(x, _mm256_set1_epi32(73856093)),
      _mm256_set1_epi32(int(std::uint32_t(y) * 19349663u ^ std::uint32_t(c) * 83492791u)));
  h = _mm256_xor_si256(h, _mm256_srli_epi32(h, 13));
  h = _mm256_mullo_epi32(h, _mm256_set1_epi32(1274126177));
  h = _mm256_xor_si256(h, _mm256_srli_epi32(h, 16));
  const __m128i lo = DitherFour(_mm256_castsi256_si128(v), _mm256_castsi256_si128(h));
  const __m128i hi = DitherFour(_mm256_extracti128_si256(v, 1), _mm256_extracti128_si256(h, 1));
  return _mm256_set_m128i(hi, lo);
}

}  // namespace

bool OutputRowsAvx2() {
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported;
}

KELVO_AVX2 int ConvertRowAvx2(const TOutputTransform& transform, const float* r, const float* g,
                              const float* b, int count, quint16* out) {
  int k = 0;
  alignas(32) std::int32_t lanes[3][8];
  for (; k + 8 <= count; k += 8) {
    __m256i v[3];
    ConvertEight(transform, r, g, b, k, v);
    for (int c = 0; c < 3; ++c)
      _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[c]), v[c]);
    quint16* o = out + size_t(k) * 3;
    for (int i = 0; i < 8; ++i, o += 3) {
      o[0] = quint16(lanes[0][i]);
      o[1] = quint16(lanes[1][i]);
      o[2] = quint16(lanes[2][i]);
    }
  }
  return k;
}

KELVO_AVX2 int ConvertDitherRowAvx2(const TOutputTransform& transform, const float* r,
                                    const float* g, const float* b, int count, int y,
                                    quint8* out) {
  int k = 0;
  const __m256i step = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  // Per 128-bit half: R0..R3, G0..G3, B0..B3 bytes to R0 G0 B0 R1 G1 B1 ...
  const __m128i order = _mm_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1);
  const __m256i interleave = _mm256_set_m128i(order, order);
  for (; k + 8 <= count; k += 8) {
    __m256i v[3];
    ConvertEight(transform, r, g, b, k, v);
    const __m256i x = _mm256_add_epi32(_mm256_set1_epi32(k), step);
    // Samples are 0..255, so the saturating packs keep them; a half holds four pixels.
    const __m256i rg = _mm256_packus_epi32(Dither(v[0], x, y, 0), Dither(v[1], x, y, 1));
    const __m256i bz = _mm256_packus_epi32(Dither(v[2], x, y, 2), _mm256_setzero_si256());
    const __m256i rgb = _mm256_shuffle_epi8(_mm256_packus_epi16(rg, bz), interleave);
    // Twelve bytes per half, written without passing the eight pixels' 24 bytes.
    quint8* o = out + size_t(k) * 3;
    const __m128i high = _mm256_extracti128_si256(rgb, 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(rgb));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 12), high);
    const std::int32_t last = _mm_extract_epi32(high, 2);
    std::memcpy(o + 20, &last, 4);
  }
  return k;
}

#else

bool OutputRowsAvx2() {
  return false;
}

int ConvertRowAvx2(const TOutputTransform&, const float*, const float*, const float*, int,
                   quint16*) {
  return 0;
}

int ConvertDitherRowAvx2(const TOutputTransform&, const float*, const float*, const float*, int,
                         int, quint8*) {
  return 0;
}

#endif
