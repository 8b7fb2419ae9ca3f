#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "core/KelvoError.h"
#include "core/TextFold.h"

// Bounds-checked reads from the bytes of a photo file. Positions are 0-based and 64-bit, and every
// check is written so that position + count cannot overflow. A read outside the bytes raises
// ERangeError; the metadata readers catch it and keep what they read before it.

class ERangeError : public EKelvoError {
 public:
  using EKelvoError::EKelvoError;
};

// True when count bytes from pos lie inside size bytes (negative pos or count never do).
inline bool BytesInRange(qint64 size, qint64 pos, qint64 count) {
  return pos >= 0 && count >= 0 && pos <= size && count <= size - pos;
}

// Raises ERangeError unless count bytes from pos lie inside the bytes.
void CheckRange(const QByteArray& bytes, qint64 pos, qint64 count);

// Big-endian unsigned numbers.
quint16 BigU16(const QByteArray& bytes, qint64 pos);
quint32 BigU32(const QByteArray& bytes, qint64 pos);

// One character per byte, the code equal to the byte (ISO 8859-1).
QString Latin1(const QByteArray& bytes, qint64 start, qint64 count);

// Text from a photo file: UTF-8 when the bytes are valid UTF-8 and hold no encoded U+FFFD,
// otherwise one character per byte. Empty for no bytes.
QString DecodeText(const QByteArray& bytes);

// True when the bytes hold the prefix at start; false when too few bytes remain.
bool HasPrefix(const QByteArray& bytes, qint64 start, QByteArrayView prefix);

// The four bytes at start as ISO 8859-1 text, trimmed (TrimText); empty when fewer than four
// bytes remain.
QString Sig4(const QByteArray& bytes, qint64 start);

