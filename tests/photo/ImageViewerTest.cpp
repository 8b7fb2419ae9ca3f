/*
 * Drives a viewer through its setters and through mouse and wheel events, then checks its zoom,
 * origin, cursor and callbacks. Sizes are chosen so that the fitted zoom is a plain number, from
 * which the expected values follow. Three units meet here: control units for events, device pixels
 * for the origin, and picture pixels for crop frames and native sizes. Callbacks write into
 * counters or lists local to the test, and the order of those entries is often what is checked.
 * Time passes only through the fixture's clock, which drives the zoom note and the spinner.
 */
#include <QCoreApplication>
#include <QCursor>
#include <QWheelEvent>
#include <cmath>
#include <utility>

#include "engine/GeometrySettings.h"
#include "tests/photo/ViewerKit.h"

namespace {

class ImageViewer : public ViewerTest {};

// Two calls with equal arguments still give images with different cache keys, so the viewer can
// tell them apart.
QImage Bitmap(int w, int h, quint32 argb = 0xFF808080) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor::fromRgba(argb));
  return image;
}

// The geometry belongs to one source size and swaps its sides. It takes effect only on a picture
// whose native size is exactly that.
IGeometry QuarterTurn(int sourceW, int sourceH) {
  TGeometrySettings settings;
  settings.Rot90 = 1;
  return CreateGeometry(sourceW, sourceH, settings, false);
}

// What the overlay hook was told, one entry per call: "down 10,20 taken" and so on.
struct THookLog {
  QStringList Calls;
  // The answer given to a press. TakeHover answers moves that do not already belong to a taken
  // press.
  bool TakePress = false;
  bool TakeHover = false;
  Qt::CursorShape HoverCursor = Qt::CrossCursor;

  TImageViewer::TOverlayMouseEvent Hook() {
    // The function keeps a pointer to this log, so the log must live as long as the viewer may
    // call it.
    return [this](TOverlayMouseKind kind, float x, float y, bool& taken, Qt::CursorShape& cursor) {
      // Indexed by the event kind, so the order must match the values of the enum.
      const char* names[] = {"down", "move", "up"};
      // The entry is written before the answer below is given, so it shows the flag as the viewer
      // passed it in. A press therefore reads "down" without "taken", and the moves of a drag the
      // hook took carry the word.
      Calls << QStringLiteral("%1 %2,%3%4")
                   .arg(QLatin1String(names[kind]))
                   .arg(double(x))
                   .arg(double(y))
                   .arg(taken ? QStringLiteral(" taken") : QString());
      if (kind == omDown) taken = TakePress;
      // A move within a taken drag arrives with the flag set and is left as it is; only a free
      // hover can be claimed and given a cursor.
      if (kind == omMove && !taken && TakeHover) {
        taken = true;
        cursor = HoverCursor;
      }
    };
  }
};

// Counts the paints the widget gets once the event loop has run.
class TPaintCounter : public QObject {
 public:
  explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  // Runs the event loop first, since repaint requests wait there and several may merge into one
  // paint. Reading the count also resets it, so each call covers the time since the last.
  int Take() {
    QCoreApplication::processEvents();
    return std::exchange(fPaints, 0);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++fPaints;
    // False passes the event on, so the widget still paints itself.
    return false;
  }

 private:
  int fPaints = 0;
};

}  // namespace

TEST_F(ImageViewer, PicturesSizeTheViewAndKeepItOnlyWhenAsked) {
  TImageViewer* v = MakeViewer(300, 200);
  const QImage upright = Bitmap(400, 600);
  // Angles are reduced to one turn: 450 becomes 90, and -270 below becomes 90 as well. The native
  // size is that of the turned picture, so its sides are swapped.
  v->SetImage(upright, 450);  // a quarter turn
  EXPECT_EQ(v->Rotation(), 90);
  EXPECT_EQ(v->State().NativeW(), 600);
  EXPECT_EQ(v->State().NativeH(), 400);
  EXPECT_TRUE(v->IsFit());

  v->Zoom100();
  v->SetImage(Bitmap(400, 600), -270, true);  // another bitmap of the same size, kept view
  EXPECT_FALSE(v->IsFit());
  EXPECT_DOUBLE_EQ(v->Zoom(), 1);
  // Without the request to keep the view, the same size and rotation still go back to the fit.
  v->SetImage(Bitmap(400, 600), 90);
  EXPECT_TRUE(v->IsFit());

  // The same bitmap again (by identity) is kept; a linear image then replaces it.
  const QImage shown = v->Bitmap();
  v->SetImage(shown, 0);
  EXPECT_EQ(v->Bitmap().cacheKey(), shown.cacheKey());
  // The image stores 100 by 50 pixels but stands for 1000 by 500; the view is measured by the
  // latter.
  v->SetLinear(FlatLinear(100, 50, 1000, 500));
  EXPECT_TRUE(v->Bitmap().isNull());
  EXPECT_EQ(v->State().NativeW(), 1000);
  v->SetMessage(QStringLiteral("gone"));
  v->Clear();
  EXPECT_FALSE(v->HasImage());
  EXPECT_TRUE(v->Message().isEmpty());
  EXPECT_EQ(v->State().NativeW(), 0);
}

