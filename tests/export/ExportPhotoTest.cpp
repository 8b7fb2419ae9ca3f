/*
 * Checks the export of one photo from the RAW file to the finished picture on disk.
 * ExportPhotoWith develops, renders, encodes and moves the result into place, and reports success,
 * skip, cancel or failure as a TExportOutcome. The tests run it on a small fixture file in a
 * temporary folder and swap single steps through TExportSteps to record data or cause faults.
 * Folder choice, name conflicts and the encoder dispatch are also tested alone. After a run the
 * export folder is listed, so a leftover temporary file fails the test.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <mutex>
#include <thread>

#include "core/KelvoError.h"
#include "export/ExportPhoto.h"
#include "export/ExportProgress.h"
#include "photodata/DopFile.h"
#include "tests/export/ExportKit.h"
#include "tests/support/QtPrint.h"
#include "tests/support/WriteFaults.h"

namespace {

// Starts from the defaults, so a test names just the settings it depends on. Tests that export the
// same photo repeatedly pass xcOverwrite to keep one target name.
TExportSettings Settings(TExportFormat format, TExportConflict conflict = xcRename) {
  TExportSettings settings = DefaultExportSettings();
  settings.Format = format;
  settings.Conflict = conflict;
  return settings;
}

// Exports the photo as number 1 of 1 with an empty text rasterizer. By default it runs the real
// steps, with no progress callback and no cancel token.
TExportOutcome Export(const QString& path, const TExportSettings& settings,
                      const TExportSteps& steps = TExportSteps(),
                      const TExportProgress& progress = {}, IRawCancelToken token = nullptr) {
  return ExportPhotoWith(steps, path, 1, 1, settings, {}, progress, token);
}

// An encode step that keeps what it was given and then writes as the real one does.
struct TEncodeRecord {
  // Filled in step with Infos: the same index in both belongs to the same export.
  std::vector<TExportBitmap> Bitmaps;
  std::vector<TEncodeInfo> Infos;
  TExportSteps Steps() {
    TExportSteps steps;
    // The step captures this, so the record must outlive the steps it hands out.
    steps.Encode = [this](const TExportBitmap& bitmap, const TEncodeInfo& info,
                          const TExportSettings& settings, QIODevice& out) {
      Bitmaps.push_back(bitmap);
      Infos.push_back(info);
      // Still writes a real picture, so the export goes on to the move and ends as okDone.
      EncodeTo(bitmap, info, settings, out);
    };
    return steps;
  }
};

// A void function, as ASSERT_TRUE needs; a failure is recorded, but the caller goes on.
void CreateFolder(const QString& path) {
  ASSERT_TRUE(QDir().mkpath(path));
}

}  // namespace

TEST(ExportFolderFor, SubfolderCustomFolderOrThePhotosOwn) {
  // Only the path's text is used here; no such file has to exist.
  const QString photo = QStringLiteral("/photos/2024/DSC_0042.NEF");
  // Separators and colons in the subfolder become underscores, so the result stays one level below
  // the photo's folder. Names that are blank or mean the folder itself or its parent fall back to
  // "Export". A blank custom folder gives the photo's own.
  const struct {
    TExportFolder folder;
    QString subfolder, custom, expected;
  } cases[] = {
      {xfSubfolder, "Export", "", "/photos/2024/Export"},
      {xfSubfolder, "a/b:c", "", "/photos/2024/a_b_c"},
      {xfSubfolder, "x\\y", "", "/photos/2024/x_y"},
      {xfSubfolder, " Out ", "", "/photos/2024/ Out "},  // not trimmed
      {xfSubfolder, "..", "", "/photos/2024/Export"},
      {xfSubfolder, ".", "", "/photos/2024/Export"},
      {xfSubfolder, "   ", "", "/photos/2024/Export"},
      {xfSubfolder, "", "", "/photos/2024/Export"},
      {xfCustom, "Export", "/mnt/out ", "/mnt/out "},
      {xfCustom, "Export", "  ", "/photos/2024"},
      {xfSameFolder, "Export", "/mnt/out", "/photos/2024"},
  };
  for (const auto& c : cases) {
    TExportSettings settings = DefaultExportSettings();
    settings.Folder = c.folder;
    settings.Subfolder = c.subfolder;
    settings.CustomFolder = c.custom;
    EXPECT_EQ(ExportFolderFor(photo, settings), c.expected) << c.subfolder.toStdString() << " " << c.custom.toStdString();
  }
}

TEST(ResolveExportPath, RulesForExistingNames) {
  // Renaming takes the lowest free number from 2 up, so a gap is filled: with the plain name and
  // (3) present, the result is (2).
  const struct {
    QStringList existing;
    TExportConflict conflict;
    bool write;
    QString target;
  } cases[] = {
      {{}, xcRename, true, "DSC_0042.jpg"},
      {{}, xcSkip, true, "DSC_0042.jpg"},
      {{"DSC_0042.jpg"}, xcRename, true, "DSC_0042 (2).jpg"},
      {{"DSC_0042.jpg", "DSC_0042 (2).jpg"}, xcRename, true, "DSC_0042 (3).jpg"},
      {{"DSC_0042.jpg", "DSC_0042 (3).jpg"}, xcRename, true, "DSC_0042 (2).jpg"},
      {{"DSC_0042.jpg"}, xcSkip, false, "DSC_0042.jpg"},
      {{"DSC_0042.jpg"}, xcOverwrite, true, "DSC_0042.jpg"},
      {{"DSC_0042.jpg/"}, xcRename, true, "DSC_0042 (2).jpg"},  // a folder takes the name too
  };
  for (const auto& c : cases) {
    TTempFolder folder;
    // A trailing slash in the table asks for a folder of that name instead of a file.
    for (const QString& name : c.existing)
      if (name.endsWith(u'/'))
        QDir(folder.Path()).mkdir(name.chopped(1));
      else
        folder.Write(name, "old");
    QString target;
    EXPECT_EQ(ResolveExportPath(folder.Path(), "DSC_0042", "jpg", c.conflict, target), c.write)
        << c.existing.join(',').toStdString();
    // The target is set even when the answer is not to write, so that a skipped photo can name the
    // file that was in its way.
    EXPECT_EQ(target, folder.File(c.target)) << c.existing.join(',').toStdString();
  }
}

TEST(EncodeTo, EachFormatThroughItsWriter) {
  const TExportBitmap bitmap = NewExportBitmap(16, 8, 8);
  TEncodeInfo info;
  info.Exif = "Exif-block";
  // The first bytes are enough to tell the formats apart, and so prove that each one reached its
  // own writer.
  const struct {
    TExportFormat format;
    QByteArray magic;
  } cases[] = {
      {efJpeg, "\xFF\xD8\xFF"}, {efPng, "\x89PNG"}, {efWebp, "RIFF"},
      {efTiff, "II*"},          {efGif, "GIF89a"},
  };
  for (const auto& c : cases) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EncodeTo(bitmap, info, Settings(c.format), buffer);
    EXPECT_TRUE(buffer.data().startsWith(c.magic)) << int(c.format);
  }
}

TEST(ExportPhoto, DevelopsRendersAndWritesTheFixture) {
  TTempFolder folder;
  // The extra dot checks that just the last extension is replaced: DSC.0042.NEF becomes
  // DSC.0042.jpg.
  const QString path = WriteFixture(folder, "DSC.0042.NEF");
  TExportSettings settings = Settings(efJpeg);
  settings.Subfolder = QStringLiteral("a/b:c");
  // Progress can arrive on several threads, so the lists are filled under a lock.
  std::mutex lock;
  std::vector<double> fractions;
  std::set<std::thread::id> threads;
  const TExportOutcome outcome = Export(path, settings, TExportSteps(), [&](double fraction) {
    std::lock_guard<std::mutex> guard(lock);
    fractions.push_back(fraction);
    threads.insert(std::this_thread::get_id());
    return true;
  });

  ASSERT_EQ(outcome.Kind, okDone) << outcome.Message.toStdString();
  EXPECT_EQ(outcome.Source, path);
  EXPECT_EQ(outcome.Target, folder.File("a_b_c/DSC.0042.jpg"));
  EXPECT_EQ(outcome.Message, "");
  EXPECT_EQ(outcome.Bytes, QFileInfo(outcome.Target).size());
  // Exactly one entry, so no temporary file is left beside the picture.
  EXPECT_EQ(FolderEntries(folder.File("a_b_c")), QStringList{"DSC.0042.jpg"});
  const QImage written(outcome.Target);
  EXPECT_EQ(written.size(), QSize(96, 64));
  EXPECT_EQ(QSize(outcome.Width, outcome.Height), QSize(96, 64));

  ASSERT_GE(fractions.size(), 3u);
  // The first report comes at 0.12, after the develop step, and the last says 1.0.
  EXPECT_DOUBLE_EQ(fractions.front(), 0.12);
  EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
  // Tests the range and not the order, as reports from different threads may be stored in either
  // order.
  for (const double fraction : fractions) {
    EXPECT_GE(fraction, 0.12);
    EXPECT_LE(fraction, 1.0);
  }
  // The thread that called the export is among those that report.
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 1u);
}

TEST(ExportPhoto, RulesForAnExistingTarget) {
  const struct {
    TExportConflict conflict;
    TExportOutcomeKind kind;
    QString target;
    QStringList entries;
  } cases[] = {
      {xcRename, okDone, "DSC_0042 (2).jpg", {"DSC_0042 (2).jpg", "DSC_0042.jpg"}},
      {xcSkip, okSkipped, "DSC_0042.jpg", {"DSC_0042.jpg"}},
      {xcOverwrite, okDone, "DSC_0042.jpg", {"DSC_0042.jpg"}},
  };
  for (const auto& c : cases) {
    TTempFolder folder;
    const QString path = WriteFixture(folder, "DSC_0042.NEF");
    // Text instead of a JPEG, so an untouched file is easy to tell from a replaced one.
    folder.Write("Export/DSC_0042.jpg", "old picture");
    const TExportOutcome outcome = Export(path, Settings(efJpeg, c.conflict));
    EXPECT_EQ(outcome.Kind, c.kind) << outcome.Message.toStdString();
    EXPECT_EQ(outcome.Target, folder.File("Export/" + c.target));
    EXPECT_EQ(FolderEntries(folder.File("Export")), c.entries);
    const bool replaced = c.conflict == xcOverwrite;
    // Holds in both directions: the old text must be gone after an overwrite and still be there in
    // the other cases.
    EXPECT_EQ(folder.Read("Export/DSC_0042.jpg") == "old picture", !replaced) << int(c.conflict);
    // A skipped photo names the existing file as its target but carries no size, since nothing was
    // written.
    if (c.kind == okSkipped) {
      EXPECT_EQ(outcome.Bytes, 0);
      EXPECT_EQ(outcome.Width, 0);
    }
  }
}

TEST(ExportPhoto, GifIsSrgbWithoutProfileOrExif) {
  TTempFolder folder;
  const QString path = WriteFixture(folder, "DSC_0042.NEF");
  TEncodeRecord record;
  // Exports in ProPhoto and in sRGB. Equal pixels at the end show that the chosen space has no
  // effect on a GIF.
  for (const TOutputSpace space : {osProPhoto, osSrgb}) {
    TExportSettings settings = Settings(efGif, xcOverwrite);
    settings.Space = space;
    // Metadata, profile and author are all asked for, so their absence below comes from the format
    // and not from empty settings.
    settings.Metadata = xmCamera;
    settings.EmbedProfile = true;
    settings.Author = QStringLiteral("Ann");
    ASSERT_EQ(Export(path, settings, record.Steps()).Kind, okDone);
  }
  // Guards the indexing below; with fewer records the test stops here.
  ASSERT_EQ(record.Infos.size(), 2u);
  for (const TEncodeInfo& info : record.Infos) {
    EXPECT_TRUE(info.IccProfile.isEmpty());
    EXPECT_TRUE(info.Exif.isEmpty());
    EXPECT_EQ(info.Metadata, xmNone);
    EXPECT_EQ(info.Dpi, 0);
  }
  EXPECT_EQ(record.Bitmaps[0].Pixels, record.Bitmaps[1].Pixels);
}

TEST(ExportPhoto, EncodeInfoFollowsTheSettings) {
  TTempFolder folder;
  const QString path = WriteFixture(folder, "DSC_0042.NEF");
  TEncodeRecord record;
  TExportSettings settings = Settings(efPng, xcOverwrite);
  settings.Space = osAdobeRgb;
  settings.Dpi = 300;
  settings.Metadata = xmCopyright;
  settings.Copyright = QStringLiteral("(c) Ann");
  ASSERT_EQ(Export(path, settings, record.Steps()).Kind, okDone);
  // The settings are reused, so the DPI of 300 and the Adobe RGB space still hold for the WebP
  // run.
  settings.EmbedProfile = false;
  settings.Format = efWebp;
  ASSERT_EQ(Export(path, settings, record.Steps()).Kind, okDone);

  // The references stay valid because no further export adds to the vector.
  const TEncodeInfo& png = record.Infos[0];
  EXPECT_FALSE(png.IccProfile.isEmpty());
  EXPECT_EQ(png.Dpi, 300);
  EXPECT_EQ(png.Metadata, xmCopyright);
  EXPECT_FALSE(png.Exif.isEmpty());
  EXPECT_EQ(png.ExifData.Copyright, "(c) Ann");
  EXPECT_EQ(png.ExifData.Model, "Fixture One");
  // Follows the output space, which is Adobe RGB here.
  EXPECT_FALSE(png.ExifData.SpaceIsSrgb);
  EXPECT_EQ(QSize(png.ExifData.Width, png.ExifData.Height), QSize(96, 64));
  const TEncodeInfo& webp = record.Infos[1];
  EXPECT_TRUE(webp.IccProfile.isEmpty());
  // The settings still say 300, but no resolution is passed on for WebP.
  EXPECT_EQ(webp.Dpi, 0);
}

TEST(ExportPhoto, MissingOrUnreadableSidecarMeansNoEdits) {
  TTempFolder folder;
  const QString path = WriteFixture(folder, "DSC_0042.NEF");
  TEncodeRecord record;
  const TExportSettings settings = Settings(efPng, xcOverwrite);
  // The first run has no sidecar, and its bitmap is what the later ones are compared with.
  ASSERT_EQ(Export(path, settings, record.Steps()).Kind, okDone);
  // JSON that breaks off in the middle; the photo is still exported, without edits.
  folder.Write("DSC_0042.NEF.dop", "{\"format\": 1, \"edit\": [");
  ASSERT_EQ(Export(path, settings, record.Steps()).Kind, okDone);
  folder.Write("DSC_0042.NEF.dop", "{\"format\": 1.5}");  // the reader raises for this one
  ASSERT_EQ(Export(path, settings, record.Steps()).Kind, okDone);
  // An exposure edit changes the pixels, so a difference from the first bitmap proves that the
  // sidecar was applied.
  folder.Write("DSC_0042.NEF.dop", "{\"format\": 99, \"edit\": {\"g.exposure\": 1}}");
  ASSERT_EQ(Export(path, settings, record.Steps()).Kind, okDone);

  ASSERT_EQ(record.Bitmaps.size(), 4u);
  EXPECT_EQ(record.Bitmaps[1].Pixels, record.Bitmaps[0].Pixels);
  EXPECT_EQ(record.Bitmaps[2].Pixels, record.Bitmaps[0].Pixels);
  // A sidecar of a newer format is read anyway.
  EXPECT_NE(record.Bitmaps[3].Pixels, record.Bitmaps[0].Pixels);
}

TEST(ExportPhoto, CancelEndsThePhotoWithoutAFile) {
  TTempFolder folder;
  const QString path = WriteFixture(folder, "DSC_0042.NEF");
  auto cancelled = std::make_shared<TRawCancelToken>();
  // Set before the export starts, so the develop step is the one that sees it.
  cancelled->Cancel();
  // The progress answers true up to stopAbove. The first report is 0.12, so 0.11 stops right after
  // developing and 0.2 lets that report pass and stops while rendering. 2 is never exceeded, which
  // leaves the first case to the token.
  const struct {
    const char* when;
    IRawCancelToken token;
    double stopAbove;  // the progress answers false above this fraction
  } cases[] = {
      {"develop", cancelled, 2},
      {"developed", nullptr, 0.11},
      {"render", nullptr, 0.2},
  };
  for (const auto& c : cases) {
    const TExportOutcome outcome = Export(
        path, Settings(efJpeg), TExportSteps(),
        [&](double fraction) { return fraction <= c.stopAbove; }, c.token);
    EXPECT_EQ(outcome.Kind, okCancelled) << c.when;
    EXPECT_EQ(outcome.Target, "") << c.when;
    // A stop through the token carries a message of its own, while one through the progress has
    // the fixed text "cancelled".
    if (c.token)
      EXPECT_TRUE(!outcome.Message.isEmpty() && outcome.Message != "cancelled") << outcome.Message.toStdString();
    else
      EXPECT_EQ(outcome.Message, "cancelled") << c.when;
    // The listing is empty both for an empty folder and for one that was never made.
    EXPECT_EQ(FolderEntries(folder.File("Export")), QStringList()) << c.when;
  }
}

TEST(ExportPhoto, CancelDuringTheWriteFinishesTheFile) {
  TTempFolder folder;
  const QString path = WriteFixture(folder, "DSC_0042.NEF");
  // Turned on when encoding begins, so progress reports answer false from then on. The export must
  // still finish the file instead of dropping it.
  bool stop = false;
  TExportSteps steps;
  steps.Encode = [&](const TExportBitmap& bitmap, const TEncodeInfo& info,
                     const TExportSettings& settings, QIODevice& out) {
    stop = true;
    EncodeTo(bitmap, info, settings, out);
  };
  const TExportOutcome outcome =
      Export(path, Settings(efJpeg), steps, [&](double) { return !stop; });
  EXPECT_EQ(outcome.Kind, okDone) << outcome.Message.toStdString();
  EXPECT_EQ(FolderEntries(folder.File("Export")), QStringList{"DSC_0042.jpg"});
}

// Whatever goes wrong while the file is written or moved, the entry already at the target stays as
// it was and no ".part" file is left.
TEST(ExportPhoto, FailedWriteKeepsTheOldFileAndLeavesNoPart) {
  const struct {
    const char* what;
    TExportConflict conflict;
    bool folderAtTarget;
    bool failHalfway;
    bool appearsMeanwhile;
    QString message;
  } cases[] = {
      {"writer fails", xcOverwrite, false, true, false, "No space left on device"},
      {"folder at target", xcOverwrite, true, false, false, "Cannot replace file"},
      {"file appears", xcRename, false, false, true, "Cannot move file"},
  };
  for (const auto& c : cases) {
    TTempFolder folder;
    const QString path = WriteFixture(folder, "DSC_0042.NEF");
    const QString target = folder.File("Export/DSC_0042.jpg");
    // Puts a folder or an old file at the target, or nothing when the file is to appear later.
    if (c.folderAtTarget)
      CreateFolder(target);
    else if (!c.appearsMeanwhile)
      folder.Write("Export/DSC_0042.jpg", "old picture");
    TExportSteps steps;
    steps.Encode = [&](const TExportBitmap& bitmap, const TEncodeInfo& info,
                       const TExportSettings& settings, QIODevice& out) {
      // By now the export has picked DSC_0042.jpg as a free name. The file made here takes it
      // before the move, which must then fail rather than replace it.
      if (c.appearsMeanwhile) folder.Write("Export/DSC_0042.jpg", "old picture");
      if (!c.failHalfway) return EncodeTo(bitmap, info, settings, out);
      // Writes part of the data before throwing, so there is a partly written file to clean up.
      out.write(QByteArray(5000, 'x'));
      throw EInOutError(c.message);
    };
    const TExportOutcome outcome = Export(path, Settings(efJpeg, c.conflict), steps);
    EXPECT_EQ(outcome.Kind, okFailed) << c.what;
    // Compares the beginning only, as the message may go on with details.
    EXPECT_TRUE(outcome.Message.startsWith(c.message)) << outcome.Message.toStdString();
    // A failed export names no target, even though a path had been chosen.
    EXPECT_EQ(outcome.Target, "") << c.what;
    // One entry in all three cases: what stood at the target, and no ".part" file.
    EXPECT_EQ(FolderEntries(folder.File("Export")), QStringList{"DSC_0042.jpg"}) << c.what;
    if (c.folderAtTarget)
      EXPECT_TRUE(QFileInfo(target).isDir());
    else
      EXPECT_EQ(folder.Read("Export/DSC_0042.jpg"), "old picture") << c.what;
  }
}

// Whatever stands at the names of the ".part" file, also a file of the user's own, the export goes
// on beside it without waiting and leaves it as it was, with or without a file to replace.
TEST(ExportPhoto, WritesBesideWhatStandsAtItsPartNames) {
  for (const TTrapKind kind : TrapKinds) {
    // With xcRename the target name is free, with xcOverwrite an old picture stands there, so both
    // ways of moving the file into place meet the obstacles.
    for (const TExportConflict conflict : {xcRename, xcOverwrite}) {
      SCOPED_TRACE(testing::Message() << TrapKindName(kind) << ", conflict " << int(conflict));
      TTempFolder folder;
      const QString path = WriteFixture(folder, "DSC_0042.NEF");
      const QString target = folder.File("Export/DSC_0042.jpg");
      if (conflict == xcOverwrite) folder.Write("Export/DSC_0042.jpg", "old picture");
      // Set up before the export, so the names are already taken when it looks for one for its
      // ".part" file.
      TWriteTraps traps(kind, target, ".part");
      TExportOutcome outcome;
      traps.RunWatched([&] { outcome = Export(path, Settings(efJpeg, conflict)); });
      EXPECT_EQ(outcome.Kind, okDone) << outcome.Message.toStdString();
      EXPECT_EQ(outcome.Target, target);
      EXPECT_FALSE(QFileInfo(target).isSymLink());
      // The format is given, so the content must decode as JPEG whatever the name says.
      EXPECT_EQ(QImage(target, "jpeg").size(), QSize(outcome.Width, outcome.Height));
      traps.ExpectUntouched();
      // The obstacles and the one picture; an old picture is replaced and so doesn't add to the
      // count.
      EXPECT_EQ(FolderEntries(folder.File("Export")).size(), traps.Names().size() + 1);
    }
  }
}

TEST(ExportPhoto, NoFreeNameWritesNothing) {
  TTempFolder folder;
  const QString path = WriteFixture(folder, "DSC_0042.NEF");
  CreateFolder(folder.File("Export"));
  folder.Write("Export/DSC_0042.jpg", "");
  // Together with the plain name this makes 9999 files and uses up the numbers that renaming
  // tries, 2 to 9999.
  for (int n = 2; n <= 9999; ++n)
    folder.Write(QStringLiteral("Export/DSC_0042 (%1).jpg").arg(n), "");
  const TExportOutcome outcome = Export(path, Settings(efJpeg));
  EXPECT_EQ(outcome.Kind, okFailed);
  EXPECT_EQ(outcome.Message, "Export: no free file name");
  // The count is unchanged, so the failed export added neither a picture nor a ".part" file.
  EXPECT_EQ(FolderEntries(folder.File("Export")).size(), 9999);
}

TEST(ExportPhoto, FailuresBecomeTheOutcome) {
  TTempFolder folder;
  // Text in a file with a RAW extension makes the real develop step fail; the error arrives as an
  // outcome and is not thrown at the caller.
  folder.Write("broken.NEF", "not a RAW file");
  const TExportOutcome unreadable = Export(folder.File("broken.NEF"), Settings(efJpeg));
  EXPECT_EQ(unreadable.Kind, okFailed);
  EXPECT_FALSE(unreadable.Message.isEmpty());

  TExportSteps steps;
  // Stands in for the reading of the photo, so x.NEF need not exist.
  steps.Develop = [](const QString&, const IRawCancelToken&) -> TDevelopedPhoto {
    throw std::bad_alloc();
  };
  const TExportOutcome memory = Export(folder.File("x.NEF"), Settings(efJpeg), steps);
  EXPECT_EQ(memory.Kind, okFailed);
  // Exceptions from the standard library are turned into outcomes too, with what() as the message.
  EXPECT_EQ(memory.Message, "std::bad_alloc");

  // A photo of 0 x 0 develops without an error but has nothing to render, so it is refused with a
  // message of its own.
  steps.Develop = [](const QString&, const IRawCancelToken&) { return FlatPhoto(0, 0); };
  const TExportOutcome empty = Export(folder.File("x.NEF"), Settings(efJpeg), steps);
  EXPECT_EQ(empty.Kind, okFailed);
  EXPECT_EQ(empty.Message, "Export: the photo has no size");
}
