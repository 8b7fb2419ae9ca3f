#include "core/FileUtils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/KelvoError.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WriteFaults.h"

namespace {

// Restores an environment variable when the test ends.
class TEnvGuard {
 public:
  explicit TEnvGuard(const char* name) : fName(name), fHad(qEnvironmentVariableIsSet(name)),
                                         fOld(qgetenv(name)) {}
  ~TEnvGuard() { fHad ? qputenv(fName, fOld) : qunsetenv(fName); }

 private:
  const char* fName;
  bool fHad;
  QByteArray fOld;
};

TEST(DataFolder, FollowsUserProfileThenXdgDataHome) {
  TEnvGuard profile("USERPROFILE"), xdg("XDG_DATA_HOME");
  qputenv("USERPROFILE", "/home/ann");
  qputenv("XDG_DATA_HOME", "/xdg");
  EXPECT_EQ(KelvoDataFolder(), "/home/ann/kelvo");
  qputenv("USERPROFILE", "");
  EXPECT_EQ(KelvoDataFolder(), "/xdg/kelvo");
  qunsetenv("XDG_DATA_HOME");
  EXPECT_EQ(KelvoDataFolder(), QDir::homePath() + "/.local/share/kelvo");
}

// Every entry of a folder, hidden ones, links and special files included.
QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(WriteTextAtomic, NewFileCreatesFoldersAndLeavesNoTmpOrBak) {
  TTempFolder dir;
  WriteTextAtomic(dir.File("a/b/settings.json"), QStringLiteral("h\u00e9"), true, true);
  EXPECT_EQ(dir.Read("a/b/settings.json"), QByteArray("\xEF\xBB\xBFh\xC3\xA9"));
  EXPECT_EQ(Entries(dir.File("a/b")), QStringList{"settings.json"});
}

TEST(WriteTextAtomic, ByteOrderMarkOnEmptyText) {
  TTempFolder dir;
  WriteTextAtomic(dir.File("bom"), QString(), false, true);
  WriteTextAtomic(dir.File("plain"), QString(), false, false);
  EXPECT_EQ(dir.Read("bom"), QByteArray("\xEF\xBB\xBF"));
  EXPECT_EQ(dir.Read("plain"), QByteArray());
}

TEST(WriteTextAtomic, KeepBackupHoldsPreviousContent) {
  TTempFolder dir;
  const QString f = dir.File("c.json");
  WriteTextAtomic(f, "one", true, false);
  WriteTextAtomic(f, "two", true, false);
  WriteTextAtomic(f, "three", true, false);
  EXPECT_EQ(dir.Read("c.json"), "three");
  EXPECT_EQ(dir.Read("c.json.bak"), "two");
  // The backup is its own file, not a second name of the new content.
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(f).constData(), &st), 0);
  EXPECT_EQ(st.st_nlink, 1u);
}

TEST(WriteTextAtomic, WithoutBackupDeletesAnOlderBak) {
  TTempFolder dir;
  dir.Write("p.dop", "old");
  dir.Write("p.dop.bak", "older");
  WriteTextAtomic(dir.File("p.dop"), "new", false, false);
  EXPECT_EQ(dir.Read("p.dop"), "new");
  EXPECT_FALSE(dir.Exists("p.dop.bak"));
  // A file that keeps no backup of its own leaves a ".bak" beside it alone.
  dir.Write("export.json", "old");
  dir.Write("export.json.bak", "mine");
  ReplaceTextFile(dir.File("export.json"), "new", true);
  EXPECT_EQ(dir.Read("export.json"), "\xEF\xBB\xBFnew");
  EXPECT_EQ(dir.Read("export.json.bak"), "mine");
}

TEST(WriteTextAtomic, ReplacedFileKeepsItsPermissions) {
  TTempFolder dir;
  const QByteArray path = QFile::encodeName(dir.File("p.xmp"));
  for (const mode_t mode : {0600, 0664}) {
    dir.Write("p.xmp", "old");
    ASSERT_EQ(::chmod(path.constData(), mode), 0);
    WriteTextAtomic(dir.File("p.xmp"), "new", true, false);
    struct stat st {};
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(dir.Read("p.xmp"), "new");
  }
}

TEST(WriteTextAtomic, FailureRaisesAndKeepsTheFile) {
  TTempFolder dir;
  dir.Write("locked/f.txt", "kept");
  {
    // A write that fails makes the whole write fail before anything is replaced.
    TFileSizeLimit limit(0);
    EXPECT_THROW(WriteTextAtomic(dir.File("locked/f.txt"), "new", true, false), EInOutError);
  }
  EXPECT_EQ(dir.Read("locked/f.txt"), "kept");
  // A file where a folder should be.
  dir.Write("plainfile", "x");
  EXPECT_THROW(WriteTextAtomic(dir.File("plainfile/f.txt"), "new", false, false), EInOutError);
}

