#include "photo/ViewState.h"

#include <gtest/gtest.h>

namespace {

// A state showing a picture of w x h in a view of vw x vh, fitted.
TViewState Fitted(double w, double h, double vw = 1000, double vh = 800) {
  TViewState s;
  s.SetView(vw, vh);
  s.SetNative(w, h);
  return s;
}

}  // namespace

TEST(ViewState, StartsFittedWithNothingShown) {
  TViewState s;
  EXPECT_TRUE(s.IsFit());
  EXPECT_EQ(s.Zoom(), 1);
  EXPECT_EQ(s.FitZoom(), 1);
  EXPECT_EQ(s.NativeW(), 0);
  EXPECT_FALSE(s.CanPan());
  s.ZoomTo(2, 10, 10);  // no picture: nothing to zoom
  EXPECT_TRUE(s.IsFit());
}

TEST(ViewState, FitsAndCentresThePicture) {
  const TViewState s = Fitted(4000, 2000);
  EXPECT_EQ(s.Zoom(), 0.25);
  EXPECT_EQ(s.OriginX(), 0);
  EXPECT_EQ(s.OriginY(), 150);
  EXPECT_EQ(s.NativeX(500), 2000);
  EXPECT_EQ(s.NativeY(150), 0);
  EXPECT_FALSE(s.CanPan());
}

TEST(ViewState, ZoomToKeepsThePointUnderTheMouse) {
  TViewState s = Fitted(4000, 2000);
  const double px = s.NativeX(300), py = s.NativeY(400);
  s.ZoomTo(1, 300, 400);
  EXPECT_FALSE(s.IsFit());
  EXPECT_EQ(s.Zoom(), 1);
  EXPECT_DOUBLE_EQ(s.NativeX(300), px);
  EXPECT_DOUBLE_EQ(s.NativeY(400), py);
  EXPECT_TRUE(s.CanPan());
}

TEST(ViewState, ZoomToNearTheFitZoomEntersFitModeKeepingTheStoredZoom) {
  TViewState s = Fitted(4000, 2000);
  s.ZoomTo(2, 500, 400);
  // Raised to the minimum zoom 0.25, which is the fit zoom.
  s.ZoomTo(0.2, 0, 0);
  EXPECT_TRUE(s.IsFit());
  EXPECT_EQ(s.Zoom(), 0.25);
  s.ZoomTo(0.252, 0, 0);  // within 1 %
  EXPECT_TRUE(s.IsFit());
  // The stored zoom and centre were kept: a pan-free return to them shows the same.
  TViewState t = Fitted(4000, 2000);
  t.ZoomTo(2, 500, 400);
  t.ZoomFit();
  EXPECT_EQ(s.OriginX(), t.OriginX());
}

TEST(ViewState, ZoomBySnapsTo100OnlyWhenCrossingIt) {
  struct TCase {
    double From, Factor, Expected;
  };
  const TCase cases[] = {
      {0.9, 1.25, 1.0}, {1.0, 1.25, 1.25}, {7, 1.25, 8},
      {1.2, 0.8, 1.0},  {1.0, 0.8, 0.8},   {0.5, 1.25, 0.625},
  };
  for (const TCase& c : cases) {
    TViewState s = Fitted(4000, 3200);  // fit zoom 0.25
    s.ZoomTo(c.From, 500, 400);
    s.ZoomBy(c.Factor, 500, 400);
    EXPECT_DOUBLE_EQ(s.Zoom(), c.Expected) << c.From << " x " << c.Factor;
  }
}

TEST(ViewState, Toggle100) {
  TViewState s = Fitted(4000, 2000);
  s.Toggle100(200, 300);
  EXPECT_FALSE(s.IsFit());
  EXPECT_EQ(s.Zoom(), 1);
  s.ZoomTo(1.5, 0, 0);
  s.Toggle100(0, 0);
  EXPECT_TRUE(s.IsFit());
  s.ZoomTo(0.5, 0, 0);
  s.Toggle100(0, 0);
  EXPECT_FALSE(s.IsFit());
  EXPECT_EQ(s.Zoom(), 1);

  TViewState near100 = Fitted(1000 / 1.0005, 800 / 1.0005);
  ASSERT_NEAR(near100.FitZoom(), 1.0005, 1e-12);
  near100.Toggle100(0, 0);
  EXPECT_TRUE(near100.IsFit());
}

TEST(ViewState, ANewResolutionKeepsTheSamePartOnScreen) {
  TViewState s = Fitted(3000, 2000);
  s.ZoomTo(0.5, 500, 400);  // centred on (1500, 1000)
  s.PanBy(250, 100);
  ASSERT_DOUBLE_EQ(s.NativeX(500), 1000);
  ASSERT_DOUBLE_EQ(s.NativeY(400), 800);
  s.SetNative(6000, 4000);
  EXPECT_FALSE(s.IsFit());
  EXPECT_DOUBLE_EQ(s.Zoom(), 0.25);
  EXPECT_DOUBLE_EQ(s.NativeX(500), 2000);
  EXPECT_DOUBLE_EQ(s.NativeY(400), 1600);
}

TEST(ViewState, AnEmptyPictureFits) {
  TViewState s = Fitted(3000, 2000);
  s.ZoomTo(2, 0, 0);
  s.SetNative(0, 0);
  EXPECT_TRUE(s.IsFit());
  EXPECT_EQ(s.FitZoom(), 1);
  EXPECT_EQ(s.NativeW(), 0);
  // The next picture is the first again: fitted.
  s.SetNative(3000, 2000);
  EXPECT_TRUE(s.IsFit());
}

TEST(ViewState, ASmallPictureIsCentredAt100) {
  TViewState s = Fitted(500, 400);
  EXPECT_EQ(s.FitZoom(), 2);
  s.ZoomTo(0.3, 0, 0);  // the minimum zoom is 1
  EXPECT_EQ(s.Zoom(), 1);
  EXPECT_EQ(s.OriginX(), 250);
  EXPECT_EQ(s.OriginY(), 200);
  EXPECT_FALSE(s.CanPan());
  s.PanBy(100, 100);
  EXPECT_EQ(s.OriginX(), 250);
}

TEST(ViewState, PanningStopsAtTheEdges) {
  TViewState s = Fitted(4000, 2000);
  s.ZoomTo(1, 500, 400);
  s.PanBy(1e6, -1e6);
  // Half a view from the left and bottom edges.
  EXPECT_EQ(s.NativeX(500), 500);
  EXPECT_EQ(s.NativeY(400), 2000 - 400);
  EXPECT_EQ(s.OriginX(), 0);
  // Dragging right moves the picture right.
  s.PanBy(-100, 0);
  s.PanBy(40, 0);
  EXPECT_EQ(s.OriginX(), -60);

  // A picture narrower than the view at this zoom stays centred across.
  TViewState narrow = Fitted(400, 4000);
  narrow.ZoomTo(1, 500, 400);
  narrow.PanBy(300, 0);
  EXPECT_EQ(narrow.NativeX(500), 200);
  EXPECT_EQ(narrow.OriginX(), 300);
  EXPECT_TRUE(narrow.CanPan());
}

TEST(ViewState, AViewResizeClampsTheChosenZoom) {
  TViewState s = Fitted(4000, 2000);
  s.ZoomTo(0.3, 500, 400);
  EXPECT_EQ(s.Zoom(), 0.3);
  s.SetView(2000, 1600);  // the minimum zoom is now the fit zoom 0.5
  EXPECT_FALSE(s.IsFit());
  EXPECT_EQ(s.Zoom(), 0.5);
  EXPECT_EQ(s.OriginX(), 0);
}
