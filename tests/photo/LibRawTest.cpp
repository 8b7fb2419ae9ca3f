#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "photo/LibRaw.h"
#include "tests/photo/WithoutLibRaw.h"
#include "tests/support/TempFolder.h"

namespace {

QString FakeLibRaw(const char* name) {
  return QStringLiteral(KELVO_FAKE_LIBRAW_DIR "/%1/libraw.so").arg(QLatin1String(name));
}

// The parents of /a/b/c/d/e/f/g/h are tried from g up to b, which makes six, so /a is not in the
// list. The bare name at the end leaves the search to the system's loader.
TEST(LibRawCandidates, ProgramFolderThenLibsThenSixParentsThenLoaderPath) {
  EXPECT_EQ(
      LibRawCandidates(QStringLiteral("/a/b/c/d/e/f/g/h")).join('\n'),
      QStringList({"/a/b/c/d/e/f/g/h/libraw.so", "/a/b/c/d/e/f/g/h/libs/libraw.so",
                   "/a/b/c/d/e/f/g/libs/linux64/libraw.so", "/a/b/c/d/e/f/libs/linux64/libraw.so",
                   "/a/b/c/d/e/libs/linux64/libraw.so", "/a/b/c/d/libs/linux64/libraw.so",
                   "/a/b/c/libs/linux64/libraw.so", "/a/b/libs/linux64/libraw.so", "libraw.so"})
          .join('\n'));
  // The search stops at the root.
  EXPECT_EQ(LibRawCandidates(QStringLiteral("/opt/kelvo")).join('\n'),
            QStringList({"/opt/kelvo/libraw.so", "/opt/kelvo/libs/libraw.so",
                         "/opt/libs/linux64/libraw.so", "/libs/linux64/libraw.so", "libraw.so"})
                .join('\n'));
}

TEST(LibRawVersionAccepted, AnyPatchOfTheMinorVersionOnly) {
  // The version is packed one byte each for major, minor and patch: 0x001609 is 0.22.9, as 0x16 is
  // 22. 0x011600 has the right minor but major 1, so it is refused.
  const struct {
    int Version;
    bool Accepted;
  } cases[] = {{0x001600, true},  {0x001609, true},  {0x0016FF, true}, {0x001502, false},
               {0x001700, false}, {0x011600, false}, {0, false}};
  for (const auto& c : cases)
    EXPECT_EQ(LibRawVersionAccepted(c.Version), c.Accepted) << std::hex << c.Version;
}

TEST(LoadLibRaw, RefusesWhatCannotBeUsed) {
  TTempFolder dir;
  dir.Write("libraw.so", "not a library");
  const struct {
    // A missing file and one that is no library both count as not found. A library that loads but
    // has the wrong version also reports that version, while one lacking functions names them and
    // leaves FoundVersion empty.
    QStringList Candidates;
    TLibRawProblem Problem;
    QString Detail, FoundVersion;
  } cases[] = {
      {{dir.File("missing/libraw.so"), dir.File("libraw.so")},
       lrpNotFound,
       "libraw.so not found",
       ""},
      {{FakeLibRaw("old")},
       lrpWrongVersion,
       "LibRaw 0.21.2-Release found, 0.22.x needed",
       "0.21.2-Release"},
      {{FakeLibRaw("lacking")},
       lrpBadLibrary,
       "libraw.so does not export: libraw_unpack_thumb_ex libraw_get_lensinfo",
       ""},
  };
  for (const auto& c : cases) {
    const TLibRawLoad load = LoadLibRaw(c.Candidates);
    EXPECT_FALSE(load.Api) << c.Detail.toStdString();
    EXPECT_FALSE(load.Module);
    EXPECT_EQ(load.Problem, c.Problem);
    EXPECT_EQ(load.Detail, c.Detail);
    EXPECT_EQ(load.FoundVersion, c.FoundVersion);
  }
}

TEST(LoadLibRaw, TakesTheFirstCandidateThatLoads) {
  TTempFolder dir;
  dir.Write("libraw.so", "not a library");
  // The junk file is passed over and the search ends at "newest"; the wrong version behind it does
  // not turn the result into a failure.
  TLibRawLoad load = LoadLibRaw({dir.File("libraw.so"), FakeLibRaw("newest"), FakeLibRaw("old")});
  ASSERT_TRUE(load.Api);
  EXPECT_EQ(load.FoundVersion, "0.22.12-Release");
  EXPECT_EQ(load.Api->ParamsOffset, -1);  // the stand-in gives no handle to probe
}

TEST(LoadLibRaw, PassesOverALibraryPlantedInAParentFolderOthersCanWrite) {
  TTempFolder dir;
  ASSERT_TRUE(QDir().mkpath(dir.File("libs/linux64")));
  const QString planted = dir.File("libs/linux64/libraw.so");
  ASSERT_TRUE(QFile::copy(FakeLibRaw("newest"), planted));
  const QFile::Permissions closed = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::ExeOther;
  // The modes are set outright to 0755, so the result does not hang on the umask or on the mode
  // the copy took over.
  for (const QString& path : {dir.File("libs"), dir.File("libs/linux64"), planted})
    QFile::setPermissions(path, closed);
  // This load must succeed first: it shows that the refusals below come from the changed
  // permissions and not from the file itself.
  EXPECT_TRUE(LoadLibRaw({planted}).Api);
  const auto refused = [&] {
    const TLibRawLoad load = LoadLibRaw({planted});
    EXPECT_FALSE(load.Api);
    EXPECT_EQ(load.Problem, lrpNotFound);
    EXPECT_EQ(load.Detail, "libraw.so not found");
  };
  QFile::setPermissions(dir.File("libs"), closed | QFile::WriteGroup);
  refused();
  // Each change is undone before the next, so every refusal has a single cause.
  QFile::setPermissions(dir.File("libs"), closed);
  QFile::setPermissions(planted, closed | QFile::WriteOther);
  refused();
  QFile::setPermissions(planted, closed);
  // Only root may give a folder to another user, so other users skip this step. The modes are back
  // at 0755 here, which leaves the foreign owner as the reason for the refusal.
  if (getuid() == 0) {
    ASSERT_EQ(chown(QFile::encodeName(dir.File("libs/linux64")).constData(), 4242, 4242), 0);
    refused();
  }
}

TEST(LibRawApi, BindsTheBuiltLibraryAndFindsItsParameters) {
  TLibRawProblem problem = lrpBadLibrary;
  QString version;
  ASSERT_TRUE(LibRawStatus(problem, version));
  EXPECT_TRUE(version.startsWith("0.22.")) << version.toStdString();
  // The offset counts bytes from the start of libraw_data_t to user_mul, not to the start of
  // params.
  EXPECT_EQ(LibRawApi().ParamsOffset,
            int(offsetof(libraw_data_t, params) + offsetof(libraw_output_params_t, user_mul)));
}

TEST(LibRawText, ReadsUtf8ElseLatin1WithinTheField) {
  EXPECT_EQ(LibRawText("Caf\xC3\xA9"), QString::fromUtf8("Caf\xC3\xA9"));
  // A lone E9 byte is not valid UTF-8, so the text is read as Latin-1 and gives the same é as the
  // two bytes above.
  EXPECT_EQ(LibRawText("Caf\xE9"), QString::fromLatin1("Caf\xE9"));
  const char field[4] = {'A', 'B', 'C', 'D'};  // no NUL within the field
  // The size is what ends the reading here; without it the search for a NUL would run past the
  // array.
  EXPECT_EQ(LibRawText(field, sizeof field), QStringLiteral("ABCD"));
  EXPECT_TRUE(LibRawText(nullptr).isEmpty());
}

TEST(LibRawApi, AProgramWithoutLibRawSaysItIsNotFound) {
  TTempFolder dir;
  QProcess process;
  ASSERT_TRUE(RunWithoutLibRaw(QStringLiteral(KELVO_RAWINFO), dir,
                               {dir.File(QStringLiteral("photo.nef"))}, process));
  EXPECT_EQ(process.exitCode(), 2);
  EXPECT_EQ(process.readAllStandardError().trimmed(), "libraw.so not found");
}

// A handle the probe can scan, with setters that write where the test says.
enum TProbeLayout { plTrue, plTwice, plOtherBright, plOtherHighlight };
// The lambdas in ProbeApi capture nothing and reach the layout and the handle through these
// globals. A table made earlier therefore follows the latest ProbeApi call, so use each one before
// making the next.
TProbeLayout gLayout;
libraw_data_t gHandle;

TLibRawApi ProbeApi(TProbeLayout layout) {
  gLayout = layout;
  // Zeroing wipes what an earlier probe wrote, which could otherwise match again.
  std::memset(&gHandle, 0, sizeof gHandle);
  TLibRawApi api;
  api.libraw_init = [](unsigned) { return &gHandle; };
  // The handle is a global and not allocated, so there is nothing to free.
  api.libraw_close = [](libraw_data_t*) {};
  api.libraw_set_user_mul = [](libraw_data_t* h, int i, float v) {
    h->params.user_mul[i] = v;
    // The second copy in cam_mul makes the value turn up at two places, so the scan cannot tell
    // which one is user_mul.
    if (gLayout == plTwice) h->color.cam_mul[i] = v;
  };
  api.libraw_set_bright = [](libraw_data_t* h, float v) {
    h->params.bright = gLayout == plOtherBright ? v + 1 : v;
  };
  api.libraw_set_highlight = [](libraw_data_t* h, int v) {
    h->params.highlight = gLayout == plOtherHighlight ? v + 1 : v;
  };
  return api;
}

TEST(ProbeParamsOffset, AcceptsOnlyOneMatchWithItsNeighbours) {
  const int expected =
      int(offsetof(libraw_data_t, params) + offsetof(libraw_output_params_t, user_mul));
  EXPECT_EQ(ProbeParamsOffset(ProbeApi(plTrue)), expected);
  // Two matches give -1 rather than the first one found. In the two cases below user_mul matches
  // once, but bright or highlight reads back one too high, and that alone rejects the match.
  EXPECT_EQ(ProbeParamsOffset(ProbeApi(plTwice)), -1);
  EXPECT_EQ(ProbeParamsOffset(ProbeApi(plOtherBright)), -1);
  EXPECT_EQ(ProbeParamsOffset(ProbeApi(plOtherHighlight)), -1);
}

}  // namespace
