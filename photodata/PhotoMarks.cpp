#include "photodata/PhotoMarks.h"

#include <QSet>
#include <algorithm>

#include "core/TextFold.h"

namespace {

bool IsTagSeparator(QChar c) {
  switch (c.unicode()) {
    case u' ':
    case u'\t':
    case u'\n':
    case u'\r':
    case u',':
    case u';':
      return true;
    default:
      return false;
  }
}

}  // namespace

QString NormalizeTag(const QString& text) {
  QString result;
  result.reserve(text.size());
  bool gap = false;
  for (QChar c : text) {
    if (IsTagSeparator(c)) {
      gap = !result.isEmpty();
      continue;
    }
    if (gap) result += u' ';
    gap = false;
    result += c;
  }
  result.truncate(MaxTagLength);
  return TrimText(result);
}

bool TPhotoMarks::IsEmpty() const {
  return Rating == 0 && Color == mcNone && Status == rsUnset && Notes.isEmpty() && Tags.isEmpty();
}

bool TPhotoMarks::Equals(const TPhotoMarks& other) const {
  return Rating == other.Rating && Color == other.Color && Status == other.Status &&
         Notes == other.Notes && Tags == other.Tags;
}

bool TPhotoMarks::HasTag(const QString& text) const {
  return std::any_of(Tags.begin(), Tags.end(),
                     [&](const QString& tag) { return SameTextAscii(tag, text); });
}

void TPhotoMarks::AddTag(const QString& text) {
  const QString tag = NormalizeTag(text);
  if (!tag.isEmpty() && !HasTag(tag)) Tags.append(tag);
}

void TPhotoMarks::RemoveTag(const QString& text) {
  Tags.removeIf([&](const QString& tag) { return SameTextAscii(tag, text); });
}

void TPhotoMarks::Normalize() {
  Rating = std::clamp(Rating, 0, MaxRating);
  Notes.truncate(MaxNotesLength);
  // What AddTag of each former tag in order gives, with the tags seen so far kept by their folded
  // form: a sidecar from outside may hold many thousands of tags, which one HasTag per tag would
  // take minutes to check.
  const QStringList former = std::move(Tags);
  Tags.clear();
  QSet<QString> seen;
  for (const QString& text : former) {
    const QString tag = NormalizeTag(text);
    const QString key = AsciiLower(tag);
    if (tag.isEmpty() || seen.contains(key)) continue;
    seen.insert(key);
    Tags.append(tag);
  }
}
