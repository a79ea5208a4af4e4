/*
 * Wraps an SQLite connection and its prepared statements so that a failed open, bind or step
 * becomes an SqliteError. A statement holds the database's raw handle without owning it, so it
 * must be destroyed before the database closes. The usual path is to prepare, bind from 1, step,
 * read columns from 0, then reset before binding again.
 */
#include "formats/sqlite_database.h"

#include <utility>

namespace vandro {
namespace {

// Must run before another call on `db`, since SQLite keeps only the message of the latest one.
[[noreturn]] void Fail(sqlite3* db) {
    throw SqliteError(db ? sqlite3_errmsg(db) : "out of memory");
}

}  // namespace

SqliteDatabase::SqliteDatabase(const std::string& path, Mode mode) {
    const int flags =
        mode == Mode::Read ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // SQLite usually gives a handle even when the open fails, and it still has to be closed
        // here, as no destructor runs after a throwing constructor. The message belongs to that
        // handle, so it is copied first.
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw SqliteError(message);
    }
    sqlite3_extended_result_codes(db_, 1);
}

SqliteDatabase::~SqliteDatabase() {
    if (db_) sqlite3_close(db_);
}

void SqliteDatabase::Execute(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        throw SqliteError(text);
    }
}

SqliteStatement SqliteDatabase::Prepare(std::string_view sql) { return SqliteStatement(db_, sql); }

bool SqliteDatabase::HasTable(std::string_view name) {
    SqliteStatement query(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    query.Bind(1, name);
    return query.Step();
}

void SqliteDatabase::Close() {
    if (!db_) return;
    // SQLite refuses to close, with SQLITE_BUSY, while a statement is not finalized. The handle
    // then stays valid, so `db_` is kept for the message and for the destructor.
    const int status = sqlite3_close(db_);
    if (status != SQLITE_OK) Fail(db_);
    db_ = nullptr;
}

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr) !=
        SQLITE_OK) {
        Fail(db);
    }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(other.db_), statement_(std::exchange(other.statement_, nullptr)) {}

void SqliteStatement::Bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) Fail(db_);
}

void SqliteStatement::Bind(int index, double value) {
    if (sqlite3_bind_double(statement_, index, value) != SQLITE_OK) Fail(db_);
}

void SqliteStatement::Bind(int index, std::string_view text) {
    if (sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
        Fail(db_);
    }
}

void SqliteStatement::BindNull(int index) {
    if (sqlite3_bind_null(statement_, index) != SQLITE_OK) Fail(db_);
}

bool SqliteStatement::Step() {
    const int status = sqlite3_step(statement_);
    if (status == SQLITE_ROW) return true;
    if (status == SQLITE_DONE) return false;
    Fail(db_);
}

void SqliteStatement::Run() {
    Step();
    // Without the reset SQLite would refuse the next Bind with SQLITE_MISUSE. Bound values survive
    // it.
    Reset();
}

void SqliteStatement::Reset() { sqlite3_reset(statement_); }

int SqliteStatement::Columns() const { return sqlite3_column_count(statement_); }

std::int64_t SqliteStatement::Integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

double SqliteStatement::Real(int column) const { return sqlite3_column_double(statement_, column); }

std::string SqliteStatement::Text(int column) const {
    // NULL comes back as a null pointer, which becomes an empty string here; IsNull tells the two
    // apart.
    const auto* text = sqlite3_column_text(statement_, column);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

bool SqliteStatement::IsNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

}  // namespace vandro
