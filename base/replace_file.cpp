/*
 * Both forms end in one OutputFile, the span form as a single put, and the stage of an OutputError
 * decides between a status and a FileWriteError.
 */
#include "base/replace_file.h"

#include "base/output_file.h"

namespace vandro {

ReplaceStatus ReplaceFileContents(const std::filesystem::path& path,
                                  std::span<const unsigned char> bytes) {
    return ReplaceFileContents(path, [bytes](const PutBytes& put) { put(bytes); });
}

ReplaceStatus ReplaceFileContents(const std::filesystem::path& path,
                                  const std::function<void(const PutBytes& put)>& write) {
    try {
        OutputFile file(path.string(), OutputFile::OtherTargets::Refuse);
        write([&file](std::span<const unsigned char> piece) { file.Write(piece); });
        // An exception out of `write` skips this call, so the target is not replaced.
        file.Commit();
        return ReplaceStatus::Replaced;
    } catch (const OutputError& e) {
        if (e.At() == OutputError::Stage::Write) throw FileWriteError(e.ErrorNumber());
        return ReplaceStatus::CannotCreate;
    }
}

}  // namespace vandro
