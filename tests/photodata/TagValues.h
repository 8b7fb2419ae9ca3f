#pragma once

#include <initializer_list>
#include <utility>

#include "photodata/TagValue.h"

// Tag values as the TIFF reader fills them, written briefly in tests.

inline TTagValue IntValue(std::initializer_list<qint64> ints) {
  TTagValue v;
  v.Kind = tvInt;
  v.Ints = ints;
  return v;
}

inline TTagValue RationalList(std::initializer_list<std::pair<qint64, qint64>> ratios) {
  TTagValue v;
  v.Kind = tvRational;
  for (const auto& [n, d] : ratios) {
    v.Ints.push_back(n);
    v.Dens.push_back(d);
  }
  return v;
}

inline TTagValue Rational(qint64 n, qint64 d) {
  return RationalList({{n, d}});
}

inline TTagValue FloatValue(std::initializer_list<double> floats) {
  TTagValue v;
  v.Kind = tvFloat;
  v.Floats = floats;
  return v;
}

inline TTagValue TextValue(const QString& text) {
  TTagValue v;
  v.Kind = tvText;
  v.Text = text;
  return v;
}

inline TTagValue BytesValue(const QByteArray& bytes) {
  TTagValue v;
  v.Kind = tvBytes;
  v.Bytes = bytes;
  return v;
}

// What a directory walk shows for a maker-note entry: the maker rule's text, else the generic text.
inline QString OrGenericText(const QString& ruleText, const TTagValue& value) {
  return ruleText.isEmpty() ? GenericValueText(value) : ruleText;
}
