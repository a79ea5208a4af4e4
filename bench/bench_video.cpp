// Recording a run: frames encoded a second at 1080 x 800 with 256 persons walking with trails,
// as MP4 (H.264) and GIF; and the time the frame loop's thread spends on a frame while the
// recorder encodes on its worker, beside the same frame without recording.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "bench/crowd.h"
#include "model/person_table.h"
#include "model/scene.h"
#include "video/video_recorder.h"
#include "video/video_writer.h"
#include "view/arena_view.h"

namespace {

const QSize kFrameSize(1080, 800);
constexpr int kFramesPerVideo = 60;

// 256 Active persons in a 16 x 16 block, each walking to its destination.
struct Crowd {
    Crowd() : scene(vandro::RandomGenerator(1)), view(scene.table) {
        scene.table = vandro::bench::Crowd();
        vandro::RecountUsed(scene);
        view.SetTrailsOn(true);
        SetUp();
    }
    void SetUp() { vandro::SceneSetUp(scene, view, kFrameSize); }
    void Step() { vandro::StepScene(scene, &view); }

    vandro::Scene scene;
    vandro::ArenaView view;
};

std::filesystem::path BenchFile(const char* extension) {
    return std::filesystem::temp_directory_path() /
           ("vandro-bench-" + std::to_string(::getpid()) + extension);
}

// One iteration is a whole video of 60 frames: opened, each frame encoded, finished (the
// encoder's held-back frames included). The steps that draw the frames are off the clock.
void EncodeVideo(benchmark::State& state, const char* extension) {
    Crowd crowd;
    const std::filesystem::path path = BenchFile(extension);
    const vandro::VideoSettings settings{kFrameSize, 30, vandro::ArenaColours()};
    for (auto _ : state) {
        vandro::VideoWriter writer(path, settings);
        for (int k = 0; k < kFramesPerVideo; ++k) {
            state.PauseTiming();
            if (k == 0) crowd.SetUp();  // the same crowd every video
            crowd.Step();
            state.ResumeTiming();
            writer.WriteFrame(crowd.view.Image());
        }
        writer.Finish();
    }
    state.counters["fps"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kFramesPerVideo, benchmark::Counter::kIsRate);
    std::filesystem::remove(path);
}

void BM_EncodeMp4At1080x800(benchmark::State& state) { EncodeVideo(state, ".mp4"); }
void BM_EncodeGifAt1080x800(benchmark::State& state) { EncodeVideo(state, ".gif"); }
BENCHMARK(BM_EncodeMp4At1080x800)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeGifAt1080x800)->Unit(benchmark::kMillisecond)->UseRealTime();

// A frame of the window's loop at its pace of 30 a second: the step drawn on the arena and,
// when recording, the frame handed to the recorder. Only the frame's work is timed; the rest
// of its 1/30 s is slept out, as the loop does, while the worker encodes. Under 33 ms a frame
// the loop keeps its 30 frames a second.
void PacedFrame(benchmark::State& state, const char* extension) {
    using Clock = std::chrono::steady_clock;
    Crowd crowd;
    const std::filesystem::path path = extension != nullptr ? BenchFile(extension) : "";
    std::optional<vandro::VideoRecorder> recorder;
    if (!path.empty()) {
        recorder.emplace(path, vandro::VideoSettings{kFrameSize, 30, vandro::ArenaColours()});
    }
    int frames = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (++frames % 200 == 0) crowd.SetUp();  // keep the crowd inside the arena
        crowd.Step();
        if (recorder) recorder->AddFrame(crowd.view.Image());
        const Clock::time_point end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        std::this_thread::sleep_until(start + std::chrono::nanoseconds(1'000'000'000 / 30));
    }
    if (recorder) {
        recorder->Finish();
        std::filesystem::remove(path);
    }
}

void BM_PacedFrameNotRecording(benchmark::State& state) { PacedFrame(state, nullptr); }
void BM_PacedFrameRecordingMp4(benchmark::State& state) { PacedFrame(state, ".mp4"); }
void BM_PacedFrameRecordingGif(benchmark::State& state) { PacedFrame(state, ".gif"); }
BENCHMARK(BM_PacedFrameNotRecording)
    ->UseManualTime()
    ->Iterations(150)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PacedFrameRecordingMp4)
    ->UseManualTime()
    ->Iterations(150)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PacedFrameRecordingGif)
    ->UseManualTime()
    ->Iterations(150)
    ->Unit(benchmark::kMillisecond);

}  // namespace
