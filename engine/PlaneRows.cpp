/*
 * Turns image filters into row-sized steps, so a caller can feed rows in and use the results
 * without storing whole planes. The per-row functions let an AVX2 kernel do the leading pixels and
 * finish the rest in a scalar loop whose arithmetic must match it. Blurs start from a row source:
 * Build prepares shared state, then a TRows object per thread hands out finished rows. A Gaussian
 * runs from a stored horizontal pass or a ring of recent rows, and a wide one from a shrunken,
 * blurred copy that is interpolated back up. The bilateral filter keeps a similar ring for each
 * range of rows.
 */
#include "engine/PlaneRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/ParallelRows.h"
#include "engine/PlaneRowsAvx2.h"

namespace {

// DehazeRow moves colours away from or towards this level. The same 240 is written out in the veil
// division below and in DehazeRowAvx2, so all of them have to change together.
constexpr float HazeLevel = 240;

uchar ToByte(float v) {
  return uchar(std::clamp(std::nearbyint(v), 0.0f, 255.0f));
}

// The bytes lie in B, G, R order, so p[2] is red. The terms are added red, green, blue as in the
// vector Luma; another order could round differently.
float Luma(const uchar* p) {
  return 0.299f * float(p[2]) + 0.587f * float(p[1]) + 0.114f * float(p[0]);
}

// The row in a buffer with its edge values repeated `pad` times on both sides.
void PadEdges(float* padded, int pad, int width) {
  std::fill(padded, padded + pad, padded[pad]);
  std::fill(padded + pad + width, padded + 2 * pad + width, padded[pad + width - 1]);
}

}  // namespace

// The returned function keeps a reference to the plane, not a copy, so the plane must outlive it.
// The width is also the row stride.
TRowSource PlaneRowSource(const TPlane& plane, int width) {
  return [&plane, width](int y, float* out) {
    std::memcpy(out, plane.data() + size_t(y) * size_t(width), size_t(width) * sizeof(float));
  };
}

void BlurColumn(const float* const* rows, const float* kernel, int taps, float* out, int width) {
  // The kernel returns how many leading pixels it finished, and the loop goes on from there. For
  // width 45 it does 40 and leaves 40 to 44 to this loop; without AVX2 the loop starts at 0. The
  // other row functions share this pattern.
  for (int x = PlaneRowsAvx2() ? BlurColumnAvx2(rows, kernel, taps, out, width) : 0; x < width;
       ++x) {
    float sum = 0;
    for (int j = 0; j < taps; ++j)
      sum += rows[j][x] * kernel[j];
    out[x] = sum;
  }
}

void LumaRow(const uchar* bgra, float* out, int width) {
  for (int x = PlaneRowsAvx2() ? LumaRowAvx2(bgra, out, width) : 0; x < width; ++x)
    out[x] = Luma(bgra + 4 * x);
}

// Pass 0 or 2 as the channel: the vector kernel takes blue for 0 and red for anything else, while
// this loop indexes the byte directly.
void ChromaRow(const uchar* bgra, int channel, float* out, int width) {
  for (int x = PlaneRowsAvx2() ? ChromaRowAvx2(bgra, channel, out, width) : 0; x < width; ++x)
    out[x] = float(bgra[4 * x + channel]) - Luma(bgra + 4 * x);
}

void DarkRow(const uchar* bgra, float* out, int width) {
  for (int x = PlaneRowsAvx2() ? DarkRowAvx2(bgra, out, width) : 0; x < width; ++x) {
    const uchar* p = bgra + 4 * x;
    out[x] = float(std::min({p[0], p[1], p[2]}));
  }
}

