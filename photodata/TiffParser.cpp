/*
 * Walks TIFF directories in a byte source and adds a display row for each entry that yields a text
 * within the limits. The public parse methods settle the byte order, ParseIfd fetches the entries
 * of one directory, and ParseIfdEntries decodes them through ReadValue and hands them to the
 * formatter for their kind. Sub-directories are read only after the directory that names them, so
 * the camera make from IFD0 is known when the Exif maker note is reached. The byte order and the
 * list of visited offsets belong to the object and carry over from one parse call to the next.
 */
#include "photodata/TiffParser.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "photodata/ByteReaders.h"
#include "photodata/ExifTags.h"
#include "photodata/ExifValueText.h"
#include "photodata/FujiNote.h"
#include "photodata/IptcReader.h"
#include "photodata/NikonNote.h"

namespace {

// Byte size of TIFF field types 0 to 12 (TIFF 6.0): BYTE, ASCII, SHORT, LONG, RATIONAL, SBYTE,
// UNDEFINED, SSHORT, SLONG, SRATIONAL, FLOAT, DOUBLE.
constexpr std::array<qint64, 13> TypeSizes = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};

// The first three tags hold the offset of another directory; the others hold data that is kept or
// used while walking.
constexpr quint16 ExifIfdTag = 0x8769;
constexpr quint16 GpsIfdTag = 0x8825;
constexpr quint16 InteropIfdTag = 0xA005;
constexpr quint16 IptcTag = 0x83BB;
constexpr quint16 IccTag = 0x8773;
constexpr quint16 PhotoshopTag = 0x8649;
constexpr quint16 MakeTag = 0x010F;
constexpr quint16 MakerNoteTag = 0x927C;

// An ASCII value: the parts between NUL bytes, trimmed, empty ones dropped, joined by ", ".
QString AsciiText(QByteArray bytes) {
  while (!bytes.isEmpty() && bytes.back() == '\0')
    bytes.chop(1);
  QStringList parts;
  for (const QString& part : DecodeText(bytes).split(QChar(0))) {
    const QString trimmed = TrimText(part);
    if (!trimmed.isEmpty()) parts << trimmed;
  }
  return parts.join(QLatin1String(", "));
}

}  // namespace

// The source and the rows are held by reference and must outlive the parser. limit is a length
// counted from base, not a position in the source.
TTiffParser::TTiffParser(TByteSource& source, qint64 base, qint64 limit, TMetaSection& rows)
    : fSource(source), fBase(base), fLimit(limit), fRows(rows) {}

bool TTiffParser::Fetch(qint64 position, qint64 count, QByteArray& bytes) {
  bytes.clear();
  // The check is made on the position relative to base, before base is added, so an offset found
  // in the data cannot lead outside the block given to this parser.
  if (!BytesInRange(fLimit, position, count)) return false;
  if (count == 0) return true;
  return fSource.Read(fBase + position, count, bytes);
}

quint16 TTiffParser::U16(const QByteArray& bytes, qint64 position) const {
  // The error raised here is what carries damage out of the decoding loops to the catch blocks of
  // the directory walk.
  CheckRange(bytes, position, 2);
  const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + position;
  return fBig ? quint16((p[0] << 8) | p[1]) : quint16((p[1] << 8) | p[0]);
}

quint32 TTiffParser::U32(const QByteArray& bytes, qint64 position) const {
  CheckRange(bytes, position, 4);
  const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + position;
  // Each byte is widened to quint32 first: shifted as a plain int, a high byte of 128 or more
  // would reach the sign bit.
  return fBig ? (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]
              : (quint32(p[3]) << 24) | (quint32(p[2]) << 16) | (quint32(p[1]) << 8) | p[0];
}

bool TTiffParser::ReadHeader(bool makerNote, qint64& firstIfd) {
  QByteArray header;
  if (!Fetch(0, 8, header)) return false;
  if (HasPrefix(header, 0, "II"))
    fBig = false;
  else if (HasPrefix(header, 0, "MM"))
    fBig = true;
  else
    return false;
  // 85 and 0x4F52 mark the TIFF variants of some RAW formats (Panasonic, Olympus).
  const quint16 magic = U16(header, 2);
  // fBig must be set before the magic number is read. A maker note's own header passes only with
  // 42.
  if (magic != 42 && (makerNote || (magic != 85 && magic != 0x4F52))) return false;
  firstIfd = U32(header, 4);
  return true;
}

bool TTiffParser::Parse() {
  qint64 firstIfd = 0;
  if (!ReadHeader(false, firstIfd)) return false;
  try {
    ParseIfd(firstIfd, ikMain, 0);
  } catch (const std::exception&) {
    // Damage ends the walk; the rows added before it stay.
  }
  return true;
}

