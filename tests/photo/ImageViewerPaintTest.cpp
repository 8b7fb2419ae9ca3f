#include <QPainter>
#include <functional>
#include <vector>

#include "core/ControlOpacity.h"
#include "core/Localizer.h"
#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"
#include "engine/DetailFilters.h"
#include "engine/GeometrySettings.h"
#include "photo/ViewRender.h"
#include "photo/ViewerOverlays.h"
#include "tests/photo/ViewerKit.h"

namespace {

class ImageViewerPaint : public ViewerTest {};

constexpr quint32 Back = 0xFF102030;

// Diagonal ramps in every channel, so that sharpening has edges to work on.
ILinearImage RampLinear(int w, int h) {
  auto image = TLinearImage::Create(w, h, w, h);
  quint16* p = image->Pixels();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x, p += 3) {
      // The remainder keeps the value within 16 bits and also adds hard edges: in the first row
      // column 29 holds 58000 and column 30 falls back to 0.
      p[0] = quint16((x * 2000 + y * 300) % 60000);
      // Integer division makes squares of four by four pixels that alternate between 5000 and
      // 35000.
      p[1] = quint16(((x / 4 + y / 4) % 2) * 30000 + 5000);
      p[2] = quint16(y * 600 % 60000);
    }
  return image;
}

// Each call builds a new look. Handing one to SetLook makes the next paint render again, even
// though its settings equal those of the look before.
IDevelopLook BrighterLook() {
  TLookSettings settings;
  settings.Exposure = 0.5;
  return CreateLook(settings);
}

// Differs from the default settings in the sharpening amount alone, which is enough for SetDetail
// to see a change and render again.
TDetailSettings Sharpened() {
  TDetailSettings detail = DefaultDetailSettings();
  detail.SharpAmount = 120;
  return detail;
}

// What the processor draws for the whole view, the detail pass included when given.
std::vector<quint32> ProcessorFrame(const TImageViewer& v, const ILinearImage& level,
                                    const TDetailSettings* detail) {
  // Size, zoom and origin are read from the viewer, so the picture must be set before this is
  // called; otherwise the frame is computed for another placement.
  const int w = int(v.State().ViewW()), h = int(v.State().ViewH());
  std::vector<quint32> frame(size_t(w) * h);
  auto* bytes = reinterpret_cast<quint8*>(frame.data());
  RenderLinearView(level, v.Zoom(), v.State().OriginX(), v.State().OriginY(), bytes, w * 4, w, h,
                   v.BackColor(), v.Look(), nullptr);
  if (detail) ApplyDetail(bytes, qint64(frame.size()) * 4, w * 4, w, h, *detail, v.Zoom());
  return frame;
}

// The pixels of a painted viewer at device scale 1 that differ from the frame.
int Differences(const QImage& painted, const std::vector<quint32>& frame) {
  int differing = 0;
  for (int y = 0; y < painted.height(); ++y)
    for (int x = 0; x < painted.width(); ++x)
      if (PixelAt(painted, x, y) != frame[size_t(y) * painted.width() + x]) ++differing;
  return differing;
}

}  // namespace

TEST_F(ImageViewerPaint, LinearFrameIsTheProcessorsPictureWithTheDetailPass) {
  // The picture fits at zoom 1 and is centred with 20 columns free on either side. That is why x =
  // 5 shows the background and x = 80 the picture.
  TImageViewer* v = MakeViewer(160, 100);
  const ILinearImage image = RampLinear(120, 100);
  v->SetBackColor(Back);
  v->SetLook(BrighterLook());
  v->SetDetail(Sharpened());
  v->SetLinear(image);
  const TDetailSettings detail = Sharpened();
  const std::vector<quint32> expected = ProcessorFrame(*v, image, &detail);
  const QImage painted = Paint();
  EXPECT_EQ(Differences(painted, expected), 0);
  EXPECT_ARGB(painted, 5, 50, Back);
  // The GPU is asked first even though the processor ends up drawing this frame, and the request
  // carries the detail pass.
  ASSERT_EQ(Gpu.Frames.size(), 1u);
  EXPECT_TRUE(Gpu.Frames[0].Detail);

  // The GPU draws: its frame is shown as it is, and nothing else runs.
  Gpu.Draws = true;
  // A look is set before each paint because an unchanged picture would be drawn from the frame
  // already rendered and the GPU would not be asked.
  v->SetLook(BrighterLook());
  EXPECT_ARGB_TOL(Paint(), 80, 50, Gpu.Fill, 0);
  // It declines one frame: that one comes from the processor; the next tries the card again.
  Gpu.Draws = false;
  v->SetLook(BrighterLook());
  EXPECT_EQ(Differences(Paint(), expected), 0);
  Gpu.Draws = true;
  v->SetLook(BrighterLook());
  EXPECT_ARGB_TOL(Paint(), 80, 50, Gpu.Fill, 0);
  // One request for each of the four rendered paints, the two declined ones included.
  EXPECT_EQ(Gpu.Frames.size(), 4u);
}

