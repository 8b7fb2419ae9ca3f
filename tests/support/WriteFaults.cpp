/*
 * Makes file writes fail or hang on purpose and checks what they leave behind. TFileSizeLimit
 * changes process-wide state and puts it back when it goes. TWriteTraps places its obstacles when
 * constructed, runs the write on a watched thread, compares the obstacles with what was placed,
 * and removes them at the end. The trap names depend on the next write serial, so the traps must
 * be made right before the write under test.
 */
#include "tests/support/WriteFaults.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <csignal>
#include <future>
#include <thread>
#include <vector>

#include "core/FileUtils.h"

namespace {

const QByteArray VictimBytes = "the victim's own bytes";
const QByteArray OwnBytes = "someone's own file";
constexpr auto Watchdog = std::chrono::seconds(20);

}  // namespace

TFileSizeLimit::TFileSizeLimit(rlim_t bytes) {
  getrlimit(RLIMIT_FSIZE, &fOld);
  rlimit lower = fOld;
  // Lowers just the soft limit. The hard limit stays, so the destructor may raise the soft one
  // again without privileges.
  lower.rlim_cur = bytes;
  EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &lower), 0);
  fOldHandler = std::signal(SIGXFSZ, SIG_IGN);
}

TFileSizeLimit::~TFileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &fOld);
  std::signal(SIGXFSZ, fOldHandler);
}

const char* TrapKindName(TTrapKind kind) {
  switch (kind) {
    case tkFifo:
      return "FIFO";
    case tkLinkToVictim:
      return "link to a victim file";
    case tkFolder:
      return "folder";
    case tkOwnFile:
      return "someone's own file";
  }
  return "?";
}

// fVictim is built from fVictimFolder, so the folder must stay declared before it in the class.
TWriteTraps::TWriteTraps(TTrapKind kind, const QString& target, const QString& suffix)
    : fKind(kind), fVictim(fVictimFolder.File("victim.txt")) {
  fVictimFolder.Write("victim.txt", VictimBytes);
  QDir().mkpath(QFileInfo(target).absolutePath());
  fNames << target + suffix;
  const quint64 next = NextWriteSerial();
  // Covers three serials: with next at 7, traps stand at the fixed name and at the names for 7, 8
  // and 9.
  for (quint64 serial = next; serial < next + 3; ++serial)
    fNames << WriteFileName(target, suffix, serial);
  for (const QString& name : fNames) {
    const QByteArray path = QFile::encodeName(name);
    switch (kind) {
      case tkFifo:
        EXPECT_EQ(::mkfifo(path.constData(), 0644), 0) << path.constData();
        break;
      case tkLinkToVictim:
        EXPECT_EQ(::symlink(QFile::encodeName(fVictim).constData(), path.constData()), 0);
        break;
      case tkFolder:
        EXPECT_TRUE(QDir().mkpath(name));
        break;
      case tkOwnFile: {
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(OwnBytes);
        break;
      }
    }
  }
}

TWriteTraps::~TWriteTraps() {
  // unlink removes a link itself and not the file it points to; folders need the recursive removal
  // because a write may have put something in them.
  for (const QString& name : fNames)
    if (fKind == tkFolder)
      QDir(name).removeRecursively();
    else
      ::unlink(QFile::encodeName(name).constData());
}

void TWriteTraps::RunWatched(const std::function<void()>& write) {
  // The task keeps an exception thrown by the write in its future; thrown straight out of a thread
  // it would end the process.
  std::packaged_task<void()> task(write);
  std::future<void> done = task.get_future();
  std::thread writer(std::move(task));
  if (done.wait_for(Watchdog) != std::future_status::ready) {
    ADD_FAILURE() << "the write still waits after the watchdog's time";
    // A writer waiting in the open of a FIFO goes on once a reader opens it; draining what it
    // writes keeps it from waiting again on a full pipe.
    std::vector<int> readers;
    // O_NONBLOCK makes the open of a FIFO return at once even when no writer is there, and makes
    // the reads below return when the pipe is empty.
    for (const QString& name : fNames)
      readers.push_back(::open(QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK));
    char sink[65536];
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
      for (const int fd : readers)
        if (fd >= 0) (void)!::read(fd, sink, sizeof sink);
    for (const int fd : readers)
      if (fd >= 0) ::close(fd);
  }
  // Joined before get(), which may rethrow: destroying a thread that is still joinable ends the
  // process.
  writer.join();
  done.get();  // a failure of the write reaches the test
}

void TWriteTraps::ExpectUntouched() const {
  for (const QString& name : fNames) {
    SCOPED_TRACE(name.toStdString());
    struct stat info {};
    // lstat looks at the entry itself, where stat would follow a link to the victim. A missing
    // entry ends the method here, before the remaining names and the victim are checked.
    ASSERT_EQ(::lstat(QFile::encodeName(name).constData(), &info), 0) << "the trap was removed";
    switch (fKind) {
      case tkFifo:
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
        break;
      case tkLinkToVictim:
        EXPECT_TRUE(S_ISLNK(info.st_mode));
        EXPECT_EQ(QFileInfo(name).symLinkTarget(), fVictim);
        break;
      case tkFolder:
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        break;
      case tkOwnFile: {
        QFile file(name);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), OwnBytes);
        break;
      }
    }
  }
  // Checked for each kind of trap, though only the links lead to this file.
  QFile victim(fVictim);
  EXPECT_TRUE(victim.open(QIODevice::ReadOnly));
  EXPECT_EQ(victim.readAll(), VictimBytes);
}
