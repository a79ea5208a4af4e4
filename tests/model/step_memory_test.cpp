// The step's memory over a long run: once a scene has stepped a frame or two, its frames
// allocate nothing, whatever the options. This test binary counts every allocation made
// through operator new while a window of frames runs. Frames run on the calling thread, and a
// crowd large enough to be listed, sorted into the grid and stepped in two passes on many
// threads also on every core: the threads' own bookkeeping is oneTBB's, which keeps it in pools
// of its own.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "model/fast_steer_step.h"
#include "model/scene.h"
#include "tests/support/crowds.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* Allocate(std::size_t size, std::size_t alignment) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    void* p = alignment <= alignof(std::max_align_t) ? std::malloc(size ? size : 1)
                                                     : std::aligned_alloc(alignment, rounded);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size, alignof(std::max_align_t)); }
void* operator new[](std::size_t size) { return Allocate(size, alignof(std::max_align_t)); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return Allocate(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace vandro {
namespace {

// Allocations made by `frames` frames of `scene`, stepped in its own workspace on `threads`
// threads (0: every core).
long AllocationsOver(Scene& scene, int frames, int threads = 1) {
    const StepRules rules = RulesOf(scene.options, scene.usedCount);
    allocations = 0;
    counting = true;
    for (int frame = 0; frame < frames; ++frame) {
        SteerStepWith({FastestScanKernel(), threads}, scene.table, rules, scene.random, nullptr,
                      scene.workspace);
    }
    counting = false;
    return allocations;
}

TEST(StepMemory, FramesOfALongRunAllocateNothing) {
    SceneOptions ranged;
    ranged.avoidRange = 50.0;
    ranged.avoidNorm = 100.0;
    const struct {
        std::string name;
        SceneOptions options;
    } cases[] = {
        {"everybody scanned", {}},
        {"within a range", ranged},
    };
    for (const auto& c : cases) {
        for (const UpdateOrder update : {UpdateOrder::Sequential, UpdateOrder::Simultaneous}) {
            SCOPED_TRACE(c.name + (update == UpdateOrder::Sequential ? "" : ", simultaneous"));
            Scene scene(testing::ScatteredCrowd(700, testing::SideFor(700, 400.0), 4),
                        RandomGenerator(6));
            scene.options = c.options;
            scene.options.update = update;
            RecountUsed(scene);
            AllocationsOver(scene, 3);
            EXPECT_EQ(AllocationsOver(scene, 20), 0);
        }
    }
    Scene large(testing::ScatteredCrowd(20000, testing::SideFor(20000, 400.0), 5),
                RandomGenerator(7));
    large.options = ranged;
    large.options.update = UpdateOrder::Simultaneous;
    RecountUsed(large);
    AllocationsOver(large, 3, 0);
    EXPECT_EQ(AllocationsOver(large, 10, 0), 0) << "20,000 persons on every core";

    // Each long scan of a sequential frame shared among the threads.
    Scene everybody(testing::ScatteredCrowd(1500, testing::SideFor(1500, 400.0), 8),
                    RandomGenerator(9));
    RecountUsed(everybody);
    AllocationsOver(everybody, 3, 0);
    EXPECT_EQ(AllocationsOver(everybody, 5, 0), 0) << "1,500 persons' scans shared out";
}

}  // namespace
}  // namespace vandro
