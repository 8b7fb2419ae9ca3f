#pragma once

#include <QtGlobal>
#include <functional>
#include <optional>
#include <vector>

#include "engine/PlaneFilters.h"

// The plane filters in row pieces, shared by the filters and by the detail pass, which feeds them
// rows made on the fly from the picture's bytes and uses their rows as they come out instead of
// storing whole planes between steps. Each row function runs the vector kernels where they run and
// plain loops elsewhere, with the same values either way.

// Row y (width values) of a source into out.
using TRowSource = std::function<void(int y, float* out)>;
TRowSource PlaneRowSource(const TPlane& plane, int width);

// out[x] = sum of rows[j][x] * kernel[j], j = 0 .. taps - 1 in order.
void BlurColumn(const float* const* rows, const float* kernel, int taps, float* out, int width);

// Luminance and colour differences (channel 0 blue, 2 red) of BGRA bytes; the darkest channel.
void LumaRow(const uchar* bgra, float* out, int width);
void ChromaRow(const uchar* bgra, int channel, float* out, int width);
void DarkRow(const uchar* bgra, float* out, int width);
// B = luma + cb, R = luma + cr, G = (luma - 0.299 R - 0.114 B) / 0.587, each rounded (halves to
// even) and clamped into its byte; alpha stays. A null cb or cr is the one of the bytes as they
// are.
void RecombineRow(const float* luma, const float* cb, const float* cr, uchar* bgra, int width);
// The dehaze formula on the bytes with the veil, for amount > 0 (remove) or < 0.
void DehazeRow(uchar* bgra, const float* veil, float strength, bool remove, int width);

// luma += clamp(change, -limit, limit) for texture, clarity and sharpening.
void TextureRow(float* luma, const float* blur, float k, int width);
void ClarityRow(float* luma, const float* blur, float k, int width);
void SharpenRow(float* luma, const float* blur, float amount, float masking, int width);

// The separable Gaussian of Blur in two passes: the horizontal one over a whole source, the
// vertical one a row at a time, so its row can be used at once.
class TGaussianBlur {
 public:
  explicit TGaussianBlur(double sigma);
  // Every row of source through the kernel into temp (made width x height), rows in parallel.
  void Horizontal(const TRowSource& source, TPlane& temp, int width, int height) const;
  // Row y of the vertical pass over temp into out; rows is the caller's scratch.
  void VerticalRow(const TPlane& temp, int width, int height, int y, float* out,
                   std::vector<const float*>& rows) const;

  // The blur a row at a time with no whole horizontal pass, for one thread: the horizontal rows
  // around the current row live in a ring, each made from the source when first needed, so a run
  // of rows makes each once (and the rows just above the run once more). Nothing may write the
  // source while the rows are made.
  class TRing {
   public:
    TRing(const TGaussianBlur& blur, const TRowSource& source, int width, int height);
    void Row(int y, float* out);

   private:
    void Make(int j);  // the horizontal row of row j (clamped into the source) into its slot
    float* Slot(int j);
    const TGaussianBlur& fBlur;
    const TRowSource& fSource;
    int fWidth, fHeight, fNext = 0;
    bool fStarted = false;
    std::vector<float> fPadded, fSlots;
    std::vector<const float*> fShifted, fRows;
  };

 private:
  int fRadius = 0;
  std::vector<float> fKernel;
};

// BlurLarge's wide Gaussian: a reduced copy blurred, then enlarged a row at a time.
class TReducedBlur {
 public:
  // Inactive when the reduction factor floor(sigma / 3) is below 2: the plain Blur then applies.
  TReducedBlur(double sigma, int width, int height);
  bool Active() const { return fFactor >= 2; }
  // Reduces the source by block means and blurs the reduced plane (rows in parallel).
  void Build(const TRowSource& source);

  // Rows of the enlargement, for one thread: each reduced row is spread to full width once for
  // a run of rows.
  class TRows {
   public:
    explicit TRows(const TReducedBlur& blur);
    void Row(int y, float* out);

   private:
    const float* Spread(int reducedRow, int keep);
    const TReducedBlur& fBlur;
    std::vector<float> fSpread[2];
    int fSpreadRow[2] = {-1, -1};
  };

 private:
  struct TTaps {
    std::vector<int> A, B;
    std::vector<float> W;
  };
  static TTaps Taps(int factor, int size, int reducedSize);

  double fSigma;
  int fWidth, fHeight, fFactor, fReducedW = 0, fReducedH = 0;
  TPlane fBlurred;
  TTaps fColumns, fRows;
};

// A blur made of a whole source and then handed out a row at a time: the Gaussian of Blur, or
// with wide set the one of BlurLarge (the Gaussian too where BlurLarge takes it).
class TRowBlur {
 public:
  // temp holds the Gaussian's horizontal pass; it may serve one blur after another.
  TRowBlur(double sigma, bool wide, int width, int height, TPlane& temp);
  // Blurs the whole source (rows in parallel). Streamed, the Gaussian keeps no horizontal pass:
  // each thread makes the rows it needs from the source, which must then stay as it is, and
  // alive, while rows are handed out.
  void Build(const TRowSource& source, bool streamed = false);

  // Rows of the blur, for one thread.
  class TRows {
   public:
    explicit TRows(const TRowBlur& blur);
    void Row(int y, float* out);

   private:
    const TRowBlur& fBlur;
    std::optional<TReducedBlur::TRows> fReduced;
    std::optional<TGaussianBlur::TRing> fRing;
    std::vector<const float*> fColumn;
  };

 private:
  int fWidth, fHeight;
  const TRowSource* fStreamed = nullptr;
  TReducedBlur fReduced;
  std::optional<TGaussianBlur> fGaussian;
  TPlane& fTemp;
};

// The bilateral filter of Bilateral, reading its source a row at a time, into dest (made width x
// height), rows in parallel.
void BilateralRows(const TRowSource& source, TPlane& dest, int width, int height, int radius,
                   double rangeSigma);
