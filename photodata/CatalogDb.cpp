#include "photodata/CatalogDb.h"

#include <sqlite3.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "core/FileUtils.h"
#include "core/TextFold.h"
#include "photodata/FileMove.h"

namespace {

// The schema of version 2, statement by statement. These texts are the file format.
constexpr std::array<const char*, 10> SchemaStatements = {
    "CREATE TABLE info (key TEXT PRIMARY KEY, value TEXT)",
    "CREATE TABLE photos (id INTEGER PRIMARY KEY, folder TEXT NOT NULL, file TEXT NOT NULL, size "
    "INTEGER, "
    "modified INTEGER, dop_time INTEGER, xmp_time INTEGER, rating INTEGER NOT NULL DEFAULT 0, "
    "label INTEGER "
    "NOT NULL DEFAULT 0, rejected INTEGER NOT NULL DEFAULT 0, taken INTEGER, status INTEGER NOT "
    "NULL DEFAULT "
    "0, camera TEXT, lens TEXT, iso INTEGER, focal REAL, UNIQUE (folder, file))",
    "CREATE TABLE versions (id INTEGER PRIMARY KEY, photo_id INTEGER NOT NULL REFERENCES "
    "photos(id) ON "
    "DELETE CASCADE, version_no INTEGER NOT NULL, name TEXT NOT NULL DEFAULT '', created INTEGER)",
    "CREATE TABLE tags (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE)",
    "CREATE TABLE photo_tags (photo_id INTEGER NOT NULL REFERENCES photos(id) ON DELETE CASCADE, "
    "tag_id "
    "INTEGER NOT NULL REFERENCES tags(id), PRIMARY KEY (photo_id, tag_id))",
    "CREATE INDEX photos_rating ON photos(rating)",
    "CREATE INDEX photos_taken ON photos(taken)",
    "CREATE INDEX versions_photo ON versions(photo_id)",
    "CREATE INDEX photo_tags_tag ON photo_tags(tag_id)",
    "INSERT INTO info (key, value) VALUES ('created_by', 'Kelvo')"};

// Version 1 lacked the review status.
constexpr const char* MigrateFrom1 =
    "ALTER TABLE photos ADD COLUMN status INTEGER NOT NULL DEFAULT 0";

constexpr std::array<const char*, 4> CompanionSuffixes = {"", "-wal", "-shm", "-journal"};

const QString NotOpenMessage = QStringLiteral("The catalog index is not open");

// A file that is corrupt or no database at all: it is set aside and a fresh index started.
bool IsDamage(const ESqliteError& error) {
  return error.PrimaryCode() == SQLITE_CORRUPT || error.PrimaryCode() == SQLITE_NOTADB;
}

// The fixed fields of SQLite's 100-byte file header: magic text, page size, file format versions
// (a later format makes the file read-only or unreadable for this library), payload fractions and
// the schema format number (above 4 no open succeeds; 0 only in a file that never held a table).
bool IsUsableHeader(const unsigned char* header) {
  if (std::memcmp(header, "SQLite format 3", 16) != 0) return false;
  const unsigned pageSize = unsigned(header[16]) << 8 | header[17];
  const bool sizeOk =
      pageSize == 1 || (pageSize >= 512 && pageSize <= 32768 && (pageSize & (pageSize - 1)) == 0);
  const quint32 schemaFormat =
      quint32(header[44]) << 24 | quint32(header[45]) << 16 | quint32(header[46]) << 8 | header[47];
  return sizeOk && header[18] >= 1 && header[18] <= 2 && header[19] >= 1 && header[19] <= 2 &&
         header[21] == 64 && header[22] == 32 && header[23] == 32 && schemaFormat >= 1 &&
         schemaFormat <= 4;
}

// Each table of the schema with its columns in lower case, as the schema statements make them.
using TSchemaColumns = std::vector<std::pair<QString, QStringList>>;

const TSchemaColumns& SchemaColumns() {
  static const TSchemaColumns columns = [] {
    TSqliteConnection memory({{QStringLiteral("Database"), QStringLiteral(":memory:")}});
    memory.Connect();
    for (const char* statement : SchemaStatements)
      memory.ExecSQL(QString::fromLatin1(statement));
    TSchemaColumns tables;
    for (const QString& table : memory.QueryColumn(
             QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")))
      tables.emplace_back(
          table, memory.QueryColumn(QStringLiteral("SELECT lower(name) FROM pragma_table_info(:t)"),
                                    {table}));
    return tables;
  }();
  return columns;
}

// The tables and columns that the statements of a schema version rely on: all of them for the
// current one; for version 1 all but the review status, which its migration adds; none of them
// for a file without schema, which gets them made. Anything else makes every start fail on its
// statements, so it is damage.
void CheckSchema(TSqliteConnection& db, const QString& path, qint64 version) {
  const QString status = QStringLiteral("status");
  for (const auto& [table, columns] : SchemaColumns()) {
    const QStringList present =
        db.QueryColumn(QStringLiteral("SELECT lower(name) FROM pragma_table_info(:t)"), {table});
    bool sound = true;
    if (version == 0) {
      sound = present.isEmpty();
    } else {
      const bool migrating = version == 1 && table == QStringLiteral("photos");
      for (const QString& column : columns)
        sound = sound && (migrating && column == status ? !present.contains(status)
                                                        : present.contains(column));
    }
    if (!sound)
      throw ESqliteError(SQLITE_CORRUPT,
                         QStringLiteral("The index %1 does not hold the table \"%2\" of schema %3")
                             .arg(QDir::toNativeSeparators(path), table)
                             .arg(version));
  }
}

// A version below 0 was never written by any program of ours: the file is taken as damaged, so it
// is not marked as current without its tables.
void CheckVersion(const QString& path, qint64 version) {
  if (version > CatalogDbVersion)
    throw ECatalogDbTooNew(QStringLiteral("The index %1 was made by a newer version of the "
                                          "program (schema %2, this one knows %3)")
                               .arg(QDir::toNativeSeparators(path))
                               .arg(version)
                               .arg(CatalogDbVersion));
  if (version < 0)
    throw ESqliteError(SQLITE_CORRUPT,
                       QStringLiteral("The index %1 has the invalid schema version %2")
                           .arg(QDir::toNativeSeparators(path))
                           .arg(version));
}

// The schema version, checked together with the schema it stands for in one read, so a schema that
// another process makes meanwhile is never taken for damage.
qint64 ReadCheckedVersion(TSqliteConnection& db, const QString& path) {
  db.ExecSQL(QStringLiteral("BEGIN"));
  try {
    const qint64 version = db.QueryInt(QStringLiteral("PRAGMA user_version"));
    CheckVersion(path, version);
    CheckSchema(db, path, version);
    db.ExecSQL(QStringLiteral("COMMIT"));
    return version;
  } catch (...) {
    try {
      db.ExecSQL(QStringLiteral("ROLLBACK"));
    } catch (const EKelvoError&) {
      // The failure that ended the read is the one to report.
    }
    throw;
  }
}

// Counts the calls in which damage is left to an outer caller: a transaction, which must roll
// back first, and the open, which sets damage aside itself.
class TNesting {
 public:
  explicit TNesting(int& depth) : fDepth(depth) { ++fDepth; }
  ~TNesting() { --fDepth; }
  TNesting(const TNesting&) = delete;
  TNesting& operator=(const TNesting&) = delete;

 private:
  int& fDepth;
};

// The damaged copies of a database: its file name, ".damaged-" and a time stamp.
QStringList DamagedCopiesOf(const QString& path) {
  const QFileInfo info(path);
  const QDir folder(info.absolutePath());
  if (!folder.exists()) return {};
  const QString prefix = info.fileName() + QStringLiteral(".damaged-");
  QStringList copies;
  for (const QString& name :
       folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
    if (name.startsWith(prefix)) copies.append(folder.filePath(name));
  return copies;
}

}  // namespace

TCatalogDb::TCatalogDb(const QString& path) : fPath(path) {}

TCatalogDb::~TCatalogDb() {
  Close();
}

QString TCatalogDb::DatabaseFileFor(const QString& catalogFile) {
  const QFileInfo info(catalogFile);
  const QString name = info.fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString base = dot < 0 ? name : name.left(dot);
  const QString folder = catalogFile.left(catalogFile.size() - name.size());
  return folder + base + QStringLiteral(".db");
}

TSqliteConnection& TCatalogDb::Connection() {
  if (!IsOpen()) throw ECatalogDb(NotOpenMessage);
  return *fConnection;
}

void TCatalogDb::Open() {
  if (IsOpen()) return;
  fConnection.reset();
  const QString folder = QFileInfo(fPath).absolutePath();
  if (!QDir().mkpath(folder))
    throw EInOutError(
        QStringLiteral("Cannot create folder \"%1\"").arg(QDir::toNativeSeparators(folder)));
  try {
    Connect();
  } catch (const ESqliteError& error) {
    if (!IsDamage(error)) throw;
    SetAside();
    fRecovered = true;
    Connect();
  }
}

void TCatalogDb::Connect() {
  const TNesting opening(fNesting);
  fWal = false;
  CheckExistingFile();
  fConnection = std::make_unique<TSqliteConnection>(
      TSqliteParams{{QStringLiteral("Database"), fPath},
                    {QStringLiteral("OpenMode"), QStringLiteral("CreateUTF8")},
                    {QStringLiteral("JournalMode"), QStringLiteral("WAL")},
                    {QStringLiteral("LockingMode"), QStringLiteral("Normal")},
                    {QStringLiteral("SharedCache"), QStringLiteral("False")},
                    {QStringLiteral("Synchronous"), QStringLiteral("Normal")},
                    {QStringLiteral("ForeignKeys"), QStringLiteral("On")},
                    {QStringLiteral("BusyTimeout"), QString::number(CatalogDbBusyTimeoutMs)}});
  try {
    fConnection->Connect();
    fConnection->ExecSQL(QStringLiteral("PRAGMA busy_timeout = %1").arg(CatalogDbBusyTimeoutMs));
    fWal = SameTextAscii(fConnection->QueryString(QStringLiteral("PRAGMA journal_mode")),
                         QStringLiteral("wal"));
    EnsureSchema();
  } catch (...) {
    fConnection.reset();
    throw;
  }
}

// Damage and a newer schema are found on a read-only connection, before the read-write one
// switches the journal mode, which rewrites the file's header.
void TCatalogDb::CheckExistingFile() {
  QString error;
  const int fd = OpenStoredFile(fPath, &error);
  if (fd < 0) {
    if (!QFileInfo(fPath).exists() && !QFileInfo(fPath).isSymLink()) return;  // a new index
    // Something that is no regular file is not ours to read or to move aside.
    throw ESqliteError(
        SQLITE_CANTOPEN,
        QStringLiteral("Cannot open the index %1: %2").arg(QDir::toNativeSeparators(fPath), error));
  }
  unsigned char header[100];
  const ssize_t read = ::pread(fd, header, sizeof header, 0);
  ::close(fd);
  if (read == 0) return;  // SQLite starts an empty file as a new database
  if (read != ssize_t(sizeof header) || !IsUsableHeader(header))
    throw ESqliteError(
        SQLITE_NOTADB,
        QStringLiteral("The index %1 has no readable header").arg(QDir::toNativeSeparators(fPath)));
  TSqliteConnection probe(
      {{QStringLiteral("Database"), fPath},
       {QStringLiteral("OpenMode"), QStringLiteral("ReadOnly")},
       {QStringLiteral("BusyTimeout"), QString::number(CatalogDbBusyTimeoutMs)}});
  try {
    probe.Connect();
    // Reading the schema reads the first page whole.
    probe.QueryInt(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    ReadCheckedVersion(probe, fPath);
  } catch (const ESqliteError& failure) {
    // Anything else (a log to roll back, a lock) is for the read-write open to settle or report.
    if (IsDamage(failure)) throw;
  }
}

// The schema is checked again here: the read-only look at the file cannot always be taken (a log
// that only a writer may recover).
void TCatalogDb::EnsureSchema() {
  const qint64 version = ReadCheckedVersion(*fConnection, fPath);
  if (version == CatalogDbVersion) return;
  InTransaction([&] {
    // Read again under the write lock: another process may have upgraded the file meanwhile.
    const qint64 current = fConnection->QueryInt(QStringLiteral("PRAGMA user_version"));
    CheckVersion(fPath, current);
    CheckSchema(*fConnection, fPath, current);
    if (current == CatalogDbVersion) return;
    if (current == 0)
      for (const char* statement : SchemaStatements)
        fConnection->ExecSQL(QString::fromLatin1(statement));
    else
      fConnection->ExecSQL(QString::fromLatin1(MigrateFrom1));
    fConnection->ExecSQL(QStringLiteral("PRAGMA user_version = %1").arg(CatalogDbVersion));
  });
}

void TCatalogDb::SetAside() {
  fDamagedCopy = fPath + QStringLiteral(".damaged-") +
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  // A copy of the same second is never replaced.
  MoveFileNoReplace(fPath, fDamagedCopy);
  DeleteFiles(fPath);
}

void TCatalogDb::RecoverFromDamage() {
  // No checkpoint: nothing more is written into a damaged file.
  fConnection.reset();
  try {
    SetAside();
    fRecovered = true;
    Connect();
  } catch (const EKelvoError&) {
    // The index stays closed; the failure the caller sees is its statement's own.
  }
}

template <class TCall>
auto TCatalogDb::Guarded(TCall call) {
  try {
    return call();
  } catch (const ESqliteError& error) {
    if (fNesting == 0 && IsDamage(error)) RecoverFromDamage();
    throw;
  }
}

void TCatalogDb::Close() {
  if (!fConnection) return;
  if (fConnection->Connected()) {
    try {
      fConnection->ExecSQL(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    } catch (const ESqliteError&) {
      // The log is folded in at the next open anyway.
    }
    fConnection->Disconnect();
  }
  fConnection.reset();
}

void TCatalogDb::ExecSQL(const QString& sql, const TSqlValues& values) {
  Guarded([&] { Connection().ExecSQL(sql, values); });
}

qint64 TCatalogDb::QueryInt(const QString& sql, const TSqlValues& values) {
  return Guarded([&] { return Connection().QueryInt(sql, values); });
}

QString TCatalogDb::QueryString(const QString& sql) {
  return Guarded([&] { return Connection().QueryString(sql); });
}

QStringList TCatalogDb::QueryColumn(const QString& sql) {
  return Guarded([&] { return Connection().QueryColumn(sql); });
}

void TCatalogDb::InTransaction(const std::function<void()>& proc) {
  TSqliteConnection& connection = Connection();
  Guarded([&] {
    connection.ExecSQL(QStringLiteral("BEGIN IMMEDIATE"));
    try {
      const TNesting inside(fNesting);
      proc();
      connection.ExecSQL(QStringLiteral("COMMIT"));
    } catch (...) {
      try {
        connection.ExecSQL(QStringLiteral("ROLLBACK"));
      } catch (const EKelvoError&) {
        // The failure that caused the rollback is the one to report.
      }
      throw;
    }
  });
}

void TCatalogDb::DeleteFiles(const QString& path) {
  for (const char* suffix : CompanionSuffixes)
    DeleteFileIfExists(path + QLatin1String(suffix));
}

void TCatalogDb::DeleteAllFiles(const QString& path) {
  DeleteFiles(path);
  for (const QString& copy : DamagedCopiesOf(path))
    DeleteFileIfExists(copy);
}

void TCatalogDb::MoveFiles(const QString& fromPath, const QString& toPath) {
  const bool sameFile = SameTextAscii(fromPath, toPath);
  for (const char* suffix : CompanionSuffixes) {
    const QString from = fromPath + QLatin1String(suffix);
    if (!QFileInfo::exists(from)) continue;
    const QString to = toPath + QLatin1String(suffix);
    if (sameFile) {
      MoveFileThroughRename(from, to);
    } else {
      DeleteFileIfExists(to);
      MoveFileNoReplace(from, to);
    }
  }
  const qsizetype nameLength = QFileInfo(fromPath).fileName().size();
  const QFileInfo target(toPath);
  const QDir targetFolder(target.absolutePath());
  for (const QString& copy : DamagedCopiesOf(fromPath)) {
    const QString tail = QFileInfo(copy).fileName().mid(nameLength);
    const QString to = targetFolder.filePath(target.fileName() + tail);
    if (copy != to) MoveFileThroughRename(copy, to);
  }
}
