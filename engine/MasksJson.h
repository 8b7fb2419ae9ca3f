#pragma once

#include <QString>
#include <string>

#include "core/Json.h"
#include "engine/Masks.h"

// The "masks" edit value: a compact JSON array rewritten whole on every change and parsed again by
// every look build, so it carries at most five decimals per number and no blanks.

// "" for an empty list. A number that is not finite is written as its member's default.
QString MasksToJson(const TMasks& masks);

// Never fails: what cannot be used is dropped or replaced by its default, limits are applied while
// reading, and a text that is not a JSON array gives the empty list.
TMasks MasksFromJson(const QString& text);

// The list's text while one brush stroke grows by points at its end, so that a new point costs its
// own numbers rather than the whole list: the text is kept split where the stroke's points end.
class TGrowingStrokeText {
 public:
  // Splits MasksToJson(masks) after the points of stroke `stroke` of component `comp` of the mask
  // at `maskIndex`; false (and no text) when the list has no such stroke.
  bool Start(const TMasks& masks, int maskIndex, int comp, int stroke);
  bool Started() const { return fStarted; }
  // Appends one point as MasksToJson writes it, and gives its numbers as MasksFromJson reads them
  // back; false when a number would not read back as a point (the text is then unchanged).
  bool Append(double x, double y, double& readX, double& readY);
  // MasksToJson of the list with every point appended since Start.
  QString Text() const { return fHead + fTail; }

 private:
  QString fHead, fTail;
  bool fStarted = false;
  bool fEmpty = false;  // the stroke has no points yet
};

// The number style of the list: fixed with five decimals after rounding to 15 significant digits,
// trailing zeros and a bare point removed, "-0" written as "0" (0.123456 is "0.12346", 120 is
// "120"). Magnitudes from 1E15 on are written with an exponent.
std::string MaskNumberText(double value);

// One number of the list (or of the red-eye list, which shares the style), the default standing in
// for a value that is not finite.
TJson MaskJsonNumber(double value, double defaultValue);
// The member as a finite number, else the default.
double MaskJsonNum(const TJson& object, const char* name, double defaultValue);