TEST(WriteTextAtomic, FailedWriteLeavesNoTmpAndTellsTheCause) {
  const QByteArray large(8192, 'x');
  for (const bool existed : {false, true}) {
    for (const bool keepBackup : {false, true}) {
      SCOPED_TRACE(testing::Message() << "existed " << existed << ", backup " << keepBackup);
      TTempFolder dir;
      if (existed) dir.Write("f.json", "old");
      try {
        TFileSizeLimit limit(1024);
        WriteBytesAtomic(dir.File("f.json"), large, keepBackup);
        ADD_FAILURE() << "the write did not fail";
      } catch (const EInOutError& error) {
        EXPECT_TRUE(error.Message().contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
            << error.Message().toStdString();
      }
      EXPECT_EQ(Entries(dir.Path()), existed ? QStringList{"f.json"} : QStringList());
      if (existed) {
        EXPECT_EQ(dir.Read("f.json"), "old");
      }
    }
  }
  // A folder in the file's place is named as the cause, not the backup it keeps from being made.
  TTempFolder dir;
  QDir().mkpath(dir.File("settings.json"));
  try {
    WriteTextAtomic(dir.File("settings.json"), "{}", true, true);
    ADD_FAILURE() << "the write did not fail";
  } catch (const EInOutError& error) {
    EXPECT_TRUE(error.Message().startsWith("Cannot replace file")) << error.Message().toStdString();
    EXPECT_TRUE(error.Message().contains(QString::fromLocal8Bit(std::strerror(EISDIR))));
  }
  EXPECT_EQ(Entries(dir.Path()), QStringList{"settings.json"});
}

// Whatever stands at the names of the temporary file, the write goes on beside it, never waits,
// and neither what stands there nor a file a link leads to is opened, truncated or removed.
TEST(WriteTextAtomic, WritesBesideWhatStandsAtItsTemporaryNames) {
  for (const TTrapKind kind : TrapKinds) {
    for (const bool existed : {false, true}) {
      SCOPED_TRACE(testing::Message() << TrapKindName(kind) << ", existed " << existed);
      TTempFolder dir;
      if (existed) dir.Write("p.kvpreset", "old");
      TWriteTraps traps(kind, dir.File("p.kvpreset"), ".tmp");
      traps.RunWatched([&] { WriteTextAtomic(dir.File("p.kvpreset"), "new", false, false); });
      EXPECT_EQ(dir.Read("p.kvpreset"), "new");
      EXPECT_FALSE(QFileInfo(dir.File("p.kvpreset")).isSymLink());
      traps.ExpectUntouched();
      EXPECT_EQ(Entries(dir.Path()).size(), traps.Names().size() + 1);
    }
  }
}

// A process that ran and ended: its id names no running process afterwards.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// A killed write leaves its temporary file; the next write of the same file removes it, but only
// a regular file of a process that no longer runs, and never what a link leads to.
TEST(WriteTextAtomic, RemovesTemporaryFilesOfEndedProcesses) {
  TTempFolder dir;
  TTempFolder victim;
  victim.Write("v", "victim");
  const QString ended = QString::number(EndedProcess());
  const QString running = QString::number(::getpid());
  const QStringList gone = {"p.kvpreset." + ended + ".0.tmp", "p.kvpreset." + ended + ".17.tmp"};
  const QStringList kept = {
      "p.kvpreset." + running + ".123456.tmp",  // a write of this process
      "p.kvpreset.1.0.tmp",                     // a running process, not ours
      "p.kvpreset." + ended + ".x.tmp",         // not the pattern
      "p.kvpreset." + ended + ".1.2.tmp",
      "p.kvpreset." + ended + ".1.part",
      "q.kvpreset." + ended + ".1.tmp",  // another file's
      "p.kvpreset.tmp",
      "p.kvpreset." + ended + ".3.tmp.link",
  };
  for (const QString& name : gone + kept)
    dir.Write(name, "left");
  const QString link = dir.File("p.kvpreset." + ended + ".4.tmp");
  ASSERT_EQ(::symlink(QFile::encodeName(victim.File("v")).constData(),
                      QFile::encodeName(link).constData()),
            0);
  WriteTextAtomic(dir.File("p.kvpreset"), "new", false, false);
  QStringList expected = kept + QStringList{"p.kvpreset", QFileInfo(link).fileName()};
  expected.sort();
  EXPECT_EQ(Entries(dir.Path()), expected);
  EXPECT_EQ(victim.Read("v"), "victim");
}

// A file name near the system's limit still finds room for its temporary name.
TEST(WriteTextAtomic, LongFileNamesFitTheirTemporaryName) {
  TTempFolder dir;
  const QString name = QString(240, u'n') + QStringLiteral(".dop");
  for (const QString& text : {QStringLiteral("one"), QStringLiteral("two")})
    WriteTextAtomic(dir.File(name), text, false, true);
  EXPECT_EQ(dir.Read(name), "\xEF\xBB\xBFtwo");
  EXPECT_EQ(Entries(dir.Path()), QStringList{name});
}

TEST(KeepCorruptCopy, KeepsTheFileOverAnOlderBadAndIgnoresMissingFiles) {
  TTempFolder dir;
  EXPECT_TRUE(KeepCorruptCopy(dir.File("missing.json")));
  EXPECT_FALSE(dir.Exists("missing.json.bad"));
  dir.Write("s.json", "{broken");
  dir.Write("s.json.bad", "older");
  for (int round = 0; round < 2; ++round) {  // the second finds ".bad" already the same file
    EXPECT_TRUE(KeepCorruptCopy(dir.File("s.json")));
    EXPECT_EQ(dir.Read("s.json.bad"), "{broken");
    EXPECT_EQ(dir.Read("s.json"), "{broken");
    EXPECT_EQ(Entries(dir.Path()), QStringList({"s.json", "s.json.bad"}));
  }
  // The file's bytes survive the next write of the file under the ".bad" name.
  WriteTextAtomic(dir.File("s.json"), "{}", false, false);
  EXPECT_EQ(dir.Read("s.json.bad"), "{broken");
  QDir().mkpath(dir.File("folder.json"));
  EXPECT_FALSE(KeepCorruptCopy(dir.File("folder.json")));
}

}  // namespace
