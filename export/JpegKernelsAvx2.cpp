#include "export/JpegKernelsAvx2.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KELVO_AVX2 __attribute__((target("avx2")))
#define KELVO_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace {

// A product with a double constant rounded once to single precision, in eight lanes.
KELVO_AVX2_INLINE __m256 Mul(__m256 x, double c) {
  const __m256d k = _mm256_set1_pd(c);
  const __m256d lo = _mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(x)), k);
  const __m256d hi = _mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(x, 1)), k);
  return _mm256_set_m128(_mm256_cvtpd_ps(hi), _mm256_cvtpd_ps(lo));
}

// One pass of the AAN DCT over d[0..7], eight rows or columns in the lanes.
KELVO_AVX2_INLINE void DctPass(__m256* d) {
  const __m256 t0 = _mm256_add_ps(d[0], d[7]), t7 = _mm256_sub_ps(d[0], d[7]);
  const __m256 t1 = _mm256_add_ps(d[1], d[6]), t6 = _mm256_sub_ps(d[1], d[6]);
  const __m256 t2 = _mm256_add_ps(d[2], d[5]), t5 = _mm256_sub_ps(d[2], d[5]);
  const __m256 t3 = _mm256_add_ps(d[3], d[4]), t4 = _mm256_sub_ps(d[3], d[4]);

  const __m256 e10 = _mm256_add_ps(t0, t3), e13 = _mm256_sub_ps(t0, t3);
  const __m256 e11 = _mm256_add_ps(t1, t2), e12 = _mm256_sub_ps(t1, t2);
  d[0] = _mm256_add_ps(e10, e11);
  d[4] = _mm256_sub_ps(e10, e11);
  const __m256 z1 = Mul(_mm256_add_ps(e12, e13), 0.707106781);
  d[2] = _mm256_add_ps(e13, z1);
  d[6] = _mm256_sub_ps(e13, z1);

  const __m256 o10 = _mm256_add_ps(t4, t5), o11 = _mm256_add_ps(t5, t6),
               o12 = _mm256_add_ps(t6, t7);
  const __m256 z5 = Mul(_mm256_sub_ps(o10, o12), 0.382683433);
  const __m256 z2 = _mm256_add_ps(Mul(o10, 0.5411961), z5);
  const __m256 z4 = _mm256_add_ps(Mul(o12, 1.306562965), z5);
  const __m256 z3 = Mul(o11, 0.707106781);
  const __m256 z11 = _mm256_add_ps(t7, z3), z13 = _mm256_sub_ps(t7, z3);
  d[5] = _mm256_add_ps(z13, z2);
  d[3] = _mm256_sub_ps(z13, z2);
  d[1] = _mm256_add_ps(z11, z4);
  d[7] = _mm256_sub_ps(z11, z4);
}

KELVO_AVX2_INLINE void Transpose(__m256* r) {
  const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
  const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
  const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
  const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
  const __m256 s0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
  r[0] = _mm256_permute2f128_ps(s0, s4, 0x20);
  r[1] = _mm256_permute2f128_ps(s1, s5, 0x20);
  r[2] = _mm256_permute2f128_ps(s2, s6, 0x20);
  r[3] = _mm256_permute2f128_ps(s3, s7, 0x20);
  r[4] = _mm256_permute2f128_ps(s0, s4, 0x31);
  r[5] = _mm256_permute2f128_ps(s1, s5, 0x31);
  r[6] = _mm256_permute2f128_ps(s2, s6, 0x31);
  r[7] = _mm256_permute2f128_ps(s3, s7, 0x31);
}

