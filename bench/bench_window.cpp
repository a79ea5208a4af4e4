// A drawn frame of the window as its event loop runs it: the step of 256 Active persons with
// trails on, the arena's picture, the loop inspector's table and plot, and the repaint of what
// changed. Side by side: the inspector closed (the reference), open, and open with its overlay.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>

#include "bench/crowd.h"
#include "model/parameter_file.h"
#include "tests/support/find_control.h"
#include "tests/support/recording_reporter.h"
#include "tests/support/scripted_file_chooser.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_clock.h"
#include "ui/inspector/loop_inspector.h"
#include "ui/vandro_unit.h"

namespace {

using vandro::testing::Find;

enum Inspector : int { kClosed, kOpen, kOpenWithOverlay };

void Click(vandro::TFmVandro& window, const char* button) {
    Find<QPushButton>(window, QString::fromLatin1(button))->click();
    QCoreApplication::processEvents();
}

void BM_WindowFrame256TrailsOn(benchmark::State& state) {
    vandro::testing::TemporaryFolder folder;
    const std::string file = folder.In("crowd.per");
    if (vandro::WriteParameterFile(file, vandro::bench::Crowd()) != vandro::SaveStatus::Saved) {
        state.SkipWithError("cannot write the scene");
        return;
    }
    vandro::Scene scene(vandro::RandomGenerator(1));
    vandro::testing::RecordingReporter errors;
    vandro::testing::ScriptedFileChooser chooser;
    vandro::testing::TestClock clock;
    vandro::TFmVandro window(
        scene, vandro::WindowServices{chooser, errors, clock, folder.Path(), {}, file});
    window.resize(1080, 840);
    window.show();
    const auto frame = [&] {
        clock.Advance(vandro::kFrameNanoseconds);
        window.Loop().FrameTick();
        QCoreApplication::processEvents();  // paints what the frame changed
    };
    frame();  // the load step
    Click(window, "SetTrails");
    if (state.range(0) != kClosed) Click(window, "LoopsButton");
    window.Inspector().SetOverlayOn(state.range(0) == kOpenWithOverlay);
    Click(window, "RunProg");
    int frames = 0;
    for (auto _ : state) {
        // Set the scene up again now and then, off the clock, so the crowd keeps walking.
        if (++frames % 200 == 0) {
            state.PauseTiming();
            Click(window, "RunProg");
            state.ResumeTiming();
        }
        frame();
    }
    if (!errors.shown.empty()) state.SkipWithError(errors.shown.front().c_str());
}
BENCHMARK(BM_WindowFrame256TrailsOn)
    ->ArgName("inspector")
    ->Arg(kClosed)
    ->Arg(kOpen)
    ->Arg(kOpenWithOverlay)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
