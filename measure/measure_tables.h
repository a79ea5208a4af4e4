#pragma once
// The tables the measures fill, column by column: their names, the kind and unit of each
// column, and the sink a table's rows go to (a CSV, an SQLite table, a NumPy array, a sum).
// docs/measures.md defines every column.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace vandro {

enum class ColumnKind {
    Integer,  ///< a whole number: a frame, a person, an index
    Real,     ///< a real; a value may be missing (empty in a CSV, NULL, NaN in NumPy)
};

struct TableColumn {
    std::string_view name;  ///< with its unit where it has one: "density_per_m2", "time_s"
    ColumnKind kind;
};

/// A value of a row; none for a real that has no value (a speed in an empty area).
using TableValue = std::optional<double>;

/// Takes the rows of one table as the measures make them.
class TableSink {
  public:
    virtual ~TableSink() = default;
    /// One row, a value for each column of the table, in order.
    virtual void Row(std::span<const TableValue> values) = 0;
};

enum class MeasureTable : std::size_t {
    AreaFrames,  ///< per frame and area: densities and speeds
    LineFrames,  ///< per frame and line: the flow over the window that ends there
    Crossings,   ///< per crossing of a line
    TimeGaps,    ///< per crossing after a line's first: the time since the one before
    Passages,    ///< per passage of a person through an area: entry, exit, travel time
    Exits,       ///< per person that left through one of the scene's exits: its travel time
};
inline constexpr std::size_t kMeasureTableCount = 6;

struct TableSchema {
    MeasureTable table;
    std::string_view name;  ///< "area_frames": the SQLite table, the --csv name
    std::span<const TableColumn> columns;
};

/// The tables in the order of MeasureTable.
std::span<const TableSchema, kMeasureTableCount> MeasureTableSchemas();

const TableSchema& SchemaOf(MeasureTable table);

/// The table of that name; none for a name that is not one.
std::optional<MeasureTable> MeasureTableNamed(std::string_view name);

/// The column's place in the table, which must have it.
std::size_t ColumnIndex(MeasureTable table, std::string_view column);

/// A sink for each table; a table without one is not made.
using MeasureSinks = std::array<TableSink*, kMeasureTableCount>;

}  // namespace vandro
