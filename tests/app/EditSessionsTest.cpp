// The edit session of the photo on screen: bound in Develop, saved 500 ms after the last change,
// its developed picture kept in step, undo and redo, the before view and the look applied once per
// turn of the event loop. Time runs on the manual clock.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QMap>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <utility>
#include <vector>

#include "app/EditSessionCache.h"
#include "app/FormMain.h"
#include "app/ShellDialogs.h"
#include "bindings/DevelopBinding.h"
#include "bindings/GeometryBinding.h"
#include "controls/DevelopPanel.h"
#include "controls/KelvoSlider.h"
#include "core/Clock.h"
#include "engine/EditSession.h"
#include "engine/GeometrySettings.h"
#include "library/Filmstrip.h"
#include "photo/DevelopedCache.h"
#include "photo/HistogramView.h"
#include "photo/ImageViewer.h"
#include "controls/PanelSection.h"
#include "photodata/DopFile.h"
#include "tests/app/PhotoWindowKit.h"

namespace {

class EditSessions : public TPhotoWindowTest {
 protected:
  // The clock comes before the window, so every timer of the window runs on it.
  TFormMain& MakeDevelopWindow(const QStringList& paths) {
    TFormMain& window = MakePhotoWindow();
    window.ModeButton(amDevelop)->click();
    window.Strip()->SetFiles(paths);
    return window;
  }
  void Show(int index) {
    const QString path = fWindow->Strip()->PathAt(index);
    ClearSteps();
    fWindow->Strip()->SelectIndex(index, true);
    ASSERT_TRUE(WaitDone(path));
  }
  TKelvoSlider* Exposure() {
    return fWindow->DevelopPanel()->findChild<TKelvoSlider*>(QStringLiteral("exposure"));
  }
  void TypeExposure(const QString& text) {
    fWindow->DevelopPanel()->SetTab(dtBase);
    Exposure()->Edit()->setText(text);
    QTest::keyClick(Exposure()->Edit(), Qt::Key_Return);
  }
  QAction* Item(const char* name) { return fWindow->findChild<QAction*>(QLatin1String(name)); }
  // The saved exposure of the photo's sidecar; -99 without one.
  static double SavedExposure(const QString& path) {
    IEditState state;
    LoadDopEdit(path, state);
    return state && state->Has("g.exposure") ? state->Num("g.exposure", 0) : -99;
  }
  static bool HasDeveloped(const QString& path) {
    const QString folder = CacheFolder();
    return !QDir(folder).entryList({PathHash(path) + "*"}, QDir::Files).isEmpty();
  }

  std::unique_ptr<TManualClock> fClock = std::make_unique<TManualClock>();
};

}  // namespace

// A change is written 500 ms after the last one, together with its developed picture; a further
// change within the 500 ms postpones the write. The undo item names the step.
TEST_F(EditSessions, EditsAreSavedHalfASecondAfterTheLastChange) {
  const QString a = WriteRaw("a.nef");
  TFormMain& window = MakeDevelopWindow({a});
  Show(0);
  ASSERT_EQ(window.EditPath(), a);
  ASSERT_NE(window.BoundSession(), nullptr);
  EXPECT_EQ(Item("MenuUndo")->text(), "Undo");

  TypeExposure("0.5");
  EXPECT_EQ(Item("MenuUndo")->text(), "Undo Exposure +0.50");
  EXPECT_TRUE(Item("MenuUndo")->isEnabled());
  EXPECT_TRUE(window.SavePending());
  fClock->Advance(400);
  EXPECT_FALSE(QFile::exists(DopFileFor(a)));
  TypeExposure("1");
  fClock->Advance(400);
  EXPECT_FALSE(QFile::exists(DopFileFor(a)));
  fClock->Advance(100);
  EXPECT_EQ(SavedExposure(a), 1);
  EXPECT_FALSE(window.SavePending());
  EXPECT_FALSE(window.BoundSession()->Modified());
  EXPECT_TRUE(WaitUntil(
      [&] { return QFile::exists(DevelopedFileName(a, window.BoundSession()->State())); }));

  // The two values came within the merge window: one step.
  Item("MenuUndo")->trigger();
  EXPECT_FALSE(window.BoundSession()->State()->Has("g.exposure"));
  EXPECT_EQ(Item("MenuRedo")->text(), "Redo Exposure +1.00");
  Item("MenuRedo")->trigger();
  EXPECT_EQ(window.BoundSession()->State()->Num("g.exposure", 0), 1);
}

