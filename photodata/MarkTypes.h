#pragma once

#include <QString>
#include <array>
#include <cstdint>

// The colour mark and review status of a photo. The ordinals are stored in the catalogue index and
// index the photo filter's bits, and the words are stored in sidecars: both are frozen.

enum TMarkColor : std::uint8_t {
  mcNone,
  mcYellow,
  mcRed,
  mcOrange,
  mcGreen,
  mcAzure,
  mcPurple,
  mcWhite
};
inline constexpr int MarkColorCount = 8;
// The stored word of each colour; "marks.color." + word is the language key of its name.
extern const std::array<const char*, MarkColorCount> MarkColorKeys;

enum TReviewStatus : std::uint8_t { rsUnset, rsApproved, rsInProgress, rsApproval, rsRejected };
inline constexpr int ReviewStatusCount = 5;
// The stored word of each status; "marks.status." + word is the language key of its name.
extern const std::array<const char*, ReviewStatusCount> ReviewStatusKeys;

// The colour whose word equals the text with a to z folded; mcNone for any other text.
TMarkColor MarkColorFromKey(const QString& key);
// The status whose word equals the text with a to z folded; rsUnset for any other text.
TReviewStatus ReviewStatusFromKey(const QString& key);
