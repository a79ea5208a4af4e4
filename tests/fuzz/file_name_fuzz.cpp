// The normalisation of a chosen file name and the name label's text, on any path: the folder
// part is kept, the file-name part is cut at its first "." and ends in ".per", normalising
// twice changes nothing, and the label holds no folder, no dot and no lower-case a to z.

#include <cstdint>
#include <string>

#include "model/parameter_file.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vandro;
    const std::string path(reinterpret_cast<const char*>(data), size);
    const std::string name = NormaliseParameterName(path);

    const std::size_t slash = path.find_last_of('/');
    const std::size_t fileStart = slash == std::string::npos ? 0 : slash + 1;
    FUZZ_CHECK(name.compare(0, fileStart, path, 0, fileStart) == 0);  // the folder as it was
    FUZZ_CHECK(name.size() >= fileStart + 4);
    FUZZ_CHECK(name.compare(name.size() - 4, 4, ".per") == 0);
    const std::string stem = name.substr(fileStart, name.size() - 4 - fileStart);
    FUZZ_CHECK(stem.find_first_of("./") == std::string::npos);
    FUZZ_CHECK(path.compare(fileStart, stem.size(), stem) == 0);
    FUZZ_CHECK(NormaliseParameterName(name) == name);

    const std::string label = NameLabelText(path);
    FUZZ_CHECK(label.find_first_of("./abcdefghijklmnopqrstuvwxyz") == std::string::npos);
    FUZZ_CHECK(label.size() == stem.size());
    return 0;
}
