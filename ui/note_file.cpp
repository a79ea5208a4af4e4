#include "ui/note_file.h"

#include <sys/stat.h>

#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QTextBlock>
#include <array>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/replace_file.h"
#include "base/small_file.h"

namespace vandro {
namespace {

// The line ends a memo shows alike, as the states of its blocks: a memo breaks its text into
// blocks at each of them and gives the block's text without it.
enum LineEnd : int {
    kNewLine = -1,   ///< a block the user made (a new block's state): it has no line end yet
    kNoLineEnd = 0,  ///< the file's last line, with nothing after it
    kLf,
    kCrLf,
    kCr,
    kParagraphSeparator,  ///< U+2029
    kFrameStart,          ///< U+FDD0 and U+FDD1, which a memo also breaks at
    kFrameEnd,
    kLineEndCount,
};

const std::array<QString, kLineEndCount> kLineEndTexts = {
    QString(),
    QStringLiteral("\n"),
    QStringLiteral("\r\n"),
    QStringLiteral("\r"),
    QString(QChar(0x2029)),
    QString(QChar(0xFDD0)),
    QString(QChar(0xFDD1)),
};

struct NoteLine {
    QString text;
    int end;
};

// The line end that starts at `text[k]`, if one does.
std::optional<int> LineEndAt(const QString& text, qsizetype k) {
    switch (text[k].unicode()) {
        case u'\n':
            return kLf;
        case u'\r':
            return k + 1 < text.size() && text[k + 1] == u'\n' ? kCrLf : kCr;
        case 0x2029:
            return kParagraphSeparator;
        case 0xFDD0:
            return kFrameStart;
        case 0xFDD1:
            return kFrameEnd;
        default:
            return std::nullopt;
    }
}

// A text ending in a line end has no empty line after it: the memo shows the lines only.
std::vector<NoteLine> SplitLines(const QString& text) {
    std::vector<NoteLine> lines;
    qsizetype start = 0;
    for (qsizetype k = 0; k < text.size();) {
        const std::optional<int> end = LineEndAt(text, k);
        if (!end) {
            ++k;
            continue;
        }
        lines.push_back({text.mid(start, k - start), *end});
        k += kLineEndTexts[static_cast<std::size_t>(*end)].size();
        start = k;
    }
    if (start < text.size() || lines.empty()) lines.push_back({text.mid(start), kNoLineEnd});
    return lines;
}

// A note file is shown as UTF-8 when it is valid UTF-8, byte order mark included, and
// otherwise as Latin-1, so that an old file in a one-byte code page comes back byte for byte.
QString DecodeNote(const std::string& bytes, bool& latin1) {
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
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

// Anything at `path`, a dangling link included.
bool Exists(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::optional<std::string> ReadNoteFile(const std::filesystem::path& folder,
                                        const std::string& name) {
    SmallFile file = ReadSmallFile(folder / name, kMaxNoteFileBytes);
    switch (file.status) {
        case SmallFileStatus::Read:
            return std::move(file.bytes);
        case SmallFileStatus::Missing:
            return std::nullopt;
        case SmallFileStatus::NotRegular:
            throw std::runtime_error("Cannot open file " + name + ": not a regular file");
        case SmallFileStatus::TooLarge:
            throw std::runtime_error("Cannot open file " + name + ": " + TooLargeReason());
        case SmallFileStatus::Unreadable:
            break;
    }
    throw std::runtime_error("Cannot open file " + name);
}

void WriteNoteFile(const std::filesystem::path& folder, const std::string& name,
                   const std::string& bytes) {
    if (bytes.size() > kMaxNoteFileBytes) {
        throw std::runtime_error("Cannot create file " + name + ": the text is " +
                                 TooLargeReason());
    }
    if (IsTooLargeToRead(folder / name)) {
        throw std::runtime_error("Cannot create file " + name + ": the file there is " +
                                 TooLargeReason() + " and is kept as it is");
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    try {
        if (ReplaceFileContents(folder / name, {data, bytes.size()}) == ReplaceStatus::Replaced) {
            return;
        }
    } catch (const FileWriteError&) {
        // reported below with the note file's own text
    }
    throw std::runtime_error("Cannot create file " + name);
}

NoteFile::NoteFile(std::filesystem::path folder, std::string name)
    : folder_(std::move(folder)), name_(std::move(name)), usualLineEnd_(kLf) {}

void NoteFile::Load(QPlainTextEdit& memo, const std::filesystem::path& fallback) {
    std::optional<std::string> bytes;
    try {
        bytes = ReadNoteFile(folder_, name_);
        unreadable_ = false;
    } catch (const std::runtime_error&) {
        unreadable_ = true;
        throw;
    }
    missing_ = !bytes;
    if (!bytes && !fallback.empty()) {
        bytes = ReadNoteFile(fallback.parent_path(), fallback.filename().string());
    }
    std::vector<NoteLine> lines = SplitLines(DecodeNote(bytes.value_or(""), latin1_));
    usualLineEnd_ = lines.front().end == kNoLineEnd ? kLf : lines.front().end;
    // An empty file has no last line to keep as it was: what the user types there is new.
    if (bytes.value_or("").empty()) lines.front().end = kNewLine;

    // No line holds a line end, so the memo makes one block of each.
    QStringList texts;
    for (const NoteLine& line : lines) texts << line.text;
    memo.setPlainText(texts.join(u'\n'));
    QTextBlock block = memo.document()->firstBlock();
    for (const NoteLine& line : lines) {
        block.setUserState(line.end);
        block = block.next();
    }
}

void NoteFile::Save(const QPlainTextEdit& memo) {
    // Still there and unread: writing the memo would put the user's text, or nothing, in place
    // of notes nobody saw. (A file too large to read is refused with its size as the reason.)
    const std::filesystem::path path = folder_ / name_;
    if (unreadable_ && Exists(path) && !IsTooLargeToRead(path)) {
        throw std::runtime_error("Cannot create file " + name_ +
                                 ": the file there could not be read and is kept as it is");
    }
    const QTextBlock first = memo.document()->firstBlock();
    if (first.text().isEmpty() && !first.next().isValid() && first.userState() == kNewLine) {
        WriteNoteFile(folder_, name_, {});  // nothing in the memo, nothing in the file
        missing_ = false;
        return;
    }
    QString text;
    for (QTextBlock block = memo.document()->firstBlock(); block.isValid(); block = block.next()) {
        // The text as the block holds it: no-break spaces and line separators stay as they are.
        text += block.text();
        const bool last = !block.next().isValid();
        int end = block.userState();
        // A block the user made has no line end of its own; the file's last line that is no
        // longer last gets one.
        if (end <= kNewLine || end >= kLineEndCount || (end == kNoLineEnd && !last)) {
            end = usualLineEnd_;
        }
        text += kLineEndTexts[static_cast<std::size_t>(end)];
    }
    WriteNoteFile(folder_, name_, EncodeNote(text, latin1_));
    missing_ = false;
}

}  // namespace vandro
