#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

#include "engine/DetailFilters.h"

struct TGlFunctions;

// The detail pass of the view on the card: dehaze, colour and luminance noise reduction, texture,
// clarity and sharpening as full-screen passes over the 8-bit frame the view shader has drawn,
// computing what ApplyDetail computes on the same bytes (same order, conditions, radii and
// strengths, single-precision sums in the same order). Planes of luminance and colour difference
// stay on the card in 0..255 units as floats; only the final picture is rounded to bytes.
// Main thread only, with the renderer's context current.

// The detail shader source: one vertex stage and one fragment entry per pass kind, picked by the
// macro KELVO_ENTRY.
extern const char* const GpuDetailShaderSource;

enum TPassKind {
  pkMin,
  pkPlanes,
  pkBlur,
  pkDown,
  pkBilateral,
  pkTexture,
  pkClarity,
  pkSharp,
  pkDehaze,
  pkFinal,
  PassKindCount
};

inline constexpr int KernelFloats = 96;
inline constexpr int MaxKernelRadius = 47;
// Luminance noise reduction runs only from this view zoom on.
inline constexpr double NoiseLumMinZoom = 0.4;
// More pool slots than this at the start of a frame drop those of other sizes.
inline constexpr int MaxPoolSlots = 24;

// The uniform block PassData (std140) of every pass.
struct TPassCB {
  int32_t TargetW = 0;
  int32_t TargetH = 0;
  int32_t SrcW = 0;  // size of T0: reads are clamped to it
  int32_t SrcH = 0;
  int32_t I0 = 0;  // radius (blur, bilateral) or factor (down, and the blur read from T1)
  int32_t I1 = 0;  // blur direction x, or the shrunk width of T1
  int32_t I2 = 0;  // blur direction y, or the shrunk height of T1
  int32_t I3 = 0;  // dehaze: 1 takes a veil out, 0 puts one in
  float F0 = 0;    // pass strengths
  float F1 = 0;
  float F2 = 0;  // F2 to F7 are read by no pass
  float F3 = 0;
  float F4 = 0;
  float F5 = 0;
  float F6 = 0;
  float F7 = 0;
  float Kernel[KernelFloats] = {};  // Gaussian weights from -radius to +radius
};
static_assert(std::is_standard_layout_v<TPassCB> && sizeof(TPassCB) == 448);
static_assert(offsetof(TPassCB, I3) == 28 && offsetof(TPassCB, F0) == 32 &&
              offsetof(TPassCB, Kernel) == 64);

// The kernel of the processor's Blur for sigma (the same floats), radius ceil(3 sigma) within 1 and
// MaxKernelRadius; the rest of Kernel is 0. Answers the radius.
int FillKernel(TPassCB& cb, double sigma);

class TGpuDetail {
 public:
  // Asked with "detail slot" before a slot is made; a code other than 0 makes that slot fail.
  using TFault = std::function<quint32(QStringView step)>;

  // source replaces GpuDetailShaderSource when not empty. Nothing is made until Init.
  TGpuDetail(const TGlFunctions& gl, QByteArray source = {}, TFault fault = {});
  ~TGpuDetail();
  TGpuDetail(const TGpuDetail&) = delete;
  TGpuDetail& operator=(const TGpuDetail&) = delete;

  // Compiles the ten programs and makes the constant buffer; false with Error set at the first
  // failure.
  bool Init();
  // Runs the filters on base (an RGBA8 texture of w x h) for settings and the view zoom. True with
  // result the filtered frame: base itself when no filter ran, else a texture of the object's own,
  // valid until the next Apply. False when a texture or a pass failed; every slot is free again.
  bool Apply(unsigned base, int w, int h, const TDetailSettings& settings, double zoom,
             unsigned& result);
  // Frees the pool and both picture slots.
  void Clear();
  const QString& Error() const { return fError; }

  // For tests: the program of a pass kind (0 before Init), the pool's size and the busy slots.
  unsigned Program(TPassKind kind) const { return fPrograms[kind]; }
  int PoolSize() const { return int(fSlots.size()); }
  int BusySlots() const;
  // The passes the last Apply ran, in order, with their target size and I0.
  struct TPassRecord {
    TPassKind Kind;
    int W, H, I0;
  };
  const std::vector<TPassRecord>& LastPasses() const { return fLastPasses; }

 private:
  // One framebuffer texture.
  struct TSlot {
    unsigned Texture = 0;
    int W = 0;
    int H = 0;
    unsigned Format = 0;
    bool Busy = false;
  };
  // A blurred plane: full size (Factor 1) or shrunk by Factor to SmallW x SmallH.
  struct TBlurRef {
    int Slot = -1;
    int Factor = 1;
    int SmallW = 0;
    int SmallH = 0;
  };

  bool MakeSlot(TSlot& slot, unsigned format, int w, int h);
  void FreeSlot(TSlot& slot);
  int Acquire(unsigned format, int w, int h);
  void Release(int& index);
  bool Bgra(int which, int w, int h);
  void Prune(int w, int h);
  bool RunPass(TPassKind kind, const TPassCB& cb, unsigned t0, unsigned t1, unsigned target0,
               unsigned target1, int w, int h);
  int Blur(int source, double sigma, unsigned format);
  bool BlurLarge(int source, double sigma, TBlurRef& ref);
  // One pass that reads a plane and a blur reference into a new one-float slot, which replaces
  // the plane.
  bool Adjust(TPassKind kind, TPassCB cb, int& plane, TBlurRef& ref);
  bool Filters(unsigned base, int w, int h, const TDetailSettings& s, double zoom, unsigned& result,
               int& y, int& cbcr, int& minimum, TBlurRef& ref);
  unsigned Tex(int index) const { return fSlots[size_t(index)].Texture; }

  const TGlFunctions& fGl;
  QByteArray fSource;
  TFault fFault;
  unsigned fPrograms[PassKindCount] = {};
  unsigned fConstants = 0;
  unsigned fFramebuffer = 0;
  unsigned fVertexArray = 0;
  std::vector<TSlot> fSlots;
  TSlot fBgra[2];
  QString fError;
  std::vector<TPassRecord> fLastPasses;
};