// The frame covers the view by itself; a dimmed viewer still has its background under it.
TEST_F(ImageViewerPaint, ADimmedFrameShowsOverTheBackground) {
  TImageViewer* v = MakeViewer(160, 100);
  v->SetBackColor(Back);
  v->SetLinear(RampLinear(120, 100));
  EXPECT_ARGB(Paint(), 5, 50, Back);
  SetOpacity(v, 0.5f);
  // Half of the frame over the same colour gives that colour again, give or take one for rounding.
  // Without the background beneath, the pixel would mix with something else.
  EXPECT_ARGB_TOL(Paint(), 5, 50, Back, 1);
}

TEST_F(ImageViewerPaint, OnlyChangesOfThePictureRenderItAgain) {
  struct TStep {
    const char* name;
    std::function<void(TImageViewer*)> change;
    size_t renders;
  };
  // The steps run in order on one viewer, and each starts from the state the last one left.
  // Setting the same look or an empty geometry still renders, while equal detail or an equal
  // background does not. The crop frame, overlay and busy state are painted over the finished
  // picture, so they cost no render.
  const std::vector<TStep> steps = {
      {"first frame", [](TImageViewer*) {}, 1},
      {"nothing changed", [](TImageViewer*) {}, 0},
      {"crop frame moved",
       [](TImageViewer* v) {
         v->SetCropMode(true);
         v->SetCropRect(Rect(100, 50, 300, 150));
       },
       0},
      {"overlay", [](TImageViewer* v) { v->InvalidateOverlay(); }, 0},
      {"busy", [](TImageViewer* v) { v->SetBusy(true); }, 0},
      {"the same look", [](TImageViewer* v) { v->SetLook(v->Look()); }, 1},
      {"equal detail", [](TImageViewer* v) { v->SetDetail(DefaultDetailSettings()); }, 0},
      {"other detail", [](TImageViewer* v) { v->SetDetail(Sharpened()); }, 1},
      {"the same background", [](TImageViewer* v) { v->SetBackColor(ColorCanvas); }, 0},
      {"another background", [](TImageViewer* v) { v->SetBackColor(Back); }, 1},
      {"zoom", [](TImageViewer* v) { v->ZoomIn(); }, 1},
      {"pan",
       [](TImageViewer* v) {
         v->SetCropMode(false);  // a press on the frame would drag the crop
         // The zoom step took the fitted 0.5 to 0.625, which makes the picture 250 by 125 in a
         // view of 200 by 100 and leaves room to drag it.
         Drag(v, QPointF(100, 50), QPointF(90, 50));
       },
       1},
      {"resize", [](TImageViewer* v) { v->resize(150, 100); }, 1},
      {"a geometry", [](TImageViewer* v) { v->SetGeometry(nullptr); }, 1},
      {"another picture", [](TImageViewer* v) { v->SetLinear(FlatLinear(400, 200)); }, 1},
  };
  TImageViewer* v = MakeViewer(200, 100);
  v->SetLinear(FlatLinear(400, 200));
  for (const TStep& step : steps) {
    // Frames from earlier steps stay in the list, so only the growth during this step counts.
    const size_t before = Gpu.Frames.size();
    step.change(v);
    Paint();
    EXPECT_EQ(Gpu.Frames.size() - before, step.renders) << step.name;
  }
}