void RecombineRow(const float* luma, const float* cb, const float* cr, uchar* bgra, int width) {
  for (int x = PlaneRowsAvx2() ? RecombineRowAvx2(luma, cb, cr, bgra, width) : 0; x < width; ++x) {
    uchar* p = bgra + 4 * x;
    // Taken from the old bytes before they are overwritten below, since a missing cb or cr is
    // derived from them.
    const float y = Luma(p);
    const float b = luma[x] + (cb ? cb[x] : float(p[0]) - y);
    const float r = luma[x] + (cr ? cr[x] : float(p[2]) - y);
    // Solves the luma equation for green, so the new colour has the wanted luma before rounding.
    // With luma 100, cb 20 and cr 10, b is 120, r is 110 and g is (100 - 32.89 - 13.68) / 0.587,
    // about 91.
    const float g = (luma[x] - 0.299f * r - 0.114f * b) / 0.587f;
    p[0] = ToByte(b);
    p[1] = ToByte(g);
    p[2] = ToByte(r);
  }
}

// Works in place on the colour bytes and leaves alpha alone. The veil is read only when removing
// haze.
void DehazeRow(uchar* bgra, const float* veil, float strength, bool remove, int width) {
  const float h = 0.5f * strength;
  for (int x = PlaneRowsAvx2() ? DehazeRowAvx2(bgra, veil, strength, remove, width) : 0; x < width;
       ++x) {
    uchar* p = bgra + 4 * x;
    if (remove) {
      // The lower bound keeps the divisor away from zero and limits the stretch to 2.5 times. With
      // strength 1 and veil 120, t is 0.75, so a byte of 180 becomes (180 - 240) / 0.75 + 240 =
      // 160.
      const float t = std::clamp(1 - 0.5f * strength * veil[x] / 240, 0.4f, 1.0f);
      for (int c = 0; c < 3; ++c)
        p[c] = ToByte((float(p[c]) - HazeLevel) / t + HazeLevel);
    } else {
      // A plain mix towards the haze level: strength 0.4 gives h = 0.2, and a byte of 100 becomes
      // 80 + 48 = 128.
      for (int c = 0; c < 3; ++c)
        p[c] = ToByte(float(p[c]) * (1 - h) + HazeLevel * h);
    }
  }
}

// Adds back a share of the difference from the blur. With k 0.5, luma 100 and blur 80 the result
// is 110. Only the change is limited, so luma may leave 0..255 until RecombineRow clamps the
// bytes.
void TextureRow(float* luma, const float* blur, float k, int width) {
  for (int x = PlaneRowsAvx2() ? TextureRowAvx2(luma, blur, k, width) : 0; x < width; ++x)
    luma[x] += std::clamp(k * (luma[x] - blur[x]), -60.0f, 60.0f);
}

void ClarityRow(float* luma, const float* blur, float k, int width) {
  for (int x = PlaneRowsAvx2() ? ClarityRowAvx2(luma, blur, k, width) : 0; x < width; ++x) {
    // The weight 1 - m * m is 1 at mid-grey 128 and falls to 0 at 0 and 256; luma 64 gives m =
    // -0.5 and weight 0.75. Luma can lie outside that span, where the max with 0 stops the weight
    // from turning negative and reversing the effect.
    const float m = (luma[x] - 128) / 128;
    luma[x] += std::clamp(k * (luma[x] - blur[x]) * std::max(0.0f, 1 - m * m), -60.0f, 60.0f);
  }
}

void SharpenRow(float* luma, const float* blur, float amount, float masking, int width) {
  for (int x = PlaneRowsAvx2() ? SharpenRowAvx2(luma, blur, amount, masking, width) : 0; x < width;
       ++x) {
    const float d = luma[x] - blur[x];
    float edge = 1;
    // Small differences are left unsharpened and the effect fades in smoothly. With masking 4, a
    // difference up to 2 gives edge 0, 4 gives 0.5, and 6 or more gives 1. Zero masking skips
    // this, which also avoids dividing by it.
    if (masking > 0) {
      const float ad = std::abs(d);
      if (ad <= 0.5f * masking) {
        edge = 0;
      } else if (ad < 1.5f * masking) {
        const float t = (ad - 0.5f * masking) / masking;
        edge = t * t * (3 - 2 * t);
      }
    }
    luma[x] += std::clamp(amount * d * edge, -80.0f, 80.0f);
  }
}

