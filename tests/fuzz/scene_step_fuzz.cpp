// The scene set-up and a few steps of the steering step on any table, the program's fast step
// and the reference step side by side: no crash, no undefined behaviour (a NaN or a huge value
// turned into an integer, a division by zero, a read or write outside an array), the two steps
// give the same bytes, the same observer calls and the same random draws, and the persons that
// are not Active stay where the set-up put them. The signals' two avoidance sums may part in
// their last bits, within the vector scans' bound.
//
// Input: the table's 40960 bytes (a shorter input is padded with zeros), then optionally 8
// bytes of seed and one byte of options (bit 0: resume, no set-up; bit 1: no heading noise;
// bit 2: simultaneous update; bit 3: an avoidance range of 50, or of 0 with bit 4 too; bit 5:
// the side sums divided by 3.5 in place of the used count), then optionally the shape of a
// table of another size: two bytes of count (1 to 1200 persons, little-endian, taken modulo),
// one byte choosing the range in place of bits 3 and 4 (see kRanges), and one choosing how far
// apart the copies of the 256 records lie (see kSpreads): person k is record k % 256 moved by
// k / 256 times that spread, so copies may lie on top of each other, in cells of their own or
// beyond any grid.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

#include "model/fast_steer_step.h"
#include "model/parameter_file.h"
#include "model/scene.h"
#include "model/steer_step.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr int kSteps = 3;
// The most persons a table of another size holds: the reference steps n^2 pairs a frame.
constexpr int kMostPersons = 1200;

const double kRanges[] = {50.0, 0.0,
                          5.0,  1e-30,
                          1e30, std::numeric_limits<double>::infinity(),
                          -1.0, std::numeric_limits<double>::quiet_NaN(),
                          300.0};
const float kSpreads[] = {0.0f, 30.0f, 61.0f, 1000.0f, 1e30f, -3e38f};

// The shape of the table beyond its first 256 records, from the input's last bytes.
struct Shape {
    int count = vandro::kFilePersonCount;
    std::optional<double> range;  // in place of the option bits' range
    float spread = 0.0f;
};

Shape ShapeOf(const std::uint8_t* extra, std::size_t size) {
    Shape shape;
    if (size < 2) return shape;
    shape.count = 1 + (extra[0] | extra[1] << 8) % kMostPersons;
    if (size > 2) shape.range = kRanges[extra[2] % std::size(kRanges)];
    if (size > 3) shape.spread = kSpreads[extra[3] % std::size(kSpreads)];
    return shape;
}

// `count` persons: person k is record k % 256 of `records`, moved by k / 256 spreads.
vandro::PersonTable Resized(const vandro::PersonTable& records, const Shape& shape) {
    vandro::PersonTable table(shape.count);
    for (int k = 0; k < shape.count; ++k) {
        vandro::PersonRecord p = records[k % vandro::kFilePersonCount];
        const float shift = static_cast<float>(k / vandro::kFilePersonCount) * shape.spread;
        p.PosX += shift, p.InitX += shift;
        p.PosY -= shift, p.InitY -= shift;
        table[k] = p;
    }
    return table;
}

// Every call of the step's hooks, with the signals' bits but for the avoidance sums, which are
// kept aside.
class RecordingObserver : public vandro::StepObserver {
  public:
    void Stepped(int i, const vandro::StepSignals& signals) override {
        calls_.push_back(i);
        for (const double value : {signals.speed, signals.u}) calls_.push_back(Bits(value));
        sums_.push_back(signals.leftSum);
        sums_.push_back(signals.rightSum);
    }
    void BeforeMove(int i) override { calls_.push_back(1000 + i); }
    void AfterMove(int i) override { calls_.push_back(2000 + i); }
    const std::vector<std::uint64_t>& Calls() const { return calls_; }
    const std::vector<double>& Sums() const { return sums_; }

    static std::uint64_t Bits(double value) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }

  private:
    std::vector<std::uint64_t> calls_;
    std::vector<double> sums_;
};

// Each fast sum within `tolerance` of the reference's, relatively, or of the same bits.
bool SumsAgree(const std::vector<double>& fast, const std::vector<double>& reference,
               double tolerance) {
    if (fast.size() != reference.size()) return false;
    for (std::size_t k = 0; k < fast.size(); ++k) {
        if (RecordingObserver::Bits(fast[k]) == RecordingObserver::Bits(reference[k])) continue;
        if (!(std::fabs(fast[k] - reference[k]) <= tolerance * std::fabs(fast[k]))) return false;
    }
    return true;
}

bool SameTable(const vandro::PersonTable& a, const vandro::PersonTable& b) {
    return a.Count() == b.Count() &&
           std::memcmp(a.Records().data(), b.Records().data(), a.Records().size_bytes()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vandro;
    std::array<unsigned char, kTableBytes> bytes{};
    std::memcpy(bytes.data(), data, std::min(size, kTableBytes));
    std::uint64_t seed = 0;
    std::uint8_t options = 0;
    if (size >= kTableBytes + sizeof seed) std::memcpy(&seed, data + kTableBytes, sizeof seed);
    if (size > kTableBytes + sizeof seed) options = data[kTableBytes + sizeof seed];
    const std::size_t shaped = kTableBytes + sizeof seed + 1;
    const Shape shape = ShapeOf(data + shaped, size > shaped ? size - shaped : 0);
    const bool resume = (options & 1) != 0;
    SceneOptions sceneOptions;
    if ((options & 4) != 0) sceneOptions.update = UpdateOrder::Simultaneous;
    if ((options & 8) != 0) sceneOptions.avoidRange = (options & 16) != 0 ? 0.0 : 50.0;
    if (shape.range) sceneOptions.avoidRange = shape.range;
    if ((options & 32) != 0) sceneOptions.avoidNorm = 3.5;
    const auto noise =
        (options & 2) != 0 ? RandomGenerator::HeadingNoise::Off : RandomGenerator::HeadingNoise::On;

    PersonTable records{};
    DecodeTable(bytes, records);
    Scene scene(Resized(records, shape), RandomGenerator(seed, noise));
    scene.options = sceneOptions;
    RecountUsed(scene);
    FUZZ_CHECK(scene.usedCount >= 0 && scene.usedCount <= shape.count);
    if (!resume) ResetScene(scene);
    const PersonTable setUp = scene.table;

    Scene reference = scene;
    RecordingObserver fastCalls, referenceCalls;
    for (int step = 0; step < kSteps; ++step) {
        StepScene(scene, &fastCalls);
        ReferenceSteerStep(reference.table, RulesOf(reference.options, reference.usedCount),
                           reference.random, &referenceCalls);
        FUZZ_CHECK(SameTable(scene.table, reference.table));
    }
    FUZZ_CHECK(fastCalls.Calls() == referenceCalls.Calls());
    FUZZ_CHECK(SumsAgree(fastCalls.Sums(), referenceCalls.Sums(),
                         VectorSumTolerance(std::max(CountUsed(setUp), 1))));
    FUZZ_CHECK(scene.random.Below(1 << 30) == reference.random.Below(1 << 30));

    // The step moves Active persons only.
    for (int i = 0; i < scene.table.Count(); ++i) {
        if (setUp[i].Activity == Activity::Active) continue;
        FUZZ_CHECK(std::memcmp(&scene.table[i], &setUp[i], sizeof(PersonRecord)) == 0);
    }
    return 0;
}
