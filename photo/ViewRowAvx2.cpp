#include "photo/ViewRowAvx2.h"

#include <algorithm>
#include <array>

#include "photo/ViewRender.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KELVO_AVX2 __attribute__((target("avx2")))

namespace {

// GGamma with three spare bytes, so that a 32-bit gather at its last entry stays inside.
const quint8* PaddedGamma() {
  static const std::array<quint8, GammaSize + 4> table = [] {
    std::array<quint8, GammaSize + 4> padded{};
    std::copy(GGamma.begin(), GGamma.end(), padded.begin());
    return padded;
  }();
  return table.data();
}

// Two 128-bit loads as the low and high halves.
KELVO_AVX2 inline __m256i LoadPair(const quint16* low, const quint16* high) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// (a * w0 + b * w) / 256 truncated, with w0 = 256 - w. Every product and sum stays below 2^24, so
// single precision holds them exactly and the result equals the integer blend.
KELVO_AVX2 inline __m256 Blend(__m256 a, __m256 b, __m256 w0, __m256 w) {
  const __m256 sum = _mm256_add_ps(_mm256_mul_ps(a, w0), _mm256_mul_ps(b, w));
  return _mm256_floor_ps(_mm256_mul_ps(sum, _mm256_set1_ps(1.0f / 256)));
}

// The eight taps of one row blended across, as channel planes with pixel k in lane k.
KELVO_AVX2 inline void BlendRow(const quint16* row, const int* offsets, __m256 w0, __m256 w,
                                __m256& r, __m256& g, __m256& b) {
  // Lane half h of load q holds pixel q + 4h: eight samples r0 g0 b0 r1 g1 b1 . ., the tap's own
  // pixel and the one after it.
  const __m256i t0 = LoadPair(row + offsets[0], row + offsets[4]);
  const __m256i t1 = LoadPair(row + offsets[1], row + offsets[5]);
  const __m256i t2 = LoadPair(row + offsets[2], row + offsets[6]);
  const __m256i t3 = LoadPair(row + offsets[3], row + offsets[7]);
  const __m256i u01 = _mm256_unpacklo_epi16(t0, t1), u23 = _mm256_unpacklo_epi16(t2, t3);
  const __m256i h01 = _mm256_unpackhi_epi16(t0, t1), h23 = _mm256_unpackhi_epi16(t2, t3);
  // Four pixels' r0 then g0; b0 then r1; g1 then b1.
  const __m256i x = _mm256_unpacklo_epi32(u01, u23), y = _mm256_unpackhi_epi32(u01, u23);
  const __m256i z = _mm256_unpacklo_epi32(h01, h23);
  const __m256i zero = _mm256_setzero_si256();
  r = Blend(_mm256_cvtepi32_ps(_mm256_unpacklo_epi16(x, zero)),
            _mm256_cvtepi32_ps(_mm256_unpackhi_epi16(y, zero)), w0, w);
  g = Blend(_mm256_cvtepi32_ps(_mm256_unpackhi_epi16(x, zero)),
            _mm256_cvtepi32_ps(_mm256_unpacklo_epi16(z, zero)), w0, w);
  b = Blend(_mm256_cvtepi32_ps(_mm256_unpacklo_epi16(y, zero)),
            _mm256_cvtepi32_ps(_mm256_unpackhi_epi16(z, zero)), w0, w);
}

// Four pixels of GMatrix times the colour, products and sums in double, then single.
KELVO_AVX2 inline __m128 MatrixRow(int i, __m128 r, __m128 g, __m128 b) {
  const __m256d sum = _mm256_add_pd(
      _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(GMatrix[i][0]), _mm256_cvtps_pd(r)),
                    _mm256_mul_pd(_mm256_set1_pd(GMatrix[i][1]), _mm256_cvtps_pd(g))),
      _mm256_mul_pd(_mm256_set1_pd(GMatrix[i][2]), _mm256_cvtps_pd(b)));
  return _mm256_cvtpd_ps(sum);
}

// The GGamma entries of eight linear values, as in GammaIndex.
KELVO_AVX2 inline __m256i Encode(const quint8* gamma, __m256 v) {
  v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(1));
  const __m256 big = _mm256_set1_ps(8388608.0f);
  v = _mm256_sub_ps(_mm256_add_ps(_mm256_mul_ps(v, _mm256_set1_ps(GammaSize)), big), big);
  const __m256i entry =
      _mm256_i32gather_epi32(reinterpret_cast<const int*>(gamma), _mm256_cvttps_epi32(v), 1);
  return _mm256_and_si256(entry, _mm256_set1_epi32(0xFF));
}