// Moving to another photo within the 500 ms saves the edits of the photo left before the next
// photo's session is bound; leaving Develop unbinds the session after saving it.
TEST_F(EditSessions, SwitchingPhotosSavesTheEditsLeftFirst) {
  const QString a = WriteRaw("a.nef");
  const QString b = WriteRaw("b.nef");
  TFormMain& window = MakeDevelopWindow({a, b});
  Show(0);
  TEditSession* first = window.BoundSession();
  TypeExposure("0.5");
  window.Strip()->SelectIndex(1, true);
  EXPECT_EQ(SavedExposure(a), 0.5);
  EXPECT_FALSE(window.SavePending());
  EXPECT_EQ(window.EditPath(), b);
  EXPECT_NE(window.BoundSession(), first);
  // The histogram is never that of the photo left.
  fClock->Advance(0);
  EXPECT_FALSE(window.DevelopPanel()->Histogram()->HasData());
  ASSERT_TRUE(WaitDone(b));
  fClock->Advance(0);
  EXPECT_TRUE(window.DevelopPanel()->Histogram()->HasData());

  // The session of a photo comes back with its history.
  window.Strip()->SelectIndex(0, true);
  EXPECT_EQ(window.BoundSession(), first);
  EXPECT_EQ(Item("MenuUndo")->text(), "Undo Exposure +0.50");

  TypeExposure("0.7");
  window.ModeButton(amLibrary)->click();
  EXPECT_NEAR(SavedExposure(a), 0.7, 1e-9);
  EXPECT_EQ(window.BoundSession(), nullptr);
  EXPECT_EQ(window.EditPath(), "");
  EXPECT_EQ(window.Sessions()->Bound(), nullptr);
  EXPECT_FALSE(Item("MenuUndo")->isEnabled());
}

// Undoing back to the saved state leaves nothing to save; undoing every edit of a photo whose
// edits were saved writes the empty state and deletes its developed pictures.
TEST_F(EditSessions, UndoingBackToTheSavedState) {
  const QString a = WriteRaw("a.nef");
  TFormMain& window = MakeDevelopWindow({a});
  Show(0);
  TypeExposure("0.5");
  window.MenuUndoClick();
  fClock->Advance(500);
  EXPECT_FALSE(QFile::exists(DopFileFor(a)));

  window.MenuRedoClick();
  fClock->Advance(500);
  EXPECT_EQ(SavedExposure(a), 0.5);
  ASSERT_TRUE(WaitUntil([&] { return HasDeveloped(a); }));

  window.MenuUndoClick();
  fClock->Advance(500);
  EXPECT_EQ(SavedExposure(a), -99);
  EXPECT_FALSE(HasDeveloped(a));
  EXPECT_FALSE(window.BoundSession()->Modified());
}

// A sidecar of a newer format makes a read-only session: Undo and Redo are disabled and nothing
// is ever written. An unreadable one gives an editable, empty session.
TEST_F(EditSessions, SidecarsOfANewerFormatAreNeverWritten) {
  const QString newer = WriteRaw("newer.nef");
  const QString damaged = WriteRaw("damaged.nef");
  const QByteArray future = R"({"format": 9, "edit": {"g.exposure": 1}})";
  fPhotos.Write("newer.nef.dop", future);
  fPhotos.Write("damaged.nef.dop", "{ not json");
  TFormMain& window = MakeDevelopWindow({newer, damaged});
  Show(0);
  ASSERT_NE(window.BoundSession(), nullptr);
  EXPECT_TRUE(window.BoundSession()->ReadOnly());
  EXPECT_EQ(window.BoundSession()->State()->Num("g.exposure", 0), 1);
  TypeExposure("0.5");
  window.MenuUndoClick();
  fClock->Advance(500);
  window.FlushEdits();
  EXPECT_EQ(fPhotos.Read("newer.nef.dop"), future);
  EXPECT_FALSE(Item("MenuUndo")->isEnabled());
  EXPECT_FALSE(Item("MenuRedo")->isEnabled());
  EXPECT_EQ(Item("MenuUndo")->text(), "Undo");

  Show(1);
  EXPECT_FALSE(window.BoundSession()->ReadOnly());
  EXPECT_TRUE(window.BoundSession()->State()->IsEmpty());
  TypeExposure("0.5");
  fClock->Advance(500);
  EXPECT_EQ(SavedExposure(damaged), 0.5);
}

