#include "export/OutputRowsAvx2.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "export/ColorOut.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KELVO_AVX2 __attribute__((target("avx2,fma")))

namespace {

// Pixels per block. Each stage runs over a whole block before the next: short loops whose
// iterations the processor overlaps, where one chain per eight pixels would wait on its table
// loads; a block's intermediate values stay in the first-level cache.
constexpr int Block = 256;

// A block's samples through Convert: the mixed values per channel, then the encoded ones.
struct TBlockSamples {
  alignas(32) float Mixed[3][Block];
  alignas(32) std::int32_t Encoded[3][Block];
};

// One matrix row times four pixels already in double, summed in double and rounded to single as
// Convert does. A product of two singles is exact in double, so adding it with a fused
// multiply-add rounds exactly where the separate product and sum round.
KELVO_AVX2 inline __m128 MixFour(__m256d m0, __m256d m1, __m256d m2, __m256d r, __m256d g,
                                 __m256d b) {
  return _mm256_cvtpd_ps(_mm256_fmadd_pd(m2, b, _mm256_fmadd_pd(m1, g, _mm256_mul_pd(m0, r))));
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

// Convert of pixels 0 .. n - 1 (n a multiple of 8) of r, g, b into s.Encoded.
KELVO_AVX2 void ConvertBlock(const TOutputTransform& transform, const float* r, const float* g,
                             const float* b, int n, TBlockSamples& s) {
  const TMatrix3f& m = transform.Matrix();
  __m256d rows[3][3];
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 3; ++k)
      rows[c][k] = _mm256_set1_pd(m[size_t(c)][size_t(k)]);
  for (int j = 0; j < n; j += 8) {
    const __m256 vr = _mm256_loadu_ps(r + j), vg = _mm256_loadu_ps(g + j),
                 vb = _mm256_loadu_ps(b + j);
    const __m256d rl = _mm256_cvtps_pd(_mm256_castps256_ps128(vr)),
                  rh = _mm256_cvtps_pd(_mm256_extractf128_ps(vr, 1)),
                  gl = _mm256_cvtps_pd(_mm256_castps256_ps128(vg)),
                  gh = _mm256_cvtps_pd(_mm256_extractf128_ps(vg, 1)),
                  bl = _mm256_cvtps_pd(_mm256_castps256_ps128(vb)),
                  bh = _mm256_cvtps_pd(_mm256_extractf128_ps(vb, 1));
    for (int c = 0; c < 3; ++c) {
      const __m256d* row = rows[c];
      _mm256_store_ps(s.Mixed[c] + j, _mm256_set_m128(MixFour(row[0], row[1], row[2], rh, gh, bh),
                                                      MixFour(row[0], row[1], row[2], rl, gl, bl)));
    }
  }
  const quint16* table = transform.Table();
  for (int c = 0; c < 3; ++c)
    for (int j = 0; j < n; j += 8)
      _mm256_store_si256(reinterpret_cast<__m256i*>(s.Encoded[c] + j),
                         Encode(table, _mm256_load_ps(s.Mixed[c] + j)));
}

// The 8-bit samples of four 16-bit values (in 32-bit lanes) with their hashes.
KELVO_AVX2 inline __m128i DitherFour(__m128i v, __m128i h) {
  const __m256d n = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_and_si128(h, _mm_set1_epi32(0xFFFF))),
                                  _mm256_set1_pd(1.0 / 65536));
  const __m256d s =
      _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(v), _mm256_set1_pd(1.0 / 257)), n);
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

// For channel c and 128-bit chunk i of eight pixels, the shuffle that moves the channel's words
// in chunk i to their pixel's place and zeroes the other places.
struct TPickBytes {
  alignas(16) std::int8_t Bytes[3][3][16];
};
constexpr TPickBytes MakePickBytes() {
  TPickBytes p{};
  for (int c = 0; c < 3; ++c)
    for (int chunk = 0; chunk < 3; ++chunk)
      for (int pixel = 0; pixel < 8; ++pixel) {
        const int word = pixel * 3 + c - chunk * 8;
        const bool here = word >= 0 && word < 8;
        p.Bytes[c][chunk][2 * pixel] = std::int8_t(here ? 2 * word : -1);
        p.Bytes[c][chunk][2 * pixel + 1] = std::int8_t(here ? 2 * word + 1 : -1);
      }
  return p;
}
constexpr TPickBytes PickBytes = MakePickBytes();

}  // namespace

