/*
 * Turns decoded tag values into display text, or into one number for formatters that need to
 * calculate. The generic text is chosen by the value's kind: integer, ratio and float lists go
 * through one joining helper, and ratios and floats through one number formatter, which rounds
 * decimal digits held as text instead of doing binary arithmetic. Nothing here keeps state between
 * calls, so the functions can be used in any order.
 */
#include "photodata/TagValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "photodata/ByteReaders.h"

namespace {

// Longer lists are cut here, so that a 768-value transfer function costs little text.
constexpr size_t MaxListValues = 24;
// Bytes shown as characters at most; longer blocks show their size.
constexpr qsizetype MaxCharBytes = 64;

// Calls text(i) only for indexes below count, so count must not exceed the shortest list the
// callback reads. With 30 values and withTotal set, 24 are joined and ", ... (30 values)" follows;
// without it the cut leaves no mark.
template <typename Text>
QString JoinList(size_t count, bool withTotal, Text text) {
  QString result;
  const size_t shown = std::min(count, MaxListValues);
  for (size_t i = 0; i < shown; ++i) {
    if (i > 0) result += QLatin1String(", ");
    result += text(i);
  }
  if (withTotal && count > MaxListValues)
    result += QStringLiteral(", ... (%1 values)").arg(qulonglong(count));
  return result;
}

}  // namespace

double RationalValue(qint64 numerator, qint64 denominator) {
  // A zero denominator must leave here, as the division would give infinity or NaN, which
  // FormatNumber turns into an empty text.
  if (denominator == 0) return 0;
  return double(numerator) / double(denominator);
}

QString FormatNumber(double value, int decimals) {
  // std::to_chars writes "inf" or "nan" for these, with no 'e' for the parsing below to find.
  if (!std::isfinite(value)) return {};
  decimals = std::clamp(decimals, 0, 40);
  // Round the shortest decimal form that reads back as the value, so 2.675 with two decimals is
  // 2.68 as written and not 2.67 as stored.
  char buffer[64];
  // Without a precision argument this gives the shortest exact form, with one digit before the
  // point: 2.675 becomes "2.675e+00" and 0.05 becomes "5e-02".
  const auto converted =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view sci(buffer, converted.ptr - buffer);
  const bool negative = sci.front() == '-';
  const size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
    if (c != '.') digits += c;
  int exponent = 0;
  // std::from_chars accepts a minus sign but no plus sign, so a '+' is stepped over here.
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);

  // digits[0] stands for 10^exponent: split into integer and fraction digits.
  std::string integer;
  std::string fraction;
  // The number of digits before the decimal point. For 1200 the digits "12" with exponent 3 give
  // 4, so two zeros are added; for 0.05 the digit "5" with exponent -2 gives -1, so the fraction
  // becomes "05".
  const int pointPos = exponent + 1;
  if (pointPos <= 0) {
    integer = "0";
    fraction = std::string(size_t(-pointPos), '0') + digits;
  } else if (size_t(pointPos) >= digits.size()) {
    integer = digits + std::string(size_t(pointPos) - digits.size(), '0');
  } else {
    integer = digits.substr(0, size_t(pointPos));
    fraction = digits.substr(size_t(pointPos));
  }
  if (fraction.size() > size_t(decimals)) {
    const bool roundUp = fraction[size_t(decimals)] >= '5';
    fraction.resize(size_t(decimals));
    if (roundUp) {
      // The carry has to cross the decimal point, so both parts are rounded as one digit string.
      // 9.996 with two decimals is cut to "999", turns into "000" and gains a leading 1; split
      // again it is "10" and "00", shown as "10".
      std::string all = integer + fraction;
      int i = int(all.size()) - 1;
      while (i >= 0 && all[size_t(i)] == '9')
        all[size_t(i--)] = '0';
      if (i >= 0)
        ++all[size_t(i)];
      else
        all.insert(all.begin(), '1');
      integer = all.substr(0, all.size() - fraction.size());
      fraction = all.substr(all.size() - fraction.size());
    }
  }
  while (!fraction.empty() && fraction.back() == '0')
    fraction.pop_back();
  // Tested after rounding, because a small negative number may only now have become zero: -0.001
  // with two decimals gives "0".
  const bool zero = integer.find_first_not_of('0') == std::string::npos && fraction.empty();
  std::string text = (negative && !zero ? "-" : "") + integer;
  if (!fraction.empty()) text += '.' + fraction;
  return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

bool FirstInt(const TTagValue& value, qint64& result) {
  result = 0;
  if (value.Kind != tvInt || value.Ints.empty()) return false;
  result = value.Ints.front();
  return true;
}

// A ratio with a zero denominator still returns true, with result 0, so the return value only
// tells that a number of a fitting kind was present.
bool FirstNumber(const TTagValue& value, double& result) {
  result = 0;
  if (value.Kind == tvRational && !value.Ints.empty() && !value.Dens.empty())
    result = RationalValue(value.Ints.front(), value.Dens.front());
  else if (value.Kind == tvInt && !value.Ints.empty())
    result = double(value.Ints.front());
  else if (value.Kind == tvFloat && !value.Floats.empty())
    result = value.Floats.front();
  else
    return false;
  return true;
}

QString GenericValueText(const TTagValue& value) {
  switch (value.Kind) {
    case tvInt:
      return JoinList(value.Ints.size(), true,
                      [&](size_t i) { return QString::number(value.Ints[i]); });
    case tvRational: {
      // Takes the shorter list, so neither index can run past its end if the two differ in length.
      const size_t count = std::min(value.Ints.size(), value.Dens.size());
      return JoinList(count, true, [&](size_t i) {
        return FormatNumber(RationalValue(value.Ints[i], value.Dens[i]), 4);
      });
    }
    case tvFloat:
      return JoinList(value.Floats.size(), false,
                      [&](size_t i) { return FormatNumber(value.Floats[i], 4); });
    case tvText:
      return TrimText(value.Text);
    case tvBytes:
      // NUL bytes pass the printable test, so they are removed before the text is shown. An empty
      // block fails that test and shows as "0 bytes".
      if (value.Bytes.size() <= MaxCharBytes && IsPrintableAscii(value.Bytes))
        return TrimText(AsciiDigits(value.Bytes).remove(QChar(0)));
      return QStringLiteral("%1 bytes").arg(value.Bytes.size());
    case tvNone:
      break;
  }
  return {};
}

QString AsciiDigits(const QByteArray& bytes) {
  return QString::fromLatin1(bytes);
}

bool IsPrintableAscii(const QByteArray& bytes) {
  if (bytes.isEmpty()) return false;
  return std::all_of(bytes.begin(), bytes.end(), [](char c) {
    const auto b = uchar(c);
    return b == 0 || (b >= 32 && b <= 126);
  });
}

// A linear search in which the first match wins, so the order of a table matters only if it
// repeats a code.
QString CodeText(qint64 value, std::span<const TCode> codes) {
  for (const TCode& code : codes)
    if (code.Value == value) return QString::fromUtf8(code.Text);
  return QString::number(value);
}
