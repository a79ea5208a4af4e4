// The golden run: fixed scenes stepped 300 frames with a fixed seed, with and without heading
// noise, and a hash of the encoded table (all 40960 bytes) after frames 1, 10 and 300 compared
// with the values stored in golden_run.txt. Any change of a number the model computes fails
// here. A change of results that is meant is recorded with scripts/update-golden.sh, which runs
// this test with VANDRO_UPDATE_GOLDEN=1 to rewrite the stored values. The hashes are those of
// the reference step; the fast step must give the same bytes frame by frame.
//
// The large forms: a crowd of 2,000 persons with each of the scene's options, stepped 100
// frames, hashed (all its records) after frames 1, 10 and 100. Their hashes are the fast
// step's, as the programs step them (the reference's n^2 scan would take minutes); the test
// after holds the fast step to the reference's bytes over their first frames.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <map>
#include <numbers>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "base/fnv_hash.h"
#include "model/fast_steer_step.h"
#include "model/parameter_file.h"
#include "model/person_table.h"
#include "model/random_generator.h"
#include "model/scene_reset.h"
#include "model/steer_step.h"
#include "tests/support/step_comparison.h"
#include "tests/support/table_builders.h"

namespace vandro {
namespace {

constexpr std::uint64_t kGoldenSeed = 20261222;
#if defined(VANDRO_SANITIZED_BUILD)
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif
constexpr std::array<int, 3> kCheckedFrames = {1, 10, 300};

// FNV-1a over the file's bytes: small, fixed and the same on every host.
std::uint64_t HashTable(const PersonTable& table) {
    std::array<unsigned char, kTableBytes> bytes{};
    EncodeTable(table, bytes);
    return Fnv1a64(bytes);
}

// The same over every record of a table of any size, in the file's record layout.
std::uint64_t HashRecords(const PersonTable& table) {
    std::vector<unsigned char> bytes(static_cast<std::size_t>(table.Count()) * kRecordBytes);
    for (int i = 0; i < table.Count(); ++i) {
        EncodeRecord(table[i],
                     std::span<unsigned char, kRecordBytes>(
                         bytes.data() + static_cast<std::size_t>(i) * kRecordBytes, kRecordBytes));
    }
    return Fnv1a64(bytes);
}

std::string Hex(std::uint64_t value) {
    std::ostringstream text;
    text << std::hex << std::setw(16) << std::setfill('0') << value;
    return text.str();
}

// A crowd of all 256 records that reaches every branch of the step: obstacles, destination
// seekers at every heading, chains of followers, a self-seeker, seek targets outside the table,
// stored seek outputs of persons in other modes, modes outside 0 to 2, two persons on one spot
// and Unused records lying on top of walkers. Built from plain arithmetic, not from a generator,
// so that the scene stays the same whatever the generator does.
PersonTable GoldenCrowd() {
    PersonTable table = testing::UnusedTable();
    constexpr double kPi = std::numbers::pi;
    for (int i = 0; i < 20; ++i) {  // obstacles, scattered anew by the scene set-up
        testing::PlaceObstacle(table, i, 0.0f, 0.0f).Heading = 0.25f * static_cast<float>(i);
    }
    for (int i = 20; i < 120; ++i) {  // destination seekers on a grid, headings from -2 pi to 2 pi
        const int k = i - 20;
        const float x = static_cast<float>(-450 + 90 * (k % 10));
        const float y = static_cast<float>(-360 + 80 * (k / 10));
        const float heading = static_cast<float>(-2 * kPi + 4 * kPi * k / 99.0);
        PersonRecord& p = testing::PlaceWalker(table, i, x, y, heading, -x * 0.8f, -y * 0.9f);
        p.AvoidProx.R = static_cast<float>(50 + (k * 37) % 200);
        p.AvoidDir.R = static_cast<float>((k * 53) % 255);
        p.AvoidDir.G = static_cast<float>(5 + (k * 11) % 150);
        p.DestProx.G = static_cast<float>(5 + (k * 7) % 40);
        p.DestDir.R = static_cast<float>(((k % 7) - 3) * 0.3);
    }
    for (int i = 120; i < 220; ++i) {  // followers: chains behind the seekers and each other
        const int k = i - 120;
        const float x = static_cast<float>(-400 + 8 * (k % 25));
        const float y = static_cast<float>(300 - 11 * (k / 25));
        PersonRecord& p = testing::PlaceWalker(table, i, x, y, static_cast<float>(k * 0.7));
        p.SeekMode = SeekMode::SeekPerson;
        p.SeekPerNum = static_cast<std::int16_t>(k % 5 == 0 ? 20 + k : i - 1);
        p.SeekProx.R = static_cast<float>(150 + (k * 13) % 100);
        p.SeekProx.G = static_cast<float>(10 + (k * 3) % 40);
        p.SeekDir.R = static_cast<float>(((k % 5) - 2) * 0.2);
        p.SeekDir.G = static_cast<float>(20 + (k * 17) % 80);
        p.DestProx.G = 0.0f;
        p.AvoidProx.G = 20.0f;
    }
    testing::PlaceWalker(table, 220, 100.0f, 100.0f, 1.0f).SeekMode = SeekMode::SeekPerson;
    table[220].SeekPerNum = 220;  // seeks itself
    table[220].SeekProx = {0.0f, 200.0f, 0.0f, 30.0f, 0.0f};
    for (const auto& [i, target] : {std::pair{221, 300}, std::pair{222, -1}}) {
        PersonRecord& p =
            testing::PlaceWalker(table, i, -100.0f, static_cast<float>(i - 400), 2.0f);
        p.SeekMode = SeekMode::SeekPerson;
        p.SeekPerNum = static_cast<std::int16_t>(target);
        p.SeekDir.Out = 0.5f;  // stays, since the seek loops are skipped
    }
    for (int i = 223; i < 240; ++i) {  // other modes keep turning by their stored seek outputs
        PersonRecord& p = testing::PlaceWalker(table, i, static_cast<float>(10 * i - 2000), -200.0f,
                                               static_cast<float>(i % 4));
        p.SeekMode = static_cast<std::int16_t>(i < 232 ? 0 : 7 + i);
        p.SeekProx.Out = static_cast<float>((i % 3) * 0.7);
        p.SeekDir.Out = static_cast<float>(((i % 5) - 2) * 0.04);
    }
    for (int i = 240; i < 250; ++i) {  // pairs on one spot
        testing::PlaceWalker(table, i, 250.0f + static_cast<float>(10 * (i / 2 % 5)), 0.0f,
                             static_cast<float>(kPi));
    }
    for (int i = 250; i < 256; ++i) {  // Unused, lying on walkers: never seen
        table[i].PosX = table[20 + i % 10].InitX;
        table[i].PosY = table[20 + i % 10].InitY;
        table[i].SeekMode = SeekMode::SeekDestination;
    }
    return table;
}

PersonTable ExampleScene(const std::string& name) {
    PersonTable table{};
    const std::string path = std::string(VANDRO_BUILT_EXAMPLES) + "/" + name + ".per";
    EXPECT_TRUE(ReadParameterFile(path, table).Loaded()) << path;
    return table;
}

struct GoldenScene {
    std::string name;
    PersonTable table;
};

std::vector<GoldenScene> GoldenScenes() {
    PersonTable defaultScene{};
    DefaultScene(defaultScene);
    return {{"default", defaultScene},
            {"queue", ExampleScene("queue")},
            {"crossing", ExampleScene("crossing")},
            {"obstacles", ExampleScene("obstacles")},
            {"crowd", GoldenCrowd()}};
}

// A crowd of `count` persons from plain arithmetic, as GoldenCrowd: walkers on a grid 50 wide
// with a little disorder, bound across the crowd at headings all round; every seventh a
// follower of the one before it, every eleventh an obstacle, every thirteenth seeking nothing.
PersonTable GoldenLargeCrowd(int count) {
    PersonTable table(count);
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(-1000 + 40 * (i % 50) + (i * 37) % 17 - 8);
        const float y = static_cast<float>(-800 + 40 * (i / 50) + (i * 53) % 13 - 6);
        if (i % 11 == 10) {
            testing::PlaceObstacle(table, i, x, y);
            continue;
        }
        PersonRecord& p = testing::PlaceWalker(
            table, i, x, y, static_cast<float>((i * 0.37) - 6.0 * (i / 32)), -x * 0.9f, -y * 0.7f);
        p.AvoidProx.R = static_cast<float>(60 + (i * 31) % 120);
        p.AvoidDir.G = static_cast<float>(10 + (i * 7) % 60);
        if (i % 7 == 6) {
            p.SeekMode = SeekMode::SeekPerson;
            p.SeekPerNum = static_cast<std::int16_t>(i - 1);
            p.SeekProx = {0.0f, 220.0f, 0.0f, 18.0f, 0.0f};
            p.SeekDir.G = 60.0f;
        }
        if (i % 13 == 12) p.SeekMode = SeekMode::SeekNone;
    }
    return table;
}

struct LargeScene {
    std::string name;
    SceneOptions options;
};

// The crowd with each option: a range alone, a norm alone (everybody scanned), and a range
// with a norm in simultaneous order.
std::vector<LargeScene> LargeScenes() {
    SceneOptions range, norm, simultaneous;
    range.avoidRange = 50.0;
    norm.avoidNorm = 100.0;
    simultaneous.avoidRange = 50.0;
    simultaneous.avoidNorm = 100.0;
    simultaneous.update = UpdateOrder::Simultaneous;
    return {{"large range", range}, {"large norm", norm}, {"large simultaneous", simultaneous}};
}

constexpr int kLargeCount = 2000;
constexpr std::array<int, 3> kLargeCheckedFrames = {1, 10, 100};

// The hashes of one run of a large form, keyed "scene noise frame", stepped by the fast step.
void RunAndHashLarge(const LargeScene& scene, std::map<std::string, std::string>& hashes) {
    PersonTable table = GoldenLargeCrowd(kLargeCount);
    RandomGenerator random(kGoldenSeed);
    const StepRules rules = RulesOf(scene.options, CountUsed(table));
    ResetPersons(table, random);
    StepWorkspace workspace;
    for (int frame = 1; frame <= kLargeCheckedFrames.back(); ++frame) {
        SteerStep(table, rules, random, nullptr, workspace);
        for (const int checked : kLargeCheckedFrames) {
            if (frame == checked) {
                hashes[scene.name + " noise " + std::to_string(frame)] = Hex(HashRecords(table));
            }
        }
    }
}

// The hashes of one run, keyed "scene noise frame", as the runner steps a scene: the used
// persons counted, the scene set up, then the frames.
void RunAndHash(const GoldenScene& scene, RandomGenerator::HeadingNoise noise,
                std::map<std::string, std::string>& hashes) {
    PersonTable table = scene.table;
    RandomGenerator random(kGoldenSeed, noise);
    const std::int32_t used = CountUsed(table);
    ResetPersons(table, random);
    const std::string prefix =
        scene.name + (noise == RandomGenerator::HeadingNoise::On ? " noise " : " quiet ");
    for (int frame = 1; frame <= kCheckedFrames.back(); ++frame) {
        ReferenceSteerStep(table, used, random, nullptr);
        for (const int checked : kCheckedFrames) {
            if (frame == checked) hashes[prefix + std::to_string(frame)] = Hex(HashTable(table));
        }
    }
}

std::map<std::string, std::string> ComputedHashes() {
    std::map<std::string, std::string> hashes;
    for (const GoldenScene& scene : GoldenScenes()) {
        RunAndHash(scene, RandomGenerator::HeadingNoise::On, hashes);
        RunAndHash(scene, RandomGenerator::HeadingNoise::Off, hashes);
    }
    // The sanitizer build, unoptimised and checking every access, leaves the large forms to
    // the plain build: they take it most of a minute.
    if (!kSanitizedBuild) {
        for (const LargeScene& scene : LargeScenes()) RunAndHashLarge(scene, hashes);
    }
    return hashes;
}

// Lines "scene noise|quiet frame hash"; '#' starts a comment.
std::map<std::string, std::string> StoredHashes(const std::string& path) {
    std::map<std::string, std::string> hashes;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t cut = line.rfind(' ');
        hashes[line.substr(0, cut)] = line.substr(cut + 1);
    }
    return hashes;
}

