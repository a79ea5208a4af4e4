#pragma once
// NumPy's own file format (.npy, version 1.0) for a one-dimensional array of a structured
// dtype, written row by row as a run goes: the header first, with the number of rows the run
// will give, then the packed little-endian rows. numpy.load reads the file as it is.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/output_file.h"

namespace vandro {

/// A field of a row: its name and NumPy's type code ("<i8", "<i4", "<f4", "<f8").
struct NpyField {
    std::string name;
    std::string type;
};

/// The bytes of a type code: the number after its letter.
std::size_t NpyFieldBytes(const std::string& type);

/// The header of an array of `rows` rows of `fields`, padded to a length that does not depend
/// on `rows`, so that it can be written again once the count is known.
std::string NpyHeader(const std::vector<NpyField>& fields, std::uint64_t rows);

class NpyWriter {
  public:
    /// Writes the header to `out` for `rows` rows. A file that may be seeked in gets the
    /// count of rows actually written at Finish; any other output (a pipe, standard output)
    /// must be given exactly `rows` rows.
    NpyWriter(OutputFile& out, std::vector<NpyField> fields, std::uint64_t rows);

    std::size_t RowBytes() const { return rowBytes_; }
    /// Whole rows of RowBytes() bytes each.
    void WriteRows(std::span<const unsigned char> rows);
    /// Puts the count of rows into the header; where that cannot be done and the count differs
    /// from the one announced, marks the output failed.
    void Finish();

  private:
    OutputFile& out_;
    std::vector<NpyField> fields_;
    std::size_t rowBytes_ = 0;
    std::uint64_t announced_;
    std::uint64_t written_ = 0;
};

/// Appends the little-endian bytes of a value to a row being built.
template <class T>
void AppendLittleEndian(std::vector<unsigned char>& row, T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    row.insert(row.end(), bytes, bytes + sizeof(T));
}

}  // namespace vandro
