#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>

#include "photo/LibRaw.h"

// LibRaw's failure: its (negative) error code and text, or one of our own codes below.
class ERawError : public EKelvoError {
 public:
  ERawError(int code, const QString& message) : EKelvoError(message), fCode(code) {}
  int Code() const { return fCode; }
  // A decode stopped through a cancel token; callers drop it without a message.
  bool IsCancellation() const { return fCode == RawCancelledCode; }

  static constexpr int RawCancelledCode = -100010;  // LibRaw's LIBRAW_CANCELLED_BY_CALLBACK

 private:
  int fCode;
};

// Polled by LibRaw's progress callback on the decoding thread; Cancel comes from any thread and is
// never undone. One token per request or job.
class TRawCancelToken {
 public:
  void Cancel() { fCancelled.store(true, std::memory_order_relaxed); }
  bool GetCancelled() const { return fCancelled.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> fCancelled{false};
};
using IRawCancelToken = std::shared_ptr<TRawCancelToken>;

// One image LibRaw handed back: JPEG bytes or an interleaved bitmap (top row first, 16-bit samples
// in the machine's byte order). Owns LibRaw's buffer and frees it through LibRaw, so it stays
// valid after its file is closed; callers may wrap its pixels without copying them.
class TRawProcessedImage {
 public:
  // Takes ownership. A bitmap whose header promises more pixels than its data holds is freed and
  // refused with ERawError, so no caller ever walks past LibRaw's buffer.
  TRawProcessedImage(const TLibRawApi& api, libraw_processed_image_t* image);
  ~TRawProcessedImage();
  TRawProcessedImage(const TRawProcessedImage&) = delete;
  TRawProcessedImage& operator=(const TRawProcessedImage&) = delete;

  // The bytes after LibRaw's header: DataSize() of them.
  const unsigned char* Data() const { return fImage->data; }
  unsigned char* Data() { return fImage->data; }
  bool IsJpeg() const { return fImage->type == LIBRAW_IMAGE_JPEG; }
  bool IsBitmap() const { return fImage->type == LIBRAW_IMAGE_BITMAP; }
  int Width() const { return fImage->width; }
  int Height() const { return fImage->height; }
  int Colors() const { return fImage->colors; }
  int Bits() const { return fImage->bits; }
  quint32 DataSize() const { return fImage->data_size; }

 private:
  const TLibRawApi& fApi;
  libraw_processed_image_t* fImage;
};

// The size of a JPEG from its first frame header; false when there is none or it is cut off.
bool JpegSize(const unsigned char* data, qint64 size, int& width, int& height);