// Levels handed with an image are drawn from and added to in place of the viewer's own; levels
// over another image are left alone.
TEST_F(ImageViewer, HandedLevelsServeOnlyTheImageTheyWereMadeOver) {
  TImageViewer* v = MakeViewer(100, 50);
  const ILinearImage image = FlatLinear(400, 200, 800, 400);
  const auto levels = std::make_shared<TLinearPyramid>(image);
  v->SetLinear(image, false, levels);
  Paint();
  // The fitted frame, at an eighth, is drawn from the image halved twice.
  EXPECT_EQ(levels->LevelBytes(), (200 * 100 + 100 * 50) * 6);
  EXPECT_EQ(v->LinearFitting(100), levels->Fitting(100));

  // This image equals the first in size and content, so only its identity tells that the levels
  // were not made over it. The viewer then answers from levels of its own.
  v->SetLinear(FlatLinear(400, 200, 800, 400), false, levels);
  Paint();
  EXPECT_EQ(levels->LevelBytes(), (200 * 100 + 100 * 50) * 6);
  EXPECT_NE(v->LinearFitting(100), levels->Fitting(100));
}

TEST_F(ImageViewer, GeometryCountsOnlyWhenBuiltForTheImagesNativeSize) {
  TImageViewer* v = MakeViewer(300, 300);
  // Stored as 150 by 100 with a native size of 300 by 200; the geometry has to match the native
  // size, not the stored one.
  v->SetLinear(FlatLinear(150, 100, 300, 200));
  v->SetGeometry(QuarterTurn(300, 200));
  EXPECT_EQ(v->State().NativeW(), 200);
  EXPECT_EQ(v->State().NativeH(), 300);
  v->SetGeometry(QuarterTurn(600, 400));  // another photo's
  // The geometry that does not match is not merely skipped: the earlier turn is gone too, and the
  // size is that of the plain picture.
  EXPECT_EQ(v->State().NativeW(), 300);
  EXPECT_EQ(v->State().NativeH(), 200);
  Paint();
  ASSERT_FALSE(Gpu.Frames.empty());
  EXPECT_EQ(Gpu.Frames.back().Geometry, nullptr);
  v->SetGeometry(nullptr);
  // Taking a geometry away counts as a change of the picture, just as setting one does.
  EXPECT_TRUE(v->DraftWanted());
}

