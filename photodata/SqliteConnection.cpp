#include "photodata/SqliteConnection.h"

#include <sqlite3.h>

#include <QFile>
#include <array>

#include "core/TextFold.h"

namespace {

// Prepared statements kept for reuse; the program runs a few dozen distinct texts at most, and
// texts beyond these are prepared for each use.
constexpr int MaxCachedStatements = 64;

struct TWord {
  const char* name;  // as the setting is given
  const char* sql;   // as the pragma takes it
};

constexpr std::array<TWord, 6> JournalModes = {{{"Delete", "DELETE"},
                                                {"Truncate", "TRUNCATE"},
                                                {"Persist", "PERSIST"},
                                                {"Memory", "MEMORY"},
                                                {"WAL", "WAL"},
                                                {"Off", "OFF"}}};
constexpr std::array<TWord, 2> LockingModes = {{{"Normal", "NORMAL"}, {"Exclusive", "EXCLUSIVE"}}};
constexpr std::array<TWord, 4> SynchronousModes = {
    {{"Off", "OFF"}, {"Normal", "NORMAL"}, {"Full", "FULL"}, {"Extra", "EXTRA"}}};
constexpr std::array<TWord, 2> OnOff = {{{"On", "ON"}, {"Off", "OFF"}}};
constexpr std::array<TWord, 2> TrueFalse = {{{"True", "1"}, {"False", "0"}}};
constexpr std::array<TWord, 3> OpenModes = {
    {{"CreateUTF8", "c"}, {"ReadWrite", "w"}, {"ReadOnly", "r"}}};

[[noreturn]] void RaiseSetting(const QString& name, const QString& value) {
  throw ESqliteError(SQLITE_MISUSE,
                     QStringLiteral("Invalid connection setting %1 = \"%2\"").arg(name, value));
}

template <size_t N>
const char* WordOf(const std::array<TWord, N>& words, const QString& name, const QString& value) {
  for (const TWord& w : words)
    if (SameTextAscii(value, QLatin1String(w.name))) return w.sql;
  RaiseSetting(name, value);
}

// What one setting does once the file is open: the pragma text, or empty for settings applied
// while opening.
QString PragmaFor(const QString& name, const QString& value) {
  if (name == u"JournalMode")
    return QStringLiteral("PRAGMA journal_mode = %1")
        .arg(QLatin1String(WordOf(JournalModes, name, value)));
  if (name == u"LockingMode")
    return QStringLiteral("PRAGMA locking_mode = %1")
        .arg(QLatin1String(WordOf(LockingModes, name, value)));
  if (name == u"Synchronous")
    return QStringLiteral("PRAGMA synchronous = %1")
        .arg(QLatin1String(WordOf(SynchronousModes, name, value)));
  if (name == u"ForeignKeys")
    return QStringLiteral("PRAGMA foreign_keys = %1")
        .arg(QLatin1String(WordOf(OnOff, name, value)));
  if (name == u"OpenMode") {
    WordOf(OpenModes, name, value);
    return {};
  }
  if (name == u"SharedCache") {
    WordOf(TrueFalse, name, value);
    return {};
  }
  // Only checked here: "0" passes, "-1" and "2.5" raise. Connect can then convert the text again
  // without testing the result.
  if (name == u"BusyTimeout") {
    bool ok = false;
    const int ms = value.toInt(&ok);
    if (!ok || ms < 0) RaiseSetting(name, value);
    return {};
  }
  if (name == u"Database") return {};
  // Setting names are compared exactly, so "journalmode" ends here and raises, although most
  // values may be in any letter case.
  RaiseSetting(name, value);
}

QString SettingOf(const TSqliteParams& params, const char* name, const char* fallback) {
  for (const auto& [key, value] : params)
    if (key == QLatin1String(name)) return value;
  return QLatin1String(fallback);
}

// "SELECT 1; ;" leaves " ;" and passes, "SELECT 1; SELECT 2" does not. An SQL comment after the
// semicolon counts as more text.
bool IsBlankTail(const char* tail) {
  for (; *tail; ++tail)
    if (!(*tail == ' ' || *tail == '\t' || *tail == '\r' || *tail == '\n' || *tail == ';'))
      return false;
  return true;
}

}  // namespace