// Four 8-bit values of a channel as doubles.
KELVO_AVX2_INLINE void Widen(__m128i bytes, __m256d& lo, __m256d& hi) {
  // A byte v in the low bits of 2^52 is the double 2^52 + v, from which 2^52 is taken exactly.
  const __m256i magic = _mm256_set1_epi64x(0x4330000000000000);
  const __m256d big = _mm256_castsi256_pd(magic);
  lo = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(_mm256_cvtepu8_epi64(bytes), magic)), big);
  hi = _mm256_sub_pd(
      _mm256_castsi256_pd(_mm256_or_si256(_mm256_cvtepu8_epi64(_mm_srli_si128(bytes, 4)), magic)),
      big);
}

// ((a * ka + b * kb) + c * kc) - minus, in double.
KELVO_AVX2_INLINE __m256d Sum3(__m256d a, __m256d b, __m256d c, double ka, double kb, double kc) {
  return _mm256_add_pd(
      _mm256_add_pd(_mm256_mul_pd(a, _mm256_set1_pd(ka)), _mm256_mul_pd(b, _mm256_set1_pd(kb))),
      _mm256_mul_pd(c, _mm256_set1_pd(kc)));
}

KELVO_AVX2_INLINE void StorePair(float* out, __m256d lo, __m256d hi) {
  _mm256_storeu_ps(out, _mm256_set_m128(_mm256_cvtpd_ps(hi), _mm256_cvtpd_ps(lo)));
}

// The JFIF equations' constants.
constexpr double YR = 0.299, YG = 0.587, YB = 0.114;
constexpr double CbR = -0.168736, CbG = -0.331264, CbB = 0.5;
constexpr double CrR = 0.5, CrG = -0.418688, CrB = -0.081312;

// Eight pixels' channels as doubles, pixels 0 to 3 and 4 to 7.
struct TPixels8 {
  __m256d RLo, RHi, GLo, GHi, BLo, BHi;
};

// Channel bytes of eight pixels from the first 16 bytes (a) and the next 8 (b): for each channel
// a shuffle of a and one of b, whose bytes 0 to 7 give Lo (0 to 3) and Hi (4 to 7).
struct TPixelOrder {
  __m128i RedA, RedB, GreenA, GreenB, BlueA, BlueB;
};

KELVO_AVX2_INLINE void LoadPixels(const std::uint8_t* p, const TPixelOrder& order, TPixels8& out) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16));
  Widen(_mm_or_si128(_mm_shuffle_epi8(a, order.RedA), _mm_shuffle_epi8(b, order.RedB)), out.RLo,
        out.RHi);
  Widen(_mm_or_si128(_mm_shuffle_epi8(a, order.GreenA), _mm_shuffle_epi8(b, order.GreenB)), out.GLo,
        out.GHi);
  Widen(_mm_or_si128(_mm_shuffle_epi8(a, order.BlueA), _mm_shuffle_epi8(b, order.BlueB)), out.BLo,
        out.BHi);
}

// Pixels 0 to 7 in order.
KELVO_AVX2_INLINE TPixelOrder InOrder() {
  return {_mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
          _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, -1, -1, -1, -1, -1, -1, -1, -1),
          _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
          _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, -1, -1, -1, -1, -1, -1, -1, -1),
          _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
          _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, -1, -1, -1, -1, -1, -1, -1, -1)};
}

