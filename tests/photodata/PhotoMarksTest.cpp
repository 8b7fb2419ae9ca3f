/*
 * Fixes the rules for marks held in memory, with no files involved: cleaning and comparing tags,
 * bringing fields into range, reading colour and status words, and matching a filter. Tags are
 * cleaned first and only then checked for repeats, by a comparison that folds A to Z alone, so two
 * spellings that differ only in separators or ASCII case end up as one tag.
 */
#include "photodata/PhotoMarks.h"

#include <gtest/gtest.h>

#include "tests/support/QtPrint.h"

#include "photodata/PhotoFilter.h"

namespace {

// Sets the list directly, without AddTag, so a test can start with repeated or uncleaned tags.
TPhotoMarks WithTags(const QStringList& tags) {
  TPhotoMarks marks;
  marks.Tags = tags;
  return marks;
}

}  // namespace

TEST(PhotoMarksTest, NormalizeTagCases) {
  // Each run of separators becomes one space and the ends are trimmed. The limit is 80 characters:
  // 79 a's, a comma and 20 b's are cut just after the space that replaced the comma, and trimming
  // that space leaves 79. Control characters go at the ends but stay inside the text.
  const struct {
    QString text;
    QString tag;
  } cases[] = {
      {QStringLiteral(", summer;;beach\t\r\n sea ;"), QStringLiteral("summer beach sea")},
      {QStringLiteral(",; ;,"), QString()},
      {QString(100, u'a'), QString(80, u'a')},
      {QString(79, u'a') + u',' + QString(20, u'b'), QString(79, u'a')},
      {QStringLiteral("\x01x\x02y\x03"), QStringLiteral("x\x02y")},
      {QStringLiteral("Été"), QStringLiteral("Été")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NormalizeTag(c.text), c.tag) << c.text.toStdString();
}

TEST(PhotoMarksTest, TagsAreUniqueFoldingOnlyAtoZ) {
  TPhotoMarks marks;
  // ",;" cleans to nothing and is not added; "BEACH " cleans to a repeat of "beach". The accented
  // pair stays as two tags because É is not folded.
  for (const char* tag : {"beach", "Beach", ",;", "été", "Été", "sea", "BEACH "}) {
    marks.AddTag(QString::fromUtf8(tag));
  }
  EXPECT_EQ(marks.Tags, QStringList({"beach", "été", "Été", "sea"}));
  EXPECT_TRUE(marks.HasTag(QStringLiteral("SEA")));
  EXPECT_FALSE(marks.HasTag(QStringLiteral(" sea")));  // the text is not normalised

  marks = WithTags({"beach", "sky", "Beach"});
  // Both "beach" and "Beach" go, not just the first match.
  marks.RemoveTag(QStringLiteral("BEACH"));
  EXPECT_EQ(marks.Tags, QStringList({"sky"}));
}

TEST(PhotoMarksTest, NormalizeClampsCutsAndRebuildsTags) {
  TPhotoMarks marks = WithTags({" a ", "A", "", "b;c"});
  marks.Rating = 7;
  // One character over the limit of 20000.
  marks.Notes = QString(20001, u'n');
  marks.Color = mcWhite;
  marks.Status = rsRejected;
  marks.Normalize();
  EXPECT_EQ(marks.Rating, 5);
  EXPECT_EQ(marks.Notes.size(), 20000);
  EXPECT_EQ(marks.Tags, QStringList({"a", "b c"}));
  EXPECT_EQ(marks.Color, mcWhite);
  EXPECT_EQ(marks.Status, rsRejected);

  marks.Rating = -3;
  marks.Normalize();
  EXPECT_EQ(marks.Rating, 0);
}

TEST(PhotoMarksTest, EqualsIsExactAndIsEmptyLooksAtEveryField) {
  // The order of tags counts for equality.
  EXPECT_FALSE(WithTags({"a", "b"}).Equals(WithTags({"b", "a"})));
  EXPECT_TRUE(WithTags({"a", "b"}).Equals(WithTags({"a", "b"})));
  TPhotoMarks x, upperX;
  x.Notes = QStringLiteral("x");
  upperX.Notes = QStringLiteral("X");
  EXPECT_FALSE(x.Equals(upperX));

  EXPECT_TRUE(TPhotoMarks::None().IsEmpty());
  TPhotoMarks marks;
  marks.Status = rsApproval;
  EXPECT_FALSE(marks.IsEmpty());
  EXPECT_FALSE(x.IsEmpty());
  EXPECT_FALSE(WithTags({"a"}).IsEmpty());
}

TEST(MarkTypesTest, WordsAreReadFoldingOnlyAtoZ) {
  EXPECT_EQ(MarkColorFromKey(QStringLiteral("AZURE")), mcAzure);
  EXPECT_EQ(MarkColorFromKey(QStringLiteral("white")), mcWhite);
  // "Blue" is a label word in an .xmp, not a key here, so it reads as no colour.
  EXPECT_EQ(MarkColorFromKey(QStringLiteral("blue")), mcNone);
  EXPECT_EQ(MarkColorFromKey(QString()), mcNone);
  EXPECT_EQ(ReviewStatusFromKey(QStringLiteral("inprogress")), rsInProgress);
  EXPECT_EQ(ReviewStatusFromKey(QStringLiteral("rejected")), rsRejected);
  EXPECT_EQ(ReviewStatusFromKey(QStringLiteral("rejected ")), rsUnset);
  // Each key must sit at the index of its enum value; a colour inserted in only one of the two
  // lists would break this.
  for (int i = 0; i < MarkColorCount; ++i) {
    EXPECT_EQ(MarkColorFromKey(QString::fromLatin1(MarkColorKeys[i])), i);
  }
  for (int i = 0; i < ReviewStatusCount; ++i) {
    EXPECT_EQ(ReviewStatusFromKey(QString::fromLatin1(ReviewStatusKeys[i])), i);
  }
}

TEST(PhotoFilterTest, OpenAndMatching) {
  EXPECT_TRUE(PhotoFilterIsOpen(OpenPhotoFilter()));
  // The fields are the status mask, the colour mask and the minimum rating. 31 and 255 set every
  // bit that matters: the extra bit in 511 changes nothing, while 15 and 254 each lack one. A
  // minimum of 0 or below excludes no photo.
  EXPECT_TRUE(PhotoFilterIsOpen({31, 255, -1}));
  EXPECT_TRUE(PhotoFilterIsOpen({31, 511, 0}));
  EXPECT_FALSE(PhotoFilterIsOpen({15, 255, 0}));
  EXPECT_FALSE(PhotoFilterIsOpen({31, 254, 0}));
  EXPECT_FALSE(PhotoFilterIsOpen({31, 255, 1}));

  TPhotoMarks marks;
  for (int color = 0; color < MarkColorCount; ++color) {
    for (int status = 0; status < ReviewStatusCount; ++status) {
      marks.Color = static_cast<TMarkColor>(color);
      marks.Status = static_cast<TReviewStatus>(status);
      // Ratings 2 and 3 lie on either side of a minimum of 3, which is itself included.
      marks.Rating = 2;
      EXPECT_TRUE(PhotoFilterMatches(OpenPhotoFilter(), marks));
      EXPECT_FALSE(PhotoFilterMatches({31, 255, 3}, marks));
      marks.Rating = 3;
      EXPECT_TRUE(PhotoFilterMatches({31, 255, 3}, marks));
    }
  }
  marks.Color = mcRed;
  marks.Status = rsApproved;
  // Both masks must admit the photo; one wrong bit in either is enough to refuse it.
  EXPECT_TRUE(PhotoFilterMatches({1 << rsApproved, 1 << mcRed, 0}, marks));
  EXPECT_FALSE(PhotoFilterMatches({1 << rsApproved, 1 << mcGreen, 0}, marks));
  EXPECT_FALSE(PhotoFilterMatches({1 << rsUnset, 1 << mcRed, 0}, marks));
}
