#include "photo/GpuRenderer.h"

#include <gtest/gtest.h>

#include <vector>

TEST(GpuRenderer, IsNeverReadyAndRefusesEveryFrame) {
  TGpuRenderer gpu;
  EXPECT_FALSE(gpu.Ready());
  EXPECT_EQ(gpu.LastReason(), grNone);
  std::vector<quint8> frame(16, 0xAB);
  const ILinearImage source = TLinearImage::Create(2, 2, 2, 2);
  // Not initialised: no card.
  EXPECT_FALSE(
      gpu.Render(source, 1, 0, 0, frame.data(), 8, 2, 2, 0xFF000000, nullptr, nullptr, nullptr));
  EXPECT_EQ(gpu.LastReason(), grNoCard);
  EXPECT_FALSE(gpu.Init());
  EXPECT_EQ(gpu.LastReason(), grNoCard);
  EXPECT_EQ(gpu.LastError(), "no OpenGL 4.3 device");
  // Failed: every frame is refused with an error until a reset.
  EXPECT_FALSE(
      gpu.Render(source, 1, 0, 0, frame.data(), 8, 2, 2, 0xFF000000, nullptr, nullptr, nullptr));
  EXPECT_EQ(gpu.LastReason(), grError);
  EXPECT_EQ(frame, std::vector<quint8>(16, 0xAB));
  gpu.Reset();
  EXPECT_EQ(gpu.LastReason(), grNone);
  EXPECT_TRUE(gpu.LastError().isEmpty());
  gpu.SetPreference(1);
  EXPECT_EQ(gpu.Preference(), 1);
}

TEST(GpuRenderer, AReadyStandInIsInitialisedAtOnce) {
  class TReady final : public TGpuRenderer {
   public:
    bool Ready() const override { return true; }
  };
  TReady gpu;
  EXPECT_TRUE(gpu.Init());
  EXPECT_EQ(gpu.LastReason(), grNone);
}
