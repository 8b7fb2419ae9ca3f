/*
 * Checks a LibRaw bitmap's header against its byte count before callers read pixels, and finds a
 * JPEG's size by walking its marker segments without decoding.
 */
#include "photo/RawImage.h"

TRawProcessedImage::TRawProcessedImage(const TLibRawApi& api, libraw_processed_image_t* image)
    : fApi(api), fImage(image) {
  if (!IsBitmap()) return;
  // The pixel loops of our callers trust these figures, so they must describe the data exactly.
  const bool shapeOk = Width() > 0 && Height() > 0 && Colors() >= 1 && Colors() <= 4 &&
                       (Bits() == 8 || Bits() == 16);
  const quint64 needed = quint64(Width()) * quint64(Height()) * quint64(Colors()) * (Bits() / 8);
  if (!shapeOk || needed > DataSize()) {
    // The destructor does not run when a constructor throws, so the buffer is freed here.
    fApi.libraw_dcraw_clear_mem(fImage);
    throw ERawError(LIBRAW_DATA_ERROR,
                    QStringLiteral("LibRaw returned a bitmap whose size does not match its data"));
  }
}

TRawProcessedImage::~TRawProcessedImage() {
  fApi.libraw_dcraw_clear_mem(fImage);
}

bool JpegSize(const unsigned char* data, qint64 size, int& width, int& height) {
  width = 0;
  height = 0;
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
  qint64 i = 2;
  while (i + 4 <= size) {
    if (data[i] != 0xFF) {
      ++i;
      continue;
    }
    const unsigned char marker = data[i + 1];
    if (marker == 0xFF) {
      ++i;  // a fill byte
    } else if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
      i += 2;  // markers without a length
    } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
               marker != 0xCC) {
      // Marker, length and precision take 5 bytes, then height and width 2 each, high byte first:
      // 0x01 0x90 gives 400.
      if (i + 9 > size) return false;
      height = (data[i + 5] << 8) | data[i + 6];
      width = (data[i + 7] << 8) | data[i + 8];
      return width > 0 && height > 0;
    } else {
      // The stored length counts its own two bytes but not the marker; even a length of 0 advances
      // by 2, so the loop ends.
      i += 2 + ((data[i + 2] << 8) | data[i + 3]);
    }
  }
  return false;
}
