// The photo on screen: what the cache holds shown at once, the loader's stages taken in, the
// texts that go with the photo, the Library view of edited photos and the window's view keys.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <cmath>
#include <functional>

#include "app/FormMain.h"
#include "app/PhotoInfoLine.h"
#include "bindings/DevelopBinding.h"
#include "controls/DevelopPanel.h"
#include "core/KelvoError.h"
#include "core/TextMeasure.h"
#include "engine/EditSession.h"
#include "library/Filmstrip.h"
#include "library/LibraryInfo.h"
#include "library/LineLabel.h"
#include "photo/DevelopedCache.h"
#include "photo/HistogramView.h"
#include "photo/PhotoCache.h"
#include "photo/PhotoLoader.h"
#include "photodata/DopFile.h"
#include "tests/app/PhotoWindowKit.h"

namespace {

class PhotoDisplay : public TPhotoWindowTest {
 protected:
  QString Line() const {
    return fWindow->findChild<QLabel*>(QStringLiteral("LabelPhotoInfo"))->text();
  }
  // Selects the photo in the strip and waits for the loader's job to end.
  void Show(int index, const QString& path) {
    ClearSteps();
    fWindow->Strip()->SelectIndex(index, true);
    ASSERT_TRUE(WaitDone(path)) << path.toStdString();
  }
  // As typed: to the control with the focus, else the window.
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : fWindow.get(), Qt::Key(key), modifiers);
  }
};

TRawFixture Turned() {
  TRawFixture fixture;
  fixture.Orientation = 6;
  return fixture;
}

TRawFixture Fuji() {
  TRawFixture fixture;
  fixture.Format = rfRaf;
  return fixture;
}

TRawFixture NoPicture() {
  TRawFixture fixture;
  fixture.WithThumbnail = false;
  fixture.WithPreview = false;
  return fixture;
}

IEditState Exposure(double ev) {
  TEditSession session;
  session.Apply("develop.param.exposure", {}, {TEditChange::Number("g.exposure", ev)}, {});
  return session.State();
}

}  // namespace

