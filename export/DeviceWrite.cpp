/*
 * Turns a failed or short write into an exception carrying the device's error text, or a fixed
 * fallback.
 */
#include "export/DeviceWrite.h"

#include "core/KelvoError.h"

void WriteAll(QIODevice& device, const char* data, qint64 size) {
  if (size <= 0) return;
  if (device.write(data, size) != size) {
    const QString text = device.errorString();
    throw EInOutError(text.isEmpty() ? QStringLiteral("Write failed") : text);
  }
}
