#include "ui/note_file.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "base/replace_file.h"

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
    std::string lines = text;
    if (!lines.empty() && lines.back() != '\n') lines += '\n';  // every line ends in a line end
    const auto* bytes = reinterpret_cast<const unsigned char*>(lines.data());
    try {
        if (ReplaceFileContents(folder / name, {bytes, lines.size()}) == ReplaceStatus::Replaced) {
            return;
        }
    } catch (const FileWriteError&) {
        // reported below with the note file's own text
    }
    throw std::runtime_error("Cannot create file " + name);
}

}  // namespace vandro
