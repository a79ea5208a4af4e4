// One frame as the window runs it: the steering step over 256 Active persons with the arena view
// erasing and drawing each one, trails on; and the drawing and showing of a frame of N persons.
#include <benchmark/benchmark.h>

#include <QPainter>
#include <cmath>
#include <random>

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

namespace {

// A plaza of `count` walkers, one to 400 square units as the large examples are, each with its
// own heading; the drawing of a frame at any N. Shown as the window first shows such a scene:
// in the start view up to 256 persons, fitted above.
vandro::PersonTable Plaza(int count) {
    vandro::PersonTable pattern{};
    vandro::DefaultScene(pattern);
    vandro::PersonTable table(count);
    const double side = std::sqrt(400.0 * count);
    std::mt19937 random(static_cast<unsigned>(count));
    std::uniform_real_distribution<double> place(-side / 2, side / 2), turn(-3.14159, 3.14159);
    for (int i = 0; i < count; ++i) {
        vandro::PersonRecord& p = table[i];
        p = pattern[0];
        p.InitX = p.PosX = static_cast<float>(place(random));
        p.InitY = p.PosY = static_cast<float>(place(random));
        p.InitDir = p.Heading = static_cast<float>(turn(random));
        p.DestX = static_cast<float>(-p.InitX);
        p.DestY = static_cast<float>(-p.InitY);
    }
    return table;
}

void BM_DrawingAndShowingAPlaza(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    vandro::Scene scene(vandro::RandomGenerator(1));
    scene.table = Plaza(count);
    vandro::ArenaView view(scene.table);
    view.SetTrailsOn(true);
    const QSize client(1200, 863);  // the arena of a 1280 by 900 screen, under Xvfb
    vandro::SceneSetUp(scene, view, client);
    view.SetViewport(vandro::StartViewport(scene.table));
    QImage shown(client, QImage::Format_RGB32);  // the window's copy of the changed part
    int frame = 0;
    for (auto _ : state) {
        // Each person walks a little way along its heading and back, as a step would move it.
        const double stride = (++frame / 60) % 2 == 0 ? 2.5 : -2.5;
        for (int i = 0; i < count; ++i) {
            vandro::PersonRecord& p = scene.table[i];
            view.BeforeMove(i);
            p.PosX = static_cast<float>(p.PosX + stride * std::cos(p.Heading));
            p.PosY = static_cast<float>(p.PosY + stride * std::sin(p.Heading));
            view.AfterMove(i);
        }
        QPainter painter(&shown);
        for (const QRect& rect : view.TakeChangedRegion())
            painter.drawImage(rect, view.Image(), rect);
    }
    state.counters["persons"] = count;
}
BENCHMARK(BM_DrawingAndShowingAPlaza)
    ->Arg(256)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
