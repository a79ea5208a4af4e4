#pragma once
// The NumPy record types of the module: the person record, field by field as the record field
// table names it, and the row of a run's loop signals.

#include <pybind11/numpy.h>

#include <string>

#include "model/record_fields.h"

namespace vandro {

/// The 160-byte person record: little-endian float32 reals, int16 integers and the reserved
/// bytes as one little-endian uint16 ("Reserved"), at the record's offsets.
pybind11::dtype PersonDtype();

/// The NumPy type of a field of that kind in PersonDtype: "float32", "int16", or "uint16" for
/// the reserved bytes.
std::string FieldTypeName(FieldKind kind);

/// A row of a run's loop signals: frame, person, every loop's input, error and output (float32,
/// record names), LeftSum, RightSum and speed (float64, as the step computes them), heading, x
/// and y (float32): the columns of the signals CSV, at rising offsets.
pybind11::dtype SignalDtype();

}  // namespace vandro
