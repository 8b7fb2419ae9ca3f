/*
 * Checks that clearing a GPU look description leaves nothing from earlier use, and that reason
 * codes map to their message keys.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/GpuLookDesc.h"

// GlobalLook resets to -1, not 0, because 0 is a valid index into Looks.
TEST(GpuLookDescTest, ClearEmptiesListsAndResetsScalars) {
  TGpuLookDesc desc;
  desc.Looks.resize(2);
  desc.Luts.assign(10, 1.0f);
  desc.Masks.resize(1);
  desc.Comps.resize(3);
  desc.MapData.assign(4, 0.5f);
  desc.GlobalLook = 1;
  desc.NeedsLum = desc.NeedsColor = true;
  desc.RedEyeOffset = 6;
  desc.RedEyeCount = 1;
  desc.Why = grTooMuch;
  GpuClearDesc(desc);
  EXPECT_TRUE(desc.Looks.empty() && desc.Luts.empty() && desc.Masks.empty() && desc.Comps.empty() &&
              desc.MapData.empty());
  EXPECT_EQ(desc.GlobalLook, -1);
  EXPECT_FALSE(desc.NeedsLum || desc.NeedsColor);
  EXPECT_EQ(desc.RedEyeOffset, 0);
  EXPECT_EQ(desc.RedEyeCount, 0);
  EXPECT_EQ(desc.Why, grNone);
}

// Values outside the enum, such as 10 and -1, give an empty string and not null, so the result can
// be used as text without a check.
TEST(GpuLookDescTest, ReasonKeys) {
  const struct {
    TGpuReason Reason;
    const char* Key;
  } cases[] = {{grNone, ""},
               {grNoCard, "gpu.reason.nocard"},
               {grTooMuch, "gpu.reason.toomuch"},
               {grDeviceLost, "gpu.reason.lost"},
               {grError, "gpu.reason.error"},
               {TGpuReason(10), ""},
               {TGpuReason(-1), ""}};
  for (const auto& c : cases)
    EXPECT_STREQ(GpuReasonKey(c.Reason), c.Key) << int(c.Reason);
  // Holds the number fixed, so that 10 above stays past grError.
  EXPECT_EQ(int(grError), 9);
}
