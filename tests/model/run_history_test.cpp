// The run's history: any frame it still holds comes back byte for byte as the run had it, with
// its step's signals and its generator, also across edits made during the run and past the
// oldest key frame the bound of memory left; a run that goes on from a past frame makes the
// frames a fresh run from that state makes.

#include "model/run_history.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

#include "base/fnv_hash.h"
#include "model/parameter_file.h"
#include "tests/support/table_builders.h"

namespace vandro {
namespace {

using testing::PlaceObstacle;
using testing::PlaceWalker;
using testing::UnusedTable;

using TableBytes = std::array<unsigned char, kTableBytes>;

TableBytes Encoded(const PersonTable& table) {
    TableBytes bytes{};
    EncodeTable(table, bytes);
    return bytes;
}

std::uint64_t Hash(const PersonTable& table) { return Fnv1a64(Encoded(table)); }

// Two groups walking through each other past obstacles, and a queue of followers, with heading
// noise: every loop and the generator matter.
Scene Crowd() {
    PersonTable table = UnusedTable();
    for (int i = 0; i < 12; ++i) {
        const float y = static_cast<float>(-220 + 40 * i);
        PlaceWalker(table, i, -420.0f, y, 0.0f, 420.0f, y + 15.0f);
        PlaceWalker(table, 12 + i, 420.0f, y + 20.0f, 3.1f, -420.0f, y);
    }
    for (int i = 24; i < 36; ++i) {
        PersonRecord& p =
            PlaceWalker(table, i, -300.0f + 10.0f * static_cast<float>(i - 24), 300.0f, 0.0f);
        p.SeekMode = SeekMode::SeekPerson;
        p.SeekPerNum = static_cast<std::int16_t>(i == 24 ? 0 : i - 1);
        p.SeekProx = {0.0f, 255.0f, 0.0f, 18.0f, 0.0f};
        p.SeekDir.G = 100.0f;
    }
    for (int i = 36; i < 42; ++i) PlaceObstacle(table, i, 0.0f, 0.0f);
    Scene scene(table, RandomGenerator(2027));
    RecountUsed(scene);
    ResetScene(scene);
    return scene;
}

// What a test needs of one frame of the run.
struct Recorded {
    std::uint64_t hash;
    Scene scene;  ///< kept for the frames the test looks at closely
};

// A run of `frames` frames recorded into `history` as the window records it, with an edit of a
// gain and a draw from the generator (as a copy with random positions makes) at the frames
// given, while paused there.
class RecordedRun {
  public:
    RecordedRun(RunHistory& history, std::int64_t frames, std::map<std::int64_t, int> edits)
        : scene_(Crowd()) {
        history.Start(scene_);
        Keep(0);
        for (std::int64_t frame = 1; frame <= frames; ++frame) {
            if (const auto edit = edits.find(frame - 1); edit != edits.end()) {
                scene_.table[edit->second].DestProx.G += 7.0f;
                scene_.random.Below(600);
                Keep(frame - 1);  // the frame as shown after the edit
            }
            history.TakeNewest(scene_);
            StepScene(scene_, &last_);
            history.AfterStep(scene_, last_);
            EXPECT_LE(history.Bytes(), history.Limits().bytes) << "frame " << frame;
            Keep(frame);
        }
    }

    std::uint64_t HashOf(std::int64_t frame) const { return frames_.at(frame).hash; }
    const Scene& SceneOf(std::int64_t frame) const { return frames_.at(frame).scene; }
    const LastStepSignals& SignalsOf(std::int64_t frame) const { return signals_.at(frame); }

  private:
    void Keep(std::int64_t frame) {
        frames_.insert_or_assign(frame, Recorded{Hash(scene_.table), scene_});
        signals_.insert_or_assign(frame, last_);
    }