TEST_F(ImageViewerPaint, SlowFramesGiveWayToDraftsUntilThePictureIsStill) {
  TImageViewer* v = MakeViewer(400, 300);
  // 80 ms for a full frame is slow enough that the next change is drawn as a draft; the 30 ms used
  // further down is not.
  Gpu.TakesMs = 80;
  v->SetLook(BrighterLook());
  v->SetLinear(FlatLinear(800, 600));
  Paint();
  ASSERT_EQ(Gpu.Frames.size(), 1u);
  EXPECT_EQ(Gpu.Frames[0].Width, 400) << "a new image starts sharp";
  EXPECT_DOUBLE_EQ(v->LastFullMs(), 80);

  for (int change = 0; change < 2; ++change) {
    v->SetLook(BrighterLook());
    const QImage draft = Paint();
    const TCountingGpu::TFrame& f = Gpu.Frames.back();
    EXPECT_EQ(f.Width, 200);
    EXPECT_EQ(f.Height, 150);
    // A draft halves both sides and the zoom with them, from the fitted 0.5 to 0.25, so it shows
    // the same part of the picture.
    EXPECT_DOUBLE_EQ(f.Zoom, 0.25);
    EXPECT_TRUE(v->RefinePending());
    // A draft leaves the view dirty, because the full frame is still owed.
    EXPECT_TRUE(v->ViewDirty());
    EXPECT_FALSE(draft.isNull());
  }
  EXPECT_EQ(Gpu.Frames.size(), 3u);
  Paint();
  EXPECT_EQ(Gpu.Frames.size(), 3u) << "an unchanged draft is drawn again as it is";
  // The limit is exact: one millisecond before the delay ends a draft is still wanted, and on the
  // next it is not. The paint after that renders at full size and clears both flags.
  Clock.Advance(TImageViewer::RefineDelayMs - 1);
  EXPECT_TRUE(v->DraftWanted());
  Clock.Advance(1);
  EXPECT_FALSE(v->DraftWanted());
  Paint();
  ASSERT_EQ(Gpu.Frames.size(), 4u);
  EXPECT_EQ(Gpu.Frames.back().Width, 400);
  EXPECT_FALSE(v->ViewDirty());
  EXPECT_FALSE(v->RefinePending());

  // Zoom never draws a draft; neither does a change after fast frames.
  Gpu.TakesMs = 30;
  // The last full frame still counts as 80 ms here, so it is the zoom itself that avoids the
  // draft. Painting it records 30 ms, which keeps the two look changes below at full size.
  v->ZoomIn();
  Paint();
  EXPECT_EQ(Gpu.Frames.back().Width, 400);
  v->SetLook(BrighterLook());
  Paint();
  v->SetLook(BrighterLook());
  Paint();
  EXPECT_EQ(Gpu.Frames.back().Width, 400);
}

TEST_F(ImageViewerPaint, DraftSizeFollowsTheViewAndSmallViewsNeverDraft) {
  struct TCase {
    int w, h;
    int draftW, draftH;  // 0: a full frame
  };
  // Draft sides are half the view's, rounded up: 1001 gives 501 and 701 gives 351. A view of 96 by
  // 96 still drafts, while 95 by 600 does not, for its width alone.
  const TCase cases[] = {{1001, 701, 501, 351}, {96, 96, 48, 48}, {95, 600, 0, 0}};
  for (const TCase& c : cases) {
    TImageViewer* v = MakeViewer(c.w, c.h);
    Gpu.TakesMs = 80;
    v->SetLinear(FlatLinear(64, 64));
    // The first paint is always sharp and supplies the slow time; only the change after it can
    // lead to a draft.
    Paint();
    v->SetDetail(Sharpened());
    Paint();
    const TCountingGpu::TFrame& f = Gpu.Frames.back();
    EXPECT_EQ(f.Width, c.draftW ? c.draftW : c.w) << c.w << "x" << c.h;
    EXPECT_EQ(f.Height, c.draftH ? c.draftH : c.h) << c.w << "x" << c.h;
  }
}

