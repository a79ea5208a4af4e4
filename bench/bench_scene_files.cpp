// The scene files' read and write beside the bare transfer of the same bytes: a scene of
// 1,000,000 persons (and one of 20,000, also as scene JSON), in a temporary folder. Every
// iteration moves the bare bytes first and then reads or writes the scene, so that both meet the
// same load of a shared machine; the time is the scene's, `bare_s` the bare bytes' and
// `times_bare` the ratio of the two. A read's bare bytes are the file read whole into memory; a
// write's are the same bytes written, synced and renamed in as every save is. `peak_MB` is the
// most memory the read or write held at once, counted by this program's
// own operator new, the scene a read returns included:
//
//     build/bench/bench_scene_files --benchmark_repetitions=5 --benchmark_report_aggregates_only
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <span>
#include <string>

#include "base/replace_file.h"
#include "base/small_file.h"
#include "bench/bench_folder.h"
#include "bench/crowd.h"
#include "json/scene_files.h"

// The bytes that operator new holds: now, and the most since a benchmark last set the peak to
// the bytes held.
namespace {
std::atomic<std::int64_t> liveBytes{0};
std::atomic<std::int64_t> peakBytes{0};

void Count(void* p) {
    const auto now = liveBytes += static_cast<std::int64_t>(malloc_usable_size(p));
    std::int64_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
}
}  // namespace

void* operator new(std::size_t bytes) {
    void* p = std::malloc(bytes == 0 ? 1 : bytes);
    if (p == nullptr) throw std::bad_alloc();
    Count(p);
    return p;
}
// GCC takes the free of a pointer that operator new returned for a mismatch, which here it is
// not: this operator new is malloc.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    liveBytes -= static_cast<std::int64_t>(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

const vandro::bench::BenchFolder& Folder() {
    static const vandro::bench::BenchFolder folder;
    return folder;
}

// The scene of `persons` at one person a 400 square units, in the form `extension` asks for,
// written once into the benchmark's folder.
std::string Scene(int persons, const char* extension) {
    const std::string path = Folder().In("scene-" + std::to_string(persons) + extension);
    if (!fs::exists(path)) {
        vandro::SaveSceneFile(path, vandro::bench::ScatteredCrowd(persons, 400.0), {}, {});
    }
    return path;
}

// The whole file in memory, as a bare read takes it.
std::string FileBytes(const std::string& path, benchmark::State& state) {
    vandro::SmallFile file = vandro::ReadSmallFile(path, fs::file_size(path));
    if (file.status != vandro::SmallFileStatus::Read) state.SkipWithError("cannot read the scene");
    return std::move(file.bytes);
}

void Report(benchmark::State& state, double bareSeconds, double sceneSeconds, std::int64_t peak) {
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["bare_s"] = bareSeconds / iterations;
    state.counters["times_bare"] = sceneSeconds / bareSeconds;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
}

void BM_Read(benchmark::State& state, int persons, const char* extension) {
    const std::string path = Scene(persons, extension);
    double bareSeconds = 0.0;
    double sceneSeconds = 0.0;
    std::int64_t peak = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(FileBytes(path, state).data());
        bareSeconds += SecondsSince(start);

        const std::int64_t before = liveBytes.load();
        peakBytes = before;
        start = Clock::now();
        const vandro::SceneContent scene = vandro::LoadSceneFile(path);
        const double seconds = SecondsSince(start);
        sceneSeconds += seconds;
        state.SetIterationTime(seconds);
        if (scene.table.Count() != persons) state.SkipWithError("another scene came back");
        peak = std::max(peak, peakBytes.load() - before);
    }
    Report(state, bareSeconds, sceneSeconds, peak);
}

void BM_Write(benchmark::State& state, int persons, const char* extension) {
    const std::string source = Scene(persons, extension);
    const std::string text = FileBytes(source, state);
    const std::span bytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    const vandro::SceneContent scene = vandro::LoadSceneFile(source);
    const std::string bare = Folder().In(std::string("bare") + extension);
    const std::string saved = Folder().In(std::string("saved") + extension);
    double bareSeconds = 0.0;
    double sceneSeconds = 0.0;
    std::int64_t peak = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (vandro::ReplaceFileContents(bare, bytes) != vandro::ReplaceStatus::Replaced) {
            state.SkipWithError("cannot write the bare bytes");
        }
        bareSeconds += SecondsSince(start);

        const std::int64_t before = liveBytes.load();
        peakBytes = before;
        start = Clock::now();
        if (vandro::SaveSceneFile(saved, scene.table, scene.options, scene.layout) !=
            vandro::SaveStatus::Saved) {
            state.SkipWithError("cannot save the scene");
        }
        const double seconds = SecondsSince(start);
        sceneSeconds += seconds;
        state.SetIterationTime(seconds);
        peak = std::max(peak, peakBytes.load() - before);
    }
    if (fs::file_size(saved) != bytes.size()) state.SkipWithError("another file was written");
    Report(state, bareSeconds, sceneSeconds, peak);
}

// Each scene read and written, under the names BM_Read/vsc_1000000 and the like.
const bool registered = [] {
    const struct {
        const char* name;
        int persons;
        const char* extension;
    } scenes[] = {{"vsc_1000000", 1'000'000, ".vsc"},
                  {"vsc_20000", 20'000, ".vsc"},
                  {"json_20000", 20'000, ".json"}};
    for (const auto& scene : scenes) {
        using Measure = void (*)(benchmark::State&, int, const char*);
        for (const auto& [kind, measure] :
             {std::pair<const char*, Measure>{"BM_Read/", BM_Read},
              std::pair<const char*, Measure>{"BM_Write/", BM_Write}}) {
            benchmark::RegisterBenchmark((std::string(kind) + scene.name).c_str(), measure,
                                         scene.persons, scene.extension)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

}  // namespace