bool OutputRowsAvx2() {
  static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return supported;
}

KELVO_AVX2 int ConvertRowAvx2(const TOutputTransform& transform, const float* r, const float* g,
                              const float* b, int count, quint16* out) {
  const int whole = count / 8 * 8;
  TBlockSamples s;
  for (int first = 0; first < whole; first += Block) {
    const int n = std::min(Block, whole - first);
    ConvertBlock(transform, r + first, g + first, b + first, n, s);
    quint16* o = out + size_t(first) * 3;
    for (int j = 0; j < n; ++j, o += 3) {
      o[0] = quint16(s.Encoded[0][j]);
      o[1] = quint16(s.Encoded[1][j]);
      o[2] = quint16(s.Encoded[2][j]);
    }
  }
  return whole;
}

KELVO_AVX2 int ConvertDitherRowAvx2(const TOutputTransform& transform, const float* r,
                                    const float* g, const float* b, int count, int y, quint8* out) {
  const int whole = count / 8 * 8;
  const __m256i step = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  // Per 128-bit half: R0..R3, G0..G3, B0..B3 bytes to R0 G0 B0 R1 G1 B1 ...
  const __m128i order = _mm_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1);
  const __m256i interleave = _mm256_set_m128i(order, order);
  TBlockSamples s;
  for (int first = 0; first < whole; first += Block) {
    const int n = std::min(Block, whole - first);
    ConvertBlock(transform, r + first, g + first, b + first, n, s);
    for (int j = 0; j < n; j += 8) {
      const int k = first + j;
      const __m256i x = _mm256_add_epi32(_mm256_set1_epi32(k), step);
      __m256i v[3];
      for (int c = 0; c < 3; ++c)
        v[c] =
            Dither(_mm256_load_si256(reinterpret_cast<const __m256i*>(s.Encoded[c] + j)), x, y, c);
      // Samples are 0..255, so the saturating packs keep them; a half holds four pixels.
      const __m256i rg = _mm256_packus_epi32(v[0], v[1]);
      const __m256i bz = _mm256_packus_epi32(v[2], _mm256_setzero_si256());
      const __m256i rgb = _mm256_shuffle_epi8(_mm256_packus_epi16(rg, bz), interleave);
      // Twelve bytes per half, written without passing the eight pixels' 24 bytes.
      quint8* o = out + size_t(k) * 3;
      const __m128i high = _mm256_extracti128_si256(rgb, 1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(rgb));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 12), high);
      const std::int32_t last = _mm_extract_epi32(high, 2);
      std::memcpy(o + 20, &last, 4);
    }
  }
  return whole;
}

KELVO_AVX2 int UnitRowAvx2(const quint16* pixels, int count, float* r, float* g, float* b) {
  // Eight pixels are three 128-bit loads, R0 G0 B0 R1 G1 B1 R2 G2 | B2 R3 G3 B3 R4 G4 B4 R5 |
  // G5 B5 R6 G6 B6 R7 G7 B7; each channel's words are picked from all three and joined.
  __m128i pick[3][3];
  for (int c = 0; c < 3; ++c)
    pick[c][0] = _mm_load_si128(reinterpret_cast<const __m128i*>(PickBytes.Bytes[c][0])),
    pick[c][1] = _mm_load_si128(reinterpret_cast<const __m128i*>(PickBytes.Bytes[c][1])),
    pick[c][2] = _mm_load_si128(reinterpret_cast<const __m128i*>(PickBytes.Bytes[c][2]));
  const __m256 scale = _mm256_set1_ps(65535.0f);
  float* out[3] = {r, g, b};
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    const quint16* p = pixels + size_t(k) * 3;
    const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                  c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)),
                  c2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    for (int c = 0; c < 3; ++c) {
      const __m128i words = _mm_or_si128(
          _mm_or_si128(_mm_shuffle_epi8(c0, pick[c][0]), _mm_shuffle_epi8(c1, pick[c][1])),
          _mm_shuffle_epi8(c2, pick[c][2]));
      // A division in single precision is the double quotient rounded, for every 16-bit value.
      _mm256_storeu_ps(out[c] + k,
                       _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(words)), scale));
    }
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

int UnitRowAvx2(const quint16*, int, float*, float*, float*) {
  return 0;
}

#endif