TEST_F(ImageViewer, WheelZoomsAboutThePointerAndStopsAtOneHundredPercent) {
  struct TCase {
    const char* name;
    int viewSide, pictureSide;  // a small picture fits above 100 %
    int notches;
    double from, to;
    bool pointStays;  // a picture smaller than the view stays centred instead
  };
  // A notch multiplies or divides the zoom by 1.25, so two give 1.5625. One notch out from 1.1
  // would reach 0.88 and pass 100 %, so it stops there.
  const TCase cases[] = {{"in from 100 %", 200, 1000, 1, 1.0, 1.25, true},
                         {"two notches in one event", 200, 1000, 2, 1.0, 1.5625, true},
                         {"out from 110 % stops at 100 %", 110, 100, -1, 1.1, 1.0, false}};
  for (const TCase& c : cases) {
    TImageViewer* v = MakeViewer(c.viewSide, c.viewSide);
    v->SetImage(Bitmap(c.pictureSide, c.pictureSide), 0);
    // The large pictures start at 100 % instead of their fit; the small one keeps its fit of 110 /
    // 100.
    if (c.pictureSide > c.viewSide) v->Zoom100();
    ASSERT_NEAR(v->Zoom(), c.from, 1e-9) << c.name;
    const QPointF at(60, 90);
    double px, py;
    // Remembers which picture point lies under the pointer, to check after the zoom that it is
    // still there.
    v->LocalToPicture(at.x(), at.y(), px, py);
    int zoomNotes = 0;
    v->OnZoomChanged = [&] { ++zoomNotes; };
    EXPECT_TRUE(Wheel(v, at, c.notches)) << c.name;
    EXPECT_NEAR(v->Zoom(), c.to, 1e-9) << c.name;
    // Both notches of one event lead to a single notification.
    EXPECT_EQ(zoomNotes, 1) << c.name;
    EXPECT_TRUE(v->NoteActive()) << c.name;
    if (c.pointStays) {
      const QPointF back = v->PictureToLocal(px, py);
      EXPECT_NEAR(back.x(), at.x(), 1e-6) << c.name;
      EXPECT_NEAR(back.y(), at.y(), 1e-6) << c.name;
    }
  }
  // A touchpad's fractions of a notch zoom once they add up to a whole one.
  TImageViewer* pad = MakeViewer(200, 200);
  pad->SetImage(Bitmap(1000, 1000), 0);
  pad->Zoom100();
  for (double expected : {1.0, 1.25}) {
    // A whole notch is 120, so each event carries half of one. The first changes nothing but is
    // accepted all the same, which keeps the parent from scrolling with it.
    QWheelEvent half(QPointF(100, 100), pad->mapToGlobal(QPointF(100, 100)), QPoint(),
                     QPoint(0, 60), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(pad, &half);
    EXPECT_TRUE(half.isAccepted());
    EXPECT_DOUBLE_EQ(pad->Zoom(), expected);
  }
  TImageViewer* empty = MakeViewer(100, 100);
  EXPECT_FALSE(Wheel(empty, QPointF(50, 50), 1)) << "no picture: the parent gets the wheel";
}

TEST_F(ImageViewer, ZoomNoteEndsOnTheFirstTickAfterItsTimeAndTheTimerStops) {
  TImageViewer* v = MakeViewer(200, 200);
  v->ZoomIn();
  EXPECT_FALSE(v->NoteActive()) << "no picture, no note";
  v->SetImage(Bitmap(1000, 1000), 0);
  EXPECT_FALSE(v->NoteActive()) << "a new picture shows no note";
  Wheel(v, QPointF(100, 100), 1);
  Clock.Advance(500);
  Wheel(v, QPointF(100, 100), 1);  // starts the note anew
  // Counted from the second wheel event. Had that one not restarted the time, the note would have
  // ended 500 ms earlier.
  Clock.Advance(TImageViewer::ZoomNoteMs - 1);
  EXPECT_TRUE(v->NoteActive());
  EXPECT_TRUE(v->AnimationRunning());
  // One timer period more is certain to contain a tick past the end. With the note gone and the
  // viewer not busy, nothing needs the timer any longer.
  Clock.Advance(TImageViewer::TimerMs);
  EXPECT_FALSE(v->NoteActive());
  EXPECT_FALSE(v->AnimationRunning());
}

TEST_F(ImageViewer, BusyTurnsTheSpinnerEveryTickAndStopsTheTimer) {
  TImageViewer* v = MakeViewer(200, 200);
  TPaintCounter paints(v);
  v->SetBusy(true);
  EXPECT_TRUE(v->AnimationRunning());
  // Takes the first paint out of the count, so that what follows comes from the ticks alone.
  EXPECT_EQ(paints.Take(), 1);
  // Ticks at 33 to 132 ms draw nothing new; from 140 ms each tick repaints.
  for (int tick = 1; tick <= 6; ++tick) {
    Clock.Advance(TImageViewer::TimerMs);
    EXPECT_EQ(paints.Take(), tick >= 5 ? 1 : 0) << tick;
  }
  // The six ticks of the loop and these 20 make 26, and the angle wraps to 364 - 360 = 4.
  Clock.Advance(TImageViewer::TimerMs * 20);  // 26 ticks of 14 degrees: 364, once past 360
  EXPECT_FLOAT_EQ(v->Angle(), 4);
  v->SetBusy(false);
  EXPECT_FALSE(v->AnimationRunning());
}

TEST_F(ImageViewer, DoubleClickTogglesOneHundredPercentUnlessTheHookTakesThePress) {
  TImageViewer* v = MakeViewer(200, 100);
  v->SetLinear(FlatLinear(100, 50, 1000, 500));
  ASSERT_DOUBLE_EQ(v->Zoom(), 0.2);
  double px, py;
  // The double click zooms about the pointer: the picture point found here must be under it again
  // at 100 %.
  v->LocalToPicture(50, 30, px, py);
  DoubleClick(v, QPointF(50, 30));
  EXPECT_DOUBLE_EQ(v->Zoom(), 1);
  EXPECT_TRUE(v->NoteActive());
  const QPointF stays = v->PictureToLocal(px, py);
  EXPECT_NEAR(stays.x(), 50, 1e-9);
  EXPECT_NEAR(stays.y(), 30, 1e-9);
  DoubleClick(v, QPointF(50, 30));
  EXPECT_TRUE(v->IsFit());

  THookLog log;
  log.TakePress = true;
  v->SetOverlayMode(true);
  v->OnOverlayMouse = log.Hook();
  DoubleClick(v, QPointF(50, 30));
  EXPECT_TRUE(v->IsFit());
  // Both presses of the double click reach the hook. As it takes them, the viewer does not toggle;
  // once it declines them below, the toggle works in overlay mode too.
  EXPECT_EQ(log.Calls.filter(QStringLiteral("down")).size(), 2);
  log.TakePress = false;
  DoubleClick(v, QPointF(50, 30));
  EXPECT_DOUBLE_EQ(v->Zoom(), 1);
}

TEST_F(ImageViewer, FullSizeIsAskedOnceWhenTheZoomPassesTheImagesScale) {
  TImageViewer* v = MakeViewer(320, 160);
  int asked = 0;
  v->OnNeedFullSize = [&] { ++asked; };
  v->SetLinear(FlatLinear(500, 250, 1000, 500));  // scale 0.5, fitted at 0.32
  ASSERT_DOUBLE_EQ(v->Zoom(), 0.32);
  v->ZoomIn();
  v->ZoomIn();
  // At 0.5 each stored pixel covers one device pixel, so the image is still sharp enough and
  // nothing is asked. Only a zoom above its scale calls for more.
  EXPECT_NEAR(v->Zoom(), 0.5, 1e-9);
  EXPECT_EQ(asked, 0);
  v->ZoomIn();  // 0.625
  EXPECT_EQ(asked, 1);
  v->ZoomIn();
  v->Zoom100();
  EXPECT_EQ(asked, 1);
  // The view is kept at 100 %, already above the new image's scale, so it asks at once without
  // another zoom.
  v->SetLinear(FlatLinear(500, 250, 1000, 500), true);  // a new picture re-arms it
  EXPECT_EQ(asked, 2);

  v->SetImage(Bitmap(1000, 500), 0, true);
  v->ZoomIn();
  EXPECT_EQ(asked, 2) << "bitmaps never ask";
}

TEST_F(ImageViewer, PanDragMovesThePictureByDevicePixelsWithoutZoomNotes) {
  TImageViewer* v = MakeViewer(200, 100, 2);
  v->SetLinear(FlatLinear(1000, 500));
  v->Zoom100();
  EXPECT_EQ(v->cursor().shape(), Qt::PointingHandCursor);
  const double x0 = v->State().OriginX(), y0 = v->State().OriginY();
  int zoomNotes = 0;
  v->OnZoomChanged = [&] { ++zoomNotes; };
  Drag(v, QPointF(100, 50), QPointF(90, 45));
  // Ten control units are 20 device pixels at scale 2, and the picture follows the pointer.
  EXPECT_DOUBLE_EQ(v->State().OriginX(), x0 - 20);
  EXPECT_DOUBLE_EQ(v->State().OriginY(), y0 - 10);
  EXPECT_EQ(zoomNotes, 0);
  Drag(v, QPointF(100, 50), QPointF(90, 45), Qt::RightButton);
  EXPECT_DOUBLE_EQ(v->State().OriginX(), x0 - 20) << "only the left button presses";
}

TEST_F(ImageViewer, OverlayDragGoesToTheHookUntilTheReleaseOutsideTheViewer) {
  TImageViewer* v = MakeViewer(200, 100);
  v->SetLinear(FlatLinear(1000, 500));
  THookLog log;
  v->OnOverlayMouse = log.Hook();
  // The hook is set but overlay mode is off, so it must hear nothing.
  RoutedMove(v, QPoint(20, 20));
  EXPECT_TRUE(log.Calls.isEmpty()) << "no hover outside overlay mode";

  v->SetOverlayMode(true);
  log.TakePress = true;
  RoutedPress(v, QPoint(20, 20));
  RoutedMove(v, QPoint(30, 25));
  RoutedMove(v, QPoint(260, 140));  // beyond the viewer, the button held
  RoutedRelease(v, QPoint(260, 140));
  RoutedMove(v, QPoint(40, 40));
  // The drag stays with the hook beyond the viewer's edge, up to and including the release. The
  // move after that is a plain hover again, without "taken".
  EXPECT_EQ(log.Calls, QStringList({"down 20,20", "move 30,25 taken", "move 260,140 taken",
                                    "up 260,140 taken", "move 40,40"}));
}

TEST_F(ImageViewer, DeclinedPressPansAndTheHookHearsNoMovesUntilTheRelease) {
  TImageViewer* v = MakeViewer(200, 100);
  v->SetLinear(FlatLinear(1000, 500));
  v->Zoom100();
  v->SetOverlayMode(true);
  THookLog log;
  // The hook would claim any hover it hears of, so a single "down" entry below proves that neither
  // the moves nor the release of the pan were sent to it.
  log.TakeHover = true;
  v->OnOverlayMouse = log.Hook();
  const double x0 = v->State().OriginX();
  Press(v, QPointF(100, 50));
  Move(v, QPointF(80, 50), Qt::LeftButton);
  Release(v, QPointF(80, 50));
  EXPECT_DOUBLE_EQ(v->State().OriginX(), x0 - 20);
  EXPECT_EQ(log.Calls, QStringList({"down 100,50"}));
  Move(v, QPointF(70, 50));
  EXPECT_EQ(log.Calls.last(), QStringLiteral("move 70,50"));
  EXPECT_EQ(v->cursor().shape(), Qt::CrossCursor) << "a hover the hook takes shows its cursor";
  log.TakeHover = false;
  Move(v, QPointF(71, 50));
  EXPECT_EQ(v->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(ImageViewer, CropDragReportsTheTotalOffsetInPicturePixels) {
  // Scale 2 and a fitted zoom of 0.4: one control unit is five picture pixels.
  TImageViewer* v = MakeViewer(200, 100, 2);
  v->SetLinear(FlatLinear(1000, 500));
  ASSERT_DOUBLE_EQ(v->Zoom(), 0.4);
  // 100 picture pixels times 0.4, divided by the scale of 2, give 20 control units.
  v->SetCropRect(Rect(100, 100, 900, 400));  // control units 20, 20 to 180, 80
  QStringList events;
  v->OnCropBegin = [&](TCropHandle h) { events << QStringLiteral("begin %1").arg(int(h)); };
  v->OnCropDrag = [&](TCropHandle h, double dx, double dy) {
    events << QStringLiteral("drag %1 %2 %3").arg(int(h)).arg(dx).arg(dy);
  };
  v->OnCropEnd = [&] { events << QStringLiteral("end"); };
  // This point is on the frame's left edge, yet outside crop mode the press must not reach the
  // crop callbacks.
  Press(v, QPointF(20, 50));
  EXPECT_TRUE(events.isEmpty()) << "not in crop mode";
  Release(v, QPointF(20, 50));

  v->SetCropMode(true);
  Press(v, QPointF(20, 50));
  Move(v, QPointF(30, 50), Qt::LeftButton);
  // Offsets count from the press, not from the last move: 15 and 2 control units make 75 and 10
  // picture pixels.
  Move(v, QPointF(35, 52), Qt::LeftButton);
  Release(v, QPointF(35, 52), Qt::RightButton);  // any button ends it
  EXPECT_EQ(events, QStringList({"begin 2", "drag 2 50 0", "drag 2 75 10", "end"}));

  events.clear();
  Press(v, QPointF(100, 50));
  Move(v, QPointF(101, 50), Qt::LeftButton);
  // Leaving crop mode drops the drag without a final call, and the release after it is silent too.
  v->SetCropMode(false);
  Release(v, QPointF(101, 50));
  EXPECT_EQ(events, QStringList({"begin 1", "drag 1 5 0"})) << "switched off: no end";

  v->SetCropMode(true);
  events.clear();
  DoubleClick(v, QPointF(100, 50));
  EXPECT_EQ(events, QStringList({"begin 1", "end"})) << "only the first press starts a drag";
  // A frame without width has no handles, so a press on it finds nothing to drag.
  v->SetCropRect(Rect(100, 100, 100, 400));
  Press(v, QPointF(20, 50));
  EXPECT_EQ(v->CropHandleAt(20, 50), chNone);
}

TEST_F(ImageViewer, CropHandlesAndTheirCursorsByPosition) {
  TImageViewer* v = MakeViewer(400, 300);
  v->SetLinear(FlatLinear(400, 300));  // fitted at 1: control units are picture pixels
  v->SetCropMode(true);
  struct TCase {
    TRectD frame;
    double x, y;
    TCropHandle handle;
    Qt::CursorShape cursor;
  };
  const TRectD big = Rect(100, 100, 300, 200), small = Rect(100, 100, 110, 105);
  // An edge is caught at less than 10 units on either side: 91 and 109 hit the left edge at 100,
  // while 90 misses. Corners need both a side and the top or bottom within reach. On the small
  // frame 109 is only 1 from the right edge and 9 from the left, and left still wins; the right is
  // reached only at 110 or more.
  const TCase cases[] = {
      {big, 95, 95, chTopLeft, Qt::SizeFDiagCursor},
      {big, 309, 91, chTopRight, Qt::SizeBDiagCursor},
      {big, 91, 209, chBottomLeft, Qt::SizeBDiagCursor},
      {big, 300, 200, chBottomRight, Qt::SizeFDiagCursor},
      {big, 109, 150, chLeft, Qt::SizeHorCursor},
      {big, 291, 150, chRight, Qt::SizeHorCursor},
      {big, 200, 91, chTop, Qt::SizeVerCursor},
      {big, 200, 209, chBottom, Qt::SizeVerCursor},
      {big, 200, 150, chMove, Qt::SizeAllCursor},
      {big, 90, 150, chNone, Qt::ArrowCursor},
      {big, 200, 210, chNone, Qt::ArrowCursor},
      // Near both sides at once: left and top win.
      {small, 105, 102, chTopLeft, Qt::SizeFDiagCursor},
      {small, 109, 104, chTopLeft, Qt::SizeFDiagCursor},
      {small, 105, 110, chBottomLeft, Qt::SizeBDiagCursor},
      {small, 119, 102, chTopRight, Qt::SizeBDiagCursor},
      {small, 115, 114, chBottomRight, Qt::SizeFDiagCursor},
      {Rect(100, 100, 100, 200), 100, 150, chNone, Qt::ArrowCursor},
  };
  for (const TCase& c : cases) {
    v->SetCropRect(c.frame);
    EXPECT_EQ(v->CropHandleAt(c.x, c.y), c.handle) << c.x << "," << c.y;
    // A move without a button is a hover; it sets the cursor for the handle under it.
    Move(v, QPointF(c.x, c.y));
    EXPECT_EQ(v->cursor().shape(), c.cursor) << c.x << "," << c.y;
  }
}

TEST_F(ImageViewer, PictureAndControlPointsConvertThroughTheDeviceScale) {
  TImageViewer* v = MakeViewer(200, 100, 2);
  v->SetLinear(FlatLinear(1000, 1000));  // fitted at 0.2, 100 device pixels in from the left
  // The point lands on device pixel 200, 50, which is 100, 25 in control units. The way back must
  // give the same picture point again.
  const QPointF p = v->PictureToLocal(500, 250);
  EXPECT_DOUBLE_EQ(p.x(), (100 + 500 * 0.2) / 2);
  EXPECT_DOUBLE_EQ(p.y(), 250 * 0.2 / 2);
  double px, py;
  v->LocalToPicture(p.x(), p.y(), px, py);
  EXPECT_DOUBLE_EQ(px, 500);
  EXPECT_DOUBLE_EQ(py, 250);
}
