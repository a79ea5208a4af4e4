// One frame as the window runs it: the steering step over 256 Active persons with the arena view
// erasing and drawing each one, trails on.
#include <benchmark/benchmark.h>

#include "bench/crowd.h"
#include "model/person_table.h"
#include "model/scene.h"
#include "view/arena_view.h"

namespace {

void BM_DrawnFrame256ActiveTrailsOn(benchmark::State& state) {
    vandro::Scene scene(vandro::RandomGenerator(1));
    scene.table = vandro::bench::Crowd();
    vandro::RecountUsed(scene);
    vandro::ArenaView view(scene.table);
    view.SetTrailsOn(true);
    vandro::SceneSetUp(scene, view, QSize(1080, 800));
    int frames = 0;
    for (auto _ : state) {
        // Set the scene up again now and then, off the clock, so the crowd stays in the arena.
        if (++frames % 200 == 0) {
            state.PauseTiming();
            vandro::SceneSetUp(scene, view, QSize(1080, 800));
            state.ResumeTiming();
        }
        vandro::StepScene(scene, &view);
        benchmark::DoNotOptimize(view.Image().constBits());
    }
}
BENCHMARK(BM_DrawnFrame256ActiveTrailsOn)->Unit(benchmark::kMillisecond);

// The drawing alone: the observer's calls for 256 persons, without the step's scan.
void BM_DrawingOf256(benchmark::State& state) {
    vandro::Scene scene(vandro::RandomGenerator(1));
    scene.table = vandro::bench::Crowd();
    vandro::ArenaView view(scene.table);
    view.SetTrailsOn(true);
    vandro::SceneSetUp(scene, view, QSize(1080, 800));
    for (auto _ : state) {
        for (int i = 0; i < scene.table.Count(); ++i) {
            view.BeforeMove(i);
            view.AfterMove(i);
        }
        benchmark::DoNotOptimize(view.Image().constBits());
    }
}
BENCHMARK(BM_DrawingOf256)->Unit(benchmark::kMillisecond);

}  // namespace
