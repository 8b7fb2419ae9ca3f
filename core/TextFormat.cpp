#include "core/TextFormat.h"

namespace {

bool IsAsciiDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}

[[noreturn]] void RaiseFormatError(const QString& format) {
  throw EFormatError(
      QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
}

}  // namespace

QString FormatText(const QString& format, const TFormatArgs& args) {
  QString out;
  out.reserve(format.size());
  qsizetype next = 0;  // the argument taken by a directive without index
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format[i];
    if (c != u'%') {
      out += c;
      continue;
    }
    if (++i >= format.size()) RaiseFormatError(format);
    if (format[i] == u'%') {
      out += u'%';
      continue;
    }
    // Digits are an index only when a colon follows; otherwise they are a width, which the texts
    // never use.
    qsizetype index = next;
    if (IsAsciiDigit(format[i])) {
      qint64 number = 0;
      for (; i < format.size() && IsAsciiDigit(format[i]); ++i) {
        number = number * 10 + (format[i].unicode() - u'0');
        if (number > args.size()) number = args.size();  // out of range either way; no overflow
      }
      if (i >= format.size() || format[i] != u':' || ++i >= format.size()) RaiseFormatError(format);
      index = qsizetype(number);
    }
    if (index >= args.size()) RaiseFormatError(format);
    const TFormatArg& arg = args[index];
    next = index + 1;
    if (format[i] == u's' && arg.Kind() == TFormatArg::fkText)
      out += arg.Text();
    else if (format[i] == u'd' && arg.Kind() == TFormatArg::fkInteger)
      out += QString::number(arg.Integer());
    else
      RaiseFormatError(format);
  }
  return out;
}
