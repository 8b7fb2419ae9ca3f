/*
 * Does the row arithmetic eight pixels at a time with AVX2, behind a runtime switch. Each kernel
 * handles whole groups from the left and returns the number of pixels done, and the caller's
 * scalar loop takes the rest. Callers must ask PlaneRowsAvx2 first, since the kernels do not check
 * the processor themselves. The order of operations, the rounding and the treatment of NaN follow
 * the scalar loops, so a change to a formula belongs in both places. On other processors the
 * kernels do nothing and return 0.
 */
#include "engine/PlaneRowsAvx2.h"

#include <atomic>

#include "engine/LookRowsAvx2.h"

namespace {

// Atomic because row functions running on several threads read it while another thread may set it.
// Relaxed order is enough, as no other data depends on the flag.
std::atomic<bool> Allowed{true};

}  // namespace

bool PlaneRowsAvx2() {
  return LookRowsAvx2() && Allowed.load(std::memory_order_relaxed);
}

// This can hold the kernels back but not force them on, because LookRowsAvx2 must agree as well.
// Row functions ask at the start of each row, so a change takes effect from the next row and not
// within one.
void SetPlaneRowsAvx2(bool allowed) {
  Allowed.store(allowed, std::memory_order_relaxed);
}

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Enables AVX2 for single functions, so the rest of the file can be built for plainer processors.
// Helpers called from the kernels carry it too, so that they can use the intrinsics and be
// inlined. It does not ask for FMA; products and sums are written as separate steps.
#define KELVO_AVX2 __attribute__((target("avx2")))

namespace {

using TVec = __m256;

// std::clamp(v, lo, hi): lo below, hi above, NaN kept.
KELVO_AVX2 inline TVec Clamp(TVec v, TVec lo, TVec hi) {
  // Both instructions return their second operand when either is NaN, so v has to come second in
  // each for NaN to pass through.
  return _mm256_min_ps(hi, _mm256_max_ps(lo, v));
}

// Takes a where the mask is set and b elsewhere. The blend instruction wants them the other way
// round, hence the swapped arguments.
KELVO_AVX2 inline TVec Select(TVec mask, TVec a, TVec b) {
  return _mm256_blendv_ps(b, a, mask);
}

// The B, G and R bytes of eight BGRA pixels as floats.
struct TBgr {
  // The untouched pixels are kept so that StoreBgr can put their alpha back.
  __m256i Pixels;
  TVec B, G, R;
};

// Reads 32 bytes at any alignment, so eight whole pixels must be there. Blue is the lowest byte of
// each 32-bit lane: 0xFF336699 gives B 153, G 102 and R 51.
KELVO_AVX2 inline TBgr LoadBgr(const uchar* p) {
  const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i byte = _mm256_set1_epi32(0xFF);
  return {px, _mm256_cvtepi32_ps(_mm256_and_si256(px, byte)),
          _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(px, 8), byte)),
          _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(px, 16), byte))};
}

// Rounded to the nearest integer (halves to even) and clamped to 0..255, as a byte value.
KELVO_AVX2 inline __m256i ToByte(TVec v) {
  const TVec r = _mm256_round_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  // The value is already whole after rounding, so the truncating conversion loses nothing.
  return _mm256_cvttps_epi32(Clamp(r, _mm256_setzero_ps(), _mm256_set1_ps(255)));
}

// The new B, G and R into the pixels, their alpha kept.
KELVO_AVX2 inline void StoreBgr(uchar* p, __m256i pixels, TVec b, TVec g, TVec r) {
  // ToByte leaves 0..255 in each lane for ordinary values, so the shifted colours cannot run into
  // each other or into alpha.
  const __m256i bgr = _mm256_or_si256(_mm256_or_si256(ToByte(b), _mm256_slli_epi32(ToByte(g), 8)),
                                      _mm256_slli_epi32(ToByte(r), 16));
  const __m256i alpha = _mm256_and_si256(pixels, _mm256_set1_epi32(int(0xFF000000u)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_or_si256(bgr, alpha));
}

// Adds red and green first and then blue, the same grouping as the scalar Luma, so the rounding
// agrees.
KELVO_AVX2 inline TVec Luma(const TBgr& p) {
  return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(0.299f), p.R),
                                     _mm256_mul_ps(_mm256_set1_ps(0.587f), p.G)),
                       _mm256_mul_ps(_mm256_set1_ps(0.114f), p.B));
}

// luma + clamp(change, -limit, limit)
KELVO_AVX2 inline void AddLimited(float* luma, TVec l, TVec change, float limit) {
  _mm256_storeu_ps(luma,
                   _mm256_add_ps(l, Clamp(change, _mm256_set1_ps(-limit), _mm256_set1_ps(limit))));
}

}  // namespace

