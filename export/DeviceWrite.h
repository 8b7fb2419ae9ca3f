#pragma once

#include <QByteArray>
#include <QIODevice>

// Qt devices report a failed write only by their return value; the file writers go through here so
// that a full disk or a closed stream raises EInOutError with the device's own text.
void WriteAll(QIODevice& device, const char* data, qint64 size);
inline void WriteAll(QIODevice& device, const QByteArray& bytes) {
  WriteAll(device, bytes.constData(), bytes.size());
}
