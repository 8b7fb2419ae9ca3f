#pragma once

#include <QString>

// Letter-case folding of names a person types (catalogue names, tags, stored words, preference
// keys): only A to Z are folded, every other UTF-16 unit is compared as it is, so the order never
// depends on the system's locale.

// The text with A to Z lowered and nothing else changed.
QString AsciiLower(const QString& text);
// The text with a to z raised and nothing else changed (é stays é).
QString AsciiUpper(const QString& text);

// Ordinal comparison after taking a to z as A to Z; a prefix comes first. <0, 0 or >0.
int CompareTextAscii(const QString& a, const QString& b);

inline bool SameTextAscii(const QString& a, const QString& b) {
  return a.size() == b.size() && CompareTextAscii(a, b) == 0;
}

// The text without the blanks and control characters (U+0000 to U+0020) at either end; other white
// space, such as U+00A0, stays.
QString TrimText(const QString& text);
