#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "photodata/MarkTypes.h"

// What the user records about a photo besides its development. A plain value, copied freely
// between threads. Every reader and writer of stored marks calls Normalize, so wherever marks come
// from they obey the same limits.

inline constexpr int MaxRating = 5;
inline constexpr int MaxTagLength = 80;
inline constexpr int MaxNotesLength = 20000;

// The tag a typed or stored text stands for: every run of blanks, tabs, line breaks, commas and
// semicolons inside it becomes one blank, those at either end go, and the result is cut to
// MaxTagLength units and trimmed of characters at or below U+0020. May be empty.
QString NormalizeTag(const QString& text);

struct TPhotoMarks {
  std::int32_t Rating = 0;  // stars, 0 to MaxRating after normalising
  TMarkColor Color = mcNone;
  TReviewStatus Status = rsUnset;
  QString Notes;     // as typed, line breaks included
  QStringList Tags;  // in the order they were added; unique with a to z folded

  static TPhotoMarks None() { return {}; }

  bool IsEmpty() const;
  // Field by field; notes and tags exactly (letter case and tag order count).
  bool Equals(const TPhotoMarks& other) const;
  // Compares with a to z folded; the text is not normalised first.
  bool HasTag(const QString& text) const;
  // Appends NormalizeTag(text) unless it is empty or already there.
  void AddTag(const QString& text);
  // Removes every tag equal to the text with a to z folded.
  void RemoveTag(const QString& text);
  // Clamps the rating, cuts the notes and rebuilds the tags through AddTag. Colour and status stay.
  void Normalize();
};