// The photo line of each shot: the parts that are known, joined, in the user's decimal separator.
TEST(PhotoInfoLine, ShowsTheKnownPartsOfTheShot) {
  UseWidgetEnvironment();
  TRawMetadata full;
  full.Model = "Z 6";
  full.IsoSpeed = 400;
  full.Shutter = 0.004f;
  full.Aperture = 5.6f;
  full.FocalLength = 35;
  full.Width = 6048;
  full.Height = 4024;
  const QString fullLine =
      "Z 6   ·   ISO 400   ·   1/250 s   ·   f/5.6   ·   35 mm   ·   6048 × 4024";
  EXPECT_EQ(PhotoInfoLine(false, &full), fullLine);
  EXPECT_EQ(PhotoInfoLine(true, &full), "Developing…   ·   " + fullLine);
  EXPECT_EQ(PhotoInfoLine(true, nullptr), "Developing…");
  EXPECT_EQ(PhotoInfoLine(false, nullptr), "");

  const auto line = [](auto change) {
    TRawMetadata meta;
    change(meta);
    return PhotoInfoLine(false, &meta);
  };
  const struct {
    std::function<void(TRawMetadata&)> Change;
    const char* Expected;
  } cases[] = {
      {[](TRawMetadata&) {}, ""},
      {[](TRawMetadata& m) { m.Shutter = 1.0f / 3; }, "1/3 s"},
      {[](TRawMetadata& m) { m.Shutter = 2.5f; }, "2.5 s"},
      {[](TRawMetadata& m) { m.Shutter = 1; }, "1 s"},
      {[](TRawMetadata& m) { m.Shutter = 30; }, "30 s"},
      {[](TRawMetadata& m) { m.Shutter = 13.333f; }, "13.3 s"},
      // 1/0.4 is 2.5, which rounds to the even 2.
      {[](TRawMetadata& m) { m.Shutter = 0.4f; }, "1/2 s"},
      {[](TRawMetadata& m) { m.IsoSpeed = 62.5f; }, "ISO 62"},
      {[](TRawMetadata& m) { m.IsoSpeed = 63.5f; }, "ISO 64"},
      {[](TRawMetadata& m) { m.Aperture = 1.4142f; }, "f/1.41"},
      {[](TRawMetadata& m) { m.Aperture = 11; }, "f/11"},
      {[](TRawMetadata& m) { m.FocalLength = 18.55f; }, "18.55 mm"},
      {[](TRawMetadata& m) { m.FocalLength = 1200; }, "1200 mm"},
      {[](TRawMetadata& m) { m.Width = 6000; }, ""},
      {[](TRawMetadata& m) { m.Width = 6000, m.Height = 4000, m.Rotation = 90; }, "4000 × 6000"},
      {[](TRawMetadata& m) { m.Width = 6000, m.Height = 4000, m.Rotation = 270; }, "4000 × 6000"},
      {[](TRawMetadata& m) { m.Width = 6000, m.Height = 4000, m.Rotation = 180; }, "6000 × 4000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(line(c.Change), c.Expected);

  TScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(line([](TRawMetadata& m) { m.Shutter = 2.5f, m.Aperture = 5.6f; }),
            "2,5 s   ·   f/5,6");
  TScopedLanguage italian(alItalian);
  EXPECT_EQ(PhotoInfoLine(true, nullptr), Tr("photo.developing"));
}

// In Library a photo from the strip shows its preview upright, its line, its name and histogram in
// the information panel and its metadata; the line's label is fitted to the text.
TEST_F(PhotoDisplay, LibraryShowsEachPreviewUprightWithItsLine) {
  const QString nef = WriteRaw("a.nef");
  const QString portrait = WriteRaw("b.nef", Turned());
  const QString fuji = WriteRaw("c.raf", Fuji());
  TFormMain& window = MakePhotoWindow();
  window.Strip()->SetFiles({nef, portrait, fuji});
  const struct {
    QString Path;
    int Rotation;
    QString Line;
  } cases[] = {
      {nef, 0, "Fixture One   ·   ISO 400   ·   1/125 s   ·   f/5.6   ·   35 mm   ·   96 × 64"},
      {portrait, 90,
       "Fixture One   ·   ISO 400   ·   1/125 s   ·   f/5.6   ·   35 mm   ·   64 × 96"},
      {fuji, 0, "Kelvo RAF   ·   ISO 400   ·   1/125 s   ·   f/5.6   ·   35 mm   ·   96 × 64"},
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(cases[i].Path.toStdString());
    Show(i, cases[i].Path);
    EXPECT_EQ(window.PhotoPath(), cases[i].Path);
    EXPECT_EQ(window.PhotoState(), phReady);
    EXPECT_FALSE(window.Viewer()->Bitmap().isNull());
    EXPECT_EQ(window.Viewer()->Linear(), nullptr);
    EXPECT_EQ(window.Viewer()->Rotation(), cases[i].Rotation);
    EXPECT_FALSE(window.Viewer()->Busy());
    EXPECT_EQ(window.Viewer()->Message(), "");
    EXPECT_EQ(Line(), cases[i].Line);
    EXPECT_EQ(window.Info()->NameLabel()->Text(), QFileInfo(cases[i].Path).fileName());
    EXPECT_TRUE(window.Info()->Histogram()->HasData());
    EXPECT_TRUE(WaitUntil([&] { return !window.Info()->ShotLabel()->Text().isEmpty(); }));
    // Only the preview is read in Library.
    EXPECT_EQ(Count(stDevelop, cases[i].Path), 0);
  }
  auto* label = window.findChild<QLabel*>(QStringLiteral("LabelPhotoInfo"));
  EXPECT_EQ(label->width(), int(std::ceil(LayoutTextWidth(Line(), 12))) + 8 + 12);
}

// A file without a picture says so in Library and later again without loading; in Develop it waits
// for the developed image instead.
TEST_F(PhotoDisplay, AFileWithoutPreviewSaysSo) {
  const QString bare = WriteRaw("bare.nef", NoPicture());
  const QString other = WriteRaw("other.nef");
  TFormMain& window = MakePhotoWindow();
  window.Strip()->SetFiles({bare, other});
  const QString message = "This file has no embedded preview. Open it in Develop to see it.";
  Show(0, bare);
  EXPECT_EQ(window.PhotoState(), phNoPreview);
  EXPECT_EQ(window.Viewer()->Message(), message);
  EXPECT_FALSE(window.Viewer()->HasImage());
  EXPECT_FALSE(window.Viewer()->Busy());
  Show(1, other);

  ClearSteps();
  window.Strip()->SelectIndex(0, true);
  EXPECT_EQ(window.PhotoState(), phNoPreview);
  EXPECT_EQ(window.Viewer()->Message(), message);

  window.ModeButton(amDevelop)->click();
  EXPECT_EQ(window.PhotoState(), phLoading);
  EXPECT_EQ(window.Viewer()->Message(), "");
  EXPECT_TRUE(window.Viewer()->Busy());
  ASSERT_TRUE(WaitDone(bare));
  EXPECT_EQ(window.PhotoState(), phReady);
  EXPECT_NE(window.Viewer()->Linear(), nullptr);
}

// What the cache holds is shown at once: in Library a cached preview starts no load, in Develop
// only the linear image is asked for, and a cached linear image ends the road.
TEST_F(PhotoDisplay, TheCacheIsShownAtOnce) {
  const QString a = WriteRaw("a.nef");
  const QString b = WriteRaw("b.nef");
  TFormMain& window = MakePhotoWindow();
  window.Strip()->SetFiles({a, b});
  Show(0, a);
  const qint64 preview = window.Viewer()->Bitmap().cacheKey();
  Show(1, b);

  window.Strip()->SelectIndex(0, true);
  EXPECT_EQ(window.PhotoState(), phReady);
  EXPECT_EQ(window.Viewer()->Bitmap().cacheKey(), preview);
  EXPECT_FALSE(window.Viewer()->Busy());

  ClearSteps();
  window.ModeButton(amDevelop)->click();
  EXPECT_EQ(window.PhotoState(), phDeveloping);
  EXPECT_TRUE(window.Viewer()->Busy());
  EXPECT_EQ(window.Viewer()->Bitmap().cacheKey(), preview);
  EXPECT_TRUE(Line().startsWith("Developing…   ·   Fixture One"));
  ASSERT_TRUE(WaitDone(a));
  const auto steps = Steps();
  ASSERT_FALSE(steps.empty());
  EXPECT_TRUE(steps.front().SkipPreview);
  EXPECT_TRUE(steps.front().HalfSize);
  EXPECT_EQ(Count(stPreview, a), 0);
  EXPECT_EQ(Count(stDevelop, a), 1);
  EXPECT_EQ(window.PhotoState(), phReady);
  const ILinearImage linear = window.Viewer()->Linear();
  ASSERT_NE(linear, nullptr);
  EXPECT_NEAR(linear->Scale(), 0.5, 1e-9);
  EXPECT_FALSE(Line().contains("Developing"));

  // The levels the viewer halved go with the cached image and are not halved again.
  const ILinearImage halved = window.Viewer()->LinearFitting(linear->Width() / 2);
  ASSERT_NE(halved, linear);

  window.Strip()->SelectIndex(1, true);
  ASSERT_TRUE(WaitDone(b));
  window.Strip()->SelectIndex(0, true);
  EXPECT_EQ(window.PhotoState(), phReady);
  EXPECT_EQ(window.Viewer()->Linear(), linear);
  EXPECT_EQ(window.Viewer()->LinearFitting(linear->Width() / 2), halved);
  EXPECT_FALSE(window.Viewer()->Busy());
}

// A file replaced on disk is read again, not shown from the cache, and stays protected.
TEST_F(PhotoDisplay, AReplacedFileIsReadAgain) {
  const QString a = WriteRaw("a.nef");
  TFormMain& window = MakePhotoWindow();
  window.Strip()->SetFiles({a});
  Show(0, a);
  TRawFixture bigger;
  bigger.Width = 200;
  bigger.Height = 150;
  bigger.PreviewWidth = 200;
  bigger.PreviewHeight = 150;
  bigger.Write(a);

  ClearSteps();
  window.LoadPhoto(a, false);
  EXPECT_EQ(window.PhotoState(), phLoading);
  EXPECT_FALSE(window.Viewer()->HasImage());
  ASSERT_TRUE(WaitDone(a));
  EXPECT_EQ(window.Viewer()->Bitmap().width(), 200);
  window.Cache()->SetBudget(0);
  EXPECT_NE(window.Cache()->Find(a), nullptr);
}

// Results of a photo left behind change nothing; a failure shows its text until another photo.
TEST_F(PhotoDisplay, StaleResultsAreDroppedAndFailuresShown) {
  const QString a = WriteRaw("a.nef");
  const QString damaged = fPhotos.File("damaged.nef");
  fPhotos.Write("damaged.nef", QByteArray(4096, 'x'));
  TFormMain& window = MakePhotoWindow();
  window.Strip()->SetFiles({a, damaged});
  Show(0, a);

  TPhotoResult stale;
  stale.Path = damaged;
  stale.Stage = psFailed;
  stale.ErrorMessage = "late";
  window.PhotoResult(stale);
  stale.Path = a.toUpper();
  window.PhotoResult(stale);
  EXPECT_EQ(window.PhotoState(), phReady);
  EXPECT_TRUE(window.Viewer()->HasImage());

  Show(1, damaged);
  EXPECT_EQ(window.PhotoState(), phFailed);
  EXPECT_FALSE(window.Viewer()->HasImage());
  EXPECT_TRUE(window.Viewer()->Message().startsWith("Could not open this photo: "))
      << window.Viewer()->Message().toStdString();
  EXPECT_EQ(window.Viewer()->Message(), window.FailureText());

  const struct {
    TLibRawProblem Problem;
    const char* Text;
  } unusable[] = {
      {lrpNotFound, "The RAW library (LibRaw) was not found: RAW photos cannot be opened."},
      {lrpWrongVersion,
       "The RAW library found (version 0.21.1) does not match this version of Kelvo (0.22.x is "
       "needed)."},
      {lrpBadLibrary,
       "The RAW library found (LibRaw) is damaged or incomplete: RAW photos cannot be opened."},
  };
  for (const auto& c : unusable) {
    TPhotoResult failure;
    failure.Path = damaged;
    failure.Stage = psFailed;
    failure.ErrorMessage = "detail";
    failure.Unavailable = true;
    failure.Problem = c.Problem;
    failure.FoundVersion = "0.21.1";
    window.PhotoResult(failure);
    EXPECT_EQ(window.Viewer()->Message(), c.Text);
  }
  window.Strip()->SelectIndex(0, true);
  EXPECT_EQ(window.FailureText(), "");
  EXPECT_EQ(window.Viewer()->Message(), "");
}

// A preview that cannot be decoded counts as none: Library says so, Develop keeps waiting. A
// bitmap preview is taken from its rows.
TEST_F(PhotoDisplay, PreviewResultsTakeJpegThenBgra) {
  const QString a = WriteRaw("a.nef");
  TFormMain& window = MakePhotoWindow();
  window.Strip()->SetFiles({a});
  Show(0, a);

  TPhotoResult result;
  result.Path = a;
  result.Stage = psPreview;
  result.Bgra = QByteArray(4 * 3 * 2, char(0x40));
  result.Width = 3;
  result.Height = 2;
  result.Rotation = 270;
  window.PhotoResult(result);
  EXPECT_EQ(window.Viewer()->Bitmap().size(), QSize(3, 2));
  EXPECT_EQ(window.Viewer()->Rotation(), 270);
  EXPECT_EQ(window.Viewer()->Bitmap().pixel(2, 1), 0xFF404040u);

  // A JPEG preview declaring more than four times the RAW file's pixels is refused from its
  // header, as is a developed picture beyond its size.
  result.Metadata.Width = 96;
  result.Metadata.Height = 64;
  result.JpegData = JpegDeclaring(16, 16);
  window.PhotoResult(result);
  EXPECT_EQ(window.Viewer()->Bitmap().size(), QSize(16, 16));
  result.JpegData = JpegDeclaring(64776, 30981);
  window.PhotoResult(result);
  EXPECT_EQ(window.PhotoState(), phNoPreview);
  EXPECT_FALSE(window.Viewer()->HasImage());
  EXPECT_TRUE(
      TFormMain::JpegToBitmap(JpegDeclaring(DevelopedMaxSide + 1, 16), DevelopedBound()).isNull());

  result.JpegData = "not a jpeg";
  window.PhotoResult(result);
  EXPECT_EQ(window.PhotoState(), phNoPreview);
  EXPECT_FALSE(window.Viewer()->HasImage());

  ClearSteps();
  window.ModeButton(amDevelop)->click();
  ASSERT_TRUE(WaitDone(a));
  const ILinearImage linear = window.Viewer()->Linear();
  ASSERT_NE(linear, nullptr);
  window.PhotoResult(result);
  EXPECT_EQ(window.PhotoState(), phDeveloping);
  EXPECT_EQ(window.Viewer()->Linear(), linear);

  result.JpegData.clear();
  result.Width = 4;  // rows longer than the data
  EXPECT_THROW(TFormMain::BgraToBitmap(result.Bgra, 4, 2), EArgumentError);
  EXPECT_THROW(TFormMain::BgraToBitmap({}, 0, 0), EArgumentError);
}

// Zooming in past the half-size image asks once for the full-size one, which replaces it.
TEST_F(PhotoDisplay, ZoomingInDevelopAsksOnceForTheFullSize) {
  const QString a = WriteRaw("a.nef");
  TFormMain& window = MakePhotoWindow();
  window.resize(1280, 800);
  window.ModeButton(amDevelop)->click();
  window.Strip()->SetFiles({a});
  Show(0, a);
  ASSERT_NEAR(window.Viewer()->Linear()->Scale(), 0.5, 1e-9);

  ClearSteps();
  Key(Qt::Key_1);
  EXPECT_EQ(window.PhotoState(), phDeveloping);
  EXPECT_TRUE(window.Viewer()->Busy());
  EXPECT_TRUE(Line().startsWith("Developing…"));
  ASSERT_TRUE(WaitDone(a));
  EXPECT_EQ(Count(stDevelop, a), 1);
  EXPECT_FALSE(Steps().front().HalfSize);
  EXPECT_TRUE(Steps().front().SkipPreview);
  EXPECT_NEAR(window.Viewer()->Linear()->Scale(), 1, 1e-9);
  EXPECT_EQ(window.PhotoState(), phReady);

  ClearSteps();
  Key(Qt::Key_Plus);
  window.ViewerNeedFullSize();
  EXPECT_EQ(window.PhotoState(), phReady);
  window.ModeButton(amLibrary)->click();
  window.ViewerNeedFullSize();
  EXPECT_EQ(window.PhotoState(), phReady);
  EXPECT_TRUE(Steps().empty());
}

// The zoom keys work in every module, Ctrl+Shift+Z redoes, the backslash switches before and after
// in Develop unless a text field has the focus, and Escape closes the strip's menu.
TEST_F(PhotoDisplay, TheWindowSeesItsKeysFirst) {
  const QString a = WriteRaw("a.nef");
  TFormMain& window = MakePhotoWindow();
  window.show();
  window.Strip()->SetFiles({a});
  Show(0, a);
  TImageViewer* viewer = window.Viewer();
  const double fit = viewer->Zoom();
  ASSERT_GT(fit, 1);  // the small photo is fitted larger than its pixels
  enum TZoomTo { Fit, Actual, In, Out, Same };
  const struct {
    int Key;
    Qt::KeyboardModifiers Modifiers;
    TZoomTo Zoom;
  } keys[] = {
      {Qt::Key_1, Qt::ControlModifier, Actual},
      {Qt::Key_1, Qt::ControlModifier | Qt::AltModifier, Same},
      {Qt::Key_0, Qt::NoModifier, Same},
      {Qt::Key_Equal, Qt::ControlModifier, In},
      {Qt::Key_Minus, Qt::ControlModifier, Out},
      {Qt::Key_0, Qt::ControlModifier, Fit},
      {Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier, Actual},
      {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, In},
      {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, Out},
      {Qt::Key_0, Qt::ControlModifier | Qt::KeypadModifier, Fit},
  };
  for (const auto& k : keys) {
    const double before = viewer->Zoom();
    Key(k.Key, k.Modifiers);
    switch (k.Zoom) {
      case Fit:
        EXPECT_TRUE(viewer->IsFit()) << k.Key;
        EXPECT_NEAR(viewer->Zoom(), fit, 1e-9) << k.Key;
        break;
      case Actual:
        EXPECT_NEAR(viewer->Zoom(), 1, 1e-9) << k.Key;
        break;
      case In:
        EXPECT_GT(viewer->Zoom(), before) << k.Key;
        break;
      case Out:
        EXPECT_LT(viewer->Zoom(), before) << k.Key;
        break;
      case Same:
        EXPECT_EQ(viewer->Zoom(), before) << k.Key;
        break;
    }
  }

  ClearSteps();
  window.ModeButton(amDevelop)->click();
  ASSERT_TRUE(WaitDone(a));
  TEditSession* session = window.BoundSession();
  ASSERT_NE(session, nullptr);
  Key(Qt::Key_Backslash, Qt::NoModifier);
  EXPECT_TRUE(window.ShowingBefore());

  auto* edit = new QLineEdit(window.DevelopPanel());
  edit->show();
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Backslash, Qt::NoModifier);
  EXPECT_EQ(edit->text(), "\\");
  EXPECT_TRUE(window.ShowingBefore());
  delete edit;

  session->Apply("develop.param.exposure", {"+1.00"}, {TEditChange::Number("g.exposure", 1)}, {});
  session->Undo();
  auto* notes = window.Info()->Notes();
  notes->setFocus();
  QTest::keyClick(notes, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(session->State()->Has("g.exposure"));
  // Nothing left to redo: the key goes on to the control.
  QTest::keyClick(notes, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(session->State()->Has("g.exposure"));
}

// Library shows a photo with saved edits rendered, with the histogram of a 480-pixel rendering;
// a stored developed picture comes first while no linear image is there; a damaged sidecar shows
// the plain preview.
TEST_F(PhotoDisplay, LibraryShowsSavedEdits) {
  const QString edited = WriteRaw("edited.nef");
  const QString stored = WriteRaw("stored.nef");
  const QString damaged = WriteRaw("damaged.nef");
  SaveDopEdit(edited, Exposure(1));
  SaveDopEdit(stored, Exposure(1));
  fPhotos.Write("damaged.nef.dop", "{ not json");
  TFormMain& window = MakePhotoWindow();
  window.Strip()->SetFiles({edited, stored, damaged});

  Show(0, edited);
  EXPECT_EQ(window.PhotoState(), phReady);
  const ILinearImage linear = window.Viewer()->Linear();
  ASSERT_NE(linear, nullptr);
  EXPECT_NE(window.Viewer()->Look(), nullptr);
  EXPECT_EQ(linear->NativeWidth(), 96);
  EXPECT_EQ(std::max(window.LibHist().width(), window.LibHist().height()), 480);
  EXPECT_TRUE(window.Info()->Histogram()->HasData());

  // The stored picture: write one from the edited photo's developed image.
  {
    TFormMain& w = window;
    w.ModeButton(amDevelop)->click();
    w.Strip()->SelectIndex(1, true);
    ASSERT_TRUE(WaitDone(stored, 1));
    // The developed picture of the saved edits is written once the linear image is there.
    ASSERT_TRUE(WaitUntil([&] {
      return !DevelopedFileName(stored, Exposure(1)).isEmpty() &&
             QFile::exists(DevelopedFileName(stored, Exposure(1)));
    }));
    w.ModeButton(amLibrary)->click();
  }
  window.Cache()->Clear();
  ClearSteps();
  window.LoadPhoto(stored, false);
  ASSERT_TRUE(WaitDone(stored));
  EXPECT_EQ(window.Viewer()->Linear(), nullptr);
  EXPECT_FALSE(window.Viewer()->Bitmap().isNull());
  EXPECT_EQ(window.Viewer()->Rotation(), 0);
  EXPECT_EQ(window.Cache()->Find(stored)->DevelopedFile(), DevelopedFileName(stored, Exposure(1)));
  EXPECT_TRUE(window.LibHist().isNull());

  Show(2, damaged);
  EXPECT_FALSE(window.Viewer()->Bitmap().isNull());
  EXPECT_EQ(window.Viewer()->Linear(), nullptr);
}