// A save that fails says so, keeps the edits in the session and does not retry by itself; the
// next flush that succeeds writes them.
TEST_F(EditSessions, AFailedSaveKeepsTheEdits) {
  const QString a = WriteRaw("a.nef");
  ASSERT_TRUE(QDir(fPhotos.Path()).mkdir("a.nef.dop"));  // no file can be written there
  TFormMain& window = MakeDevelopWindow({a});
  Show(0);
  TypeExposure("0.5");
  fClock->Advance(500);
  EXPECT_TRUE(window.StatusText().startsWith("The edits could not be saved: "))
      << window.StatusText().toStdString();
  EXPECT_TRUE(window.BoundSession()->Modified());
  EXPECT_FALSE(window.SavePending());

  ASSERT_TRUE(QDir(fPhotos.Path()).rmdir("a.nef.dop"));
  window.FlushEdits();
  EXPECT_EQ(SavedExposure(a), 0.5);
  EXPECT_FALSE(window.BoundSession()->Modified());
}

// The backslash switches to the photo without edits and back, once per 250 ms; a slider moved
// meanwhile ends the before view, a change of tab does not, and another photo starts after.
TEST_F(EditSessions, BeforeAndAfter) {
  const QString a = WriteRaw("a.nef");
  const QString b = WriteRaw("b.nef");
  TFormMain& window = MakeDevelopWindow({a, b});
  Show(0);
  TypeExposure("1");
  fClock->Advance(0);
  ASSERT_NE(window.Viewer()->Look(), nullptr);

  QTest::keyClick(&window, Qt::Key_Backslash);
  QTest::keyClick(&window, Qt::Key_Backslash);
  EXPECT_TRUE(window.ShowingBefore());
  EXPECT_EQ(window.StatusText(), "Before: the photo without edits (press \\ again to go back)");
  fClock->Advance(0);
  EXPECT_EQ(window.Viewer()->Look(), nullptr);
  EXPECT_EQ(window.Viewer()->Geometry(), nullptr);

  fClock->Advance(250);
  QTest::keyClick(&window, Qt::Key_Backslash);
  EXPECT_FALSE(window.ShowingBefore());
  EXPECT_EQ(window.StatusText(), "After: the photo with its edits");
  fClock->Advance(0);
  EXPECT_NE(window.Viewer()->Look(), nullptr);

  fClock->Advance(250);
  QTest::keyClick(&window, Qt::Key_Backslash);
  window.DevelopPanel()->SetTab(dtDetail);
  EXPECT_TRUE(window.ShowingBefore());
  TypeExposure("0.5");
  EXPECT_FALSE(window.ShowingBefore());
  EXPECT_EQ(window.StatusText(), "After: the photo with its edits");

  fClock->Advance(250);
  QTest::keyClick(&window, Qt::Key_Backslash);
  window.Strip()->SelectIndex(1, true);
  EXPECT_FALSE(window.ShowingBefore());
  ASSERT_TRUE(WaitDone(b));
}

