#pragma once
// The measure tables (measure/measure_tables.h) written out: as CSV, one table a file, or as
// tables of one SQLite file. Either may lead with columns of the caller's own (the run of a
// sweep), whose values are set before the rows come.

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/output_file.h"
#include "formats/sqlite_database.h"
#include "measure/measure_tables.h"

namespace vandro {

/// A table as CSV: a header of the column names, then a row a line. Integers are written as
/// integers, reals in the shortest form that reads back exactly, a missing value as nothing.
class CsvTableSink : public TableSink {
  public:
    CsvTableSink(std::ostream& out, const TableSchema& schema,
                 std::vector<std::string> leading = {});
    /// The values of the leading columns for the rows that follow.
    void SetLeading(std::vector<double> values) { leadingValues_ = std::move(values); }
    void Row(std::span<const TableValue> values) override;

  private:
    std::ostream& out_;
    const TableSchema& schema_;
    std::vector<double> leadingValues_;
};

/// Every measure table in one SQLite file, written beside its name until complete. The
/// output must have been opened with OutputFile::Temporary::Named.
class SqliteTableFile {
  public:
    SqliteTableFile(OutputFile& out, std::vector<std::string> leading = {});
    ~SqliteTableFile();
    SqliteTableFile(const SqliteTableFile&) = delete;
    SqliteTableFile& operator=(const SqliteTableFile&) = delete;

    TableSink& Table(MeasureTable table);
    void SetLeading(std::vector<double> values);
    /// Commits the rows and closes the file; the output's Commit follows. A failure is
    /// recorded in the output.
    void Finish();

  private:
    class Sink;
    void Fail(const SqliteError& e);

    OutputFile& out_;
    std::optional<SqliteDatabase> db_;
    std::vector<std::unique_ptr<Sink>> sinks_;
    std::vector<double> leadingValues_;
    std::size_t rowsInBatch_ = 0;
};

}  // namespace vandro