// One use of a prepared statement: binds the values, steps through the rows, and resets the
// statement for its next use whatever happens.
class TSqliteConnection::TRun {
 public:
  TRun(TSqliteConnection& owner, const QString& sql, const TSqlValues& values)
      : fOwner(owner), fStmt(owner.Prepare(sql, fCached)) {
    try {
      // SQLite gives the highest parameter index here, so ?1 used twice needs one value. Without
      // the check, parameters that got no value would run as NULL.
      const int count = sqlite3_bind_parameter_count(fStmt);
      if (count != int(values.size()))
        throw ESqliteError(SQLITE_RANGE,
                           QStringLiteral("The statement takes %1 values, %2 were given: %3")
                               .arg(count)
                               .arg(values.size())
                               .arg(sql));
      for (int i = 0; i < count; ++i)
        Bind(i + 1, values[size_t(i)]);
    } catch (...) {
      // The destructor does not run for an object whose constructor throws, so the statement has
      // to be given back here.
      Release();
      throw;
    }
  }
  ~TRun() { Release(); }

  // True at a row, false when the statement is done.
  bool Next() {
    const int rc = sqlite3_step(fStmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fOwner.RaiseLast();
  }
  bool IsNull() const { return sqlite3_column_type(fStmt, 0) == SQLITE_NULL; }
  qint64 Int() const { return sqlite3_column_int64(fStmt, 0); }
  QString Text() const {
    // The text is fetched before its length: this call may convert the column to UTF-8, and the
    // byte count must be that of the converted text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(fStmt, 0));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(fStmt, 0)) : QString();
  }

 private:
  void Bind(int index, const QVariant& value) {
    int rc = SQLITE_OK;
    switch (value.typeId()) {
      case QMetaType::UnknownType:
      case QMetaType::Nullptr:
        rc = sqlite3_bind_null(fStmt, index);
        break;
      case QMetaType::Bool:
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::LongLong:
      case QMetaType::ULongLong:
        rc = sqlite3_bind_int64(fStmt, index, value.toLongLong());
        break;
      case QMetaType::Float:
      case QMetaType::Double:
        rc = sqlite3_bind_double(fStmt, index, value.toDouble());
        break;
      case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite take its own copy, needed because bytes is destroyed
        // before the first step.
        rc = sqlite3_bind_blob64(fStmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                 SQLITE_TRANSIENT);
        break;
      }
      // Strings and types not listed above go in as UTF-8 text. A null QString becomes SQL NULL,
      // while an empty one that is not null stays an empty text.
      default: {
        if (value.isNull()) {
          rc = sqlite3_bind_null(fStmt, index);
          break;
        }
        const QByteArray text = value.toString().toUtf8();
        rc = sqlite3_bind_text64(fStmt, index, text.constData(), sqlite3_uint64(text.size()),
                                 SQLITE_TRANSIENT, SQLITE_UTF8);
      }
    }
    if (rc != SQLITE_OK) fOwner.RaiseLast();
  }

  // A kept statement is made ready for its next use; any other is finalized.
  void Release() {
    // The reset matters after a successful read too: QueryInt stops at the first row, and a
    // statement left there would keep its read transaction open. Clearing the bindings drops the
    // copied texts and blobs.
    if (fCached) {
      sqlite3_reset(fStmt);
      sqlite3_clear_bindings(fStmt);
    } else {
      sqlite3_finalize(fStmt);
    }
  }

  TSqliteConnection& fOwner;
  // Must stay declared before fStmt. Members are initialised in declaration order and Prepare sets
  // this flag while fStmt is being initialised; declared later, the default false would overwrite
  // the answer.
  bool fCached = false;
  sqlite3_stmt* fStmt;
};

TSqliteConnection::TSqliteConnection(TSqliteParams params) : fParams(std::move(params)) {}

TSqliteConnection::~TSqliteConnection() {
  Disconnect();
}

