/*
 * Builds a metadata object with two sections by hand, then checks lookup by kind, the row total
 * over both sections and the fixed section titles.
 */
#include "photodata/Metadata.h"

#include <gtest/gtest.h>

namespace {

TEST(PhotoMetadata, FindsSectionsByKindAndCountsAllRows) {
  TPhotoMetadata metadata;
  EXPECT_EQ(metadata.Find(mkExif), nullptr);
  EXPECT_EQ(metadata.ItemCount(), 0);

  auto* exif = metadata.Add(std::make_unique<TMetaSection>(mkExif, MetaKindTitles[mkExif]));
  exif->Add("Make", "NIKON CORPORATION");
  exif->Add("F Number", "f/2.8");
  auto* icc = metadata.Add(std::make_unique<TMetaSection>(mkIcc, MetaKindTitles[mkIcc]));
  icc->Add("Profile", "sRGB");

  EXPECT_EQ(metadata.Find(mkExif), exif);
  EXPECT_EQ(metadata.Find(mkIcc), icc);
  EXPECT_EQ(metadata.Find(mkMaker), nullptr);
  // Two EXIF rows plus one ICC row: the total counts rows, not sections.
  EXPECT_EQ(metadata.ItemCount(), 3);
  // A shorter list ends the test here, before Items()[1] could read past its end.
  ASSERT_EQ(exif->Items().size(), 2u);
  EXPECT_EQ(exif->Items()[1].Name, "F Number");
  EXPECT_EQ(exif->Items()[1].Value, "f/2.8");
  EXPECT_EQ(icc->Title(), "ICC");
}

TEST(PhotoMetadata, SectionTitlesAreFixedEnglish) {
  EXPECT_STREQ(MetaKindTitles[mkExif], "EXIF");
  EXPECT_STREQ(MetaKindTitles[mkMaker], "MAKER NOTE");
  EXPECT_STREQ(MetaKindTitles[mkIptc], "IPTC");
  EXPECT_STREQ(MetaKindTitles[mkIcc], "ICC");
}

}  // namespace