void WriteHashes(const std::string& path, const std::map<std::string, std::string>& hashes) {
    std::ofstream out(path);
    out << "# Hashes (FNV-1a 64 of the 40960 encoded bytes; of all records for the large forms)"
        << " of the golden runs, seed " << kGoldenSeed
        << ".\n# Written by scripts/update-golden.sh; do not edit by hand.\n";
    for (const auto& [key, hash] : hashes) out << key << ' ' << hash << '\n';
}

TEST(GoldenRun, EveryNumberOfTheFixedScenesMatchesTheStoredHashes) {
    const std::map<std::string, std::string> computed = ComputedHashes();
    if (std::getenv("VANDRO_UPDATE_GOLDEN") != nullptr) {
        WriteHashes(VANDRO_GOLDEN_FILE, computed);
        GTEST_SKIP() << "golden values written to " << VANDRO_GOLDEN_FILE;
    }
    const std::map<std::string, std::string> stored = StoredHashes(VANDRO_GOLDEN_FILE);
    if (!kSanitizedBuild) {
        ASSERT_EQ(stored.size(), computed.size()) << "run scripts/update-golden.sh";
    }
    for (const auto& [key, hash] : computed) {
        const auto it = stored.find(key);
        ASSERT_NE(it, stored.end()) << key;
        EXPECT_EQ(hash, it->second) << key;
    }
}