// One output channel of the eight pixels.
KELVO_AVX2 inline __m256i Channel(const quint8* gamma, int i, __m256 r, __m256 g, __m256 b) {
  const __m128 low = MatrixRow(i, _mm256_castps256_ps128(r), _mm256_castps256_ps128(g),
                               _mm256_castps256_ps128(b));
  const __m128 high = MatrixRow(i, _mm256_extractf128_ps(r, 1), _mm256_extractf128_ps(g, 1),
                                _mm256_extractf128_ps(b, 1));
  return Encode(gamma, _mm256_set_m128(high, low));
}

// Eight pixels of a row pair: taps blended across in each row, then the rows blended, as 0..1.
KELVO_AVX2 inline void Sample8(const quint16* row0, const quint16* row1, __m256 vy0, __m256 vy,
                               const int* offsets, const float* weights, __m256& r, __m256& g,
                               __m256& b) {
  const __m256 w = _mm256_loadu_ps(weights), w0 = _mm256_sub_ps(_mm256_set1_ps(256), w);
  const __m256 scale = _mm256_set1_ps(1.0f / 65535);
  __m256 tr, tg, tb, br, bg, bb;
  BlendRow(row0, offsets, w0, w, tr, tg, tb);
  BlendRow(row1, offsets, w0, w, br, bg, bb);
  r = _mm256_mul_ps(Blend(tr, br, vy0, vy), scale);
  g = _mm256_mul_ps(Blend(tg, bg, vy0, vy), scale);
  b = _mm256_mul_ps(Blend(tb, bb, vy0, vy), scale);
}

// Eight opaque B, G, R, A pixels of eight linear colours.
KELVO_AVX2 inline __m256i Pixels8(const quint8* gamma, __m256 r, __m256 g, __m256 b) {
  const __m256i outR = Channel(gamma, 0, r, g, b), outG = Channel(gamma, 1, r, g, b),
                outB = Channel(gamma, 2, r, g, b);
  return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(outR, 16), _mm256_slli_epi32(outG, 8)),
                         _mm256_or_si256(outB, _mm256_set1_epi32(int(0xFF000000u))));
}

}  // namespace

bool ViewRowAvx2Supported() {
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported;
}

KELVO_AVX2 void ViewRowAvx2(const quint16* row0, const quint16* row1, int wy, const int* offsets,
                            const float* weights, int count, quint32* out) {
  const quint8* gamma = PaddedGamma();
  const __m256 vy = _mm256_set1_ps(float(wy)), vy0 = _mm256_set1_ps(float(256 - wy));
  for (int k = 0; k + 8 <= count; k += 8) {
    __m256 r, g, b;
    Sample8(row0, row1, vy0, vy, offsets + k, weights + k, r, g, b);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), Pixels8(gamma, r, g, b));
  }
}

KELVO_AVX2 void SampleRowAvx2(const quint16* row0, const quint16* row1, int wy, const int* offsets,
                              const float* weights, int count, float* r, float* g, float* b) {
  const __m256 vy = _mm256_set1_ps(float(wy)), vy0 = _mm256_set1_ps(float(256 - wy));
  for (int k = 0; k + 8 <= count; k += 8) {
    __m256 vr, vg, vb;
    Sample8(row0, row1, vy0, vy, offsets + k, weights + k, vr, vg, vb);
    _mm256_storeu_ps(r + k, vr);
    _mm256_storeu_ps(g + k, vg);
    _mm256_storeu_ps(b + k, vb);
  }
}

KELVO_AVX2 void EncodeRowAvx2(const float* r, const float* g, const float* b, const int* columns,
                              int count, quint32* out) {
  const quint8* gamma = PaddedGamma();
  alignas(32) quint32 lanes[8];
  for (int k = 0; k + 8 <= count; k += 8) {
    const __m256i pixels =
        Pixels8(gamma, _mm256_loadu_ps(r + k), _mm256_loadu_ps(g + k), _mm256_loadu_ps(b + k));
    if (columns[k + 7] - columns[k] == 7) {  // columns rise one by one: eight in a run
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + columns[k]), pixels);
      continue;
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), pixels);
    for (int i = 0; i < 8; ++i)
      out[columns[k + i]] = lanes[i];
  }
}

#else

bool ViewRowAvx2Supported() {
  return false;
}

void ViewRowAvx2(const quint16*, const quint16*, int, const int*, const float*, int, quint32*) {}

void SampleRowAvx2(const quint16*, const quint16*, int, const int*, const float*, int, float*,
                   float*, float*) {}

void EncodeRowAvx2(const float*, const float*, const float*, const int*, int, quint32*) {}

#endif