TEST_F(ImageViewerPaint, RotatedPreviewFillsTheViewTurnedClockwise) {
  // Stored upright 40 x 60: the top half red, the bottom half blue. Turned a quarter clockwise the
  // top comes to the right.
  QImage stored(40, 60, QImage::Format_RGB32);
  stored.fill(QColor::fromRgba(0xFFFF0000));
  // The temporary painter ends with this statement, so the image is finished before the viewer
  // gets it.
  QPainter(&stored).fillRect(0, 30, 40, 30, QColor::fromRgba(0xFF0000FF));
  TImageViewer* v = MakeViewer(120, 80);
  v->SetBackColor(Back);
  v->SetImage(stored, 90);
  // Turned, the picture is 60 by 40 and fits a view of 120 by 80 exactly twice, so no background
  // may show, not even in the corner pixels checked below.
  EXPECT_DOUBLE_EQ(v->Zoom(), 2);
  const QImage painted = Paint();
  EXPECT_ARGB(painted, 10, 40, 0xFF0000FF);
  EXPECT_ARGB(painted, 110, 40, 0xFFFF0000);
  EXPECT_ARGB(painted, 0.5, 0.5, 0xFF0000FF);
  EXPECT_ARGB(painted, 119.5, 79.5, 0xFFFF0000);
  EXPECT_TRUE(Gpu.Frames.empty()) << "a preview is drawn unchanged";
}

TEST_F(ImageViewerPaint, CropFrameShadesOutsideAndDrawsItsHandles) {
  TImageViewer* v = MakeViewer(200, 100);
  // Picture and view have the same size, so crop coordinates are also pixel positions.
  v->SetLinear(FlatLinear(200, 100));
  v->SetCropRect(Rect(50, 20, 150, 80));
  // Taken while crop mode is off: the frame is set but not drawn, which gives the plain picture
  // colour to compare with.
  const quint32 picture = PixelAt(Paint(), 100, 50);
  v->SetCropMode(true);
  const QImage painted = Paint();
  EXPECT_ARGB(painted, 20, 50, Over(CropShade, picture));
  EXPECT_ARGB(painted, 100, 10, Over(CropShade, picture));
  EXPECT_ARGB(painted, 100, 50, picture);
  for (const QPointF& handle :
       {QPointF(50, 20), QPointF(150, 80), QPointF(100, 20), QPointF(150, 50), QPointF(50, 50)})
    EXPECT_ARGB(painted, handle.x(), handle.y(), 0xFFFFFFFF) << handle.x() << "," << handle.y();
  // The first upright thirds line lies at 50 + 100 / 3, about 83.3. Row 35 keeps clear of the
  // level line at 40. The line falls between pixels, hence the tolerance.
  EXPECT_TRUE(ColorNear(painted, QPointF(50 + 100 / 3.0, 35), 1, Over(CropThirds, picture), 24));

  // The overlay hook draws over picture and frame, and only in overlay mode.
  int hookPaints = 0;
  v->OnOverlayPaint = [&](QPainter& painter) {
    ++hookPaints;
    painter.fillRect(QRectF(10, 40, 10, 10), QColor::fromRgba(0xFF00FF00));
  };
  Paint();
  EXPECT_EQ(hookPaints, 0);
  v->SetOverlayMode(true);
  // The point lies left of the crop frame, where the shade is drawn, so pure green shows that the
  // hook paints after it.
  EXPECT_ARGB(Paint(), 15, 45, 0xFF00FF00);
  EXPECT_EQ(hookPaints, 1);
}