// fRadius is declared before fKernel, so its default 0 is set before the kernel call receives it.
// Swapping the two declarations would apply that default after the call.
TGaussianBlur::TGaussianBlur(double sigma) : fKernel(GaussianKernel(sigma, fRadius)) {}

void TGaussianBlur::Horizontal(const TRowSource& source, TPlane& temp, int width,
                               int height) const {
  // Sized before the parallel part, so the threads only write their own rows and the storage does
  // not move under them.
  temp.resize(size_t(width) * size_t(height));
  const int taps = int(fKernel.size());
  ParallelForRows(height, [&](int first, int end) {
    // The padding buffer and its pointers belong to one range of rows, so ranges share no scratch.
    // The source itself is called from several threads at once.
    std::vector<float> padded(size_t(width) + 2 * size_t(fRadius));
    // Tap j of pixel x is padded[x + j]: the shifted rows make it the vertical pass's sum.
    std::vector<const float*> shifted(static_cast<size_t>(taps));
    for (int j = 0; j < taps; ++j)
      shifted[size_t(j)] = padded.data() + j;
    for (int y = first; y < end; ++y) {
      source(y, padded.data() + fRadius);
      PadEdges(padded.data(), fRadius, width);
      BlurColumn(shifted.data(), fKernel.data(), taps, temp.data() + size_t(y) * width, width);
    }
  });
}

// Horizontal must have filled temp with the same width and height. With radius 2, row 0 reads rows
// 0, 0, 0, 1 and 2. Keeping rows with the caller avoids an allocation per row and lets threads
// share this const object.
void TGaussianBlur::VerticalRow(const TPlane& temp, int width, int height, int y, float* out,
                                std::vector<const float*>& rows) const {
  const int taps = int(fKernel.size());
  rows.resize(size_t(taps));
  // Rows beyond the top and bottom repeat the edge rows.
  for (int j = 0; j < taps; ++j)
    rows[size_t(j)] = temp.data() + size_t(std::clamp(y + j - fRadius, 0, height - 1)) * width;
  BlurColumn(rows.data(), fKernel.data(), taps, out, width);
}

// Keeps references to the blur and the source, so both must outlive the ring. fShifted points into
// fPadded, which therefore is sized first and must not be resized later.
TGaussianBlur::TRing::TRing(const TGaussianBlur& blur, const TRowSource& source, int width,
                            int height)
    : fBlur(blur), fSource(source), fWidth(width), fHeight(height) {
  const size_t taps = blur.fKernel.size();
  fPadded.resize(size_t(width) + 2 * size_t(blur.fRadius));
  fSlots.resize(size_t(width) * taps);
  fShifted.resize(taps);
  for (size_t j = 0; j < taps; ++j)
    fShifted[j] = fPadded.data() + j;
  fRows.resize(taps);
}

float* TGaussianBlur::TRing::Slot(int j) {
  const int n = int(fBlur.fKernel.size());
  // The double modulo also maps negative rows into 0..n - 1: with n 5, row -2 goes to slot 3. Any
  // n consecutive rows get distinct slots.
  return fSlots.data() + size_t((j % n + n) % n) * fWidth;
}

void TGaussianBlur::TRing::Make(int j) {
  const int radius = fBlur.fRadius;
  // Only the read is clamped; the slot follows the unclamped j. Rows -1 and 0 hold the same values
  // in separate slots, so Row needs no special case at the edges.
  fSource(std::clamp(j, 0, fHeight - 1), fPadded.data() + radius);
  PadEdges(fPadded.data(), radius, fWidth);
  BlurColumn(fShifted.data(), fBlur.fKernel.data(), int(fShifted.size()), Slot(j), fWidth);
}

