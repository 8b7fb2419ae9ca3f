#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "photodata/ByteSource.h"
#include "photodata/Metadata.h"
#include "photodata/TagValue.h"

// The TIFF directory parser: walks IFD0 with its Exif, GPS and interoperability directories (or
// one maker-note directory) into display rows, and keeps the IPTC block, the ICC profile and the
// maker note it meets for the readers of those. Offsets are relative to a base position of the
// source; nothing at or past base + limit is read. Damage ends the walk of its directory and keeps
// the rows added before it.

enum TMakerFamily { mfFujifilm, mfNikon };

inline constexpr int MaxIfdDepth = 4;  // IFD0 is level 0
inline constexpr int MaxIfdEntries = 2000;
inline constexpr qint64 MaxValueBytes = 1048576;
inline constexpr int MaxRows = 1500;  // per section
// Longer value texts are cut: one entry's megabyte of text would otherwise become one row.
inline constexpr qsizetype MaxRowText = 8192;

class TTiffParser {
 public:
  TTiffParser(TByteSource& source, qint64 base, qint64 limit, TMetaSection& rows);

  TMakerFamily MakerFamily() const { return fFamily; }
  void SetMakerFamily(TMakerFamily family) { fFamily = family; }
  const QByteArray& Iptc() const { return fIptc; }
  const QByteArray& Icc() const { return fIcc; }
  const QByteArray& MakerNote() const { return fMaker; }
  const QString& Make() const { return fMake; }

  // count bytes at base + position; false, with empty bytes, outside the limit or the source.
  bool Fetch(qint64 position, qint64 count, QByteArray& bytes);
  // Unsigned numbers in the parser's byte order; ERangeError outside the bytes.
  quint16 U16(const QByteArray& bytes, qint64 position) const;
  quint32 U32(const QByteArray& bytes, qint64 position) const;

  // Reads the TIFF header at offset 0 and walks IFD0 and its sub-directories; false when the
  // header is not recognised.
  bool Parse();
  // Walks one maker-note directory at offset in the given byte order.
  void ParseMaker(qint64 offset, bool bigEndian);
  // Reads a TIFF header of its own at offset 0 and walks its first directory as a maker note.
  void ParseMakerTiff(TMakerFamily family);

 private:
  bool ReadHeader(bool makerNote, qint64& firstIfd);
  void ParseIfd(qint64 offset, TIfdKind kind, int level);
  // The entries of one directory; remembers the sub-directory offsets met (Exif, GPS, interop).
  void ParseIfdEntries(const QByteArray& entries, int count, TIfdKind kind, qint64 subIfds[3]);
  bool ReadValue(const QByteArray& entries, qint64 entry, int type, qint64 count, TTagValue& value,
                 QByteArray& raw);
  void AddRow(const QString& name, const QString& text);

  TByteSource& fSource;
  qint64 fBase;
  qint64 fLimit;
  bool fBig = false;
  TMetaSection& fRows;
  QString fMake;
  std::vector<qint64> fVisited;
  QByteArray fIptc, fIcc, fMaker;
  TMakerFamily fFamily = mfFujifilm;
};