// The even pixels 0, 2, 4, 6 as Lo and the odd ones 1, 3, 5, 7 as Hi.
KELVO_AVX2_INLINE TPixelOrder EvenOdd() {
  return {_mm_setr_epi8(0, 6, 12, -1, 3, 9, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1),
          _mm_setr_epi8(-1, -1, -1, 2, -1, -1, -1, 5, -1, -1, -1, -1, -1, -1, -1, -1),
          _mm_setr_epi8(1, 7, 13, -1, 4, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
          _mm_setr_epi8(-1, -1, -1, 3, -1, -1, 0, 6, -1, -1, -1, -1, -1, -1, -1, -1),
          _mm_setr_epi8(2, 8, 14, -1, 5, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
          _mm_setr_epi8(-1, -1, -1, 4, -1, -1, 1, 7, -1, -1, -1, -1, -1, -1, -1, -1)};
}

KELVO_AVX2_INLINE __m256d LumaLo(const TPixels8& p) {
  return _mm256_sub_pd(Sum3(p.RLo, p.GLo, p.BLo, YR, YG, YB), _mm256_set1_pd(128.0));
}
KELVO_AVX2_INLINE __m256d LumaHi(const TPixels8& p) {
  return _mm256_sub_pd(Sum3(p.RHi, p.GHi, p.BHi, YR, YG, YB), _mm256_set1_pd(128.0));
}

// Rounded to single precision and back.
KELVO_AVX2_INLINE __m256d Single(__m256d x) {
  return _mm256_cvtps_pd(_mm256_cvtpd_ps(x));
}

// The mean of each 2 x 2 block of four single-precision values from two rows given as pixels 0 to 3
// and 4 to 7, summed in double in the order top left, top right, bottom left, bottom right: four
// samples.
KELVO_AVX2_INLINE __m128 Mean2x2(__m256d topLo, __m256d topHi, __m256d bottomLo, __m256d bottomHi) {
  // Lanes in the order 0, 2, 1, 3 until the last permutation.
  const __m256d sum = _mm256_add_pd(
      _mm256_add_pd(_mm256_hadd_pd(topLo, topHi), _mm256_unpacklo_pd(bottomLo, bottomHi)),
      _mm256_unpackhi_pd(bottomLo, bottomHi));
  return _mm256_cvtpd_ps(
      _mm256_permute4x64_pd(_mm256_mul_pd(sum, _mm256_set1_pd(0.25)), _MM_SHUFFLE(3, 1, 2, 0)));
}

}  // namespace

bool JpegKernelsAvx2() {
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported;
}

KELVO_AVX2 void ColorRowAvx2(const std::uint8_t* rgb, int count, float* y, float* cb, float* cr) {
  const TPixelOrder order = InOrder();
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    TPixels8 p;
    LoadPixels(rgb + std::size_t(k) * 3, order, p);
    StorePair(y + k, LumaLo(p), LumaHi(p));
    StorePair(cb + k, Sum3(p.RLo, p.GLo, p.BLo, CbR, CbG, CbB),
              Sum3(p.RHi, p.GHi, p.BHi, CbR, CbG, CbB));
    StorePair(cr + k, Sum3(p.RLo, p.GLo, p.BLo, CrR, CrG, CrB),
              Sum3(p.RHi, p.GHi, p.BHi, CrR, CrG, CrB));
  }
  ColorRowPlain(rgb + std::size_t(k) * 3, count - k, y + k, cb + k, cr + k);
}

KELVO_AVX2 void HalveRowAvx2(const float* top, const float* bottom, int count, float* out) {
  int v = 0;
  for (; v + 4 <= count; v += 4)
    _mm_storeu_ps(out + v, Mean2x2(_mm256_cvtps_pd(_mm_loadu_ps(top + 2 * v)),
                                   _mm256_cvtps_pd(_mm_loadu_ps(top + 2 * v + 4)),
                                   _mm256_cvtps_pd(_mm_loadu_ps(bottom + 2 * v)),
                                   _mm256_cvtps_pd(_mm_loadu_ps(bottom + 2 * v + 4))));
  HalveRowPlain(top + 2 * v, bottom + 2 * v, count - v, out + v);
}

// Y of eight pixels given even and odd apart, stored in order.
KELVO_AVX2_INLINE void StoreLumaEvenOdd(float* y, const TPixels8& p) {
  const __m128 even = _mm256_cvtpd_ps(LumaLo(p)), odd = _mm256_cvtpd_ps(LumaHi(p));
  _mm256_storeu_ps(y, _mm256_set_m128(_mm_unpackhi_ps(even, odd), _mm_unpacklo_ps(even, odd)));
}

