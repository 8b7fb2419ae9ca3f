#pragma once

#include <QtGlobal>
#include <memory>

#include "core/KelvoError.h"

// The one kind of picture the develop engine works on: 16-bit linear RGB in the working space
// (ProPhoto primaries, D50), immutable once handed on and shared by reference.
//
// Layout: interleaved R, G, B samples, rows top to bottom with nothing between them; channel c of
// pixel (x, y) is sample (y * Width + x) * 3 + c. A sample v stands for the linear value v / 65535.
//
// Every image of a photo carries the size of the photo's full-resolution develop as its native
// size, whatever its own size, so positions stored in native pixels apply to all of them; Scale
// relates the image's own pixels to native ones.
class TLinearImage;
using ILinearImage = std::shared_ptr<const TLinearImage>;

// A size computation that does not fit.
class EIntOverflow : public EKelvoError {
 public:
  EIntOverflow() : EKelvoError(QStringLiteral("Integer overflow")) {}
};

class TLinearImage {
 public:
  // Allocates width x height x 3 samples that the image owns. The samples are not initialised: the
  // caller fills every one before handing the image on. Raises EIntOverflow when the size does not
  // fit, EKelvoError for a negative size and std::bad_alloc when memory runs out.
  static std::shared_ptr<TLinearImage> Create(int width, int height, int nativeWidth,
                                              int nativeHeight);
  // Wraps a buffer laid out as above without copying it. The image never frees the buffer; it
  // releases owner (which keeps the buffer alive, such as the decoder's result) when it goes.
  // A buffer is required unless the image is empty.
  static std::shared_ptr<TLinearImage> CreateExternal(int width, int height, int nativeWidth,
                                                      int nativeHeight, quint16* pixels,
                                                      std::shared_ptr<void> owner);

  TLinearImage(const TLinearImage&) = delete;
  TLinearImage& operator=(const TLinearImage&) = delete;
  ~TLinearImage();

  int Width() const { return fWidth; }
  int Height() const { return fHeight; }
  // 0 or less when the image has no native size.
  int NativeWidth() const { return fNativeWidth; }
  int NativeHeight() const { return fNativeHeight; }
  // Width / NativeWidth, or 1 without a native width. The height is taken to scale the same way.
  double Scale() const;
  const quint16* Pixels() const { return fPixels; }
  // For the code that creates the image, until it hands the image on.
  quint16* Pixels() { return fPixels; }
  // Width * Height * 6: the size of the sample buffer.
  qint64 Bytes() const { return qint64(fWidth) * fHeight * 6; }

 private:
  TLinearImage(int width, int height, int nativeWidth, int nativeHeight, quint16* pixels,
               bool ownMemory, std::shared_ptr<void> owner);

  int fWidth;
  int fHeight;
  int fNativeWidth;
  int fNativeHeight;
  quint16* fPixels;
  bool fOwnMemory;
  std::shared_ptr<void> fOwner;
};

// A new image of half the size ((W + 1) / 2 by (H + 1) / 2) with the source's native size: each
// sample is the rounded mean of a 2 x 2 block, the last column and row counted twice when the size
// is odd. Rows are computed in parallel; the call returns when all are done. No source, no image.
ILinearImage ShrinkByTwo(const ILinearImage& source);
