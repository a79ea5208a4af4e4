// The picture without colouring, byte for byte: hashes of the runner's pictures of the example
// scenes, taken from the program before colour by signal existed. Colouring is drawn apart from
// the picture, so these stay as they are; a change here is a change of what every user sees.
// The figures are stamps the painter draws once, so the hashes belong to the Qt of the build
// machine's Debian release.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/fnv_hash.h"
#include "json/scene_json.h"
#include "model/scene.h"
#include "view/run_picture.h"

namespace vandro {
namespace {

PersonTable Example(const std::string& name) {
    std::ifstream in(std::string(VANDRO_EXAMPLES_DIR) + "/" + name + ".json");
    return SceneFromJsonText(std::string(std::istreambuf_iterator<char>(in), {})).table;
}

std::uint64_t HashPixels(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    std::uint64_t hash = 0;
    std::vector<unsigned char> row;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = rgb.constScanLine(y);
        row.assign(line, line + 4 * rgb.width());
        hash = hash * 31 + Fnv1a64(row);
    }
    return hash;
}

struct StoredPicture {
    const char* scene;
    int width;
    int height;
    bool trails;
    std::vector<std::uint64_t> hashes;  ///< after frames 0, 1, 30 and 300
};

TEST(DefaultPicture, StaysByteForByteAsStored) {
    const std::vector<StoredPicture> stored{
        {"queue",
         1080,
         800,
         true,
         {0xbfcbf59c36993a00, 0x15e7424f4f442e48, 0x6b96d002a50da0e0, 0x7b451e9bb850226f}},
        {"crossing",
         1080,
         800,
         false,
         {0xbfcbf59c36993a00, 0x1e3242c2c3b95880, 0xf8edc55fb502e880, 0x084ead44c3c92880}},
        {"obstacles",
         641,
         479,
         true,
         {0x59075d5b5bd07edb, 0x1029cefbf6d5935b, 0x5bf3a33c1dca9ee3, 0x108fc0ca51f16f67}},
    };
    for (const StoredPicture& expected : stored) {
        Scene scene(Example(expected.scene), RandomGenerator(7));
        RunPicture picture(scene, {QSize(expected.width, expected.height), expected.trails});
        std::vector<std::uint64_t> hashes;
        RunScene(scene, RunSettings{300, false}, &picture.Observer(),
                 [&](std::int64_t frame, const PersonTable&) {
                     if (frame == 0) picture.DrawSetUp();
                     if (frame == 0 || frame == 1 || frame == 30 || frame == 300) {
                         hashes.push_back(HashPixels(picture.Image()));
                     }
                 });
        EXPECT_EQ(hashes, expected.hashes) << expected.scene;
    }
}

}  // namespace
}  // namespace vandro