void TGaussianBlur::TRing::Row(int y, float* out) {
  const int radius = fBlur.fRadius, taps = int(fBlur.fKernel.size());
  // The ring holds the rows fNext - taps .. fNext - 1; a row whose neighbours are not among
  // them, or lie behind them, starts it afresh.
  if (!fStarted || y - radius < fNext - taps || y + radius < fNext - 1) fNext = y - radius;
  // After a jump ahead, rows that lie above the new window are skipped instead of made.
  fNext = std::max(fNext, y - radius);
  fStarted = true;
  for (; fNext <= y + radius; ++fNext)
    Make(fNext);
  for (int j = 0; j < taps; ++j)
    fRows[size_t(j)] = Slot(y - radius + j);
  BlurColumn(fRows.data(), fBlur.fKernel.data(), taps, out, fWidth);
}

TReducedBlur::TReducedBlur(double sigma, int width, int height)
    : fSigma(sigma), fWidth(width), fHeight(height), fFactor(int(std::floor(sigma / 3))) {
  // Leaves before the divisions below, which a factor of 0 would break. Otherwise sizes round up
  // so a partial block at the edge still gets a reduced pixel: sigma 10 gives factor 3, and width
  // 100 becomes 34.
  if (!Active()) return;
  fReducedW = (width + fFactor - 1) / fFactor;
  fReducedH = (height + fFactor - 1) / fFactor;
  fColumns = Taps(fFactor, width, fReducedW);
  fRows = Taps(fFactor, height, fReducedH);
}

TReducedBlur::TTaps TReducedBlur::Taps(int factor, int size, int reducedSize) {
  TTaps taps;
  taps.A.resize(size_t(size));
  taps.B.resize(size_t(size));
  taps.W.resize(size_t(size));
  for (int i = 0; i < size; ++i) {
    // Maps pixel centres to reduced pixel centres. With factor 4, pixel 5 gives f = 0.875, so A is
    // 0, B is 1 and W is 0.875. Pixel 0 gives -0.375: both indices clamp to 0, and the weight no
    // longer matters.
    const float f = (float(i) + 0.5f) / float(factor) - 0.5f;
    const int i0 = int(std::floor(f));
    taps.A[size_t(i)] = std::clamp(i0, 0, reducedSize - 1);
    taps.B[size_t(i)] = std::clamp(i0 + 1, 0, reducedSize - 1);
    taps.W[size_t(i)] = f - float(i0);
  }
  return taps;
}

void TReducedBlur::Build(const TRowSource& source) {
  const int factor = fFactor, width = fWidth, height = fHeight, reducedW = fReducedW;
  const float area = float(factor) * float(factor);
  // Columns past the right edge repeat the last one, as the block means count them.
  const int paddedW = reducedW * factor;
  TPlane reduced(size_t(reducedW) * size_t(fReducedH));
  ParallelForRows(fReducedH, [&](int first, int end) {
    std::vector<float> row(static_cast<size_t>(paddedW)), sums(static_cast<size_t>(reducedW));
    for (int ry = first; ry < end; ++ry) {
      std::fill(sums.begin(), sums.end(), 0.0f);
      for (int dy = 0; dy < factor; ++dy) {
        // Rows past the bottom repeat the last one, so each block sums factor * factor values and
        // dividing by the full area is right at the edges too.
        source(std::min(ry * factor + dy, height - 1), row.data());
        std::fill(row.begin() + width, row.end(), row[size_t(width) - 1]);
        // Every block sums its values in the same order; four blocks at a time keep four
        // independent sums in flight.
        int rx = 0;
        for (; rx + 4 <= reducedW; rx += 4) {
          const float* p = row.data() + size_t(rx) * factor;
          float s0 = sums[size_t(rx)], s1 = sums[size_t(rx) + 1], s2 = sums[size_t(rx) + 2],
                s3 = sums[size_t(rx) + 3];
          for (int dx = 0; dx < factor; ++dx) {
            s0 += p[dx];
            s1 += p[factor + dx];
            s2 += p[2 * factor + dx];
            s3 += p[3 * factor + dx];
          }
          sums[size_t(rx)] = s0, sums[size_t(rx) + 1] = s1, sums[size_t(rx) + 2] = s2,
          sums[size_t(rx) + 3] = s3;
        }
        for (; rx < reducedW; ++rx) {
          const float* p = row.data() + size_t(rx) * factor;
          float s = sums[size_t(rx)];
          for (int dx = 0; dx < factor; ++dx)
            s += p[dx];
          sums[size_t(rx)] = s;
        }
      }
      float* out = reduced.data() + size_t(ry) * reducedW;
      for (int rx = 0; rx < reducedW; ++rx)
        out[rx] = sums[size_t(rx)] / area;
    }
  });
  // Sigma is measured in reduced pixels here: sigma 10 with factor 3 becomes about 3.33.
  Blur(reduced, fBlurred, reducedW, fReducedH, fSigma / factor);
}

