#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/KelvoError.h"
#include "photodata/SqliteConnection.h"

// The schema version this program writes, kept in SQLite's user_version.
inline constexpr int CatalogDbVersion = 2;
inline constexpr int CatalogDbBusyTimeoutMs = 15000;

class ECatalogDb : public EKelvoError {
 public:
  using EKelvoError::EKelvoError;
};

// The index was made by a newer program; it is left as it is and not used.
class ECatalogDbTooNew : public ECatalogDb {
 public:
  using ECatalogDb::ECatalogDb;
};

// The catalogue index: an SQLite database beside the catalogue file that collects the marks and
// tags of photos for the tag suggestions. It is derived from the sidecars and may be lost, so a
// damaged file is set aside and a fresh one started, whether the damage shows at the open or in a
// later statement (which still fails, once). Used from the main thread only.
class TCatalogDb {
 public:
  explicit TCatalogDb(const QString& path);
  ~TCatalogDb();
  TCatalogDb(const TCatalogDb&) = delete;
  TCatalogDb& operator=(const TCatalogDb&) = delete;

  // The catalogue file name with its extension changed to ".db".
  static QString DatabaseFileFor(const QString& catalogFile);

  // Opens or creates the database (and its folder) and brings the schema to CatalogDbVersion. An
  // existing file is first read on a read-only connection, so one of a newer schema is refused
  // unchanged and a damaged one is set aside as it was found. Raises ECatalogDbTooNew for a newer
  // schema, ESqliteError or EInOutError for other failures; nothing stays open then.
  void Open();
  // Truncates the write-ahead log and closes; never raises.
  void Close();

  // Each raises ECatalogDb "The catalog index is not open" while closed. A failure that shows
  // the file damaged sets it aside and opens a fresh index before it travels on (inside a
  // transaction, once the transaction is rolled back).
  void ExecSQL(const QString& sql, const TSqlValues& values = {});
  qint64 QueryInt(const QString& sql, const TSqlValues& values = {});
  QString QueryString(const QString& sql);
  QStringList QueryColumn(const QString& sql);
  // Runs the procedure inside one transaction begun with BEGIN IMMEDIATE, so the write lock is
  // taken at the start; a failure rolls everything back and travels on.
  void InTransaction(const std::function<void()>& proc);

  // The database file and its companions, in the order none, "-wal", "-shm", "-journal".
  static void DeleteFiles(const QString& path);
  // DeleteFiles, then every damaged copy of the database in its folder.
  static void DeleteAllFiles(const QString& path);
  // Moves the database, its companions and its damaged copies to another database name.
  static void MoveFiles(const QString& fromPath, const QString& toPath);

  const QString& Path() const { return fPath; }
  bool IsOpen() const { return fConnection && fConnection->Connected(); }
  TSqliteConnection& Connection();
  bool Recovered() const { return fRecovered; }
  const QString& DamagedCopy() const { return fDamagedCopy; }
  bool WalActive() const { return fWal; }

 private:
  void Connect();
  void CheckExistingFile();
  void EnsureSchema();
  void SetAside();
  void RecoverFromDamage();
  // Runs a statement; damage it reports is set aside at once unless a caller nests it.
  template <class TCall>
  auto Guarded(TCall call);

  QString fPath;
  std::unique_ptr<TSqliteConnection> fConnection;
  bool fRecovered = false;
  QString fDamagedCopy;
  bool fWal = false;
  int fNesting = 0;  // calls that leave damage to their caller (TNesting)
};