// Goes through groups of 32, then groups of 8. A width of 45 gives one group of 32 and one of 8,
// so 40 is returned; a width below 8 returns 0.
KELVO_AVX2 int BlurColumnAvx2(const float* const* rows, const float* kernel, int taps, float* out,
                              int width) {
  int x = 0;
  // Four groups at a time share each weight and keep their sums in registers.
  for (; x + 32 <= width; x += 32) {
    TVec s0 = _mm256_setzero_ps(), s1 = s0, s2 = s0, s3 = s0;
    // Each sum starts at zero and adds the taps in ascending order, as the scalar loop does.
    // Reordering them could change the last bits, so a pixel's value would depend on which loop
    // made it.
    for (int j = 0; j < taps; ++j) {
      const TVec k = _mm256_set1_ps(kernel[j]);
      const float* p = rows[j] + x;
      s0 = _mm256_add_ps(s0, _mm256_mul_ps(_mm256_loadu_ps(p), k));
      s1 = _mm256_add_ps(s1, _mm256_mul_ps(_mm256_loadu_ps(p + 8), k));
      s2 = _mm256_add_ps(s2, _mm256_mul_ps(_mm256_loadu_ps(p + 16), k));
      s3 = _mm256_add_ps(s3, _mm256_mul_ps(_mm256_loadu_ps(p + 24), k));
    }
    _mm256_storeu_ps(out + x, s0);
    _mm256_storeu_ps(out + x + 8, s1);
    _mm256_storeu_ps(out + x + 16, s2);
    _mm256_storeu_ps(out + x + 24, s3);
  }
  for (; x + 8 <= width; x += 8) {
    TVec s = _mm256_setzero_ps();
    for (int j = 0; j < taps; ++j)
      s = _mm256_add_ps(s, _mm256_mul_ps(_mm256_loadu_ps(rows[j] + x), _mm256_set1_ps(kernel[j])));
    _mm256_storeu_ps(out + x, s);
  }
  return x;
}

// rows[j] points at pixel 0 of a row with radius padded values on both sides. The first group
// reads back into the left padding and the last may read into the right, so the caller's padding
// is required.
KELVO_AVX2 int BilateralRowAvx2(const float* const* rows, int radius, const float* spatial,
                                const float* range, float* out, int width) {
  const int n = 2 * radius + 1;
  // -0.0f has just the sign bit set, so and-not with it gives the absolute value.
  const TVec sign = _mm256_set1_ps(-0.0f), most = _mm256_set1_ps(255);
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const TVec centre = _mm256_loadu_ps(rows[radius] + x);
    TVec sumW = _mm256_setzero_ps(), sumWV = sumW;
    for (int j = 0; j < n; ++j) {
      const float* row = rows[j] + x - radius;
      const float* spatialRow = spatial + size_t(j) * n;
      for (int k = 0; k < n; ++k) {
        const TVec v = _mm256_loadu_ps(row + k);
        // min(255, level) as std::min takes it: 255 unless the level is below, so NaN gives 255.
        const TVec level =
            _mm256_min_ps(_mm256_round_ps(_mm256_andnot_ps(sign, _mm256_sub_ps(v, centre)),
                                          _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC),
                          most);
        // Looks up eight weights at once, with 4 as the byte size of a float. The gather checks no
        // bounds; the limit above keeps the indices within the 256 entries the table must have.
        const TVec rangeW = _mm256_i32gather_ps(range, _mm256_cvttps_epi32(level), 4);
        const TVec w = _mm256_mul_ps(_mm256_set1_ps(spatialRow[k]), rangeW);
        sumW = _mm256_add_ps(sumW, w);
        sumWV = _mm256_add_ps(sumWV, _mm256_mul_ps(w, v));
      }
    }
    _mm256_storeu_ps(out + x, _mm256_div_ps(sumWV, sumW));
  }
  return x;
}

KELVO_AVX2 int LumaRowAvx2(const uchar* bgra, float* out, int width) {
  int x = 0;
  for (; x + 8 <= width; x += 8)
    _mm256_storeu_ps(out + x, Luma(LoadBgr(bgra + 4 * x)));
  return x;
}

// Anything but channel 0 is treated as red, so callers should pass 0 or 2.
KELVO_AVX2 int ChromaRowAvx2(const uchar* bgra, int channel, float* out, int width) {
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const TBgr p = LoadBgr(bgra + 4 * x);
    _mm256_storeu_ps(out + x, _mm256_sub_ps(channel == 0 ? p.B : p.R, Luma(p)));
  }
  return x;
}

KELVO_AVX2 int DarkRowAvx2(const uchar* bgra, float* out, int width) {
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const TBgr p = LoadBgr(bgra + 4 * x);
    // The minimum is taken on the converted floats, which hold byte values exactly, so it equals
    // the scalar minimum of the bytes.
    _mm256_storeu_ps(out + x, _mm256_min_ps(_mm256_min_ps(p.B, p.G), p.R));
  }
  return x;
}

