#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <cstdint>
#include <functional>

#include "export/ExportImage.h"

// Pictures and devices the file-writer tests share.

// A bitmap whose samples vary in every channel, row and column, with left neighbours both smaller
// and larger, so every filter and difference has work to do.
inline TExportBitmap PatternBitmap(int width, int height, int bits) {
  TExportBitmap bitmap = NewExportBitmap(width, height, bits);
  auto* bytes = reinterpret_cast<unsigned char*>(bitmap.Pixels.data());
  const int samples = width * height * 3;
  for (int i = 0; i < samples; ++i) {
    const int x = (i / 3) % width, y = (i / 3) / width, c = i % 3;
    const std::uint32_t value =
        std::uint32_t(x * 37 + y * 101 + c * 71 + (x * y) % 13) * 2654435761u;
    if (bits == 8) {
      bytes[i] = static_cast<unsigned char>((x + c) % 7 == 0 ? value >> 24 : x * 3 + y + c * 50);
    } else {
      const auto sample =
          std::uint16_t((x + c) % 7 == 0 ? value >> 16 : x * 300 + y * 7 + c * 9000);
      bytes[2 * i] = static_cast<unsigned char>(sample);
      bytes[2 * i + 1] = static_cast<unsigned char>(sample >> 8);
    }
  }
  return bitmap;
}

// Sample c of pixel (x, y) as the bitmap holds it.
inline int SampleAt(const TExportBitmap& bitmap, int x, int y, int c) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(bitmap.Pixels.constData());
  const qsizetype at = (qsizetype(y) * bitmap.Width + x) * 3 + c;
  return bitmap.Bits == 8 ? bytes[at] : bytes[2 * at] | bytes[2 * at + 1] << 8;
}

// A device that takes the first limit bytes and then refuses every write, as a full disk does.
class TFullDevice : public QIODevice {
 public:
  explicit TFullDevice(qint64 limit) : fLimit(limit) { open(QIODevice::WriteOnly); }
  QByteArray Written;

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    if (Written.size() + size > fLimit) {
      setErrorString(QStringLiteral("No space left on device"));
      return -1;
    }
    Written.append(data, size);
    return size;
  }

 private:
  qint64 fLimit;
};

// What a writer puts into a memory buffer.
inline QByteArray Encoded(const std::function<void(QIODevice&)>& write) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  write(buffer);
  return buffer.data();
}
