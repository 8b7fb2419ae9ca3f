#pragma once

#include <QByteArray>
#include <QString>
#include <span>
#include <vector>

// One decoded entry of a TIFF image file directory and the number and list texts that every tag
// formatter (EXIF, GPS, interoperability and the maker notes) builds on. All display texts are
// fixed English with "." as the decimal point, whatever the interface language.

// Which directory an entry comes from.
enum TIfdKind { ikMain, ikExif, ikGps, ikInterop, ikMaker };

enum TTagValueKind { tvNone, tvInt, tvRational, tvFloat, tvText, tvBytes };

// Only the fields of the value's kind are filled: BYTE to SLONG give tvInt (signed types
// sign-extended), RATIONAL and SRATIONAL tvRational, FLOAT and DOUBLE tvFloat, ASCII tvText
// (decoded and trimmed), UNDEFINED tvBytes.
struct TTagValue {
  TTagValueKind Kind = tvNone;
  std::vector<qint64> Ints;  // the integers, or the numerators of a tvRational
  std::vector<qint64> Dens;  // the denominators of a tvRational, index for index with Ints
  std::vector<double> Floats;
  QString Text;
  QByteArray Bytes;
};

// Numerator / denominator; 0 for a zero denominator.
double RationalValue(qint64 numerator, qint64 denominator);

// At most `decimals` decimals (none for 0 or less), trailing zeros and a bare point dropped, a
// half rounded away from zero, "-0" written as "0"; empty for NaN or an infinity.
QString FormatNumber(double value, int decimals);

// The first integer of a tvInt.
bool FirstInt(const TTagValue& value, qint64& result);
// The first ratio of a tvRational, integer of a tvInt or double of a tvFloat.
bool FirstNumber(const TTagValue& value, double& result);

// The text shown for a value that no rule of its tag takes: up to 24 list values (with the total
// count after longer integer and rational lists), the trimmed text, or short printable bytes as
// characters and other bytes as their count.
QString GenericValueText(const TTagValue& value);

// One character per byte, the code equal to the byte.
QString AsciiDigits(const QByteArray& bytes);
// Not empty, and every byte NUL or from 32 to 126.
bool IsPrintableAscii(const QByteArray& bytes);

// A maker-note code and its text. Unlike the EXIF enumerations, a code missing from its table
// shows as the bare number.
struct TCode {
  qint64 Value;
  const char* Text;  // UTF-8
};
QString CodeText(qint64 value, std::span<const TCode> codes);