void TTiffParser::ParseMaker(qint64 offset, bool bigEndian) {
  // Such a directory has no header to tell its byte order, so the caller supplies it. The family
  // is the one set earlier, or Fujifilm by default.
  fBig = bigEndian;
  try {
    ParseIfd(offset, ikMaker, 1);
  } catch (const std::exception&) {
  }
}

void TTiffParser::ParseMakerTiff(TMakerFamily family) {
  // Set before the walk, since the family selects the tag names and value formatter. The byte
  // order comes from the note's own header and may differ from that of the surrounding file.
  fFamily = family;
  try {
    qint64 firstIfd = 0;
    if (ReadHeader(true, firstIfd)) ParseIfd(firstIfd, ikMaker, 1);
  } catch (const std::exception&) {
  }
}

void TTiffParser::ParseIfd(qint64 offset, TIfdKind kind, int level) {
  // An offset is recorded before its directory is read, so directories that point back to
  // themselves or to each other end here instead of looping.
  if (level > MaxIfdDepth || std::find(fVisited.begin(), fVisited.end(), offset) != fVisited.end())
    return;
  fVisited.push_back(offset);
  QByteArray head, entries;
  if (!Fetch(offset, 2, head)) return;
  const int count = U16(head, 0);
  // A count above the limit drops the whole directory; it is not cut to the first entries.
  if (count == 0 || count > MaxIfdEntries) return;
  // The offset of a next directory after the entries is never followed: of the main chain only
  // IFD0 describes the photo.
  if (!Fetch(offset + 2, qint64(count) * 12, entries)) return;

  // Declared outside the try block so that offsets collected before an error survive it. Zero
  // means that no such directory was named.
  qint64 subIfds[3] = {0, 0, 0};  // Exif, GPS, interoperability
  try {
    ParseIfdEntries(entries, count, kind, subIfds);
  } catch (const std::exception&) {
    // A damaged entry ends this directory; the directories it pointed to are still read.
  }
  const TIfdKind subKinds[3] = {ikExif, ikGps, ikInterop};
  for (int i = 0; i < 3; ++i)
    if (subIfds[i] > 0) ParseIfd(subIfds[i], subKinds[i], level + 1);
}

void TTiffParser::ParseIfdEntries(const QByteArray& entries, int count, TIfdKind kind,
                                  qint64 subIfds[3]) {
  const bool maker = kind == ikMaker;
  const bool nikon = maker && fFamily == mfNikon;
  for (int i = 0; i < count; ++i) {
    // An entry takes 12 bytes: tag at 0, type at 2, value count at 4, and at 8 the value itself or
    // its offset.
    const qint64 entry = qint64(i) * 12;
    const quint16 tag = U16(entries, entry);
    const int type = U16(entries, entry + 2);
    const qint64 valueCount = U32(entries, entry + 4);
    // These offsets are taken straight from the entry, before its value is decoded or its tag
    // ignored, so neither step can lose a sub-directory.
    if (kind == ikMain && tag == ExifIfdTag) subIfds[0] = U32(entries, entry + 8);
    if (kind == ikMain && tag == GpsIfdTag) subIfds[1] = U32(entries, entry + 8);
    if (kind == ikExif && tag == InteropIfdTag) subIfds[2] = U32(entries, entry + 8);

    TTagValue value;
    QByteArray raw;
    // IFD0's embedded blocks are taken before the ignore test that hides them.
    if (kind == ikMain) {
      if (!ReadValue(entries, entry, type, valueCount, value, raw)) continue;
      if (tag == IptcTag) {
        // The first block that is not empty wins, whether it comes from this tag or from the
        // Photoshop block below.
        if (fIptc.isEmpty()) fIptc = raw;
      } else if (tag == IccTag) {
        if (fIcc.isEmpty()) fIcc = raw;
      } else if (tag == PhotoshopTag && fIptc.isEmpty()) {
        fIptc = FindIptcInPhotoshopBlock(raw);
      }
    }
    if (ExifTagIgnored(kind, tag) || (nikon && NikonTagIgnored(tag))) continue;
    // Counts the rows already in the section, so all directories written to it share one limit.
    if (qsizetype(fRows.Items().size()) >= MaxRows) break;
    // IFD0 values were already read above; the other kinds are read only now, which spares
    // fetching ignored entries.
    if (kind != ikMain && !ReadValue(entries, entry, type, valueCount, value, raw)) continue;

    QString name = !maker ? ExifTagName(kind, tag) : nikon ? NikonTagName(tag) : FujiTagName(tag);
    if (name.isEmpty()) name = UnnamedTagName(kind, tag);
    QString text;
    if (!maker) {
      text = FormatExifValue(kind, tag, value);
    } else {
      text = nikon ? FormatNikonValue(tag, value, fBig) : FormatFujiValue(tag, value);
      // A maker-note value without a special text falls back to the generic one, while an Exif
      // value without a text gets no row.
      if (text.isEmpty()) text = GenericValueText(value);
    }
    if (text.isEmpty()) continue;
    // Unknown maker-note blocks shown only as their size say nothing.
    if (maker && name.startsWith(QLatin1String("Tag 0x")) && value.Kind == tvBytes &&
        text.endsWith(QLatin1String(" bytes")))
      continue;
    // raw still holds the undecoded bytes of this entry, which the maker-note reader needs.
    if (kind == ikExif && tag == MakerNoteTag) {
      fMaker = raw;
      if (!fMake.isEmpty()) text = fMake + QLatin1String(", ") + text;
    }
    if (kind == ikMain && tag == MakeTag) fMake = text;
    AddRow(name, text);
  }
}

