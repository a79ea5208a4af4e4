#include "ui/note_file.h"

#include <sys/stat.h>

#include <QPlainTextEdit>
#include <QStringDecoder>
#include <stdexcept>
#include <utility>

#include "base/replace_file.h"
#include "base/small_file.h"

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

// A note file is shown as UTF-8 when it is valid UTF-8, and otherwise as Latin-1, so that an
// old file in a one-byte code page comes back byte for byte when it is written again.
QString DecodeNote(const std::string& bytes, bool& latin1) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    latin1 = utf8.hasError();
    if (!latin1) return text;
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string EncodeNote(const QString& text, bool latin1) {
    const QByteArray bytes = latin1 ? text.toLatin1() : text.toUtf8();
    return bytes.toStdString();
}

std::string TooLargeReason() { return "larger than " + SizeText(kMaxNoteFileBytes); }

// A regular file too large to be read: the memo did not show it, so it must not be replaced.
bool IsTooLargeToRead(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           static_cast<std::uintmax_t>(info.st_size) > kMaxNoteFileBytes;
}

}  // namespace

std::optional<std::string> ReadNoteFile(const std::filesystem::path& folder,
                                        const std::string& name) {
    SmallFile file = ReadSmallFile(folder / name, kMaxNoteFileBytes);
    switch (file.status) {
        case SmallFileStatus::Read:
            break;
        case SmallFileStatus::Missing:
            return std::nullopt;
        case SmallFileStatus::NotRegular:
            throw std::runtime_error("Cannot open file " + name + ": not a regular file");
        case SmallFileStatus::TooLarge:
            throw std::runtime_error("Cannot open file " + name + ": " + TooLargeReason());
        case SmallFileStatus::Unreadable:
            throw std::runtime_error("Cannot open file " + name);
    }
    // A memo holds lines: the line end of the last line is not part of its text.
    std::string lines = WithoutCarriageReturns(file.bytes);
    if (!lines.empty() && lines.back() == '\n') lines.pop_back();
    return lines;
}

void WriteNoteFile(const std::filesystem::path& folder, const std::string& name,
                   const std::string& text) {
    std::string lines = text;
    if (!lines.empty() && lines.back() != '\n') lines += '\n';  // every line ends in a line end
    if (lines.size() > kMaxNoteFileBytes) {
        throw std::runtime_error("Cannot create file " + name + ": the text is " +
                                 TooLargeReason());
    }
    if (IsTooLargeToRead(folder / name)) {
        throw std::runtime_error("Cannot create file " + name + ": the file there is " +
                                 TooLargeReason() + " and is kept as it is");
    }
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

NoteFile::NoteFile(std::filesystem::path folder, std::string name)
    : folder_(std::move(folder)), name_(std::move(name)) {}

void NoteFile::Load(QPlainTextEdit& memo, const std::filesystem::path& fallback) {
    std::optional<std::string> text = ReadNoteFile(folder_, name_);
    missing_ = !text;
    if (!text && !fallback.empty()) {
        text = ReadNoteFile(fallback.parent_path(), fallback.filename().string());
    }
    memo.setPlainText(DecodeNote(text.value_or(""), latin1_));
}

void NoteFile::Save(const QPlainTextEdit& memo) {
    WriteNoteFile(folder_, name_, EncodeNote(memo.toPlainText(), latin1_));
    missing_ = false;
}

}  // namespace vandro
