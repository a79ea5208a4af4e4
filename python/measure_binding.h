#pragma once
// vandro.measure: the measures of docs/measures.md for Python, of a trajectory file, of a run's
// trajectory array or of a scene it runs, as NumPy arrays (or pandas DataFrames).

#include <pybind11/pybind11.h>

namespace vandro {

/// Adds `measure` and `MEASURE_TABLES` to the module, after its Scene class.
void DefineMeasures(pybind11::module_& m);

}  // namespace vandro
