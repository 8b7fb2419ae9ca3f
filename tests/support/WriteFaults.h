#pragma once

#include <sys/resource.h>

#include <QString>
#include <QStringList>
#include <functional>

#include "tests/support/TempFolder.h"

// Lowers the file-size limit while it lives, so a write fails the way it fails on a full disk;
// SIGXFSZ is ignored so the failing write returns EFBIG instead of ending the process. The limit
// is the process's: hold it only around a write of the test's own thread.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes);
  ~TFileSizeLimit();
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit fOld{};
  void (*fOldHandler)(int) = nullptr;
};

// What a stranger may leave at a name the program writes through.
enum TTrapKind { tkFifo, tkLinkToVictim, tkFolder, tkOwnFile };
inline constexpr TTrapKind TrapKinds[] = {tkFifo, tkLinkToVictim, tkFolder, tkOwnFile};
const char* TrapKindName(TTrapKind kind);

// Puts one kind of special file at each name that a write of target through a temporary file
// with the suffix might take: the fixed name target + suffix, and the next names of this
// process's own writes. A link points to a victim file in a folder apart.
class TWriteTraps {
 public:
  TWriteTraps(TTrapKind kind, const QString& target, const QString& suffix);
  ~TWriteTraps();
  TWriteTraps(const TWriteTraps&) = delete;
  TWriteTraps& operator=(const TWriteTraps&) = delete;

  // Runs the write on a thread of its own. A write still running after the watchdog's time fails
  // the test and is set free by reading its FIFOs, so a hang never stops the test run.
  void RunWatched(const std::function<void()>& write);
  // Every placed entry is still there as it was, and the victim's bytes are unchanged.
  void ExpectUntouched() const;
  // The names where traps stand.
  const QStringList& Names() const { return fNames; }

 private:
  TTrapKind fKind;
  TTempFolder fVictimFolder;
  QString fVictim;
  QStringList fNames;
};
