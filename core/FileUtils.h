#pragma once

#include <QString>

// Raises EInOutError with what was attempted, the file and the system's text for the error number.
[[noreturn]] void RaiseSystemError(const QString& what, const QString& fileName, int error);

// USERPROFILE when it is set and not empty, else the XDG data home ($XDG_DATA_HOME, by default
// ~/.local/share); empty when neither can be found.
QString UserHomeFolder();

// UserHomeFolder joined with "kelvo" (the relative path "kelvo" when there is no home). The folder
// is not created here: each writer creates what it needs.
QString KelvoDataFolder();

// Writes a whole text file as UTF-8 so that a reader sees either the old or the new content, never
// a missing or partial file: the text goes to a ".tmp" file of this write (CreateWriteFile), is
// synced, and is renamed over the file. With keepBackup the previous file stays as fileName +
// ".bak" (a hard link made before the rename); without it an older ".bak" is deleted. The new file
// keeps the permissions of the one it replaces. Missing folders are created. Raises EInOutError
// with the system's message; the ".tmp" file is then removed and the file keeps its content.
void WriteTextAtomic(const QString& fileName, const QString& text, bool keepBackup,
                     bool withByteOrderMark);

// The same for bytes that are already encoded.
void WriteBytesAtomic(const QString& fileName, const QByteArray& bytes, bool keepBackup);

// The same atomic write for a file that keeps no backup of its own: a fileName + ".bak" that
// stands there is someone else's and is left alone.
void ReplaceTextFile(const QString& fileName, const QString& text, bool withByteOrderMark);

// Creates the file of one write of target beside it, under a name that no other write uses:
// target + "." + process id + "." + serial + suffix (".tmp", ".part"). It is made new, exclusively,
// without following a link and without waiting (O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK), so
// whatever already stands at a name (a FIFO, a link, a folder, someone's file) is never opened,
// truncated or removed: the next serial is tried instead. A long file name is shortened in the
// temporary name to fit the system's limit. Returns the descriptor, which the caller closes, with
// the name in tempName; raises EInOutError.
int CreateWriteFile(const QString& target, const QString& suffix, QString& tempName,
                    unsigned permissions = 0644);

// After a successful write of target: removes the files that CreateWriteFile made for target in
// processes that no longer run (killed writes). Only regular files of that very pattern go, never
// through a link; the files of a running process stay. Failures are ignored.
void RemoveStaleWriteFiles(const QString& target, const QString& suffix);

// The name CreateWriteFile tries for a serial, and the serial it tries next: tests put things in
// the way of a write.
QString WriteFileName(const QString& target, const QString& suffix, quint64 serial);
quint64 NextWriteSerial();

// Syncs the folder's entries to disk: after a rename the entry itself must reach the disk, or a
// crash can bring back the old name. Failures are not reported.
void SyncFolder(const QString& folder);

// The system's text for an error number.
QString SystemErrorText(int error);

// Opens a stored file (settings, catalogue, sidecar, index: anything that may come from outside)
// for reading. The open does not wait (O_NONBLOCK), so a FIFO or device named like one of ours can
// never block the caller, and only a regular file is accepted. Returns the descriptor, which the
// caller closes, or -1 with the cause in error.
int OpenStoredFile(const QString& fileName, QString* error = nullptr);

// Reads a whole stored file of at most maxSize bytes, opened by OpenStoredFile. On failure the
// bytes are empty and error, when given, holds the cause.
bool TryReadStoredFile(const QString& fileName, qint64 maxSize, QByteArray& bytes,
                       QString* error = nullptr);
// The same, raising EInOutError with the file name and the cause.
QByteArray ReadStoredFile(const QString& fileName, qint64 maxSize);

// Sets an unreadable file aside as fileName + ".bad", replacing an older one, without copying its
// bytes: the ".bad" name is a hard link to the file, so the cost does not grow with the file and
// the next atomic write of the file leaves the damaged bytes under that name exactly as they were.
// On a file system without hard links the file is renamed to ".bad" instead (a reader then finds no
// file). True when the file is kept, or when there is none; never raises.
bool KeepCorruptCopy(const QString& fileName);
