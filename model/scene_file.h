#pragma once
// The binary scene file (".vsc"): a scene of any size with its options, compact and read in one
// pass. A 64-byte header (a magic text, the version, the person count, the file's size and the
// options), then every record in the parameter file's layout, then tagged sections, each with
// its length: the 32-bit seek targets of a scene of more than 32768 persons, and later more.
// docs/scene-files.md describes every byte. Every number is little-endian on any host.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/person_table.h"
#include "model/scene.h"
#include "model/scene_layout.h"
#include "model/scene_options.h"

namespace vandro {

/// The first eight bytes of every binary scene file: "VSCN", CR LF, Ctrl-Z, LF. A file that went
/// through a text-mode copy (line ends changed) no longer starts with them.
inline constexpr std::array<unsigned char, 8> kSceneFileMagic = {'V',  'S',  'C',  'N',
                                                                 '\r', '\n', 0x1A, '\n'};
/// The version this program writes and reads.
inline constexpr std::uint32_t kSceneFileVersion = 1;
inline constexpr std::size_t kSceneFileHeaderBytes = 64;
/// Each section: a 4-byte tag, 4 zero bytes, the payload's length as a 64-bit number; then the
/// payload, padded with zero bytes to a multiple of 8.
inline constexpr std::size_t kSectionHeaderBytes = 16;

/// A file that is not a good binary scene file, or cannot be read. The text names the place
/// and the reason: "header: the file holds 1000 bytes, its header says 2000".
class SceneFileError : public std::runtime_error {
  public:
    enum class Kind {
        Missing,     ///< no such file
        Unreadable,  ///< not a regular file, or it cannot be opened or read
        Invalid,     ///< its bytes are not a binary scene
    };
    SceneFileError(Kind kind, const std::string& reason)
        : std::runtime_error(reason), kind_(kind) {}
    Kind What() const { return kind_; }

  private:
    Kind kind_;
};

/// The size in bytes of the binary scene file of a table of `persons` persons, without the
/// sections of a scale, measurement geometry or layout other than the defaults.
std::uint64_t SceneFileSize(int persons);

/// The file's bytes, handed to `sink` in pieces, in order: the header, the records a few
/// thousand at a time, the sections. Works for every table, every option value and every
/// layout a scene file can hold (`avoidRange` finite and at least 0, `avoidNorm` finite and
/// above 0, a layout without a LayoutProblem); throws std::invalid_argument for another.
using ByteSink = std::function<void(std::span<const unsigned char>)>;
void EncodeSceneFile(const PersonTable& table, const SceneOptions& options,
                     const SceneLayout& layout, const ByteSink& sink);

/// The whole file's bytes at once, for a save through ReplaceFileContents.
std::vector<unsigned char> SceneFileBytes(const PersonTable& table, const SceneOptions& options,
                                          const SceneLayout& layout);

/// Decodes a whole file held in memory. Throws SceneFileError (Invalid).
SceneContent DecodeSceneFile(std::span<const unsigned char> bytes);

/// Reads the binary scene file at `path` in one pass. The header is checked against the file's
/// size before any memory is reserved for the persons, so that a short file cannot make the
/// program reserve gigabytes. Only a regular file is read. Throws SceneFileError.
SceneContent ReadSceneFile(const std::filesystem::path& path);

}  // namespace vandro