KELVO_AVX2 int RecombineRowAvx2(const float* luma, const float* cb, const float* cr, uchar* bgra,
                                int width) {
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    // Loaded before the store, since the old colours may be needed for a missing difference and
    // the old alpha is written back.
    const TBgr p = LoadBgr(bgra + 4 * x);
    const TVec y = _mm256_loadu_ps(luma + x);
    TVec db, dr;
    // With both differences given, the luma of the old bytes is not needed and its computation is
    // skipped.
    if (cb && cr) {
      db = _mm256_loadu_ps(cb + x), dr = _mm256_loadu_ps(cr + x);
    } else {
      const TVec y0 = Luma(p);
      db = cb ? _mm256_loadu_ps(cb + x) : _mm256_sub_ps(p.B, y0);
      dr = cr ? _mm256_loadu_ps(cr + x) : _mm256_sub_ps(p.R, y0);
    }
    const TVec b = _mm256_add_ps(y, db), r = _mm256_add_ps(y, dr);
    // Subtracts the red share first and the blue share second, then divides, just as the scalar
    // green does.
    const TVec g =
        _mm256_div_ps(_mm256_sub_ps(_mm256_sub_ps(y, _mm256_mul_ps(_mm256_set1_ps(0.299f), r)),
                                    _mm256_mul_ps(_mm256_set1_ps(0.114f), b)),
                      _mm256_set1_ps(0.587f));
    StoreBgr(bgra + 4 * x, p.Pixels, b, g, r);
  }
  return x;
}

KELVO_AVX2 int DehazeRowAvx2(uchar* bgra, const float* veil, float strength, bool remove,
                             int width) {
  const TVec haze = _mm256_set1_ps(240);
  const float h = 0.5f * strength;
  // The constants for adding haze are computed once per row. With strength 0.4, h is 0.2, so keep
  // is 0.8 and added is 48.
  const TVec keep = _mm256_set1_ps(1 - h), added = _mm256_set1_ps(240 * h);
  const TVec half = _mm256_set1_ps(0.5f * strength), one = _mm256_set1_ps(1);
  const TVec least = _mm256_set1_ps(0.4f);
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const TBgr p = LoadBgr(bgra + 4 * x);
    TVec b, g, r;
    if (remove) {
      // Multiplies half the strength by the veil before dividing by 240, matching the scalar
      // order. Dividing the constants beforehand would save work but could round differently.
      const TVec t = Clamp(
          _mm256_sub_ps(one, _mm256_div_ps(_mm256_mul_ps(half, _mm256_loadu_ps(veil + x)), haze)),
          least, one);
      b = _mm256_add_ps(_mm256_div_ps(_mm256_sub_ps(p.B, haze), t), haze);
      g = _mm256_add_ps(_mm256_div_ps(_mm256_sub_ps(p.G, haze), t), haze);
      r = _mm256_add_ps(_mm256_div_ps(_mm256_sub_ps(p.R, haze), t), haze);
    } else {
      b = _mm256_add_ps(_mm256_mul_ps(p.B, keep), added);
      g = _mm256_add_ps(_mm256_mul_ps(p.G, keep), added);
      r = _mm256_add_ps(_mm256_mul_ps(p.R, keep), added);
    }
    StoreBgr(bgra + 4 * x, p.Pixels, b, g, r);
  }
  return x;
}

// a and b hold, for each output pixel, the two reduced pixels to mix, and w the share of the
// second. They must already be clamped to the reduced row, as the gathers read whatever index they
// are given.
KELVO_AVX2 int SpreadRowAvx2(const float* reduced, const int* a, const int* b, const float* w,
                             float* out, int width) {
  const TVec one = _mm256_set1_ps(1);
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const TVec wx = _mm256_loadu_ps(w + x);
    const TVec va = _mm256_i32gather_ps(
        reduced, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x)), 4);
    const TVec vb = _mm256_i32gather_ps(
        reduced, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x)), 4);
    _mm256_storeu_ps(
        out + x, _mm256_add_ps(_mm256_mul_ps(va, _mm256_sub_ps(one, wx)), _mm256_mul_ps(vb, wx)));
  }
  return x;
}

KELVO_AVX2 int LerpRowAvx2(const float* top, const float* bottom, float w, float* out, int width) {
  // One weight serves the whole row, unlike the per-pixel weights of SpreadRowAvx2. With w 0.25,
  // top values count 0.75 and bottom values 0.25.
  const TVec wTop = _mm256_set1_ps(1 - w), wBottom = _mm256_set1_ps(w);
  int x = 0;
  for (; x + 8 <= width; x += 8)
    _mm256_storeu_ps(out + x, _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(top + x), wTop),
                                            _mm256_mul_ps(_mm256_loadu_ps(bottom + x), wBottom)));
  return x;
}

