/*
 * Writes measure tables row by row, as CSV text or into one SQLite file. Both forms put the
 * leading values before the schema's columns, and hold them at 0 until SetLeading is called. In
 * the SQLite form the sinks of the tables share the file's connection, leading values and batch
 * count. An SQLite error records a failure in the output and closes the database, after which
 * further rows are ignored.
 */
#include "formats/table_outputs.h"

#include <cerrno>

#include "base/number_text.h"

namespace vandro {
namespace {

std::string ValueText(const TableColumn& column, const TableValue& value) {
    if (!value) return {};
    if (column.kind == ColumnKind::Integer) {
        return std::to_string(static_cast<std::int64_t>(*value));
    }
    return ShortestText(*value);
}

}  // namespace

// The schema is kept by reference and must outlive the sink.
CsvTableSink::CsvTableSink(std::ostream& out, const TableSchema& schema,
                           std::vector<std::string> leading)
    : out_(out), schema_(schema), leadingValues_(leading.size(), 0.0) {
    bool first = true;
    const auto comma = [&] {
        if (!first) out_ << ',';
        first = false;
    };
    for (const std::string& name : leading) {
        comma();
        out_ << name;
    }
    for (const TableColumn& column : schema_.columns) {
        comma();
        out_ << column.name;
    }
    out_ << '\n';
}

void CsvTableSink::Row(std::span<const TableValue> values) {
    bool first = true;
    for (const double value : leadingValues_) {
        if (!first) out_ << ',';
        first = false;
        out_ << static_cast<std::int64_t>(value);
    }
    // `values` follows the order of the schema's columns. A leading 3 with the values 2.5, missing
    // and 4 gives "3,2.5,,4".
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (!first) out_ << ',';
        first = false;
        out_ << ValueText(schema_.columns[k], values[k]);
    }
    out_ << '\n';
}

class SqliteTableFile::Sink : public TableSink {
  public:
    Sink(SqliteTableFile& file, const TableSchema& schema, const std::vector<std::string>& leading)
        : file_(file), schema_(schema) {
        std::string columns;
        std::string marks;
        for (const std::string& name : leading) {
            columns += name + " INTEGER NOT NULL, ";
            marks += "?, ";
        }
        for (const TableColumn& column : schema.columns) {
            columns += std::string(column.name) +
                       (column.kind == ColumnKind::Integer ? " INTEGER NOT NULL, " : " REAL, ");
            marks += "?, ";
        }
        // Cuts the last ", ". A leading `run` and one real column `x` give "run INTEGER NOT NULL,
        // x REAL" and the marks "?, ?".
        columns.resize(columns.size() - 2);
        marks.resize(marks.size() - 2);
        file.db_->Execute("CREATE TABLE " + std::string(schema.name) + "(" + columns + ")");
        insert_.emplace(file.db_->Prepare("INSERT INTO " + std::string(schema.name) + " VALUES (" +
                                          marks + ")"));
    }

    void Row(std::span<const TableValue> values) override {
        if (!file_.db_) return;
        try {
            int index = 1;
            for (const double value : file_.leadingValues_) {
                insert_->Bind(index++, static_cast<std::int64_t>(value));
            }
            for (std::size_t k = 0; k < values.size(); ++k) {
                if (!values[k]) {
                    // The statement keeps its bindings from row to row, so without this the value
                    // of the row before would be written.
                    insert_->BindNull(index++);
                } else if (schema_.columns[k].kind == ColumnKind::Integer) {
                    insert_->Bind(index++, static_cast<std::int64_t>(*values[k]));
                } else {
                    insert_->Bind(index++, *values[k]);
                }
            }
            insert_->Run();
            // Batches of rows, each one transaction.
            if (++file_.rowsInBatch_ == 100000) {
                file_.db_->Execute("COMMIT; BEGIN");
                file_.rowsInBatch_ = 0;
            }
        } catch (const SqliteError& e) {
            file_.Fail(e);
        }
    }

    void Drop() { insert_.reset(); }

  private:
    SqliteTableFile& file_;
    const TableSchema& schema_;
    std::optional<SqliteStatement> insert_;
};

SqliteTableFile::SqliteTableFile(OutputFile& out, std::vector<std::string> leading)
    : out_(out), leadingValues_(leading.size(), 0.0) {
    try {
        db_.emplace(out.TemporaryPath(), SqliteDatabase::Mode::Create);
        // Without journal or sync a broken run can leave a damaged file, but this is the temporary
        // path, not the output's own name.
        db_->Execute(
            "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; "
            "PRAGMA locking_mode = EXCLUSIVE; PRAGMA temp_store = MEMORY;");
        for (const TableSchema& schema : MeasureTableSchemas()) {
            sinks_.push_back(std::make_unique<Sink>(*this, schema, leading));
        }
        db_->Execute("BEGIN");
    } catch (const SqliteError& e) {
        Fail(e);
    }
}

SqliteTableFile::~SqliteTableFile() {
    for (auto& sink : sinks_) sink->Drop();
}

TableSink& SqliteTableFile::Table(MeasureTable table) {
    return *sinks_.at(static_cast<std::size_t>(table));
}

void SqliteTableFile::SetLeading(std::vector<double> values) { leadingValues_ = std::move(values); }

void SqliteTableFile::Fail(const SqliteError&) {
    // The code is read before the statements and the connection go. When the open itself failed
    // there is no connection, and EIO is recorded.
    const bool full = db_ && sqlite3_errcode(db_->Handle()) == SQLITE_FULL;
    out_.RecordFailure(full ? ENOSPC : EIO);
    for (auto& sink : sinks_) sink->Drop();
    db_.reset();
}

void SqliteTableFile::Finish() {
    if (!db_) return;
    try {
        db_->Execute("COMMIT");
        // Statements go before the close, which SQLite would otherwise refuse.
        for (auto& sink : sinks_) sink->Drop();
        db_->Close();
        db_.reset();
    } catch (const SqliteError& e) {
        Fail(e);
    }
}

}  // namespace vandro
