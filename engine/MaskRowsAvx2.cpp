/*
 * Computes mask values, their combination and the final strengths four pixels at a time with AVX2.
 * One helper per kind of part turns four pixels into four doubles, and MaskPartRowAvx2 picks the
 * helper. Branches become selects, so both arms are computed for every lane and the unwanted one
 * is dropped. Each entry point returns how many pixels it finished, and the caller continues from
 * that index. Where the processor is not x86, the same entry points do nothing and return 0.
 */
#include "engine/MaskRowsAvx2.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Lets a single function use AVX2 without the whole program requiring it. Every function here that
// touches 256-bit vectors carries it, the small inline helpers too, and may run only after the
// processor has been found to have AVX2.
#define KELVO_AVX2 __attribute__((target("avx2")))

namespace {

using TVec = __m256d;
using TPart = TMaskEvaluator::TPart;

KELVO_AVX2 inline TVec Set(double v) {
  return _mm256_set1_pd(v);
}

// Lanes where mask is set take a, the others b.
KELVO_AVX2 inline TVec Select(TVec mask, TVec a, TVec b) {
  // The blend takes its second operand where the mask is set, hence b before a.
  return _mm256_blendv_pd(b, a, mask);
}

// Ordered comparisons: a lane holding NaN compares false, as a plain < does, and so takes the
// second arm of a Select.
KELVO_AVX2 inline TVec Less(TVec a, TVec b) {
  return _mm256_cmp_pd(a, b, _CMP_LT_OQ);
}
KELVO_AVX2 inline TVec LessEqual(TVec a, TVec b) {
  return _mm256_cmp_pd(a, b, _CMP_LE_OQ);
}

// Four singles as doubles.
KELVO_AVX2 inline TVec Load(const float* p) {
  // Needs no alignment but reads four floats, so p must have four left. Widening to double is
  // exact.
  return _mm256_cvtps_pd(_mm_loadu_ps(p));
}

// t^2 (3 - 2 t)
KELVO_AVX2 inline TVec Smooth(TVec t) {
  // Does not clamp: callers select away the lanes where t lies outside 0..1. For t = 0.25 it gives
  // 0.0625 * 2.5 = 0.15625.
  return _mm256_mul_pd(_mm256_mul_pd(t, t), _mm256_sub_pd(Set(3), _mm256_mul_pd(Set(2), t)));
}

// Projects the pixel onto the line between the two points: 1 up to the first, 0 from the second
// on. With A at (100, 0), D = (200, 0) and InvLen2 = 1/40000, x = 150 gives t = 0.25 and a value
// of Smooth(0.75) = 0.84375.
KELVO_AVX2 TVec Linear(const TPart& p, TVec x, TVec y) {
  const TVec t = _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(x, Set(p.AX)), Set(p.DX)),
                                             _mm256_mul_pd(_mm256_sub_pd(y, Set(p.AY)), Set(p.DY))),
                               Set(p.InvLen2));
  const TVec one = Set(1), zero = _mm256_setzero_pd();
  return Select(LessEqual(t, zero), one,
                Select(LessEqual(one, t), zero, Smooth(_mm256_sub_pd(one, t))));
}

// Turns the offset from the centre into the ellipse's own axes and scales it so that the edge lies
// at distance 1. The value is 1 up to Inner and fades to 0 at the edge: with Inner 0.5, a distance
// of 0.75 gives Smooth(0.5) = 0.5.
KELVO_AVX2 TVec Radial(const TPart& p, TVec x, TVec y) {
  const TVec dx = _mm256_sub_pd(x, Set(p.CX)), dy = _mm256_sub_pd(y, Set(p.CY));
  const TVec cosA = Set(p.Cos), sinA = Set(p.Sin);
  const TVec u =
      _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(dx, cosA), _mm256_mul_pd(dy, sinA)), Set(p.InvRX));
  // Flips the sign bit as unary minus does; 0 - dx would turn a zero into +0 instead of -0.
  const TVec minusDx = _mm256_xor_pd(dx, Set(-0.0));
  const TVec w = _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(minusDx, sinA), _mm256_mul_pd(dy, cosA)),
                               Set(p.InvRY));
  const TVec d2 = _mm256_add_pd(_mm256_mul_pd(u, u), _mm256_mul_pd(w, w));
  const TVec d = _mm256_sqrt_pd(d2);
  const TVec one = Set(1), zero = _mm256_setzero_pd(), inner = Set(p.Inner);
  // With Inner = 1 this divides by zero, but every lane is then settled by the tests on d2 and d
  // below and the quotient is dropped.
  const TVec fade =
      Smooth(_mm256_sub_pd(one, _mm256_div_pd(_mm256_sub_pd(d, inner), _mm256_sub_pd(one, inner))));
  return Select(LessEqual(one, d2), zero,
                Select(LessEqual(d, inner), one, Select(LessEqual(one, d), zero, fade)));
}

