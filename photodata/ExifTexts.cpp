/*
 * Every function here builds a display text from its arguments alone and keeps nothing between
 * calls. Codes are named in two ways: scattered codes are searched for in a table of pairs, while
 * a dense run of codes indexes an array, and both end in the same "Unknown (n)" text. Blocks of
 * bytes are decoded first, then freed of NULs and trimmed. The functions that take a whole tag
 * value check its kind and the length of both the numerator and denominator lists before they
 * index them.
 */
#include "photodata/ExifTexts.h"

#include <QStringDecoder>
#include <cmath>

#include "photodata/ByteReaders.h"

namespace {

QString UnknownCode(qint64 value) {
  return QStringLiteral("Unknown (%1)").arg(value);
}

// A linear search, so the codes may have gaps: light source 5 lies between 4 and 9 and gives
// "Unknown (5)", while code 0 has the plain name "Unknown".
QString KnownCodeText(qint64 value, std::span<const TCode> codes) {
  for (const TCode& code : codes)
    if (code.Value == value) return QString::fromUtf8(code.Text);
  return UnknownCode(value);
}

const TCode LightSources[] = {
    {0, "Unknown"},
    {1, "Daylight"},
    {2, "Fluorescent"},
    {3, "Tungsten (incandescent)"},
    {4, "Flash"},
    {9, "Fine weather"},
    {10, "Cloudy"},
    {11, "Shade"},
    {12, "Daylight fluorescent"},
    {13, "Day white fluorescent"},
    {14, "Cool white fluorescent"},
    {15, "White fluorescent"},
    {16, "Warm white fluorescent"},
    {17, "Standard light A"},
    {18, "Standard light B"},
    {19, "Standard light C"},
    {20, "D55"},
    {21, "D65"},
    {22, "D75"},
    {23, "D50"},
    {24, "ISO studio tungsten"},
    {255, "Other"},
};

const TCode ColorSpaces[] = {
    {1, "sRGB"},
    {2, "Adobe RGB"},
    {0xFFFD, "Wide Gamut RGB"},
    {0xFFFE, "ICC Profile"},
    {0xFFFF, "Uncalibrated"},
};

// Indexed by the component byte itself, so the order of the names is part of the lookup.
const char* const ComponentNames[] = {"-", "Y", "Cb", "Cr", "R", "G", "B"};

// Invalid or cut-off sequences become replacement characters; decoding never fails.
QString Decode(QStringDecoder::Encoding encoding, const QByteArray& bytes) {
  return QStringDecoder(encoding, QStringDecoder::Flag::Stateless).decode(bytes);
}

// NULs go first so that the trim also reaches spaces that stood before NUL padding.
QString WithoutNulsTrimmed(QString text) {
  return TrimText(text.remove(QChar(0)));
}

}  // namespace

QString Signed(double value, int decimals) {
  const QString text = FormatNumber(value, decimals);
  if (value > 0 && text != QLatin1String("0")) return QLatin1Char('+') + text;
  return text;
}

// For example, 0.004 s has the reciprocal 250 and gives "1/250 s", and 0.3 s has 3.33 and gives
// "1/3 s". The test for zero or less comes before the division, so the reciprocal is never taken
// of zero.
QString FormatExposure(double seconds) {
  if (!std::isfinite(seconds)) return {};
  if (seconds <= 0) return QStringLiteral("0 s");
  if (seconds >= 1) return FormatNumber(seconds, 1) + QLatin1String(" s");
  // Halves go to the even neighbour; a reciprocal too large for a double shows nothing.
  const QString denominator = FormatNumber(std::nearbyint(1 / seconds), 0);
  if (denominator.isEmpty()) return {};
  return QLatin1String("1/") + denominator + QLatin1String(" s");
}

QString EnumText(qint64 value, std::span<const char* const> names, qint64 first) {
  // Unsigned difference: exact whenever value >= first, whatever the two codes are.
  if (value >= first) {
    const quint64 index = quint64(value) - quint64(first);
    // The bounds test must come first, since the second test reads the name. With first = 1, value
    // 3 reads names[2].
    if (index < names.size() && *names[index] != 0) return QString::fromUtf8(names[index]);
  }
  return UnknownCode(value);
}

// Bit 0 tells whether the flash fired, bits 1-2 the return light, bits 3-4 the mode, bit 5 a
// missing flash and bit 6 red-eye reduction. For example, 0x19 has bit 0 set and mode 3, which
// gives "Flash fired, auto".
QString FlashText(qint64 value) {
  QString text = (value & 1) ? QStringLiteral("Flash fired") : QStringLiteral("Flash did not fire");
  switch ((value >> 3) & 3) {
    case 1:
      text += QLatin1String(", compulsory");
      break;
    case 2:
      text += QLatin1String(", suppressed");
      break;
    case 3:
      text += QLatin1String(", auto");
      break;
  }
  switch ((value >> 1) & 3) {
    case 2:
      text += QLatin1String(", return light not detected");
      break;
    case 3:
      text += QLatin1String(", return light detected");
      break;
  }
  // This replaces all the text built so far, so it has to follow both switches and precede the
  // red-eye suffix, which is still appended.
  if (value & 0x20) text = QStringLiteral("No flash function");
  if (value & 0x40) text += QLatin1String(", red-eye reduction");
  return text;
}

