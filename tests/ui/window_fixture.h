#pragma once
// The window over a scene of its own, with scripted dialogs, a recording error reporter and a
// clock that moves only when a test runs a frame; the note files live in a temporary folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "model/parameter_file.h"
#include "tests/support/recording_reporter.h"
#include "tests/support/scripted_file_chooser.h"
#include "tests/support/table_builders.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_clock.h"
#include "ui/note_file.h"
#include "ui/vandro_unit.h"

namespace vandro::testing {

namespace fs = std::filesystem;

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteNoteFile(folder, kHelpFileName, "help line\n");
        WriteNoteFile(folder, kNotesFileName, "notes line\n");
    }
    void TearDown() override { window.reset(); }

    TFmVandro& Open(std::optional<std::string> firstFile = std::nullopt) {
        window = std::make_unique<TFmVandro>(
            scene, WindowServices{chooser, errors, clock, folder, {}, std::move(firstFile)});
        window->resize(1080, 840);
        window->show();
        return *window;
    }

    // One frame of the loop, a frame's time after the last.
    void Frame() {
        clock.Advance(kFrameNanoseconds);
        window->Loop().FrameTick();
    }

    fs::path SceneFile(const std::string& name, int activePersons) {
        PersonTable table = UnusedTable();
        for (int i = 0; i < activePersons; ++i) {
            PlaceWalker(table, i, static_cast<float>(-400 + 100 * i), 0, 0);
        }
        const fs::path path = folder / name;
        EXPECT_EQ(WriteParameterFile(path, table), SaveStatus::Saved);
        return path;
    }

    TemporaryFolder temp_;
    const fs::path folder = temp_.Path();
    Scene scene{RandomGenerator(5)};
    RecordingReporter errors;
    ScriptedFileChooser chooser;
    TestClock clock;
    std::unique_ptr<TFmVandro> window;
};

}  // namespace vandro::testing