bool TTiffParser::ReadValue(const QByteArray& entries, qint64 entry, int type, qint64 count,
                            TTagValue& value, QByteArray& raw) {
  value = TTagValue();
  raw.clear();
  // The type check also guards the index into TypeSizes.
  if (type < 1 || type > 12 || count <= 0) return false;
  const qint64 size = TypeSizes[type] * count;  // count < 2^32: no overflow
  if (size > MaxValueBytes) return false;
  // Values of up to four bytes sit in the entry itself; for longer ones the same field is an
  // offset. Two SHORTs (4 bytes) are read in place, three (6 bytes) are fetched.
  if (size <= 4)
    raw = entries.mid(entry + 8, size);
  else if (!Fetch(U32(entries, entry + 8), size, raw))
    return false;
  // The loops below trust count, and the BYTE cases index p without a range check, so the size
  // must match exactly.
  if (raw.size() != size) return false;

  const auto* p = reinterpret_cast<const uchar*>(raw.constData());
  switch (type) {
    case 1:
    case 3:
    case 4:
    case 6:
    case 8:
    case 9:
      value.Kind = tvInt;
      value.Ints.reserve(count);
      for (qint64 i = 0; i < count; ++i) {
        switch (type) {
          case 1:
            value.Ints.push_back(p[i]);
            break;
          case 6:
            // The narrow signed cast extends the sign: byte 0xFF gives -1 here but 255 as a BYTE.
            // The SSHORT and SLONG cases work the same way.
            value.Ints.push_back(qint8(p[i]));
            break;
          case 3:
            value.Ints.push_back(U16(raw, 2 * i));
            break;
          case 8:
            value.Ints.push_back(qint16(U16(raw, 2 * i)));
            break;
          case 4:
            value.Ints.push_back(U32(raw, 4 * i));
            break;
          default:
            value.Ints.push_back(qint32(U32(raw, 4 * i)));
            break;
        }
      }
      break;
    case 5:
    case 10:
      value.Kind = tvRational;
      value.Ints.reserve(count);
      value.Dens.reserve(count);
      for (qint64 i = 0; i < count; ++i) {
        const quint32 n = U32(raw, 8 * i), d = U32(raw, 8 * i + 4);
        // Both parts are widened according to the type: 0xFFFFFFFF is 4294967295 in a RATIONAL and
        // -1 in an SRATIONAL.
        value.Ints.push_back(type == 5 ? qint64(n) : qint64(qint32(n)));
        value.Dens.push_back(type == 5 ? qint64(d) : qint64(qint32(d)));
      }
      break;
    case 11:
    case 12:
      value.Kind = tvFloat;
      value.Floats.reserve(count);
      for (qint64 i = 0; i < count; ++i) {
        if (type == 11) {
          const quint32 bits = U32(raw, 4 * i);
          float f;
          // Copies the bit pattern; a numeric conversion would change the value.
          std::memcpy(&f, &bits, 4);
          value.Floats.push_back(f);
        } else {
          // U32 orders the bytes within each half, but which half is the high one also depends on
          // the byte order: the first in big-endian data, the second in little-endian data.
          const quint64 a = U32(raw, 8 * i), b = U32(raw, 8 * i + 4);
          const quint64 bits = fBig ? (a << 32) | b : (b << 32) | a;
          double d;
          std::memcpy(&d, &bits, 8);
          value.Floats.push_back(d);
        }
      }
      break;
    case 2:
      value.Kind = tvText;
      value.Text = AsciiText(raw);
      break;
    case 7:
      value.Kind = tvBytes;
      value.Bytes = raw;
      break;
  }
  return value.Kind != tvNone;
}

void TTiffParser::AddRow(const QString& name, const QString& text) {
  // The limit counts UTF-16 units of the finished text, not bytes of the file.
  fRows.Add(name, text.size() > MaxRowText ? text.left(MaxRowText) : text);
}
