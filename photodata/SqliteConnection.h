#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

#include "core/KelvoError.h"

struct sqlite3;
struct sqlite3_stmt;

// A failure reported by the SQLite engine; carries SQLite's extended result code.
class ESqliteError : public EKelvoError {
 public:
  ESqliteError(int resultCode, const QString& message)
      : EKelvoError(message), fResultCode(resultCode) {}
  int ResultCode() const { return fResultCode; }
  // The low eight bits: SQLITE_CORRUPT (11), SQLITE_NOTADB (26) and so on.
  int PrimaryCode() const { return fResultCode & 0xFF; }

 private:
  int fResultCode;
};

// Connection settings by name, applied in this order when connecting. Known names and values:
// "Database" (file name), "OpenMode" ("CreateUTF8", "ReadWrite", "ReadOnly"), "JournalMode"
// ("Delete", "Truncate", "Persist", "Memory", "WAL", "Off"), "LockingMode" ("Normal", "Exclusive"),
// "SharedCache" ("True", "False"), "Synchronous" ("Off", "Normal", "Full", "Extra"), "ForeignKeys"
// ("On", "Off"), "BusyTimeout" (milliseconds). Values are checked against these words, so no
// setting can change the SQL that applies it.
using TSqliteParams = std::vector<std::pair<QString, QString>>;

// Values bound to a statement's named placeholders in their order of first appearance: null,
// integers, floating-point numbers, texts (as UTF-8) and byte arrays (as blobs).
using TSqlValues = std::vector<QVariant>;

// The one way the program talks to SQLite: every statement is prepared (and kept prepared for
// reuse) and every value is bound, never pasted into the SQL. Used from one thread at a time.
class TSqliteConnection {
 public:
  explicit TSqliteConnection(TSqliteParams params);
  ~TSqliteConnection();
  TSqliteConnection(const TSqliteConnection&) = delete;
  TSqliteConnection& operator=(const TSqliteConnection&) = delete;

  // Opens the database and applies the settings. Raises ESqliteError; the connection is then
  // closed.
  void Connect();
  void Disconnect();
  bool Connected() const { return fDb != nullptr; }

  // Runs one statement to its end (rows it returns are passed over).
  void ExecSQL(const QString& sql, const TSqlValues& values = {});
  // The first column of the first row; 0 or the empty text when there is no row or it is null.
  qint64 QueryInt(const QString& sql, const TSqlValues& values = {});
  QString QueryString(const QString& sql, const TSqlValues& values = {});
  // The first column of every row as text, in the order the rows come.
  QStringList QueryColumn(const QString& sql, const TSqlValues& values = {});

 private:
  class TRun;
  sqlite3_stmt* Prepare(const QString& sql, bool& cached);
  [[noreturn]] void RaiseLast() const;
  void FinalizeAll();

  TSqliteParams fParams;
  sqlite3* fDb = nullptr;
  QHash<QString, sqlite3_stmt*> fStatements;
};