    Scene scene_;
    LastStepSignals last_;
    std::map<std::int64_t, Recorded> frames_;
    std::map<std::int64_t, LastStepSignals> signals_;
};

void ExpectSameSignals(const LastStepSignals& a, const LastStepSignals& b, std::int64_t frame) {
    for (int i = 0; i < kFilePersonCount; ++i) {
        ASSERT_EQ(a.Of(i).has_value(), b.Of(i).has_value()) << "frame " << frame << " person " << i;
        if (!a.Of(i)) continue;
        EXPECT_EQ(a.Of(i)->speed, b.Of(i)->speed) << "frame " << frame << " person " << i;
        EXPECT_EQ(a.Of(i)->leftSum, b.Of(i)->leftSum) << "frame " << frame << " person " << i;
    }
}

// A bound of `keys` key frames, the newest frame's copy included.
RunHistoryLimits BoundOf(std::size_t keys) {
    RunHistory probe;
    probe.Start(Crowd());
    return RunHistoryLimits{keys * (probe.Bytes() / 2), 30};
}

TEST(RunHistory, BringsBackEveryFrameItHoldsByteForByteAcrossEditsAndTheOldestKeyFrame) {
    RunHistory history(BoundOf(40));
    constexpr std::int64_t kFrames = 3000;
    const RecordedRun run(history, kFrames, {{2500, 5}, {2700, 30}, {2999, 12}});
    EXPECT_EQ(history.Newest(), kFrames);
    // The bound held the newest frame and 39 key frames: the oldest ones went.
    EXPECT_EQ(history.KeyFrames(), 39u);
    const std::int64_t oldest = history.Oldest();
    EXPECT_GT(oldest, 1800);
    EXPECT_EQ(oldest % 30, 0);

    Scene scene(RandomGenerator(1));
    LastStepSignals last;
    for (std::int64_t frame = oldest; frame <= kFrames; ++frame) {
        history.Restore(frame, scene, last);
        ASSERT_EQ(Hash(scene.table), run.HashOf(frame)) << "frame " << frame;
    }
    // Closely: the table's bytes, the generator, the count and the signals, at the oldest key
    // frame, between key frames, at an edited frame and the newest.
    for (const std::int64_t frame : {oldest, oldest + 1, oldest + 29, std::int64_t{2500},
                                     std::int64_t{2501}, std::int64_t{2700}, kFrames}) {
        history.Restore(frame, scene, last);
        EXPECT_EQ(Encoded(scene.table), Encoded(run.SceneOf(frame).table)) << "frame " << frame;
        EXPECT_TRUE(scene.random == run.SceneOf(frame).random) << "frame " << frame;
        EXPECT_EQ(scene.usedCount, run.SceneOf(frame).usedCount);
        ExpectSameSignals(last, run.SignalsOf(frame), frame);
    }
    history.Restore(oldest - 1, scene, last);  // gone: the oldest held comes instead
    EXPECT_EQ(Hash(scene.table), run.HashOf(oldest));

    std::vector<std::int64_t> visited;
    history.Replay(2490, 2710, [&](std::int64_t frame, const Scene& s, const LastStepSignals&) {
        visited.push_back(frame);
        EXPECT_EQ(Hash(s.table), run.HashOf(frame)) << "replayed frame " << frame;
    });
    ASSERT_EQ(visited.size(), 221u);
    EXPECT_EQ(visited.front(), 2490);
    EXPECT_EQ(visited.back(), 2710);
}

TEST(RunHistory, GoingOnFromAPastFrameMakesTheFramesOfAFreshRunFromThatState) {
    RunHistory history(BoundOf(60));
    const RecordedRun run(history, 1200, {{600, 7}});
    constexpr std::int64_t kPast = 645;  // between key frames, after the edit

    Scene scene(RandomGenerator(1));
    LastStepSignals last;
    history.Restore(kPast, scene, last);
    history.DropAfter(kPast);
    EXPECT_EQ(history.Newest(), kPast);
    Scene fresh = run.SceneOf(kPast);
    std::vector<std::uint64_t> freshFrames;
    for (int k = 0; k < 400; ++k) {
        StepScene(fresh, nullptr);
        freshFrames.push_back(Hash(fresh.table));
        history.TakeNewest(scene);
        StepScene(scene, &last);
        history.AfterStep(scene, last);
        ASSERT_EQ(Hash(scene.table), freshFrames.back()) << "frame " << kPast + 1 + k;
    }
    // The frames up to the past one are the first run's, those after it the new run's.
    Scene back(RandomGenerator(1));
    history.Restore(kPast - 40, back, last);
    EXPECT_EQ(Hash(back.table), run.HashOf(kPast - 40));
    for (const int k : {0, 14, 15, 399}) {
        history.Restore(kPast + 1 + k, back, last);
        EXPECT_EQ(Hash(back.table), freshFrames[static_cast<std::size_t>(k)]) << k;
    }
}

TEST(RunHistory, AnUnchangedSceneAddsNoKeyFrameAndAStartForgetsTheRunBefore) {
    RunHistory history;
    Scene scene = Crowd();
    LastStepSignals last;
    history.Start(scene);
    for (int frame = 1; frame <= 100; ++frame) {
        history.TakeNewest(scene);
        history.TakeNewest(scene);
        StepScene(scene, &last);
        history.AfterStep(scene, last);
    }
    EXPECT_EQ(history.KeyFrames(), 4u);  // frames 0, 30, 60 and 90
    EXPECT_EQ(history.Oldest(), 0);
    history.Start(Crowd());
    EXPECT_EQ(history.Newest(), 0);
    EXPECT_EQ(history.KeyFrames(), 1u);
    history.Clear();
    EXPECT_FALSE(history.Started());
}

}  // namespace
}  // namespace vandro
