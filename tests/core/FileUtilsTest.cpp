#include "core/FileUtils.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <QDir>
#include <QFile>

#include "core/KelvoError.h"
#include "tests/support/TempFolder.h"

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

TEST(WriteTextAtomic, NewFileCreatesFoldersAndLeavesNoTmpOrBak) {
  TTempFolder dir;
  WriteTextAtomic(dir.File("a/b/settings.json"), QStringLiteral("h\u00e9"), true, true);
  EXPECT_EQ(dir.Read("a/b/settings.json"), QByteArray("\xEF\xBB\xBFh\xC3\xA9"));
  EXPECT_FALSE(dir.Exists("a/b/settings.json.tmp"));
  EXPECT_FALSE(dir.Exists("a/b/settings.json.bak"));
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
  // A folder in the way of the ".tmp" file makes the write fail before anything is replaced.
  QDir().mkpath(dir.File("locked/f.txt.tmp"));
  EXPECT_THROW(WriteTextAtomic(dir.File("locked/f.txt"), "new", true, false), EInOutError);
  EXPECT_EQ(dir.Read("locked/f.txt"), "kept");
  // A file where a folder should be.
  dir.Write("plainfile", "x");
  EXPECT_THROW(WriteTextAtomic(dir.File("plainfile/f.txt"), "new", false, false), EInOutError);
}

// Lowers the file-size limit while it lives, so a write fails the way it fails on a full disk;
// SIGXFSZ is ignored so the failing write returns EFBIG instead of ending the process.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &fOld);
    rlimit lower = fOld;
    lower.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &lower), 0);
    fOldHandler = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &fOld);
    std::signal(SIGXFSZ, fOldHandler);
  }

 private:
  rlimit fOld{};
  void (*fOldHandler)(int) = nullptr;
};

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
      EXPECT_FALSE(dir.Exists("f.json.tmp"));
      EXPECT_FALSE(dir.Exists("f.json.bak"));
      EXPECT_EQ(dir.Exists("f.json"), existed);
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
  EXPECT_FALSE(dir.Exists("settings.json.tmp"));
  EXPECT_FALSE(dir.Exists("settings.json.bak"));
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
    EXPECT_FALSE(dir.Exists("s.json.bad.tmp"));
  }
  // The file's bytes survive the next write of the file under the ".bad" name.
  WriteTextAtomic(dir.File("s.json"), "{}", false, false);
  EXPECT_EQ(dir.Read("s.json.bad"), "{broken");
  QDir().mkpath(dir.File("folder.json"));
  EXPECT_FALSE(KeepCorruptCopy(dir.File("folder.json")));
}

}  // namespace