// Ten look changes in one turn of the event loop apply the look once; on the Geometry tab the
// viewer shows the whole canvas with the crop frame.
TEST_F(EditSessions, TheLookIsAppliedOncePerTurn) {
  const QString a = WriteRaw("a.nef");
  TFormMain& window = MakeDevelopWindow({a});
  Show(0);
  TypeExposure("1");
  fClock->Advance(0);
  const IDevelopLook applied = window.Viewer()->Look();
  ASSERT_NE(applied, nullptr);
  for (int i = 0; i < 10; ++i)
    window.LookChanged(lsBinding);
  EXPECT_EQ(window.Viewer()->Look(), applied);
  // The picture waits for its look rather than being drawn with the old one.
  EXPECT_FALSE(window.Viewer()->updatesEnabled());
  fClock->Advance(0);
  EXPECT_TRUE(window.Viewer()->updatesEnabled());
  const IDevelopLook again = window.Viewer()->Look();
  EXPECT_NE(again, applied);
  fClock->Advance(0);
  EXPECT_EQ(window.Viewer()->Look(), again);

  window.BoundSession()->Apply(
      "develop.edit.crop", {},
      {TEditChange::Number("g.cropL", 0.25), TEditChange::Number("g.cropR", 0.75)}, {});
  fClock->Advance(0);
  EXPECT_FALSE(window.Viewer()->CropMode());
  ASSERT_NE(window.Viewer()->Geometry(), nullptr);
  EXPECT_EQ(window.Viewer()->Geometry()->OutputWidth(), 48);
  window.DevelopPanel()->SetTab(dtGeometry);
  fClock->Advance(0);
  EXPECT_TRUE(window.Viewer()->CropMode());
  EXPECT_EQ(window.Viewer()->Geometry()->OutputWidth(), 96);
  EXPECT_EQ(window.Viewer()->CropRect().L, window.GeoBinding()->CropRectPx().L);
  EXPECT_EQ(window.Viewer()->CropRect().R, window.GeoBinding()->CropRectPx().R);
  EXPECT_EQ(window.GeoBinding()->SourceWidth(), 96);

  // Outside Develop nothing is applied.
  window.ModeButton(amLab)->click();
  window.LookChanged(lsBinding);
  fClock->Advance(0);
  EXPECT_FALSE(window.SavePending());
}

// Switching to a photo already developed draws the photo and its histogram once each, and repaints
// no develop section or slider, whose values stay as they were.
TEST_F(EditSessions, ASwitchToADevelopedPhotoPaintsThePhotoAndTheHistogramOnce) {
  const QString a = WriteRaw("a.nef");
  const QString b = WriteRaw("b.nef");
  TFormMain& window = MakeDevelopWindow({a, b});
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  Show(0);
  Show(1);
  fClock->Advance(0);
  QCoreApplication::processEvents();

  struct TPaints : QObject {
    QMap<QString, int> Count;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Paint) {
        const char* kind = qobject_cast<TImageViewer*>(watched)      ? "viewer"
                           : qobject_cast<THistogramView*>(watched)  ? "histogram"
                           : qobject_cast<TPanelSection*>(watched)   ? "section"
                           : qobject_cast<TKelvoSlider*>(watched)    ? "slider"
                                                                      : "other";
        ++Count[QLatin1String(kind)];
      }
      return false;
    }
  } paints;
  qApp->installEventFilter(&paints);
  window.Strip()->SelectIndex(0, true);
  EXPECT_EQ(window.PhotoState(), phReady);
  for (int turn = 0; turn < 3; ++turn) {
    fClock->Advance(0);
    QCoreApplication::processEvents();
  }
  qApp->removeEventFilter(&paints);
  EXPECT_EQ(paints.Count.value("viewer"), 1);
  EXPECT_EQ(paints.Count.value("histogram"), 1);
  EXPECT_EQ(paints.Count.value("section"), 0);
  EXPECT_EQ(paints.Count.value("slider"), 0);
  EXPECT_TRUE(window.DevelopPanel()->Histogram()->HasData());
}

