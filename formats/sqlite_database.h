#pragma once
// A small owner of an SQLite database and its prepared statements, with every failure thrown
// as an SqliteError that carries SQLite's own message.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vandro {

class SqliteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class SqliteStatement;

class SqliteDatabase {
  public:
    enum class Mode { Read, Create };
    /// Opens the database file `path`: to read only, or to create and write.
    SqliteDatabase(const std::string& path, Mode mode);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    /// Runs one or more statements that return no rows.
    void Execute(const std::string& sql);
    SqliteStatement Prepare(std::string_view sql);
    /// True when the database has a table of that name.
    bool HasTable(std::string_view name);
    /// Closes the database; throws when SQLite reports an error at the close.
    void Close();

    sqlite3* Handle() { return db_; }

  private:
    sqlite3* db_ = nullptr;
};

class SqliteStatement {
  public:
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    SqliteStatement& operator=(SqliteStatement&&) = delete;

    /// Binds parameter `index` (from 1).
    void Bind(int index, std::int64_t value);
    void Bind(int index, double value);
    void Bind(int index, std::string_view text);
    void BindNull(int index);
    /// Steps once: true while a row is there to read.
    bool Step();
    /// Steps a statement that returns no row, then resets it for the next binding.
    void Run();
    void Reset();

    int Columns() const;
    std::int64_t Integer(int column) const;
    double Real(int column) const;
    std::string Text(int column) const;
    bool IsNull(int column) const;

  private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

}  // namespace vandro