// The 2 x 2 means of a chroma of two rows of eight pixels given even and odd apart.
KELVO_AVX2_INLINE __m128 MeanEvenOdd(const TPixels8& t, const TPixels8& b, double kr, double kg,
                                     double kb) {
  const __m256d sum =
      _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(Single(Sum3(t.RLo, t.GLo, t.BLo, kr, kg, kb)),
                                                Single(Sum3(t.RHi, t.GHi, t.BHi, kr, kg, kb))),
                                  Single(Sum3(b.RLo, b.GLo, b.BLo, kr, kg, kb))),
                    Single(Sum3(b.RHi, b.GHi, b.BHi, kr, kg, kb)));
  return _mm256_cvtpd_ps(_mm256_mul_pd(sum, _mm256_set1_pd(0.25)));
}

KELVO_AVX2 void ColorHalveRowsAvx2(const std::uint8_t* top, const std::uint8_t* bottom, int count,
                                   float* yTop, float* yBottom, float* cb, float* cr) {
  // Even and odd pixels apart, so that the two of each 2 x 2 block in a row meet in one lane.
  const TPixelOrder order = EvenOdd();
  int v = 0;
  for (; v + 4 <= count; v += 4) {
    TPixels8 t, b;
    LoadPixels(top + std::size_t(v) * 6, order, t);
    LoadPixels(bottom + std::size_t(v) * 6, order, b);
    StoreLumaEvenOdd(yTop + 2 * v, t);
    StoreLumaEvenOdd(yBottom + 2 * v, b);
    _mm_storeu_ps(cb + v, MeanEvenOdd(t, b, CbR, CbG, CbB));
    _mm_storeu_ps(cr + v, MeanEvenOdd(t, b, CrR, CrG, CrB));
  }
  ColorHalveRowsPlain(top + std::size_t(v) * 6, bottom + std::size_t(v) * 6, count - v,
                      yTop + 2 * v, yBottom + 2 * v, cb + v, cr + v);
}

KELVO_AVX2 void DctQuantAvx2(const float* samples, int stride, const double* reciprocal,
                             std::int16_t* coefficients) {
  __m256 d[8];
  for (int row = 0; row < 8; ++row)
    d[row] = _mm256_loadu_ps(samples + row * stride);
  // Rows first: the lanes hold the eight rows, then the eight columns.
  Transpose(d);
  DctPass(d);
  Transpose(d);
  DctPass(d);
  const __m256d offset = _mm256_set1_pd(16384.5);
  const __m128i bias = _mm_set1_epi32(16384);
#pragma GCC unroll 8
  for (int u = 0; u < 8; ++u) {
    const __m256d lo = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(d[u])),
                                                   _mm256_loadu_pd(reciprocal + u * 8)),
                                     offset);
    const __m256d hi = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(d[u], 1)),
                                                   _mm256_loadu_pd(reciprocal + u * 8 + 4)),
                                     offset);
    const __m128i a = _mm_sub_epi32(_mm256_cvttpd_epi32(lo), bias);
    const __m128i b = _mm_sub_epi32(_mm256_cvttpd_epi32(hi), bias);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(coefficients + u * 8), _mm_packs_epi32(a, b));
  }
}

#else

bool JpegKernelsAvx2() {
  return false;
}

void ColorRowAvx2(const std::uint8_t* rgb, int count, float* y, float* cb, float* cr) {
  ColorRowPlain(rgb, count, y, cb, cr);
}

void HalveRowAvx2(const float* top, const float* bottom, int count, float* out) {
  HalveRowPlain(top, bottom, count, out);
}

void ColorHalveRowsAvx2(const std::uint8_t* top, const std::uint8_t* bottom, int count, float* yTop,
                        float* yBottom, float* cb, float* cr) {
  ColorHalveRowsPlain(top, bottom, count, yTop, yBottom, cb, cr);
}

void DctQuantAvx2(const float* samples, int stride, const double* reciprocal,
                  std::int16_t* coefficients) {
  DctQuantPlain(samples, stride, reciprocal, coefficients);
}

#endif
