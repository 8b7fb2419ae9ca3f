/*
 * Reads an ICC profile held in memory and turns it into display rows. ParseIccProfile takes some
 * rows straight from fixed header offsets and gets the others through IccText, which asks
 * IccTagData where a tag's data lies and then decodes it by its type. Numbers in the profile are
 * big-endian. Offsets in the tag table count from the start of the profile, but those inside an
 * mluc tag count from the start of that tag. Ranges are tested before tag data is read, because
 * sizes and offsets come from the file.
 */
#include "photodata/IccReader.h"

#include <span>

#include "photodata/ByteReaders.h"

namespace {

// More tags than any real profile holds: a larger count is taken as damage.
constexpr qint64 MaxIccTags = 200;

struct TSigName {
  const char* Sig;
  const char* Name;
};

const TSigName ClassNames[] = {
    {"scnr", "Input device"}, {"mntr", "Display device"}, {"prtr", "Output device"},
    {"link", "Device link"},  {"abst", "Abstract"},       {"spac", "Color space conversion"},
    {"nmcl", "Named color"},
};

const TSigName PlatformNames[] = {
    {"APPL", "Apple"}, {"MSFT", "Microsoft"}, {"SGI", "Silicon Graphics"}, {"SUNW", "Sun"}};

// The comparison is exact, including case and blanks, so the three-letter SGI row matches only a
// signature without its padding blank.
QString SigName(std::span<const TSigName> table, const QString& signature) {
  for (const TSigName& row : table)
    if (signature == QLatin1String(row.Sig)) return QLatin1String(row.Name);
  return signature;
}

// One character per byte without the NUL characters, trimmed.
QString ByteText(const QByteArray& bytes, qint64 start, qint64 count) {
  // The NUL characters go first, so that blanks standing before a terminating NUL end up at the
  // edge and are trimmed too.
  return TrimText(Latin1(bytes, start, count).remove(QChar(0)));
}

// Pads with zeros on the left for the date row: 3 with width 2 gives 03. The width is a minimum,
// so a longer number keeps all its digits.
QString U16Text(quint32 value, int width) {
  return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

}  // namespace

QString IccClassName(const QString& signature) {
  return SigName(ClassNames, signature);
}

QString IccPlatformName(const QString& signature) {
  return SigName(PlatformNames, signature);
}

bool IccTagData(const QByteArray& bytes, const QString& signature, qint64& start, qint64& size) {
  const qint64 length = bytes.size();
  // The header takes 128 bytes and the tag count the next four. On every false return, start and
  // size keep the caller's values.
  if (length < 132) return false;
  const qint32 count = qint32(BigU32(bytes, 128));
  // As a signed number, a count with its top bit set is negative and is refused here as well.
  if (count < 0 || count > MaxIccTags) return false;
  for (qint64 i = 0; i < count; ++i) {
    // An entry has 12 bytes: signature, offset and size, four each. The third one (i = 2) starts
    // at 156.
    const qint64 entry = 132 + 12 * i;
    if (!BytesInRange(length, entry, 12)) return false;
    if (Sig4(bytes, entry) != signature) continue;
    const qint32 offset = qint32(BigU32(bytes, entry + 4));
    const qint32 tagSize = qint32(BigU32(bytes, entry + 8));
    // A damaged entry is passed over, so a later one with the same signature can still serve. The
    // minimum of 8 covers the type signature and the four bytes after it, which lets IccText read
    // the type and subtract 8 without a check of its own.
    if (offset < 0 || tagSize < 8 || !BytesInRange(length, offset, tagSize)) continue;
    start = offset;
    size = tagSize;
    return true;
  }
  return false;
}

QString IccText(const QByteArray& bytes, const QString& signature) {
  qint64 start = 0, size = 0;
  if (!IccTagData(bytes, signature, start, size)) return {};
  const QString type = Sig4(bytes, start);
  if (type == QLatin1String("desc")) {
    // The character count lies at bytes 8 to 11 of the tag and the text follows at 12.
    if (size < 12) return {};
    const qint32 count = qint32(BigU32(bytes, start + 8));
    if (count <= 0 || !BytesInRange(bytes.size(), start + 12, count)) return {};
    return ByteText(bytes, start + 12, count);
  }
  if (type == QLatin1String("text")) return ByteText(bytes, start + 8, size - 8);
  if (type == QLatin1String("mluc")) {
    // 28 bytes are the 16 before the records and one record of 12; the length and offset of that
    // first record lie at 20 and 24.
    if (size <= 27) return {};
    const qint32 recordLength = qint32(BigU32(bytes, start + 20));
    const qint32 recordOffset = qint32(BigU32(bytes, start + 24));
    // A record of one byte holds no UTF-16 unit; it gives no text like any other damaged record.
    if (recordLength < 2 || recordOffset < 0 ||
        !BytesInRange(bytes.size(), start + recordOffset, recordLength))
      return {};
    // Two bytes make one unit, so an odd last byte is dropped: 7 bytes give 3 units.
    const qint64 units = recordLength / 2;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + start + recordOffset;
    QString text(units, Qt::Uninitialized);
    for (qint64 i = 0; i < units; ++i)
      text[i] = QChar(char16_t((p[2 * i] << 8) | p[2 * i + 1]));
    return TrimText(text);
  }
  return {};
}

void ParseIccProfile(const QByteArray& bytes, TMetaSection& section) {
  // With at least 132 bytes, all fixed offsets read below, up to the tag count at 128, lie inside
  // the data.
  if (bytes.size() <= 131 || Sig4(bytes, 36) != QLatin1String("acsp")) return;
  auto addText = [&](const char* name, const QString& text) {
    if (!text.isEmpty()) section.Add(QLatin1String(name), text);
  };
  const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
  addText("Profile Description", IccText(bytes, QStringLiteral("desc")));
  addText("Profile Copyright", IccText(bytes, QStringLiteral("cprt")));
  // Byte 9 holds two numbers of four bits: bytes 4 and 0x30 give 4.3.0.
  section.Add(QStringLiteral("Profile Version"),
              QStringLiteral("%1.%2.%3").arg(p[8]).arg(p[9] >> 4).arg(p[9] & 0x0F));
  section.Add(QStringLiteral("Profile Class"), IccClassName(Sig4(bytes, 12)));
  section.Add(QStringLiteral("Color Space"), Sig4(bytes, 16));
  section.Add(QStringLiteral("Connection Space"), Sig4(bytes, 20));
  // The mask leaves 0 to 65535, so the index needs only an upper test; values from 4 up are shown
  // as numbers.
  const int intent = BigU32(bytes, 64) & 0xFFFF;
  const char* const intents[] = {"Perceptual", "Media-relative colorimetric", "Saturation",
                                 "ICC-absolute colorimetric"};
  section.Add(QStringLiteral("Rendering Intent"),
              intent < 4 ? QLatin1String(intents[intent]) : QString::number(intent));
  // A year of 0 is taken as no date and leaves the row out.
  if (BigU16(bytes, 24) != 0) {
    section.Add(QStringLiteral("Profile Date"),
                U16Text(BigU16(bytes, 24), 4) + QLatin1Char('-') + U16Text(BigU16(bytes, 26), 2) +
                    QLatin1Char('-') + U16Text(BigU16(bytes, 28), 2) + QLatin1Char(' ') +
                    U16Text(BigU16(bytes, 30), 2) + QLatin1Char(':') +
                    U16Text(BigU16(bytes, 32), 2) + QLatin1Char(':') +
                    U16Text(BigU16(bytes, 34), 2));
  }
  addText("Preferred CMM", Sig4(bytes, 4));
  const QString platform = Sig4(bytes, 40);
  if (!platform.isEmpty())
    section.Add(QStringLiteral("Primary Platform"), IccPlatformName(platform));
  addText("Device Manufacturer", IccText(bytes, QStringLiteral("dmnd")));
  addText("Device Model", IccText(bytes, QStringLiteral("dmdd")));
  addText("Profile Creator", Sig4(bytes, 80));
  // This is the size the header declares, not the number of bytes passed in.
  section.Add(QStringLiteral("Profile Size"), QString::number(BigU32(bytes, 0)) + " bytes");
  section.Add(QStringLiteral("Tag Count"), QString::number(qint32(BigU32(bytes, 128))));
}