TReducedBlur::TRows::TRows(const TReducedBlur& blur) : fBlur(blur) {
  for (std::vector<float>& s : fSpread)
    s.resize(size_t(blur.fWidth));
}

// Returns a reduced row widened to full width, from a two-entry cache. keep names the other row
// the caller needs; its slot is not overwritten, so a pointer already returned for it stays good.
const float* TReducedBlur::TRows::Spread(int reducedRow, int keep) {
  for (int i = 0; i < 2; ++i)
    if (fSpreadRow[i] == reducedRow) return fSpread[i].data();
  const int slot = fSpreadRow[0] == keep ? 1 : 0;
  fSpreadRow[slot] = reducedRow;
  const float* src = fBlur.fBlurred.data() + size_t(reducedRow) * fBlur.fReducedW;
  const TTaps& c = fBlur.fColumns;
  float* out = fSpread[slot].data();
  const int width = fBlur.fWidth;
  for (int x = PlaneRowsAvx2() ? SpreadRowAvx2(src, c.A.data(), c.B.data(), c.W.data(), out, width)
                               : 0;
       x < width; ++x) {
    const float w = c.W[size_t(x)];
    out[x] = src[c.A[size_t(x)]] * (1 - w) + src[c.B[size_t(x)]] * w;
  }
  return out;
}

void TReducedBlur::TRows::Row(int y, float* out) {
  const TTaps& r = fBlur.fRows;
  const int a = r.A[size_t(y)], b = r.B[size_t(y)];
  // Moving from rows 0 and 1 to rows 1 and 2 reuses the spread of row 1 and replaces row 0. At the
  // edges a equals b, and both pointers are the same buffer.
  const float* top = Spread(a, b);
  const float* bottom = Spread(b, a);
  const float w = r.W[size_t(y)];
  const int width = fBlur.fWidth;
  for (int x = PlaneRowsAvx2() ? LerpRowAvx2(top, bottom, w, out, width) : 0; x < width; ++x)
    out[x] = top[x] * (1 - w) + bottom[x] * w;
}

TRowBlur::TRowBlur(double sigma, bool wide, int width, int height, TPlane& temp)
    : fWidth(width), fHeight(height), fReduced(wide ? sigma : 0, width, height), fTemp(temp) {
  if (!fReduced.Active()) fGaussian.emplace(sigma);
}

void TRowBlur::Build(const TRowSource& source, bool streamed) {
  // Cleared first so that a source from an earlier streamed build is not used again. Streaming
  // stores the address of the caller's function object, so a temporary must not be passed.
  fStreamed = nullptr;
  if (!fGaussian)
    fReduced.Build(source);
  else if (streamed)
    fStreamed = &source;
  else
    fGaussian->Horizontal(source, fTemp, fWidth, fHeight);
}

