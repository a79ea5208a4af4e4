/*
 * Column lists fixed at compile time, gathered into one schema array that the lookups below read.
 * The array's order is the link between the parts: a MeasureTable value is used directly as an
 * index into it, and a column's place in its list is the place of its value in a row. A name is
 * turned into a table by a search through the same array, and a column lookup first goes through
 * the table's schema.
 */
#include "measure/measure_tables.h"

#include <stdexcept>
#include <string>

namespace vandro {
namespace {

using enum ColumnKind;

constexpr TableColumn kAreaFrameColumns[] = {
    {"frame", Integer},
    {"time_s", Real},
    {"area", Integer},
    {"persons", Integer},
    {"density_per_m2", Real},
    {"speed_m_per_s", Real},
    {"voronoi_density_per_m2", Real},
    {"voronoi_speed_m_per_s", Real},
};
constexpr TableColumn kLineFrameColumns[] = {
    {"frame", Integer},
    {"time_s", Real},
    {"line", Integer},
    {"flow_per_s", Real},
};
constexpr TableColumn kCrossingColumns[] = {
    {"line", Integer}, {"person", Integer},    {"frame", Integer},
    {"time_s", Real},  {"direction", Integer},
};
constexpr TableColumn kTimeGapColumns[] = {
    {"line", Integer}, {"person", Integer}, {"frame", Integer}, {"time_s", Real}, {"gap_s", Real},
};
constexpr TableColumn kPassageColumns[] = {
    {"area", Integer}, {"person", Integer}, {"entry_frame", Integer}, {"exit_frame", Integer},
    {"entry_s", Real}, {"exit_s", Real},    {"travel_time_s", Real},
};

constexpr TableColumn kExitColumns[] = {
    {"person", Integer},     {"exit", Integer}, {"source", Integer}, {"entry_frame", Integer},
    {"exit_frame", Integer}, {"entry_s", Real}, {"exit_s", Real},    {"travel_time_s", Real},
};

// The rows must stand in the enum's order: TimeGaps has the value 3, so its schema must be the
// fourth row. A row left out would still compile and leave an empty schema at the end.
constexpr std::array<TableSchema, kMeasureTableCount> kSchemas{{
    {MeasureTable::AreaFrames, "area_frames", kAreaFrameColumns},
    {MeasureTable::LineFrames, "line_frames", kLineFrameColumns},
    {MeasureTable::Crossings, "crossings", kCrossingColumns},
    {MeasureTable::TimeGaps, "time_gaps", kTimeGapColumns},
    {MeasureTable::Passages, "passages", kPassageColumns},
    {MeasureTable::Exits, "exits", kExitColumns},
}};

}  // namespace

std::span<const TableSchema, kMeasureTableCount> MeasureTableSchemas() { return kSchemas; }

// The index is not checked, so `table` must be one of the enumerators.
const TableSchema& SchemaOf(MeasureTable table) {
    return kSchemas[static_cast<std::size_t>(table)];
}

// The match is exact, case included.
std::optional<MeasureTable> MeasureTableNamed(std::string_view name) {
    for (const TableSchema& schema : kSchemas) {
        if (schema.name == name) return schema.table;
    }
    return std::nullopt;
}

// Places differ between tables: "time_s" is 1 in AreaFrames but 3 in Crossings. An unknown column
// throws, as a mistake of the calling code.
std::size_t ColumnIndex(MeasureTable table, std::string_view column) {
    const std::span<const TableColumn> columns = SchemaOf(table).columns;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (columns[k].name == column) return k;
    }
    throw std::logic_error("no column " + std::string(column));
}

}  // namespace vandro