// The product of a rise at the dark end and a drop at the bright end. A LumLo of 0 or a LumHi from
// 0.999 up leaves that end open. With LumLo 0.4 and LumFall 0.2, lightness 0.3 lies halfway up the
// rise and gives 0.5.
KELVO_AVX2 TVec Luminosity(const TPart& p, TVec l) {
  const TVec one = Set(1), zero = _mm256_setzero_pd(), fall = Set(p.LumFall);
  TVec rise = one, drop = one;
  if (p.LumLo > 0) {
    const TVec start = Set(p.LumLo - p.LumFall);
    // With no falloff start equals LumLo, so each lane below it takes the 0 and never the division
    // by zero.
    const TVec ramp =
        Select(LessEqual(l, start), zero, Smooth(_mm256_div_pd(_mm256_sub_pd(l, start), fall)));
    rise = Select(Less(l, Set(p.LumLo)), ramp, one);
  }
  if (p.LumHi < 0.999) {
    const TVec hi = Set(p.LumHi);
    const TVec ramp = Select(LessEqual(Set(p.LumHi + p.LumFall), l), zero,
                             _mm256_sub_pd(one, Smooth(_mm256_div_pd(_mm256_sub_pd(l, hi), fall))));
    drop = Select(Less(hi, l), ramp, one);
  }
  return _mm256_mul_pd(rise, drop);
}

KELVO_AVX2 TVec Colour(const TPart& p, TVec hue, TVec sat) {
  const TVec one = Set(1), zero = _mm256_setzero_pd();
  // Clearing the sign bit gives the absolute difference. The next step takes the short way round
  // the hue circle: 350 against 10 is 340 apart, which becomes 20.
  TVec d = _mm256_andnot_pd(Set(-0.0), _mm256_sub_pd(hue, Set(p.ColHue)));
  d = Select(Less(Set(180), d), _mm256_sub_pd(Set(360), d), d);
  const TVec range = Set(p.ColRange);
  TVec v = Select(
      LessEqual(d, range), one,
      Select(LessEqual(Set(p.ColRange + p.ColFall), d), zero,
             _mm256_sub_pd(one, Smooth(_mm256_div_pd(_mm256_sub_pd(d, range), Set(p.ColFall))))));
  // A minimum saturation fades the part in over the 0.1 above it: with ColSat 0.2, saturation 0.2
  // gives 0 and 0.3 the full value. At 0 the gate is skipped, so even pure grey keeps its value.
  if (p.ColSat > 0) {
    const TVec least = Set(p.ColSat);
    const TVec gated =
        Select(LessEqual(sat, least), zero,
               _mm256_mul_pd(v, Smooth(_mm256_div_pd(_mm256_sub_pd(sat, least), Set(0.1)))));
    v = Select(Less(sat, Set(p.ColSat + 0.1)), gated, v);
  }
  return v;
}

// Four map values at row offsets plus columns, as doubles.
KELVO_AVX2 inline TVec MapAt(const float* map, __m128i row, __m128i column) {
  // The scale of 4 is the size of a float in bytes.
  return _mm256_cvtps_pd(_mm_i32gather_ps(map, _mm_add_epi32(row, column), 4));
}

