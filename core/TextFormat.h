#pragma once

#include <QList>
#include <QString>
#include <concepts>

#include "core/KelvoError.h"

// One typed argument of a format text.
class TFormatArg {
 public:
  enum TKind { fkText, fkInteger, fkFloat };

  TFormatArg(const QString& text) : fKind(fkText), fText(text) {}
  TFormatArg(const char* text) : fKind(fkText), fText(QString::fromUtf8(text)) {}
  template <std::integral T>
  requires(!std::same_as<T, bool>) TFormatArg(T value)
      : fKind(fkInteger), fInteger(qint64(value)) {}
  TFormatArg(double value) : fKind(fkFloat), fFloat(value) {}

  TKind Kind() const { return fKind; }
  const QString& Text() const { return fText; }
  qint64 Integer() const { return fInteger; }
  double Float() const { return fFloat; }

 private:
  TKind fKind;
  QString fText;
  qint64 fInteger = 0;
  double fFloat = 0;
};

using TFormatArgs = QList<TFormatArg>;

// Fills a language text's directives, which are all the texts use: "%s" (a text) and "%d" (an
// integer) take the next argument; "%0:s", "%1:d" take the argument of that index (from 0) and make
// the one after it the next; "%%" is a percent sign. Any other directive (a width such as "%5d",
// "%x", "%f"), a directive without its argument or an argument of the wrong type raises
// EFormatError. Arguments left over are ignored.
QString FormatText(const QString& format, const TFormatArgs& args);
