/*
 * Runs the export thread over short photo lists and checks order, progress, cancelling and
 * failures. Most tests put a script in place of the per-photo call, while one keeps the real call
 * and replaces only its develop and encode steps. A TGate holds the worker at a named point, so
 * the test thread can look or cancel at a known moment. Scripts run on the worker, and what they
 * collect is read after Wait.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "export/ExportThread.h"
#include "tests/export/ExportKit.h"
#include "tests/support/QtPrint.h"

namespace {

QStringList Sources(const std::vector<TExportOutcome>& outcomes) {
  QStringList sources;
  for (const TExportOutcome& outcome : outcomes)
    sources << outcome.Source;
  return sources;
}

// What the window would read from the thread now.
void ExpectSnapshot(const TExportThread& thread, int index, double fraction, bool finished) {
  // Start values that cannot be the expected ones, so a Snapshot that leaves an argument untouched
  // fails.
  int i = -1;
  double f = -1;
  bool done = !finished;
  thread.Snapshot(i, f, done);
  EXPECT_EQ(i, index);
  EXPECT_DOUBLE_EQ(f, fraction);
  EXPECT_EQ(done, finished);
}

// No files need to exist under these paths, as the tests using them script the per-photo call.
const QStringList FivePhotos = {"/p/1.nef", "/p/2.nef", "/p/3.nef", "/p/4.nef", "/p/5.nef"};

}  // namespace

TEST(ExportThread, ExportsEveryPhotoInOrderAndGoesOnAfterAFailure) {
  TExportSettings settings = DefaultExportSettings();
  settings.Quality = 77;
  QStringList calls;
  TExportThread thread(
      {"/p/a.nef", "/p/b.nef", "/p/c.nef"}, settings,
      Scripted([&](const TExportSteps&, const QString& path, int sequence, int count,
                   const TExportSettings& given, const TTextRasterizer& rasterizer,
                   const TExportProgress& progress, const IRawCancelToken& token) {
        // The sequence counts from 1. The last two values print as 1 when the rasterizer and the
        // cancel token are set.
        calls << QStringLiteral("%1 %2/%3 q%4 %5 %6")
                     .arg(path)
                     .arg(sequence)
                     .arg(count)
                     .arg(given.Quality)
                     .arg(bool(rasterizer))
                     .arg(bool(token));
        progress(0.5);
        return Outcome(path.endsWith("b.nef") ? okFailed : okDone, path);
      }));
  ExpectSnapshot(thread, 0, 0, false);  // made suspended
  thread.Start();
  thread.Wait();

  EXPECT_EQ(calls,
            QStringList({"/p/a.nef 1/3 q77 1 1", "/p/b.nef 2/3 q77 1 1", "/p/c.nef 3/3 q77 1 1"}));
  const auto outcomes = thread.Outcomes();
  EXPECT_EQ(Sources(outcomes), QStringList({"/p/a.nef", "/p/b.nef", "/p/c.nef"}));
  EXPECT_EQ(outcomes[1].Kind, okFailed);
  // The index counts from 0, so 2 is the third photo. The fraction stays at the last one reported,
  // 0.5, because finishing a photo does not raise it to 1.
  ExpectSnapshot(thread, 2, 0.5, true);
  EXPECT_FALSE(thread.IsCancelled());
}

TEST(ExportThread, SnapshotShowsThePhotoBeingMade) {
  TGate gate;
  TExportThread thread(FivePhotos, DefaultExportSettings(),
                       Scripted([&](const TExportSteps&, const QString& path, int sequence, int,
                                    const TExportSettings&, const TTextRasterizer&,
                                    const TExportProgress& progress, const IRawCancelToken&) {
                         progress(0.25 * sequence);
                         gate.Pass(QString::number(sequence));
                         return Outcome(okDone, path);
                       }));
  thread.Start();
  for (const char* point : {"1", "2"})
    gate.Open(point);
  // Photo 3 reports 0.25 * 3 = 0.75 before it reaches the gate, so both the fraction and the first
  // two outcomes are settled here.
  ASSERT_TRUE(gate.AwaitReached("3"));
  ExpectSnapshot(thread, 2, 0.75, false);
  EXPECT_EQ(thread.Outcomes().size(), 2u);
  // Each remaining point must be opened, or the worker would stay at the gate and Wait would not
  // return.
  for (const char* point : {"3", "4", "5"})
    gate.Open(point);
  thread.Wait();
  EXPECT_EQ(thread.Outcomes().size(), 5u);
}

// The third photo answers the cancel as the exporter does: its next progress call says stop.
TEST(ExportThread, CancelStopsTheRunBeforeTheNextPhoto) {
  // Declared before the thread and so destroyed after it, since the worker still uses the gate
  // until it ends.
  TGate gate;
  TExportThread thread(FivePhotos, DefaultExportSettings(), Scripted(HoldingPhoto(gate, 3)));
  thread.Start();
  ASSERT_TRUE(gate.AwaitReached("3"));
  thread.Cancel();
  EXPECT_TRUE(thread.IsCancelled());
  gate.Open("3");
  thread.Wait();
  const auto outcomes = thread.Outcomes();
  // The cancelled photo leaves an outcome too, hence three entries and not two.
  EXPECT_EQ(Sources(outcomes), FivePhotos.mid(0, 3));
  EXPECT_EQ(outcomes[2].Kind, okCancelled);
}

// With the real exporter: the file being written when the cancel comes is finished and counted,
// and the next photo never starts.
TEST(ExportThread, CancelDuringTheWriteFinishesThatFile) {
  TTempFolder folder;
  TGate gate;
  TExportSteps steps;
  steps.Develop = [](const QString&, const IRawCancelToken&) { return FlatPhoto(40, 30); };
  steps.Encode = [&](const TExportBitmap& bitmap, const TEncodeInfo& info,
                     const TExportSettings& settings, QIODevice& out) {
    // Holds the worker after developing and before a byte is encoded, so the cancel falls inside
    // the write.
    gate.Pass("write");
    EncodeTo(bitmap, info, settings, out);
  };
  TExportSettings settings = DefaultExportSettings();
  settings.Folder = xfSameFolder;
  TExportThread thread({folder.File("a.nef"), folder.File("b.nef")}, settings, steps);
  thread.Start();
  ASSERT_TRUE(gate.AwaitReached("write"));
  thread.Cancel();
  gate.Open("write");
  thread.Wait();
  const auto outcomes = thread.Outcomes();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].Kind, okDone) << outcomes[0].Message.toStdString();
  // The sources were never created, as Develop is replaced. The folder therefore shows just what
  // the export left: the finished file, no partial one and no b.jpg.
  EXPECT_EQ(FolderEntries(folder.Path()), QStringList{"a.jpg"});
  ExpectSnapshot(thread, 0, 1.0, true);
}

TEST(ExportThread, CatchesWhatThePerPhotoCallLetsThrough) {
  TExportThread thread({"/p/a.nef", "/p/b.nef", "/p/c.nef"}, DefaultExportSettings(),
                       Scripted([](const TExportSteps&, const QString& path, int sequence, int,
                                   const TExportSettings&, const TTextRasterizer&,
                                   const TExportProgress&, const IRawCancelToken&) {
                         // A standard exception passes its text on as the message, while the
                         // thrown int has none and gets a fixed one. In both cases the thread
                         // supplies the source path and goes on with the next photo.
                         if (sequence == 1) throw std::runtime_error("boom");
                         if (sequence == 2) throw 42;
                         return Outcome(okDone, path);
                       }));
  thread.Start();
  thread.Wait();
  const auto outcomes = thread.Outcomes();
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_EQ(outcomes[0].Kind, okFailed);
  EXPECT_EQ(outcomes[0].Message, "boom");
  EXPECT_EQ(outcomes[0].Source, "/p/a.nef");
  EXPECT_EQ(outcomes[1].Kind, okFailed);
  EXPECT_EQ(outcomes[1].Message, "Unexpected failure");
  EXPECT_EQ(outcomes[2].Kind, okDone);
}

// A decode in progress stops through the run's token.
TEST(ExportThread, DestructorCancelsAndWaits) {
  TGate gate;
  auto thread = std::make_unique<TExportThread>(FivePhotos, DefaultExportSettings(),
                                                Scripted(UntilTokenCancelled(gate)));
  thread->Start();
  // Without this wait the destructor might run before the worker is inside a photo, and the token
  // would not be tried.
  ASSERT_TRUE(gate.AwaitReached("running"));
  thread.reset();  // returns only once the thread has ended
}
