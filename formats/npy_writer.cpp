/*
 * Builds the header of a .npy file and streams packed rows after it. The header goes out first
 * with the announced count of rows, WriteRows counts what follows, and Finish rewrites the header
 * in place when the two counts differ. That works because the header's length depends on the
 * fields alone.
 */
#include "formats/npy_writer.h"

#include <unistd.h>

#include <bit>
#include <cerrno>
#include <stdexcept>

namespace vandro {
namespace {

static_assert(std::endian::native == std::endian::little,
              "the rows are written as the host holds them, little-endian");

// Ends in a zero byte that belongs to the format, so it has to be copied with its length, not as a
// C string.
constexpr char kMagic[] = "\x93NUMPY\x01\x00";
constexpr std::size_t kMagicBytes = 8;
constexpr std::size_t kLengthBytes = 2;
// The widest count of rows: 20 digits. Every header is padded as if it had them.
constexpr std::size_t kCountDigits = 20;

std::string HeaderDictionary(const std::vector<NpyField>& fields, const std::string& rows) {
    std::string dict = "{'descr': [";
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (k > 0) dict += ", ";
        dict += "('" + fields[k].name + "', '" + fields[k].type + "')";
    }
    // The comma after the count makes the shape a Python tuple of one element.
    return dict + "], 'fortran_order': False, 'shape': (" + rows + ",), }";
}

}  // namespace

std::size_t NpyFieldBytes(const std::string& type) {
    if (type.size() < 3) throw std::logic_error("not a NumPy type: " + type);
    // Skips the byte-order mark and the letter: "<f8" gives 8.
    return std::stoul(type.substr(2));
}

std::string NpyHeader(const std::vector<NpyField>& fields, std::uint64_t rows) {
    const std::string widest = HeaderDictionary(fields, std::string(kCountDigits, '9'));
    // The whole header, magic to line end, is a multiple of 64 bytes, as NumPy writes it.
    std::size_t length = kMagicBytes + kLengthBytes + widest.size() + 1;
    // Rounds up to a multiple of 64: 111 bytes become 174 / 64 * 64 = 128.
    length = (length + 63) / 64 * 64;
    std::string dict = HeaderDictionary(fields, std::to_string(rows));
    const std::size_t dictBytes = length - kMagicBytes - kLengthBytes;
    // Only ever pads, since no 64-bit count has more than the 20 digits allowed for; one byte is
    // left for the line end.
    dict.resize(dictBytes - 1, ' ');
    dict += '\n';
    std::string header(kMagic, kMagicBytes);
    header += static_cast<char>(dictBytes & 0xff);
    header += static_cast<char>(dictBytes >> 8);
    return header + dict;
}

NpyWriter::NpyWriter(OutputFile& out, std::vector<NpyField> fields, std::uint64_t rows)
    : out_(out), fields_(std::move(fields)), announced_(rows) {
    for (const NpyField& field : fields_) rowBytes_ += NpyFieldBytes(field.type);
    out_.Write(NpyHeader(fields_, rows));
}

void NpyWriter::WriteRows(std::span<const unsigned char> rows) {
    out_.Write(rows);
    // Counts whole rows, so a span that ended inside a row would make the count too low.
    written_ += rows.size() / rowBytes_;
}

void NpyWriter::Finish() {
    if (written_ == announced_ || out_.Failed()) return;
    if (!out_.Seekable()) {
        // The reader was told another count, and the header cannot be written again.
        out_.RecordFailure(ESPIPE);
        return;
    }
    // As long as the first header, so it overwrites that one exactly and leaves the rows
    // untouched.
    const std::string header = NpyHeader(fields_, written_);
    const int fd = out_.Descriptor();
    if (::pwrite(fd, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size())) {
        out_.RecordFailure(errno != 0 ? errno : EIO);
    }
}

}  // namespace vandro
