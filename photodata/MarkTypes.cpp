/*
 * Turns the stored words of colours and statuses into enum ordinals by their position in the word
 * tables, so each table must keep the order of its enum.
 */
#include "photodata/MarkTypes.h"

#include "core/TextFold.h"

const std::array<const char*, MarkColorCount> MarkColorKeys = {
    "none", "yellow", "red", "orange", "green", "azure", "purple", "white"};

const std::array<const char*, ReviewStatusCount> ReviewStatusKeys = {
    "unset", "approved", "inProgress", "approval", "rejected"};

namespace {

template <std::size_t N>
int IndexOfWord(const std::array<const char*, N>& words, const QString& key) {
  for (std::size_t i = 0; i < N; ++i) {
    if (SameTextAscii(key, QString::fromLatin1(words[i]))) return static_cast<int>(i);
  }
  // Unknown text shares index 0 with the first word, so the neutral value must stay first.
  return 0;
}

}  // namespace

TMarkColor MarkColorFromKey(const QString& key) {
  return static_cast<TMarkColor>(IndexOfWord(MarkColorKeys, key));
}

TReviewStatus ReviewStatusFromKey(const QString& key) {
  return static_cast<TReviewStatus>(IndexOfWord(ReviewStatusKeys, key));
}
