#pragma once
// Runs the reference step and the fast step side by side from one state and tells where they
// part: the encoded tables (all 40960 bytes) and every call of the observer, signals included
// (the avoidance sums within the vector kernels' bound).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "model/fast_steer_step.h"
#include "model/parameter_file.h"
#include "model/person_table.h"
#include "model/random_generator.h"
#include "model/steer_step.h"

namespace vandro::testing {

/// Records every hook call as one line, the signals as the bits of their doubles but for the two
/// avoidance sums, which are kept aside to be compared within a bound.
class HookLog : public StepObserver {
  public:
    void Stepped(int i, const StepSignals& s) override {
        calls.push_back("Stepped " + std::to_string(i) + " " + Bits(s.speed) + " " + Bits(s.u));
        sums.push_back({s.leftSum, s.rightSum});
    }
    void BeforeMove(int i) override { calls.push_back("BeforeMove " + std::to_string(i)); }
    void AfterMove(int i) override { calls.push_back("AfterMove " + std::to_string(i)); }
    std::vector<std::string> calls;
    std::vector<std::array<double, 2>> sums;  ///< {leftSum, rightSum} of each Stepped

  private:
    static std::string Bits(double v) { return std::to_string(std::bit_cast<std::uint64_t>(v)); }
};

/// True when `fast` lies within `tolerance` of `reference`, relatively; equal bits (NaN
/// included) always agree.
inline bool SumAgrees(double fast, double reference, double tolerance) {
    if (std::bit_cast<std::uint64_t>(fast) == std::bit_cast<std::uint64_t>(reference)) return true;
    return std::fabs(fast - reference) <= tolerance * std::fabs(fast);
}

/// The first Stepped call whose sums part by more than `tolerance`, as "call n", or "".
inline std::string SumsDiffer(const HookLog& reference, const HookLog& fast, double tolerance) {
    if (reference.sums.size() != fast.sums.size()) return "a different number of calls";
    for (std::size_t n = 0; n < fast.sums.size(); ++n) {
        for (int side = 0; side < 2; ++side) {
            if (!SumAgrees(fast.sums[n][side], reference.sums[n][side], tolerance)) {
                return "call " + std::to_string(n);
            }
        }
    }
    return "";
}

inline std::array<unsigned char, kTableBytes> Encoded(const PersonTable& table) {
    std::array<unsigned char, kTableBytes> bytes{};
    EncodeTable(table, bytes);
    return bytes;
}

/// The first byte at which two tables differ, as "person p byte b", or "" when none does; the
/// wide seek targets count too.
inline std::string FirstDifference(const PersonTable& a, const PersonTable& b) {
    if (a.Count() != b.Count()) {
        return "counts " + std::to_string(a.Count()) + " and " + std::to_string(b.Count());
    }
    std::array<unsigned char, kRecordBytes> x{}, y{};
    for (int i = 0; i < a.Count(); ++i) {
        EncodeRecord(a[i], x);
        EncodeRecord(b[i], y);
        for (std::size_t k = 0; k < kRecordBytes; ++k) {
            if (x[k] != y[k]) return "person " + std::to_string(i) + " byte " + std::to_string(k);
        }
        if (a.HasWideTargets() && SeekTarget(a, i) != SeekTarget(b, i)) {
            return "person " + std::to_string(i) + " seek target";
        }
    }
    return "";
}

/// Steps `frames` frames with both steps from `table`, each with its own copy of `random`, the
/// fast step as `choice` says in one workspace for all frames, and expects every frame's bytes
/// and hook calls to be equal, the signals' avoidance sums within the vector kernels' bound (the
/// portable kernel's exactly). Returns false at the first difference, leaving `table` at the
/// reference's last state. `counts`, when given, is added to.
inline bool StepsAgree(PersonTable& table, const StepRules& rules, int frames,
                       const StepChoice& choice, const RandomGenerator& random = RandomGenerator(7),
                       ScanCounts* counts = nullptr) {
    PersonTable fast = table;
    RandomGenerator referenceRandom = random, fastRandom = random;
    StepWorkspace workspace;
    // Activity does not change while stepping; the used persons and the wall segments (each at
    // most one term) are the scan's terms.
    const int terms = CountUsed(table) + static_cast<int>(rules.walls.size());
    const double tolerance =
        choice.kernel == ScanKernel::Portable ? 0.0 : VectorSumTolerance(std::max(terms, 1));
    for (int frame = 1; frame <= frames; ++frame) {
        HookLog referenceHooks, fastHooks;
        ReferenceSteerStep(table, rules, referenceRandom, &referenceHooks);
        SteerStepWith(choice, fast, rules, fastRandom, &fastHooks, workspace, counts);
        const std::string difference = FirstDifference(table, fast);
        const std::string sums = SumsDiffer(referenceHooks, fastHooks, tolerance);
        EXPECT_EQ(difference, "") << "frame " << frame;
        EXPECT_EQ(referenceHooks.calls, fastHooks.calls) << "frame " << frame;
        EXPECT_EQ(sums, "") << "frame " << frame;
        if (!difference.empty() || referenceHooks.calls != fastHooks.calls || !sums.empty()) {
            return false;
        }
    }
    return true;
}

/// The same with `kernel` and as many threads as the processor has.
inline bool StepsAgree(PersonTable& table, const StepRules& rules, int frames, ScanKernel kernel,
                       const RandomGenerator& random = RandomGenerator(7),
                       ScanCounts* counts = nullptr) {
    return StepsAgree(table, rules, frames, StepChoice{kernel, 0}, random, counts);
}

/// The same for a scene without options whose used count is `usedCount`.
inline bool StepsAgree(PersonTable& table, std::int32_t usedCount, int frames, ScanKernel kernel,
                       const RandomGenerator& random = RandomGenerator(7),
                       ScanCounts* counts = nullptr) {
    return StepsAgree(table, RulesOf({}, usedCount), frames, kernel, random, counts);
}

/// How many of `frames` frames a comparison of the fast step with the reference runs: all of
/// them in the plain build, a tenth (at least 1) in the sanitizer build. That build is
/// unoptimised and checks every memory access; its task is those checks, which a few frames
/// of every scene reach, while the plain build compares every frame.
inline int ComparedFrames(int frames) {
#if defined(VANDRO_SANITIZED_BUILD)
    return std::max(1, frames / 10);
#else
    return frames;
#endif
}

/// How many persons a comparison of a crowd of `count` takes: all of them in the plain build, a
/// tenth (at least 1) in the sanitizer build, whose reference step over n persons takes n^2
/// unoptimised and checked steps.
inline int ComparedCount(int count) { return ComparedFrames(count); }

/// The kernels this processor can run: the portable one, and the vector ones it has.
inline std::vector<ScanKernel> AvailableKernels() {
    std::vector<ScanKernel> kernels;
    for (const ScanKernel kernel : {ScanKernel::Portable, ScanKernel::Avx2, ScanKernel::Avx512}) {
        if (ScanKernelAvailable(kernel)) kernels.push_back(kernel);
    }
    return kernels;
}

inline std::string KernelName(ScanKernel kernel) {
    switch (kernel) {
        case ScanKernel::Portable:
            return "Portable";
        case ScanKernel::Avx2:
            return "Avx2";
        case ScanKernel::Avx512:
            return "Avx512";
    }
    return "?";
}

}  // namespace vandro::testing
