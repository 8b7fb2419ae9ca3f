// Ordinary gestures in the running program that must change only what the user meant: a value box
// left after a program change, the wheel passing over a drop-down list, marks and edits of a photo
// gone from the disk, and closing with edits that could not be saved.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTest>

#include "app/FormMain.h"
#include "app/ShellDialogs.h"
#include "controls/DevelopPanel.h"
#include "controls/KelvoSlider.h"
#include "core/Clock.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "engine/EditSession.h"
#include "engine/GeometrySettings.h"
#include "library/Filmstrip.h"
#include "library/FolderTreeBinder.h"
#include "library/LibraryInfo.h"
#include "photodata/DopFile.h"
#include "photodata/XmpFile.h"
#include "tests/app/AppTestKit.h"
#include "tests/photo/RawFixture.h"
#include "tests/support/LoaderTestKit.h"

namespace {

class IntentEndToEnd : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    const QString catalogs = QDir(KelvoDataFolder()).filePath("catalogs");
    QDir(catalogs).removeRecursively();
    for (int i = 1; i <= 2; ++i)
      TRawFixture{}.Write(Photo(i));
    WriteTextAtomic(catalogs + "/Trip.json",
                    QStringLiteral("{\"folders\": [\"%1\"]}").arg(fPhotos.Path()), false, true);
    AppSettings().SetCatalogName("Trip");
    AppSettings().Save();
  }
  QString Photo(int i) const { return fPhotos.File(QStringLiteral("DSC_%1.nef").arg(i)); }

  // Runs the program with the scenario inside its message loop, then closes it.
  void Run(const std::function<void(TFormMain&)>& scenario) { EXPECT_EQ(RunScenario(scenario), 0); }

  // The window active on the photo folder, in the mode.
  void Open(TFormMain& window, TAppModule module) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.Binder()->SelectPath(fPhotos.Path());
    window.FolderSelected();
    ASSERT_EQ(window.Strip()->Count(), 2);
    window.ModeButton(module)->click();
  }

  TTempFolder fPhotos;
};

// Waits until the strip's photo is shown and, in Develop, bound to the editors.
bool Shown(TFormMain& window, int index) {
  return ProcessEventsUntil([&] {
    return window.PhotoState() != phLoading && window.PhotoState() != phDeveloping &&
           window.PhotoPath() == window.Strip()->PathAt(index) &&
           window.EditPath() == window.Strip()->PathAt(index);
  });
}

IEditState Saved(const QString& path) {
  IEditState state;
  LoadDopEdit(path, state);
  return state ? state : EmptyEditState();
}

// Notches of a mouse wheel at a point of the widget, delivered to its window as the window system
// delivers them: only such a wheel is passed on to the parents and gives the focus.
void WheelAt(QWidget* widget, QPoint at, int notches) {
  QWidget* window = widget->window();
  const QPointF local = widget->mapTo(window, QPointF(at));
  QWheelEvent event(local, window->mapToGlobal(local), QPoint(), QPoint(0, notches * 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&event);
  QApplication::instance()->notify(window->windowHandle(), &event);
}

// Makes a folder unwritable; where permissions do not hold (the tests run as root), the folder
// goes aside and a file takes its place. Restore puts it back as it was.
class TBlockedFolder {
 public:
  explicit TBlockedFolder(const QString& folder)
      : fPath(folder), fAside(folder + ".aside"), fPermissions(QFile::permissions(folder)) {
    QFile::setPermissions(fPath, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(QDir(fPath).filePath("probe"));
    if (!probe.open(QIODevice::WriteOnly)) return;
    probe.close();
    probe.remove();
    QFile::setPermissions(fPath, fPermissions);
    fMoved = QDir().rename(fPath, fAside) && WriteFile(fPath, "not a folder");
  }
  ~TBlockedFolder() { Restore(); }
  TBlockedFolder(const TBlockedFolder&) = delete;
  TBlockedFolder& operator=(const TBlockedFolder&) = delete;

  bool Blocked() const { return fMoved || !QFileInfo(fPath).isWritable(); }
  void Restore() {
    if (fMoved) {
      QFile::remove(fPath);
      QDir().rename(fAside, fPath);
      fMoved = false;
    }
    QFile::setPermissions(fPath, fPermissions);
  }

 private:
  static bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
  }

  QString fPath, fAside;
  QFileDevice::Permissions fPermissions;
  bool fMoved = false;
};

void Type(QLineEdit* box, const QString& text) {
  box->selectAll();
  QTest::keyClicks(box, text);
}

}  // namespace

