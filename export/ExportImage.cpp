#include "export/ExportImage.h"

#include "engine/LinearImage.h"
#include "engine/PlaneFilters.h"

TExportBitmap UnsetExportBitmap(std::int32_t width, std::int32_t height, std::int32_t bits) {
  // Unchecked, such arguments would give a record whose Pixels do not match its size.
  if (width < 0 || height < 0 || (bits != 8 && bits != 16))
    throw EArgumentError(QStringLiteral("Export bitmap of %1 x %2 pixels at %3 bits")
                             .arg(width)
                             .arg(height)
                             .arg(bits));
  std::int64_t samples = 0, bytes = 0;
  if (__builtin_mul_overflow(std::int64_t(width) * height, std::int64_t(3), &samples) ||
      __builtin_mul_overflow(samples, std::int64_t(bits / 8), &bytes))
    throw EIntOverflow();
  TExportBitmap bitmap;
  bitmap.Width = width;
  bitmap.Height = height;
  bitmap.Bits = bits;
  bitmap.Pixels = QByteArray(qsizetype(bytes), Qt::Uninitialized);
  // Every sample is written on the pool threads; small pages would cost tens of thousands of
  // faults there and as many frees when the picture goes.
  AdviseHugePages(bitmap.Pixels.data(), size_t(bytes));
  return bitmap;
}

TExportBitmap NewExportBitmap(std::int32_t width, std::int32_t height, std::int32_t bits) {
  TExportBitmap bitmap = UnsetExportBitmap(width, height, bits);
  bitmap.Pixels.fill('\0');
  return bitmap;
}
