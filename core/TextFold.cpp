/*
 * Folds, compares and trims text by plain UTF-16 unit values, touching only ASCII letters when
 * folding.
 */
#include "core/TextFold.h"

namespace {

char16_t LowerUnit(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }
// Comparisons take a to z as A to Z, which decides where "[", "_" and the like sort.
char16_t UpperUnit(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

}  // namespace

QString AsciiLower(const QString& text) {
  QString result = text;
  for (QChar& c : result) c = QChar(LowerUnit(c.unicode()));
  return result;
}

QString AsciiUpper(const QString& text) {
  QString result = text;
  for (QChar& c : result) c = QChar(UpperUnit(c.unicode()));
  return result;
}

int CompareTextAscii(const QString& a, const QString& b) {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t ca = UpperUnit(a[i].unicode());
    const char16_t cb = UpperUnit(b[i].unicode());
    // Units are compared raised, so "_" (0x5F) sorts after "a", which is taken as "A" (0x41).
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // The common part is equal here: "tag" against "Tags" gives -1.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

QString TrimText(const QString& text) {
  qsizetype first = 0;
  // One past the last unit kept: " ab " ends with first 1 and last 3, so two units remain; a text
  // of blanks gives an empty one.
  qsizetype last = text.size();
  while (first < last && text[first].unicode() <= 0x20) ++first;
  while (last > first && text[last - 1].unicode() <= 0x20) --last;
  if (first == 0 && last == text.size()) return text;
  return text.mid(first, last - first);
}
