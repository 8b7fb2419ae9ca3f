/*
 * Accepts a bitmap only if its byte array exactly fits three samples per pixel; an overflowing
 * size counts as a mismatch.
 */
#include "export/BitmapShape.h"

bool BitmapIsWhole(const TExportBitmap& bitmap) {
  if (bitmap.Width <= 0 || bitmap.Height <= 0 || (bitmap.Bits != 8 && bitmap.Bits != 16))
    return false;
  qsizetype bytes = 0;
  return !__builtin_mul_overflow(qsizetype(bitmap.Width) * bitmap.Height, 3 * (bitmap.Bits / 8),
                                 &bytes) &&
         bytes == bitmap.Pixels.size();
}
