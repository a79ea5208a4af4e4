#include "base/replace_file.h"

#include "base/output_file.h"

namespace vandro {

ReplaceStatus ReplaceFileContents(const std::filesystem::path& path,
                                  std::span<const unsigned char> bytes) {
    try {
        OutputFile file(path.string(), OutputFile::OtherTargets::Refuse);
        file.Write(bytes);
        file.Commit();
        return ReplaceStatus::Replaced;
    } catch (const OutputError& e) {
        if (e.At() == OutputError::Stage::Write) throw FileWriteError(e.ErrorNumber());
        return ReplaceStatus::CannotCreate;
    }
}

}  // namespace vandro