TEST_F(ImageViewerPaint, ZoomNoteBoxSitsBottomLeft) {
  struct TCase {
    double zoom;
    bool fit;
    const char* caption;
    const char* text;
  };
  // The caption is added only for a fitted view and only when there is one; the percentage is
  // rounded, so 0.3333 reads 33%.
  const TCase cases[] = {{0.25, true, "Fit", "Fit  25%"},
                         {1.0, false, "Fit", "100%"},
                         {0.3333, false, "Fit", "33%"},
                         {0.25, true, "", "25%"},
                         {8, false, "", "800%"}};
  for (const TCase& c : cases)
    EXPECT_EQ(ZoomNoteText(c.zoom, c.fit, QString::fromUtf8(c.caption)), QString::fromUtf8(c.text));

  TImageViewer* v = MakeViewer(300, 200);
  v->SetBackColor(Back);
  v->SetFitCaption(Tr(QStringLiteral("zoom.fit")));
  QImage bitmap(1200, 800, QImage::Format_RGB32);
  // The picture has the background's colour, so the note is the only thing that stands out.
  bitmap.fill(QColor::fromRgba(Back));
  v->SetImage(bitmap, 0);
  // A new picture shows no note by itself. Asking for the fit does, although the picture, at 300 /
  // 1200 = 0.25, is already fitted.
  v->ZoomFit();
  const QImage painted = Paint();
  const double top = 200 - NoteMargin - NoteHeight;
  EXPECT_ARGB(painted, NoteMargin + 4, top + 11, Over(NoteBox, Back));
  EXPECT_ARGB(painted, NoteMargin + 2, top - 2, Back);
  // The box is as wide as its text plus padding on both sides. The checks stay two pixels off the
  // edge, where the colour is certain. The text must match what the translated caption yields.
  const double right =
      NoteMargin + LayoutTextWidth(QStringLiteral("Fit  25%"), NoteFontSize) + 2 * NotePadX;
  EXPECT_ARGB(painted, right - 2, top + 11, Over(NoteBox, Back));
  EXPECT_ARGB(painted, right + 2, top + 11, Back);
  EXPECT_TRUE(ColorNear(painted, QPointF(NoteMargin + NotePadX + 10, top + 11), 6, NoteText, 40));
}

TEST_F(ImageViewerPaint, SpinnerShowsFromItsDelayAndTurnsClockwise) {
  TImageViewer* v = MakeViewer(200, 100);
  v->SetBackColor(Back);
  v->SetBusy(true);
  // One millisecond short of the delay nothing is drawn, though the viewer is already busy.
  Clock.Advance(TImageViewer::BusyIndicatorDelayMs - 1);
  EXPECT_ARGB(Paint(), 100, 50, Back);
  Clock.Advance(1);  // five ticks: the arc runs from 70 to 170 degrees
  const QImage painted = Paint();
  const quint32 disc = Over(SpinnerDisc, Back);
  EXPECT_ARGB(painted, 100, 50, disc);
  EXPECT_ARGB(painted, 100 + 24, 50, disc);
  EXPECT_ARGB(painted, 100, 50 - 15, Over(SpinnerTrack, disc));
  // This point is 15 from the centre at 120 degrees, counted clockwise from the right, in the
  // middle of the arc. Turning the other way would put the arc in the upper half, where the check
  // above finds only the track.
  EXPECT_ARGB(painted, 100 - 7.5, 50 + 13, ColorAccent);
  EXPECT_ARGB(painted, 100 + 32, 50, Back);
}

TEST_F(ImageViewerPaint, MessageShowsOnlyWithoutAPicture) {
  TImageViewer* v = MakeViewer(300, 120);
  v->SetBackColor(Back);
  v->SetMessage(Tr(QStringLiteral("photo.noPreview")));
  QImage painted = Paint();
  // Where the glyphs fall depends on the font, so the text colour is looked for around the middle
  // and not at one pixel.
  EXPECT_TRUE(ColorNear(painted, QPointF(150, 60), 40, ColorTextDim, 40));
  EXPECT_ARGB(painted, 10, 60, Back);
  v->SetLinear(FlatLinear(300, 120, 300, 120, 0));
  EXPECT_FALSE(ColorNear(Paint(), QPointF(150, 60), 40, ColorTextDim, 40));
}

TEST_F(ImageViewerPaint, ViewBitmapHasDevicePixelsDrawnOneToOne) {
  TImageViewer* v = MakeViewer(100, 50, 2);
  Gpu.Draws = true;
  v->SetLinear(FlatLinear(100, 50));
  const QImage painted = Paint(2);
  ASSERT_EQ(Gpu.Frames.size(), 1u);
  EXPECT_EQ(Gpu.Frames[0].Width, 200);
  EXPECT_EQ(Gpu.Frames[0].Height, 100);
  EXPECT_DOUBLE_EQ(Gpu.Frames[0].Zoom, 2);
  // This is the centre of the last device pixel, 199.5 / 2 and 99.5 / 2. With no tolerance, a
  // bitmap scaled or shifted on its way to the screen would show here.
  EXPECT_ARGB_TOL(painted, 99.75, 49.75, Gpu.Fill, 0);
}