TEST(GoldenRun, FastStepGivesTheReferencesBytesInEveryFrame) {
    for (const ScanKernel kernel : testing::AvailableKernels()) {
        for (const GoldenScene& scene : GoldenScenes()) {
            for (const auto noise :
                 {RandomGenerator::HeadingNoise::On, RandomGenerator::HeadingNoise::Off}) {
                SCOPED_TRACE(testing::KernelName(kernel) + " " + scene.name);
                PersonTable table = scene.table;
                RandomGenerator random(kGoldenSeed, noise);
                const std::int32_t used = CountUsed(table);
                ResetPersons(table, random);
                EXPECT_TRUE(testing::StepsAgree(
                    table, used, testing::ComparedFrames(kCheckedFrames.back()), kernel, random));
            }
        }
    }
}

TEST(GoldenRun, FastStepGivesTheReferencesBytesInTheLargeFormsFirstFrames) {
    for (const ScanKernel kernel : testing::AvailableKernels()) {
        for (const LargeScene& scene : LargeScenes()) {
            SCOPED_TRACE(testing::KernelName(kernel) + " " + scene.name);
            PersonTable table = GoldenLargeCrowd(kLargeCount);
            RandomGenerator random(kGoldenSeed);
            const StepRules rules = RulesOf(scene.options, CountUsed(table));
            ResetPersons(table, random);
            EXPECT_TRUE(
                testing::StepsAgree(table, rules, testing::ComparedFrames(3), kernel, random));
        }
    }
}

}  // namespace
}  // namespace vandro