// The exposure box keeps the focus through an undo, a redo and F5 to the first photo: leaving it
// then writes nothing, and a typed change not yet applied goes with the photo it was typed for.
TEST_F(IntentEndToEnd, AFocusedValueBoxWritesOnlyWhatWasTyped) {
  TManualClock clock;
  Run([&](TFormMain& window) {
    Open(window, amDevelop);
    window.Strip()->SelectIndex(1, true);
    ASSERT_TRUE(Shown(window, 1));
    auto* exposure = window.DevelopPanel()->findChild<TKelvoSlider*>("exposure");
    ASSERT_NE(exposure, nullptr);
    QLineEdit* box = exposure->Edit();
    box->setFocus();
    Type(box, "1.5");
    QTest::keyClick(box, Qt::Key_Return);
    TEditSession* second = window.BoundSession();
    ASSERT_EQ(second->State()->Num("g.exposure", 0), 1.5);

    // Undo and redo from the box: the window's steps, and leaving the box keeps the redo.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(second->State()->Has("g.exposure"));
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_FALSE(box->hasFocus());
    EXPECT_FALSE(second->State()->Has("g.exposure"));
    EXPECT_EQ(box->text(), "0.00");
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(second->State()->Num("g.exposure", 0), 1.5);
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(second->State()->Num("g.exposure", 0), 1.5);
    clock.Advance(1000);
    EXPECT_EQ(Saved(Photo(2))->Num("g.exposure", 0), 1.5);

    // F5 shows the first photo while the box still shows 1.50: leaving it makes no step there.
    QTest::keyClick(box, Qt::Key_F5);
    ASSERT_TRUE(Shown(window, 0));
    ASSERT_TRUE(box->hasFocus());
    TEditSession* first = window.BoundSession();
    ASSERT_NE(first, second);
    QTest::keyClick(box, Qt::Key_Tab);
    QString key;
    QStringList args;
    EXPECT_FALSE(first->UndoLabel(key, args));
    EXPECT_EQ(box->text(), "0.00");

    // A change typed for the first photo is dropped when the second is shown.
    box->setFocus();
    Type(box, "-2");
    window.Strip()->SelectIndex(1, true);
    ASSERT_TRUE(Shown(window, 1));
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(window.BoundSession()->State()->Num("g.exposure", 0), 1.5);
    EXPECT_EQ(box->text(), "1.50");
    clock.Advance(1000);
    EXPECT_FALSE(Saved(Photo(1))->Has("g.exposure"));
    EXPECT_EQ(Saved(Photo(2))->Num("g.exposure", 0), 1.5);
  });
  EXPECT_FALSE(QFile::exists(DopFileFor(Photo(1))));
}

// The wheel passing over the information panel's status box and the catalogue box scrolls the
// panel and changes neither; a box with the focus takes the wheel.
TEST_F(IntentEndToEnd, TheWheelChangesNoListItOnlyPassesOver) {
  WriteTextAtomic(QDir(KelvoDataFolder()).filePath("catalogs/Zoo.json"), "{\"folders\": []}", false,
                  true);
  Run([&](TFormMain& window) {
    Open(window, amLibrary);
    ASSERT_TRUE(ProcessEventsUntil([&] { return window.PhotoPath() == Photo(1); }));
    TLibraryInfo* info = window.Info();
    QComboBox* status = info->StatusBox();
    ASSERT_TRUE(status->isEnabled());
    window.resize(window.width(), 420);
    QApplication::processEvents();
    QScrollBar* bar = info->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the panel scrolls";
    info->ensureWidgetVisible(status);
    const int scrolled = bar->value();
    const QPoint centre = status->rect().center();
    ASSERT_EQ(window.childAt(status->mapTo(&window, centre)), status);
    WheelAt(status, centre, -2);
    EXPECT_EQ(status->currentIndex(), 0);
    EXPECT_FALSE(status->hasFocus());
    EXPECT_NE(bar->value(), scrolled);
    EXPECT_FALSE(QFile::exists(DopFileFor(Photo(1))));
    EXPECT_FALSE(QFile::exists(XmpFileFor(Photo(1))));

    // The catalogue box, also while it holds the focus the window gave its first control.
    QComboBox* catalog = window.findChild<QComboBox*>("ComboCatalog");
    ASSERT_EQ(catalog->count(), 2);
    catalog->setFocus(Qt::ActiveWindowFocusReason);
    WheelAt(catalog, catalog->rect().center(), -1);
    EXPECT_EQ(catalog->currentText(), "Trip");

    // Given the keyboard focus by the user, the box takes the wheel.
    info->ensureWidgetVisible(status);
    status->setFocus(Qt::TabFocusReason);
    WheelAt(status, status->rect().center(), -1);
    EXPECT_EQ(status->currentIndex(), 1);
    EXPECT_TRUE(QFile::exists(DopFileFor(Photo(1))));
  });
}

