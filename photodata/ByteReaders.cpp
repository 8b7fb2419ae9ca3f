/*
 * Reads numbers, text and signatures out of a byte array, testing the range before touching the
 * data. The number readers and Latin1 raise ERangeError through CheckRange, while HasPrefix and
 * Sig4 answer false or empty instead.
 */
#include "photodata/ByteReaders.h"

#include <QStringDecoder>

void CheckRange(const QByteArray& bytes, qint64 pos, qint64 count) {
  if (!BytesInRange(bytes.size(), pos, count))
    throw ERangeError(QStringLiteral("Read of %1 bytes at %2 outside %3 bytes")
                          .arg(count)
                          .arg(pos)
                          .arg(bytes.size()));
}

quint16 BigU16(const QByteArray& bytes, qint64 pos) {
  CheckRange(bytes, pos, 2);
  // Read as unsigned, because a plain char of 0x80 or more may be negative and would spoil the
  // combined value.
  const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + pos;
  return quint16((p[0] << 8) | p[1]);
}

quint32 BigU32(const QByteArray& bytes, qint64 pos) {
  CheckRange(bytes, pos, 4);
  const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + pos;
  // Widening before the shift keeps a first byte of 0x80 or more out of the sign bit of an int.
  return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

QString Latin1(const QByteArray& bytes, qint64 start, qint64 count) {
  CheckRange(bytes, start, count);
  return QString::fromLatin1(bytes.constData() + start, count);
}

QString DecodeText(const QByteArray& bytes) {
  if (bytes.isEmpty()) return {};
  // Stateless: a sequence cut off at the end is an error, not state kept for more bytes.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The conversion to QString runs the decoder, so hasError has a meaning only after it.
  QString text = decoder.decode(bytes);
  if (decoder.hasError() || text.contains(QChar::ReplacementCharacter))
    return QString::fromLatin1(bytes);
  return text;
}

bool HasPrefix(const QByteArray& bytes, qint64 start, QByteArrayView prefix) {
  if (!BytesInRange(bytes.size(), start, prefix.size())) return false;
  return QByteArrayView(bytes.constData() + start, prefix.size()) == prefix;
}

QString Sig4(const QByteArray& bytes, qint64 start) {
  if (!BytesInRange(bytes.size(), start, 4)) return {};
  return TrimText(Latin1(bytes, start, 4));
}

