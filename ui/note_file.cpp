#include "ui/note_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace vandro {
namespace {

std::string WithoutCarriageReturns(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') continue;
        out += text[k];
    }
    return out;
}

bool WriteAll(int fd, const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) return false;
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::optional<std::string> ReadNoteFile(const std::filesystem::path& folder,
                                        const std::string& name) {
    const std::filesystem::path path = folder / name;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in || std::filesystem::is_directory(path, ec)) {
        throw std::runtime_error("Cannot open file " + name);
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw std::runtime_error("Cannot open file " + name);
    // A memo holds lines: the line end of the last line is not part of its text.
    std::string lines = WithoutCarriageReturns(text.str());
    if (!lines.empty() && lines.back() == '\n') lines.pop_back();
    return lines;
}

void WriteNoteFile(const std::filesystem::path& folder, const std::string& name,
                   const std::string& text) {
    const std::filesystem::path target = folder / name;
    std::error_code ec;
    // A note file the user made read-only stays as it is.
    if (std::filesystem::exists(target, ec) && ::access(target.c_str(), W_OK) != 0) {
        throw std::runtime_error("Cannot create file " + name);
    }
    std::string temp = (folder / ("." + name + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) throw std::runtime_error("Cannot create file " + name);

    std::string lines = text;
    if (!lines.empty() && lines.back() != '\n') lines += '\n';  // every line ends in a line end
    const bool written = WriteAll(fd, lines) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    // An existing note file keeps its permission bits; a new one gets the usual 0644.
    const auto perms = std::filesystem::exists(target, ec)
                           ? std::filesystem::status(target, ec).permissions()
                           : std::filesystem::perms(0644);
    if (written && closed) {
        std::filesystem::permissions(temp, perms, ec);
        if (!std::filesystem::is_directory(target, ec) && ::rename(temp.c_str(), target.c_str()) == 0) {
            return;
        }
    }
    ::unlink(temp.c_str());
    throw std::runtime_error("Cannot create file " + name);
}

}  // namespace vandro