void TSqliteConnection::Connect() {
  if (fDb) return;
  // Every setting is checked before anything is opened.
  std::vector<QString> pragmas;
  for (const auto& [name, value] : fParams) {
    QString pragma = PragmaFor(name, value);
    if (!pragma.isEmpty()) pragmas.push_back(std::move(pragma));
  }
  const QString file = SettingOf(fParams, "Database", "");
  if (file.isEmpty())
    throw ESqliteError(SQLITE_MISUSE, QStringLiteral("No database file name given"));
  const QString mode =
      WordOf(OpenModes, QStringLiteral("OpenMode"), SettingOf(fParams, "OpenMode", "CreateUTF8"));
  int flags = mode == u"r"   ? SQLITE_OPEN_READONLY
              : mode == u"w" ? SQLITE_OPEN_READWRITE
                             : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  flags |= QString(WordOf(TrueFalse, QStringLiteral("SharedCache"),
                          SettingOf(fParams, "SharedCache", "False"))) == u"1"
               ? SQLITE_OPEN_SHAREDCACHE
               : SQLITE_OPEN_PRIVATECACHE;

  const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &fDb, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails. The message belongs to it and is
    // read before the close; a null handle means there was no memory for one.
    const QString message =
        fDb ? QString::fromUtf8(sqlite3_errmsg(fDb)) : QStringLiteral("out of memory");
    sqlite3_close_v2(fDb);
    fDb = nullptr;
    throw ESqliteError(rc, QStringLiteral("%1: %2").arg(message, file));
  }
  sqlite3_extended_result_codes(fDb, 1);
  // The wait applies to the settings below already, which may need a lock.
  sqlite3_busy_timeout(fDb, SettingOf(fParams, "BusyTimeout", "0").toInt());
  try {
    for (const QString& pragma : pragmas)
      ExecSQL(pragma);
  } catch (...) {
    // Otherwise a connection with only some of its settings would stay open, and the next Connect
    // would return at once because fDb is set.
    Disconnect();
    throw;
  }
}

void TSqliteConnection::Disconnect() {
  if (!fDb) return;
  // Statements go first: sqlite3_close_v2 keeps the database open behind the scenes while a
  // statement is not yet finalized.
  FinalizeAll();
  sqlite3_close_v2(fDb);
  fDb = nullptr;
}

void TSqliteConnection::FinalizeAll() {
  for (sqlite3_stmt* stmt : std::as_const(fStatements))
    sqlite3_finalize(stmt);
  fStatements.clear();
}

void TSqliteConnection::RaiseLast() const {
  throw ESqliteError(sqlite3_extended_errcode(fDb), QString::fromUtf8(sqlite3_errmsg(fDb)));
}

sqlite3_stmt* TSqliteConnection::Prepare(const QString& sql, bool& cached) {
  if (!fDb) throw ESqliteError(SQLITE_MISUSE, QStringLiteral("The database is not connected"));
  if (sqlite3_stmt* kept = fStatements.value(sql)) {
    cached = true;
    return kept;
  }
  const QByteArray text = sql.toUtf8();
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  // With 64 statements kept, the next new text gets false here and its TRun finalizes it after
  // use; kept statements belong to fStatements.
  cached = fStatements.size() < MaxCachedStatements;
  if (sqlite3_prepare_v3(fDb, text.constData(), int(text.size()) + 1,
                         cached ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, &tail) != SQLITE_OK)
    RaiseLast();
  // A blank text, or one holding only a comment, prepares without an error but gives no statement.
  if (!stmt) throw ESqliteError(SQLITE_MISUSE, QStringLiteral("No statement to run"));
  if (tail && !IsBlankTail(tail)) {
    sqlite3_finalize(stmt);
    throw ESqliteError(SQLITE_MISUSE,
                       QStringLiteral("Only one statement can be run at a time: %1").arg(sql));
  }
  if (cached) fStatements.insert(sql, stmt);
  return stmt;
}

void TSqliteConnection::ExecSQL(const QString& sql, const TSqlValues& values) {
  TRun run(*this, sql, values);
  while (run.Next()) {
  }
}

// Reads the first column of the first row. No row, NULL and a stored 0 all give 0.
qint64 TSqliteConnection::QueryInt(const QString& sql, const TSqlValues& values) {
  TRun run(*this, sql, values);
  return run.Next() && !run.IsNull() ? run.Int() : 0;
}

QString TSqliteConnection::QueryString(const QString& sql, const TSqlValues& values) {
  TRun run(*this, sql, values);
  return run.Next() && !run.IsNull() ? run.Text() : QString();
}

QStringList TSqliteConnection::QueryColumn(const QString& sql, const TSqlValues& values) {
  TRun run(*this, sql, values);
  QStringList column;
  // A NULL adds a null string, so the list has one entry for each row.
  while (run.Next())
    column.append(run.Text());
  return column;
}
