/*
 * Checks the window that shows a running export. The photos are scripted, and the window learns
 * about the thread by polling, which happens when a test moves fClock on by 150. Checks therefore
 * follow a fixed order: start, wait for a gate or for the thread, advance the clock, read the
 * labels. Folders the window would open are collected in fOpened through OpenUrl.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "core/Clock.h"
#include "core/ThemeTokens.h"
#include "export/FormExportRun.h"
#include "tests/export/ExportKit.h"
#include "tests/support/WidgetKit.h"

namespace {

const QStringList FivePhotos = {"/p/1.nef", "/p/2.nef", "/p/3.nef", "/p/4.nef", "/p/5.nef"};

// The outcomes the scripted per-photo call gives, one letter per photo: d done (into /out/<n>),
// s skipped, f failed, c cancelled.
TPhotoCall Script(const QString& kinds) {
  // The letters are captured by value, because the call runs on the worker after Script has
  // returned. There must be one letter per photo: sequence 1 reads letter 0.
  return
      [kinds](const TExportSteps&, const QString& path, int sequence, int, const TExportSettings&,
              const TTextRasterizer&, const TExportProgress&, const IRawCancelToken&) {
        const QString n = QString::number(sequence);
        switch (kinds.at(sequence - 1).unicode()) {
          case 'd':
            // Each photo gets a folder of its own, so a test can tell which one was opened.
            return Outcome(okDone, path, "/out/" + n + "/photo.jpg");
          case 's':
            return Outcome(okSkipped, path, "/out/skipped.jpg");
          case 'c':
            return Outcome(okCancelled, path, {}, "cancelled");
          default:
            return Outcome(okFailed, path, {}, "Broken " + n);
        }
      };
}

QStringList Paths(int count) {
  QStringList paths;
  for (int i = 1; i <= count; ++i)
    paths << QStringLiteral("/p/photo%1.nef").arg(i);
  return paths;
}

class FormExportRunTest : public TWidgetTest {
 protected:
  // Runs the script to its end and lets the window poll once.
  std::unique_ptr<TFormExportRun> Finished(const QStringList& paths, const QString& kinds,
                                           const TExportSettings& settings = {}) {
    auto form = std::make_unique<TFormExportRun>(paths, settings, nullptr, Scripted(Script(kinds)));
    // Set before the clock moves, since the poll that finds the end may open a folder by itself.
    form->OpenUrl = [this](const QUrl& url) { fOpened << url.toLocalFile(); };
    form->Start();
    form->Thread().Wait();
    // The thread has ended, but the window still shows the old state until this step of the clock
    // lets it poll.
    fClock.Advance(150);
    return form;
  }

  TManualClock fClock;
  QStringList fOpened;
};

}  // namespace

TEST_F(FormExportRunTest, EmptyListShowsNoWindow) {
  const auto before = QApplication::topLevelWidgets().size();
  TFormExportRun::Run({}, DefaultExportSettings());  // a window would wait here for its close
  EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
}

TEST_F(FormExportRunTest, ShowsThePhotoBeingMadeAndRefusesToCloseUntilTheEnd) {
  TGate gate;
  TFormExportRun form(FivePhotos, DefaultExportSettings(), nullptr,
                      Scripted(HoldingPhoto(gate, 2)));
  form.OpenUrl = [this](const QUrl& url) { fOpened << url.toLocalFile(); };
  EXPECT_EQ(form.windowTitle(), "Exporting");
  EXPECT_EQ(form.size(), QSize(460, 248));  // 96 + 90 + 8 + the button row of 16 + 38
  EXPECT_EQ(form.Button()->text(), "Cancel");
  // QRect's right() is the last column inside, so one is added to get the edge, here 444.
  EXPECT_EQ(form.Button()->geometry().right() + 1, 460 - 16);
  EXPECT_TRUE(form.OpenButton()->isHidden());
  EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);

  form.Start();
  form.show();
  ASSERT_TRUE(gate.AwaitReached("2"));
  fClock.Advance(150);
  EXPECT_EQ(form.TitleLabel()->text(), "Photo 2 of 5");
  EXPECT_EQ(form.DetailLabel()->text(), "2.nef");
  // The bar counts to 1000: one photo done and half of the second make 1.5 of 5, or 300.
  EXPECT_EQ(form.Bar()->value(), 300);  // (1 + 0.5) / 5
  EXPECT_EQ(form.SummaryLabel()->text(), "");
  const QImage running = RenderForm(&form);
  // The bar starts at 16 and is 428 wide. At 30 percent it is filled up to about 144, so the first
  // point at 80 has the accent colour and the second at 358 does not.
  EXPECT_ARGB(running, 16 + 428 * 0.15, 77, ColorAccent);
  EXPECT_ARGB(running, 16 + 428 * 0.8, 77, ColorControl);

  // close returns false when the window refuses it. Escape takes another path through a dialog and
  // is tried separately.
  EXPECT_FALSE(form.close());
  Key(&form, Qt::Key_Escape);
  EXPECT_TRUE(form.isVisible());

  gate.Open("2");
  form.Thread().Wait();
  fClock.Advance(150);
  ASSERT_TRUE(form.Finished());
  EXPECT_EQ(form.TitleLabel()->text(), "Export finished");
  EXPECT_EQ(form.DetailLabel()->text(), "");
  EXPECT_EQ(form.Bar()->value(), 1000);
  EXPECT_EQ(form.SummaryLabel()->text(), "Exported 5 photos");
  EXPECT_EQ(form.Button()->text(), "Close");
  EXPECT_TRUE(form.Button()->isEnabled());
  EXPECT_FALSE(form.OpenButton()->isHidden());
  EXPECT_EQ(form.OpenButton()->geometry().right() + 1 + 8, form.Button()->geometry().left());
  EXPECT_TRUE(fOpened.isEmpty());  // only when asked for at the end

  Click(form.OpenButton(), {10, 10});
  EXPECT_EQ(fOpened, QStringList{"/out"});
  Click(form.Button(), {10, 10});
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(FormExportRunTest, ResultSumsUpTheOutcomes) {
  // The number of letters equals the count. Eight failures are counted in full, but only the first
  // six are listed. In "dcd" the cancelled photo ends the run, so the third never starts and one
  // photo is exported.
  const struct {
    int count;
    QString kinds;
    QString title;
    QString summary;
    bool openShown;
  } cases[] = {
      {1, "f", "Export finished", "Exported 0 photos\nFailed: 1\nphoto1.nef: Broken 1", false},
      {1, "d", "Export finished", "Exported 1 photo", true},
      {3, "sds", "Export finished", "Exported 1 photo\nSkipped: 2", true},
      {8, "ffffffff", "Export finished",
       "Exported 0 photos\nFailed: 8\nphoto1.nef: Broken 1\nphoto2.nef: Broken 2\n"
       "photo3.nef: Broken 3\nphoto4.nef: Broken 4\nphoto5.nef: Broken 5\nphoto6.nef: Broken 6",
       false},
      {3, "dfd", "Export finished", "Exported 2 photos\nFailed: 1\nphoto2.nef: Broken 2", true},
      {3, "dcd", "Export stopped", "Exported 1 photo", true},
  };
  for (const auto& c : cases) {
    const auto form = Finished(Paths(c.count), c.kinds);
    EXPECT_EQ(form->TitleLabel()->text(), c.title) << c.kinds.toStdString();
    EXPECT_EQ(form->SummaryLabel()->text(), c.summary) << c.kinds.toStdString();
    EXPECT_EQ(!form->OpenButton()->isHidden(), c.openShown) << c.kinds.toStdString();
    // A finished run fills the bar. A stopped one leaves it where the last poll during the run put
    // it, and here no poll came before the end, hence 0.
    EXPECT_EQ(form->Bar()->value(), c.title == "Export stopped" ? 0 : 1000)
        << c.kinds.toStdString();
  }
}

TEST_F(FormExportRunTest, CancelDuringTheThirdOfFivePhotos) {
  TGate gate;
  TFormExportRun form(FivePhotos, DefaultExportSettings(), nullptr,
                      Scripted(HoldingPhoto(gate, 3)));
  form.Start();
  form.show();
  ASSERT_TRUE(gate.AwaitReached("3"));
  fClock.Advance(150);
  // Two photos done and half of the third: 2.5 of 5 gives 500. The bar must still stand there
  // after the stop.
  EXPECT_EQ(form.Bar()->value(), 500);

  Click(form.Button(), {10, 10});
  // The click disables the button, and it comes back only when the thread has ended and the window
  // can be closed.
  EXPECT_FALSE(form.Button()->isEnabled());
  fClock.Advance(150);
  EXPECT_EQ(form.SummaryLabel()->text(), "Stopping…");
  EXPECT_TRUE(form.isVisible());

  gate.Open("3");
  form.Thread().Wait();
  fClock.Advance(150);
  EXPECT_EQ(form.TitleLabel()->text(), "Export stopped");
  EXPECT_EQ(form.Bar()->value(), 500);
  EXPECT_EQ(form.SummaryLabel()->text(), "Exported 2 photos");
  EXPECT_EQ(form.Thread().Outcomes().size(), 3u);  // photos four and five never started
  EXPECT_TRUE(form.Button()->isEnabled());
  // Escape was refused during the run and now closes the window.
  Key(&form, Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
}

TEST_F(FormExportRunTest, OpensTheLastFolderByItselfWhenAsked) {
  TExportSettings settings = DefaultExportSettings();
  settings.OpenFolderAtEnd = true;
  Finished(Paths(3), "ddf", settings);
  // Photo 2 is the last one exported. The failed third has no folder, so the window goes back to
  // the last success.
  EXPECT_EQ(fOpened, QStringList{"/out/2"});
  fOpened.clear();
  Finished(Paths(2), "fs", settings);
  // With one failure and one skipped photo nothing was exported, so no folder opens even though
  // the setting asks for it.
  EXPECT_TRUE(fOpened.isEmpty());
}

TEST_F(FormExportRunTest, DestructorStopsARunningExport) {
  TGate gate;
  auto form = std::make_unique<TFormExportRun>(FivePhotos, DefaultExportSettings(), nullptr,
                                               Scripted(UntilTokenCancelled(gate)));
  form->Start();
  // Makes sure a photo is in progress, so that the destructor has something to cancel.
  ASSERT_TRUE(gate.AwaitReached("running"));
  form.reset();  // returns only once the thread has ended
}

TEST_F(FormExportRunTest, TextsInAnotherLanguage) {
  // Stands before the form, which must be built and polled while the language is set. Only a
  // difference from the English texts is checked, so a translation may be reworded.
  const TScopedLanguage german(alGerman);
  const auto form = Finished(Paths(2), "df");
  EXPECT_NE(form->TitleLabel()->text(), "Export finished");
  EXPECT_NE(form->Button()->text(), "Close");
  // The right edge stays put however long the translated text is.
  EXPECT_EQ(form->Button()->geometry().right() + 1, 460 - 16);
}