// Library to Develop reloads with the session bound; to Lab it does not; Develop to Lab reloads
// without developing; the pressed button reloads nothing. The right panel widens for the expanded
// develop panel.
TEST_F(EditSessions, TheModuleSwitchReloadsThePhoto) {
  const QString a = WriteRaw("a.nef");
  TFormMain& window = MakePhotoWindow();
  window.Strip()->SetFiles({a});
  Show(0);

  ClearSteps();
  window.ModeButton(amLab)->click();
  window.ModeButton(amLibrary)->click();
  EXPECT_EQ(window.PhotoState(), phReady);
  EXPECT_EQ(window.BoundSession(), nullptr);

  window.ModeButton(amDevelop)->click();
  EXPECT_EQ(window.EditPath(), a);
  EXPECT_EQ(window.PhotoState(), phDeveloping);
  ASSERT_TRUE(WaitDone(a));
  EXPECT_EQ(Count(stDevelop, a), 1);
  EXPECT_TRUE(window.Binding()->WhiteBalance().FromCamera);

  ClearSteps();
  window.ModeButton(amDevelop)->click();
  window.ModeButton(amLab)->click();
  EXPECT_EQ(window.EditPath(), "");
  EXPECT_EQ(window.PhotoState(), phReady);
  EXPECT_FALSE(window.Viewer()->Bitmap().isNull());
  EXPECT_TRUE(Steps().empty());

  window.ModeButton(amDevelop)->click();
  window.DevelopPanel()->SetExpanded(true);
  EXPECT_EQ(window.findChild<QWidget*>("PanelRight")->maximumWidth(), 560);
  window.DevelopPanel()->SetExpanded(false);
  EXPECT_EQ(window.findChild<QWidget*>("PanelRight")->maximumWidth(), 300);
}

// An edit made just before the window closes is in its sidecar, with its developed picture.
TEST_F(EditSessions, ClosingSavesTheLastEdit) {
  const QString a = WriteRaw("a.nef");
  MakeDevelopWindow({a});
  Show(0);
  TypeExposure("0.5");
  fWindow.reset();
  EXPECT_EQ(SavedExposure(a), 0.5);
  EXPECT_TRUE(HasDeveloped(a));
}

// Edits that could not be saved when the window closes are told in the shut-down message with the
// photo's file name, also those of a photo left before; edits saved meanwhile are not.
TEST_F(EditSessions, EditsThatCannotBeSavedAreToldAtShutDown) {
  const QString a = WriteRaw("a.nef");
  const QString b = WriteRaw("b.nef");
  const QString c = WriteRaw("c.nef");
  ASSERT_TRUE(QDir(fPhotos.Path()).mkdir("a.nef.dop"));
  ASSERT_TRUE(QDir(fPhotos.Path()).mkdir("b.nef.dop"));
  TFormMain& window = MakeDevelopWindow({a, b, c});
  Show(0);
  TypeExposure("0.5");
  Show(1);
  TypeExposure("0.5");
  fClock->Advance(500);
  ASSERT_TRUE(QDir(fPhotos.Path()).rmdir("b.nef.dop"));
  window.FlushEdits();
  Show(2);
  TypeExposure("0.5");
  std::vector<std::pair<QString, QString>> told;
  ShutdownMessageHook = [&](const QString& fileName, const QString& text) {
    told.emplace_back(fileName, text);
  };
  fWindow.reset();
  ShutdownMessageHook = nullptr;
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].first, "a.nef");
  EXPECT_TRUE(told[0].second.startsWith("The edits could not be saved: "));
  EXPECT_EQ(SavedExposure(b), 0.5);
  EXPECT_EQ(SavedExposure(c), 0.5);
}

// Rotating the photo on screen in Develop turns the view at once and saves 500 ms later.
TEST_F(EditSessions, RotatingThePhotoOnScreenTurnsTheViewAndSavesLater) {
  const QString a = WriteRaw("a.nef");
  TFormMain& window = MakeDevelopWindow({a});
  Show(0);
  window.PhotoRotate(a, true);
  EXPECT_FALSE(QFile::exists(DopFileFor(a)));
  EXPECT_EQ(Item("MenuUndo")->text(), "Undo Rotate right");
  fClock->Advance(0);
  ASSERT_NE(window.Viewer()->Geometry(), nullptr);
  EXPECT_EQ(window.Viewer()->Geometry()->OutputWidth(), 64);
  EXPECT_EQ(window.Viewer()->Geometry()->OutputHeight(), 96);
  fClock->Advance(500);
  IEditState state;
  LoadDopEdit(a, state);
  EXPECT_EQ(GeometrySettingsFromState(state, {}).Rot90, 1);
}
