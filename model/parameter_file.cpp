#include "model/parameter_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "base/file_descriptor.h"
#include "base/output_file.h"
#include "base/replace_file.h"
#include "model/little_endian.h"
#include "model/record_fields.h"

namespace vandro {
namespace {

using TableBytes = std::array<unsigned char, kTableBytes>;

// The record's bits of one field as an unsigned number; the reserved bytes count as a
// little-endian number, so that encoding them puts them back in the order they lie in.
std::uint32_t FieldBits(const PersonRecord& record, const RecordField& field) {
    switch (field.kind) {
        case FieldKind::Real:
            return GetRealBits(record, field);
        case FieldKind::Int16:
            return static_cast<std::uint16_t>(GetInt16(record, field));
        case FieldKind::Reserved:
            return GetReserved(record, field);
    }
    return 0;
}

void SetFieldBits(PersonRecord& record, const RecordField& field, std::uint32_t bits) {
    switch (field.kind) {
        case FieldKind::Real:
            SetRealBits(record, field, bits);
            break;
        case FieldKind::Int16:
            SetInt16(record, field, static_cast<std::int16_t>(static_cast<std::uint16_t>(bits)));
            break;
        case FieldKind::Reserved:
            SetReserved(record, field, static_cast<std::uint16_t>(bits));
            break;
    }
}

// Reads exactly bytes.size() bytes; false when the file ends early or a read fails.
bool ReadFully(int fd, std::span<unsigned char> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Where the file-name part of a path begins: after its last "/".
std::size_t FileNameStart(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// The letters a to z upper-cased, every other byte kept.
std::string UpperCaseLetters(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

}  // namespace

bool FitsParameterFile(const PersonTable& table) { return table.Count() <= kFilePersonCount; }

void EncodeRecord(const PersonRecord& person, std::span<unsigned char, kRecordBytes> bytes) {
    for (const RecordField& field : RecordFields()) {
        PutLittleEndian(bytes.data() + field.offset, FieldBits(person, field),
                        FieldWidth(field.kind));
    }
}

void DecodeRecord(std::span<const unsigned char, kRecordBytes> bytes, PersonRecord& person) {
    for (const RecordField& field : RecordFields()) {
        const std::uint64_t bits =
            GetLittleEndian(bytes.data() + field.offset, FieldWidth(field.kind));
        SetFieldBits(person, field,
                     static_cast<std::uint32_t>(bits));  // a field is 4 bytes at most
    }
}

void EncodeTable(const PersonTable& table, std::span<unsigned char, kTableBytes> bytes) {
    if (!FitsParameterFile(table)) throw std::length_error(TooManyPersonsText(table));
    PersonTable cleared(1);
    ClearRecord(cleared, 0);
    for (int i = 0; i < kFilePersonCount; ++i) {
        const PersonRecord& person = i < table.Count() ? table[i] : cleared[0];
        EncodeRecord(
            person,
            bytes.subspan(static_cast<std::size_t>(i) * kRecordBytes).first<kRecordBytes>());
    }
}

std::string TooManyPersonsText(const PersonTable& table) {
    return "a parameter file holds 256 persons; this scene has " + std::to_string(table.Count());
}

void DecodeTable(std::span<const unsigned char, kTableBytes> bytes, PersonTable& table) {
    if (table.Count() != kFilePersonCount) table = PersonTable(kFilePersonCount);
    for (int i = 0; i < kFilePersonCount; ++i) {
        DecodeRecord(
            bytes.subspan(static_cast<std::size_t>(i) * kRecordBytes).first<kRecordBytes>(),
            table[i]);
    }
}

LoadResult ReadParameterFile(const std::filesystem::path& path, PersonTable& table) {
    // Read access only: a read-only file is as good a scene as any. O_NONBLOCK keeps a pipe
    // from blocking the open; it is refused below like every other non-regular file.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.Valid()) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        return {missing ? LoadStatus::Missing : LoadStatus::Unreadable, 0};
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return {LoadStatus::Unreadable, 0};
    }
    const auto size = static_cast<std::uintmax_t>(info.st_size);
    // Nothing of a short file is read: the table is judged in whole 40960-byte blocks.
    if (size < kTableBytes) return {LoadStatus::TooShort, size};

    TableBytes bytes;
    if (!ReadFully(file.Get(), bytes)) return {LoadStatus::Unreadable, size};
    DecodeTable(bytes, table);
    return {LoadStatus::Loaded, size};
}

std::string LoadFailureReason(const LoadResult& result) {
    switch (result.status) {
        case LoadStatus::Loaded:
            break;
        case LoadStatus::Missing:
            return "no such file";
        case LoadStatus::Unreadable:
            return "cannot be read";
        case LoadStatus::TooShort:
            return "not a parameter file (" + std::to_string(result.fileSize) + " bytes, need " +
                   std::to_string(kTableBytes) + ")";
    }
    return "loaded";
}

SaveStatus WriteParameterFile(const std::filesystem::path& path, const PersonTable& table) {
    if (!FitsParameterFile(table)) throw ParameterFileError(TooManyPersonsText(table));
    TableBytes bytes;
    EncodeTable(table, bytes);
    try {
        return ReplaceFileContents(path, bytes) == ReplaceStatus::Replaced
                   ? SaveStatus::Saved
                   : SaveStatus::CannotCreate;
    } catch (const FileWriteError& e) {
        throw ParameterFileError(FileErrorText(e.ErrorNumber()));
    }
}

std::string FileErrorText(int errorNumber) {
    switch (errorNumber) {
        case ENOSPC:
        case EDQUOT:
            return kDiskFullText;
        case EACCES:
        case EPERM:
            return "File access denied";
        case ENOENT:
            return "File not found";
        case ENOTDIR:
        case ENAMETOOLONG:
            return "Invalid filename";
        case EMFILE:
        case ENFILE:
            return "Too many open files";
        default:
            return "I/O error " + std::to_string(errorNumber);
    }
}

std::string NormaliseParameterName(const std::string& path) {
    // Only the file-name part is cut: a dot in a folder name ("my.scenes/") must not send the
    // load or the save to another folder.
    const std::size_t dot = path.find('.', FileNameStart(path));
    return path.substr(0, dot) + ".per";
}

std::string NameLabelText(const std::string& path) {
    const std::size_t start = FileNameStart(path);
    return UpperCaseLetters(path.substr(start, path.find('.', start) - start));
}

std::string OwnNameLabelText(const std::string& path) {
    constexpr std::string_view kExtension = ".per";
    std::string name = path.substr(FileNameStart(path));
    if (name.ends_with(kExtension)) name.resize(name.size() - kExtension.size());
    return UpperCaseLetters(std::move(name));
}

}  // namespace vandro