// Updates luma in place. Each group depends on its own eight values alone, so writing one does not
// affect the next.
KELVO_AVX2 int TextureRowAvx2(float* luma, const float* blur, float k, int width) {
  const TVec vk = _mm256_set1_ps(k);
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const TVec l = _mm256_loadu_ps(luma + x);
    AddLimited(luma + x, l, _mm256_mul_ps(vk, _mm256_sub_ps(l, _mm256_loadu_ps(blur + x))), 60);
  }
  return x;
}

KELVO_AVX2 int ClarityRowAvx2(float* luma, const float* blur, float k, int width) {
  const TVec vk = _mm256_set1_ps(k), mid = _mm256_set1_ps(128), one = _mm256_set1_ps(1);
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const TVec l = _mm256_loadu_ps(luma + x);
    // Distance from mid-grey, scaled so that 0 gives -1 and 256 gives 1; at both the weight below
    // reaches 0.
    const TVec m = _mm256_div_ps(_mm256_sub_ps(l, mid), mid);
    // max(0, q) as std::max takes it: q only when above 0, so NaN gives 0.
    const TVec weight = _mm256_max_ps(_mm256_sub_ps(one, _mm256_mul_ps(m, m)), _mm256_setzero_ps());
    AddLimited(
        luma + x, l,
        _mm256_mul_ps(_mm256_mul_ps(vk, _mm256_sub_ps(l, _mm256_loadu_ps(blur + x))), weight), 60);
  }
  return x;
}

KELVO_AVX2 int SharpenRowAvx2(float* luma, const float* blur, float amount, float masking,
                              int width) {
  const TVec va = _mm256_set1_ps(amount), m = _mm256_set1_ps(masking);
  // The fade runs between these two thresholds: masking 4 gives 2 and 6. They are computed as in
  // the scalar code, so a difference right at a threshold falls on the same side.
  const TVec low = _mm256_set1_ps(0.5f * masking), high = _mm256_set1_ps(1.5f * masking);
  const TVec one = _mm256_set1_ps(1), two = _mm256_set1_ps(2), three = _mm256_set1_ps(3);
  const TVec sign = _mm256_set1_ps(-0.0f);
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const TVec l = _mm256_loadu_ps(luma + x);
    const TVec d = _mm256_sub_ps(l, _mm256_loadu_ps(blur + x));
    TVec edge = one;
    // Masking is one value for the whole row, so a plain branch is enough, and t is not divided by
    // zero.
    if (masking > 0) {
      const TVec ad = _mm256_andnot_ps(sign, d);
      const TVec t = _mm256_div_ps(_mm256_sub_ps(ad, low), m);
      const TVec smooth =
          _mm256_mul_ps(_mm256_mul_ps(t, t), _mm256_sub_ps(three, _mm256_mul_ps(two, t)));
      // All lanes compute the smooth curve and the masks then choose: 0 up to low, the curve below
      // high, 1 from there on. The comparisons are false for NaN, which ends with 1, as in the
      // scalar branches.
      edge = Select(_mm256_cmp_ps(ad, low, _CMP_LE_OQ), _mm256_setzero_ps(),
                    Select(_mm256_cmp_ps(ad, high, _CMP_LT_OQ), smooth, one));
    }
    AddLimited(luma + x, l, _mm256_mul_ps(_mm256_mul_ps(va, d), edge), 80);
  }
  return x;
}

#else

// Without x86 the kernels report no finished pixels, so the scalar loops start at 0 and do the
// whole row. The signatures have to follow those of the vector versions above, since the callers
// are the same on either platform.
int BlurColumnAvx2(const float* const*, const float*, int, float*, int) {
  return 0;
}
int BilateralRowAvx2(const float* const*, int, const float*, const float*, float*, int) {
  return 0;
}
int LumaRowAvx2(const uchar*, float*, int) {
  return 0;
}
int ChromaRowAvx2(const uchar*, int, float*, int) {
  return 0;
}
int DarkRowAvx2(const uchar*, float*, int) {
  return 0;
}
int RecombineRowAvx2(const float*, const float*, const float*, uchar*, int) {
  return 0;
}
int DehazeRowAvx2(uchar*, const float*, float, bool, int) {
  return 0;
}
int SpreadRowAvx2(const float*, const int*, const int*, const float*, float*, int) {
  return 0;
}
int LerpRowAvx2(const float*, const float*, float, float*, int) {
  return 0;
}
int TextureRowAvx2(float*, const float*, float, int) {
  return 0;
}
int ClarityRowAvx2(float*, const float*, float, int) {
  return 0;
}
int SharpenRowAvx2(float*, const float*, float, float, int) {
  return 0;
}

#endif