// A folder removed on disk is not made again by a star click, and a photo deleted while shown in
// Develop gets no .dop: the status line says it is gone and its session takes no more edits.
TEST_F(IntentEndToEnd, NothingIsWrittenBesideAPhotoThatWent) {
  TManualClock clock;
  QStringList asked;
  CloseQuestionHook = [&asked](const QStringList& lines) {
    asked << lines;
    return true;
  };
  Run([&](TFormMain& window) {
    Open(window, amLibrary);
    TFilmstrip& strip = *window.Strip();
    ASSERT_TRUE(ProcessEventsUntil([&] {
      TPhotoMarks marks;
      return window.PhotoPath() == Photo(1) && strip.MarksAt(1, marks);
    }));
    const QString aside = fPhotos.Path() + ".aside";
    ASSERT_TRUE(QDir().rename(fPhotos.Path(), aside));
    QTest::mouseClick(&strip, Qt::LeftButton, {}, strip.StarCentre(1, 3).toPoint());
    EXPECT_FALSE(QFileInfo::exists(fPhotos.Path()));
    EXPECT_EQ(window.StatusText(),
              "“DSC_2.nef” is no longer on the disk: nothing was saved for it");
    // The shown photo's marks: the editors go read-only.
    window.Info()->StatusBox()->setCurrentIndex(2);
    window.FlushMarks();
    EXPECT_FALSE(QFileInfo::exists(fPhotos.Path()));
    EXPECT_FALSE(window.Info()->StatusBox()->isEnabled());
    EXPECT_EQ(window.Info()->StatusBox()->currentIndex(), 0);
    ASSERT_TRUE(QDir().rename(aside, fPhotos.Path()));

    window.ModeButton(amDevelop)->click();
    ASSERT_TRUE(Shown(window, 0));
    ASSERT_TRUE(QFile::remove(Photo(1)));
    QLineEdit* box = window.DevelopPanel()->findChild<TKelvoSlider*>("exposure")->Edit();
    box->setFocus();
    Type(box, "1");
    QTest::keyClick(box, Qt::Key_Return);
    clock.Advance(1000);
    EXPECT_FALSE(QFile::exists(DopFileFor(Photo(1))));
    EXPECT_EQ(window.StatusText(),
              "“DSC_1.nef” is no longer on the disk: nothing was saved for it");
    TEditSession* session = window.BoundSession();
    EXPECT_TRUE(session->ReadOnly());
    Type(box, "2");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(session->State()->Num("g.exposure", 0), 1);
    window.PhotoRotate(Photo(1), true);
    clock.Advance(1000);
    EXPECT_FALSE(QFile::exists(DopFileFor(Photo(1))));
    EXPECT_EQ(QDir(fPhotos.Path()).entryList(QDir::Files), QStringList({"DSC_2.nef"}));
  });
  CloseQuestionHook = nullptr;
  // The edit made before the save found the photo gone is named at the close.
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0], "DSC_1.nef: “DSC_1.nef” is no longer on the disk: nothing was saved for it");
}

// Edits that cannot be written at the close are named in the close question: Cancel keeps the
// window open with the edits, and once the folder is mended the next close saves them.
TEST_F(IntentEndToEnd, ClosingWithUnsavedWorkCanBeCancelled) {
  TManualClock clock;
  QStringList asked;
  CloseQuestionHook = [&asked](const QStringList& lines) {
    asked << lines.join(u'|');
    return false;
  };
  Run([&](TFormMain& window) {
    Open(window, amDevelop);
    ASSERT_TRUE(Shown(window, 0));
    // The second photo's turn is not written: a folder sits where its .dop would go.
    ASSERT_TRUE(QDir(fPhotos.Path()).mkdir("DSC_2.nef.dop"));
    window.PhotoRotate(Photo(2), true);
    EXPECT_TRUE(window.StatusText().startsWith("The edits could not be saved: "))
        << window.StatusText().toStdString();
    QLineEdit* box = window.DevelopPanel()->findChild<TKelvoSlider*>("exposure")->Edit();
    box->setFocus();
    Type(box, "0.7");
    QTest::keyClick(box, Qt::Key_Return);
    TBlockedFolder blocked(fPhotos.Path());
    ASSERT_TRUE(blocked.Blocked());
    clock.Advance(1000);

    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(asked.size(), 1);
    const QStringList lines = asked[0].split(u'|');
    ASSERT_EQ(lines.size(), 2) << asked[0].toStdString();
    EXPECT_TRUE(lines[0].startsWith("DSC_1.nef: ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("DSC_2.nef: ")) << lines[1].toStdString();
    EXPECT_EQ(window.BoundSession()->State()->Num("g.exposure", 0), 0.7);

    blocked.Restore();
    ASSERT_TRUE(QDir(fPhotos.Path()).rmdir("DSC_2.nef.dop"));
  });
  CloseQuestionHook = nullptr;
  EXPECT_EQ(asked.size(), 1);
  EXPECT_EQ(Saved(Photo(1))->Num("g.exposure", 0), 0.7);
  EXPECT_EQ(GeometrySettingsFromState(Saved(Photo(2)), {}).Rot90, 1);
}
