#include "python/numpy_dtypes.h"

#include <bit>
#include <cstddef>
#include <string>

#include "model/person_table.h"
#include "model/record_fields.h"
#include "python/run_recorder.h"

namespace py = pybind11;

namespace vandro {
namespace {

// The arrays view the table's memory as it is, and the dtype says little-endian as the file
// does: the two agree only on a little-endian host.
static_assert(std::endian::native == std::endian::little,
              "the person array views the table in place as little-endian records");

const char* FieldFormat(FieldKind kind) {
    switch (kind) {
        case FieldKind::Real:
            return "<f4";
        case FieldKind::Int16:
            return "<i2";
        case FieldKind::Reserved:
            return "<u2";  // first byte + 256 * second byte, as the scene JSON writes it
    }
    return "V2";
}

// The field lists of a record dtype, filled one field at a time.
struct DtypeFields {
    py::list names;
    py::list formats;
    py::list offsets;

    void Add(const std::string& name, const char* format, std::size_t offset) {
        names.append(name);
        formats.append(format);
        offsets.append(offset);
    }
    py::dtype Make(std::size_t itemsize) const {
        return py::dtype(names, formats, offsets, static_cast<py::ssize_t>(itemsize));
    }
};

}  // namespace

std::string FieldTypeName(FieldKind kind) {
    return py::dtype(FieldFormat(kind)).attr("name").cast<std::string>();
}

py::dtype PersonDtype() {
    DtypeFields fields;
    for (const RecordField& field : RecordFields()) {
        fields.Add(std::string(field.name), FieldFormat(field.kind), field.offset);
    }
    return fields.Make(sizeof(PersonRecord));
}

py::dtype SignalDtype() {
    DtypeFields fields;
    fields.Add("frame", "<i8", offsetof(SignalRow, frame));
    fields.Add("person", "<i4", offsetof(SignalRow, person));
    std::size_t offset = offsetof(SignalRow, loops);
    for (const SteeringLoopEntry& loop : kSteeringLoops) {
        for (const LoopSignalPart& part : kLoopSignalParts) {
            fields.Add(std::string(loop.name) + part.suffix, "<f4", offset);
            offset += sizeof(float);
        }
    }
    for (std::size_t k = 0; k < kStepValueColumns.size(); ++k) {
        fields.Add(kStepValueColumns[k].name, "<f8",
                   offsetof(SignalRow, stepValues) + k * sizeof(double));
    }
    for (std::size_t k = 0; k < kPlaceColumns.size(); ++k) {
        fields.Add(kPlaceColumns[k].name, "<f4", offsetof(SignalRow, place) + k * sizeof(float));
    }
    return fields.Make(sizeof(SignalRow));
}

}  // namespace vandro