// The way of making rows is fixed here from the blur's state, so Build has to run before this
// object is constructed.
TRowBlur::TRows::TRows(const TRowBlur& blur) : fBlur(blur) {
  if (!blur.fGaussian)
    fReduced.emplace(blur.fReduced);
  else if (blur.fStreamed)
    fRing.emplace(*blur.fGaussian, *blur.fStreamed, blur.fWidth, blur.fHeight);
}

void TRowBlur::TRows::Row(int y, float* out) {
  if (fReduced)
    fReduced->Row(y, out);
  else if (fRing)
    fRing->Row(y, out);
  else
    fBlur.fGaussian->VerticalRow(fBlur.fTemp, fBlur.fWidth, fBlur.fHeight, y, out, fColumn);
}

// Weights each neighbour by distance and by difference in value, then averages. The source must
// not read from dest, or rows already filtered would feed later ones. rangeSigma must not be 0, as
// the table's first entry would be 0 / 0.
void BilateralRows(const TRowSource& source, TPlane& dest, int width, int height, int radius,
                   double rangeSigma) {
  const int n = 2 * radius + 1;
  const double spatialSigma = 0.6 * radius + 0.2;
  std::vector<float> spatial(size_t(n) * n);
  for (int j = -radius; j <= radius; ++j)
    for (int k = -radius; k <= radius; ++k)
      spatial[size_t(j + radius) * n + size_t(k + radius)] =
          float(std::exp(-double(j * j + k * k) / (2 * spatialSigma * spatialSigma)));
  float range[256];
  for (int t = 0; t < 256; ++t)
    range[t] = float(std::exp(-double(t) * t / (2 * rangeSigma * rangeSigma)));

  dest.resize(size_t(width) * size_t(height));
  ParallelForRows(height, [&](int first, int end) {
    // The n source rows around the current one, each padded with its edge values and kept in a
    // ring: row j (before clamping) lives in slot j mod n, so each is made once per range.
    const size_t paddedW = size_t(width) + 2 * size_t(radius);
    std::vector<float> ring(paddedW * size_t(n));
    const auto slot = [&](int j) { return ring.data() + size_t((j % n + n) % n) * paddedW; };
    const auto make = [&](int j) {
      float* row = slot(j);
      source(std::clamp(j, 0, height - 1), row + radius);
      PadEdges(row, radius, width);
    };
    // Makes all but the last row of the first window; the loop adds that one. With radius 2 and
    // first 10, rows 8 to 11 are made here and row 12 at y = 10. Each later row replaces the one
    // that has just left the window.
    for (int j = first - radius; j < first + radius; ++j)
      make(j);
    std::vector<const float*> rows(static_cast<size_t>(n));
    for (int y = first; y < end; ++y) {
      make(y + radius);
      for (int j = 0; j < n; ++j)
        rows[size_t(j)] = slot(y - radius + j) + radius;
      float* out = dest.data() + size_t(y) * width;
      for (int x = PlaneRowsAvx2()
                       ? BilateralRowAvx2(rows.data(), radius, spatial.data(), range, out, width)
                       : 0;
           x < width; ++x) {
        const float centre = rows[size_t(radius)][x];
        float sumW = 0, sumWV = 0;
        for (int j = 0; j < n; ++j) {
          const float* row = rows[size_t(j)] + x - radius;
          const float* spatialRow = spatial.data() + size_t(j) * n;
          for (int k = 0; k < n; ++k) {
            const float v = row[k];
            // The limit keeps the index inside the 256-entry table; larger differences share the
            // last weight. A difference of 3.4 uses entry 3.
            const int t = int(std::min(255.0f, std::nearbyint(std::abs(v - centre))));
            const float w = spatialRow[k] * range[t];
            sumW += w;
            sumWV += w * v;
          }
        }
        // The centre pixel has weight 1 in both tables, so for ordinary values the divisor is at
        // least 1.
        out[x] = sumWV / sumW;
      }
    }
  });
}