QString LightSourceText(qint64 value) {
  return KnownCodeText(value, LightSources);
}

QString ColorSpaceText(qint64 value) {
  return KnownCodeText(value, ColorSpaces);
}

QString VersionText(const QByteArray& bytes) {
  QString text = AsciiDigits(bytes);
  // "0230" becomes "02.30" here, and the next step drops the leading zero to give "2.30". That
  // step leaves a zero directly before the dot, so "0.5" keeps its zero.
  if (text.size() == 4 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9'))
    text = text.left(2) + QLatin1Char('.') + text.right(2);
  if (text.size() > 1 && text[0] == QLatin1Char('0') && text[1] != QLatin1Char('.'))
    text.remove(0, 1);
  return text;
}

QString UserCommentText(const QByteArray& bytes) {
  if (bytes.size() < 8) return {};
  // Only the start of the prefix is compared for the two named codes, so the padding after "ASCII"
  // may be any bytes. Exactly eight bytes leave an empty body and thus an empty text.
  const QByteArray prefix = bytes.left(8);
  const QByteArray body = bytes.mid(8);
  QString text;
  if (prefix.startsWith("UNICODE")) {
    // Big-endian whatever the file's byte order: the writers that matter do so.
    text = Decode(QStringDecoder::Utf16BE, body);
  } else if (prefix.startsWith("ASCII") || prefix == QByteArray(8, '\0')) {
    // ISO 8859-1 stands for the ANSI code page that Linux does not have.
    text = QString::fromLatin1(body);
  } else {
    text = Decode(QStringDecoder::Utf8, body);
  }
  return WithoutNulsTrimmed(text);
}

QString Utf16Text(const QByteArray& bytes) {
  return WithoutNulsTrimmed(Decode(QStringDecoder::Utf16LE, bytes));
}

QString DateText(const QString& text) {
  QString date = TrimText(text);
  // The size test guards both index reads. Only the two date separators change; the colons of a
  // time after the date stay.
  if (date.size() >= 10 && date[4] == QLatin1Char(':') && date[7] == QLatin1Char(':')) {
    date[4] = QLatin1Char('-');
    date[7] = QLatin1Char('-');
  }
  return date;
}

QString DegreesText(const TTagValue& value) {
  if (value.Kind != tvRational || value.Ints.size() < 3 || value.Dens.size() < 3) return {};
  const auto part = [&](size_t i, int decimals) {
    return FormatNumber(RationalValue(value.Ints[i], value.Dens[i]), decimals);
  };
  return part(0, 0) + QChar(0x00B0) + QLatin1Char(' ') + part(1, 0) + QChar(0x2032) +
         QLatin1Char(' ') + part(2, 2) + QChar(0x2033);
}

QString ComponentsText(const QByteArray& bytes) {
  QString text;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (i > 0) text += QLatin1String(", ");
    // The cast to unsigned keeps bytes of 0x80 and above from becoming negative indexes; they fail
    // the bounds test and show "-".
    const auto b = uchar(bytes[i]);
    text += QLatin1String(b < std::size(ComponentNames) ? ComponentNames[b] : "-");
  }
  return text;
}

QString FormatLensSpecification(const TTagValue& value) {
  if (value.Kind != tvRational || value.Ints.size() < 4 || value.Dens.size() < 4)
    return GenericValueText(value);
  const auto ratio = [&](size_t i) { return RationalValue(value.Ints[i], value.Dens[i]); };
  // Shortest and longest focal length, then the aperture at each. Equal ends collapse into one
  // number: 50, 50, 1.8, 1.8 gives "50 mm f/1.8".
  const double f1 = ratio(0), f2 = ratio(1), a1 = ratio(2), a2 = ratio(3);
  QString text = FormatNumber(f1, 1);
  if (f1 != f2) text += QLatin1Char('-') + FormatNumber(f2, 1);
  text += QLatin1String(" mm");
  // A first aperture that is zero or not a number fails this test, and the text then ends after
  // the focal lengths.
  if (a1 > 0) {
    text += QLatin1String(" f/") + FormatNumber(a1, 1);
    if (a2 > 0 && a2 != a1) text += QLatin1Char('-') + FormatNumber(a2, 1);
  }
  return text;
}