// Bilinear between map pixel centres, 0 beyond one map pixel outside the map.
KELVO_AVX2 TVec Map(const TPart& p, TVec x, TVec y) {
  const TVec half = Set(0.5), one = Set(1);
  // The half shifts map pixel centres onto whole numbers: at MapSX 0.25, x = 10 gives 2, exactly
  // column 2, and x = 11 gives 2.25, a quarter of the way to column 3.
  TVec fx = _mm256_sub_pd(_mm256_mul_pd(x, Set(p.MapSX)), half);
  TVec fy = _mm256_sub_pd(_mm256_mul_pd(y, Set(p.MapSY)), half);
  const TVec inside =
      _mm256_and_pd(_mm256_and_pd(LessEqual(Set(-1), fx), Less(fx, Set(double(p.MapW)))),
                    _mm256_and_pd(LessEqual(Set(-1), fy), Less(fy, Set(double(p.MapH)))));
  // Lanes outside read the first map value, then give 0.
  fx = _mm256_and_pd(inside, fx);
  // Zeroing must come before the conversion to int and the gathers, which would otherwise read
  // outside the map.
  fy = _mm256_and_pd(inside, fy);
  const TVec fx0 = _mm256_floor_pd(fx), fy0 = _mm256_floor_pd(fy);
  const TVec tx = _mm256_sub_pd(fx, fx0), ty = _mm256_sub_pd(fy, fy0);
  const __m128i x0 = _mm256_cvttpd_epi32(fx0), y0 = _mm256_cvttpd_epi32(fy0);
  const __m128i none = _mm_setzero_si128(), step = _mm_set1_epi32(1);
  // Neighbours beyond the border repeat the edge value: fx = -0.25 floors to -1, and both columns
  // become 0.
  const __m128i xa = _mm_max_epi32(x0, none), ya = _mm_max_epi32(y0, none);
  const __m128i xb = _mm_min_epi32(_mm_add_epi32(x0, step), _mm_set1_epi32(p.MapW - 1));
  const __m128i yb = _mm_min_epi32(_mm_add_epi32(y0, step), _mm_set1_epi32(p.MapH - 1));
  const __m128i w = _mm_set1_epi32(p.MapW);
  const __m128i ra = _mm_mullo_epi32(ya, w), rb = _mm_mullo_epi32(yb, w);
  const float* m = p.Map->data();
  const TVec sx = _mm256_sub_pd(one, tx), sy = _mm256_sub_pd(one, ty);
  const TVec top =
      _mm256_add_pd(_mm256_mul_pd(MapAt(m, ra, xa), sx), _mm256_mul_pd(MapAt(m, ra, xb), tx));
  const TVec bottom =
      _mm256_add_pd(_mm256_mul_pd(MapAt(m, rb, xa), sx), _mm256_mul_pd(MapAt(m, rb, xb), tx));
  return _mm256_and_pd(inside, _mm256_add_pd(_mm256_mul_pd(top, sy), _mm256_mul_pd(bottom, ty)));
}

}  // namespace

KELVO_AVX2 int MaskPartRowAvx2(const TPart& p, const float* x, const float* y, const float* lum,
                               const float* hue, const float* sat, double* value, int count) {
  const bool map = p.Kind == mkBrush || p.Kind == mkSubject;
  // A return of 0 leaves value untouched and hands over the whole row.
  if (map && (!p.Map || p.MapW <= 0 || p.MapH <= 0)) return 0;  // the plain loop knows these
  int k = 0;
  // Only full groups of four: a count of 10 stops at 8 and leaves two pixels to the caller.
  for (; k + 4 <= count; k += 4) {
    TVec v;
    switch (p.Kind) {
      case mkLinear:
        // Coinciding points must be caught here: in Linear t would be 0 and the part 1 everywhere.
        v = p.InvLen2 == 0 ? _mm256_setzero_pd() : Linear(p, Load(x + k), Load(y + k));
        break;
      case mkRadial:
        v = Radial(p, Load(x + k), Load(y + k));
        break;
      case mkLuminosity:
        v = Luminosity(p, Load(lum + k));
        break;
      case mkColor:
        v = Colour(p, Load(hue + k), Load(sat + k));
        break;
      // Brush and subject land here, and so would any new kind without a case of its own.
      default:
        v = Map(p, Load(x + k), Load(y + k));
        break;
    }
    _mm256_storeu_pd(value + k, v);
  }
  return k;
}

KELVO_AVX2 int MaskCombineRowAvx2(TMaskOp op, double* a, const double* v, int count) {
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    const TVec va = _mm256_loadu_pd(a + k), vv = _mm256_loadu_pd(v + k);
    TVec r;
    // For a = v = 0.5, adding gives 0.75, subtracting 0.25 and the remaining operation, the
    // product, 0.25. Values within 0..1 stay there.
    if (op == moAdd)
      r = _mm256_sub_pd(_mm256_add_pd(va, vv), _mm256_mul_pd(va, vv));
    else if (op == moSubtract)
      r = _mm256_mul_pd(va, _mm256_sub_pd(Set(1), vv));
    else
      r = _mm256_mul_pd(va, vv);
    _mm256_storeu_pd(a + k, r);
  }
  return k;
}

KELVO_AVX2 int MaskStrengthRowAvx2(const double* a, bool invert, double density, float* out,
                                   int count) {
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    TVec v = _mm256_loadu_pd(a + k);
    // Inversion comes before density, so density still caps an inverted mask: 0.25 at density 0.8
    // gives 0.75 * 0.8 = 0.6.
    if (invert) v = _mm256_sub_pd(Set(1), v);
    _mm_storeu_ps(out + k, _mm256_cvtpd_ps(_mm256_mul_pd(v, Set(density))));
  }
  return k;
}

#else

// Zero pixels done sends the caller's plain loop over the whole row.
int MaskPartRowAvx2(const TMaskEvaluator::TPart&, const float*, const float*, const float*,
                    const float*, const float*, double*, int) {
  return 0;
}
int MaskCombineRowAvx2(TMaskOp, double*, const double*, int) {
  return 0;
}
int MaskStrengthRowAvx2(const double*, bool, double, float*, int) {
  return 0;
}

#endif
