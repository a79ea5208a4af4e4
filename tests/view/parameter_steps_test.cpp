/*
 * Runs the load and save steps against a scripted file dialog and real files in a temporary
 * folder. A load asks for a name, normalises it, reads the file or falls back to the default
 * scene, and tells the listener before it marks the load done. A save normalises the name too,
 * asks before replacing a file the dialog did not name, writes the table, and then sets the scene
 * up in the view. A cancelled, declined or impossible save still ends in that set-up, while a
 * write that breaks off throws and skips it.
 */
#include "view/parameter_steps.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/support/scripted_file_chooser.h"
#include "tests/support/table_builders.h"
#include "view/arena_view.h"

namespace vandro {
namespace {

namespace fs = std::filesystem;
using testing::PlaceObstacle;
using testing::PlaceWalker;
using testing::ScriptedFileChooser;
using testing::UnusedTable;

bool SameBytes(const PersonTable& a, const PersonTable& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// What the listener saw when the table-loaded notification came.
struct Notification {
    LoadReport report;
    std::int16_t currentPerson;
    bool loadDone;
    PersonTable table;
};

class RecordingListener : public LoadListener {
  public:
    explicit RecordingListener(const AppState& state) : state_(state) {}
    void TableLoaded(const LoadReport& report) override {
        // Copied at the moment of the call, because LoadParameters goes on to change the state
        // afterwards: loadDone is still false here and true once it returns.
        seen.push_back({report, state_.currentPerson, state_.loadDone, state_.table});
    }
    std::vector<Notification> seen;

  private:
    const AppState& state_;
};

// Puts the working folder back where it was when a test changed it.
class WorkingFolderGuard {
  public:
    WorkingFolderGuard() : saved_(fs::current_path()) {}
    // The working folder belongs to the whole process, so a test that left it at the root would
    // change the start folder seen by later tests.
    ~WorkingFolderGuard() { fs::current_path(saved_); }

  private:
    fs::path saved_;
};

class ParameterStepsTest : public ::testing::Test {
  protected:
    ParameterStepsTest() {
        // mkdtemp writes the folder's real name over the six X's, so it needs a string it may
        // change. Each test gets a folder of its own, removed with its contents at the end.
        std::string pattern = (fs::temp_directory_path() / "vandro-steps-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        state.table = UnusedTable();
    }
    ~ParameterStepsTest() override { fs::remove_all(folder_); }

    std::string PathIn(const std::string& name) const { return (folder_ / name).string(); }

    // A small scene of two walkers and an obstacle, saved to `name`.
    PersonTable SaveScene(const std::string& name) {
        PersonTable scene = UnusedTable();
        PlaceWalker(scene, 0, -100.0f, 0.0f, 0.0f);
        PlaceWalker(scene, 7, 100.0f, 50.0f, 3.0f).SeekMode = SeekMode::SeekPerson;
        PlaceObstacle(scene, 200, 10.0f, 20.0f);
        // The name may hold a folder, as in my.scenes/queue.per, and a file cannot be created in a
        // folder that is not there.
        fs::create_directories(fs::path(PathIn(name)).parent_path());
        EXPECT_EQ(WriteParameterFile(PathIn(name), scene), SaveStatus::Saved);
        return scene;
    }

    void ExpectDefaultScene() const {
        EXPECT_EQ(state.table[0].Activity, Activity::Active);
        EXPECT_EQ(state.table[0].InitX, -450.0f);
        EXPECT_EQ(state.table[0].DestX, 450.0f);
        EXPECT_EQ(state.table[1].Activity, Activity::Unused);
        EXPECT_EQ(state.usedCount, 1);
    }

    fs::path folder_;
    // Members are made in this order and destroyed in reverse. The listener keeps a reference to
    // state, and steps takes state, chooser and listener, so these have to come before it.
    AppState state{RandomGenerator(3)};
    ScriptedFileChooser chooser;
    RecordingListener listener{state};
    ParameterSteps steps{state, chooser, listener};
    ArenaView view{state};
};

TEST_F(ParameterStepsTest, CancelledLoadGivesTheDefaultSceneAndLeavesTheLabelAlone) {
    // Another walker and another current person are put in place first, so that the checks below
    // show both being replaced even though the dialog was cancelled.
    PlaceWalker(state.table, 3, 0.0f, 0.0f, 0.0f);
    state.currentPerson = 5;

    const LoadReport report = steps.LoadParameters();

    EXPECT_FALSE(report.chosen);
    EXPECT_FALSE(report.result.Loaded());
    EXPECT_EQ(report.nameLabel, "");
    ExpectDefaultScene();
    EXPECT_EQ(state.currentPerson, 0);
    EXPECT_TRUE(state.loadDone);

    ASSERT_EQ(chooser.openRequests.size(), 1u);
    EXPECT_EQ(chooser.openRequests[0].startFolder, fs::current_path().string());
    EXPECT_EQ(chooser.openRequests[0].filter, "Person Parameters|*.per");
    EXPECT_EQ(chooser.openRequests[0].fileName, "");

    // The editor is told with person 0 current and the default scene in place, before the load
    // is marked done.
    ASSERT_EQ(listener.seen.size(), 1u);
    EXPECT_EQ(listener.seen[0].currentPerson, 0);
    EXPECT_FALSE(listener.seen[0].loadDone);
    EXPECT_TRUE(SameBytes(listener.seen[0].table, state.table));
}

TEST_F(ParameterStepsTest, LoadReadsTheFileUnderItsNormalisedName) {
    const PersonTable scene = SaveScene("walkers.per");
    // The name is cut at its first dot and given the ending .per, so walkers.v2.per becomes
    // walkers.per, the one file that exists here. The second answer is a cancel; the dialog that
    // gets it must still offer the earlier name.
    chooser.openAnswers = {PathIn("walkers.v2.per"), std::nullopt};

    const LoadReport report = steps.LoadParameters();

    EXPECT_TRUE(report.chosen);
    EXPECT_TRUE(report.result.Loaded());
    EXPECT_EQ(report.fileName, PathIn("walkers.per"));
    EXPECT_EQ(report.nameLabel, "WALKERS");
    EXPECT_TRUE(SameBytes(state.table, scene));
    EXPECT_EQ(state.usedCount, 3);
    EXPECT_EQ(steps.FileName(), PathIn("walkers.per"));
    ASSERT_EQ(listener.seen.size(), 1u);
    EXPECT_EQ(listener.seen[0].report.nameLabel, "WALKERS");

    // The dialog offers the name last chosen at its next use.
    steps.LoadParameters();
    ASSERT_EQ(chooser.openRequests.size(), 2u);
    EXPECT_EQ(chooser.openRequests[1].fileName, PathIn("walkers.per"));
}

TEST_F(ParameterStepsTest, NamesAreCutInTheFileNameOnlyNeverInAFolder) {
    const PersonTable scene = SaveScene("my.scenes/queue.per");
    // A cut at the first dot of the whole path would end inside the folder's name. Only the part
    // after the last separator is cut, so queue.backup.per becomes queue.per in the same folder.
    chooser.openAnswers = {PathIn("my.scenes/queue.backup.per")};

    const LoadReport report = steps.LoadParameters();

    EXPECT_TRUE(report.result.Loaded());
    EXPECT_EQ(report.fileName, PathIn("my.scenes/queue.per"));
    EXPECT_EQ(report.nameLabel, "QUEUE");
    EXPECT_TRUE(SameBytes(state.table, scene));
}

TEST_F(ParameterStepsTest, FilesThatDoNotLoadGiveTheDefaultScene) {
    std::ofstream(PathIn("short.per"), std::ios::binary) << std::string(100, 'x');
    struct Case {
        const char* name;
        LoadStatus status;
    };
    for (const Case c :
         {Case{"missing.per", LoadStatus::Missing}, Case{"short.per", LoadStatus::TooShort}}) {
        SCOPED_TRACE(c.name);
        // Each round starts from another scene, so that the default one cannot be left over from
        // the round before.
        state.table = UnusedTable();
        PlaceWalker(state.table, 9, 0.0f, 0.0f, 0.0f);
        chooser.openAnswers = {PathIn(c.name)};
        const LoadReport report = steps.LoadParameters();
        EXPECT_TRUE(report.chosen);
        EXPECT_EQ(report.result.status, c.status);
        EXPECT_EQ(report.nameLabel, "");
        ExpectDefaultScene();
    }
}

TEST_F(ParameterStepsTest, FirstFileIsLoadedOnceWithoutTheDialog) {
    const PersonTable scene = SaveScene("start.per");
    // The name given here takes the place of the dialog's answer at the next LoadParameters only.
    // The call after that opens the dialog again, with this name offered in it.
    steps.LoadFirstFile(PathIn("start.per"));

    const LoadReport first = steps.LoadParameters();
    EXPECT_TRUE(first.chosen);
    EXPECT_TRUE(first.result.Loaded());
    EXPECT_EQ(first.nameLabel, "START");
    EXPECT_TRUE(SameBytes(state.table, scene));
    EXPECT_TRUE(chooser.openRequests.empty());

    steps.LoadParameters();
    ASSERT_EQ(chooser.openRequests.size(), 1u);
    EXPECT_EQ(chooser.openRequests[0].fileName, PathIn("start.per"));
}

TEST_F(ParameterStepsTest, SaveWritesTheTableUnderItsNormalisedNameThenSetsTheSceneUp) {
    PlaceWalker(state.table, 0, -100.0f, 0.0f, 0.0f).PosX = 33.0f;  // a scene saved mid-run
    PlaceObstacle(state.table, 1, 10.0f, 20.0f);
    // The set-up after the write alters state.table, so the expected contents are copied first.
    // Walker 0 stands at 33 with its start at -100: the file must hold 33, and the table
    // afterwards -100.
    const PersonTable asSaved = state.table;
    state.runState = RunState::Running;
    chooser.saveAnswers = {PathIn("out.final.per")};

    const SaveReport report = steps.SaveParameters(view, QSize(1080, 800));

    EXPECT_TRUE(report.chosen);
    EXPECT_EQ(report.fileName, PathIn("out.per"));
    EXPECT_EQ(report.status, SaveStatus::Saved);
    PersonTable reloaded{};
    ASSERT_TRUE(ReadParameterFile(PathIn("out.per"), reloaded).Loaded());
    EXPECT_TRUE(SameBytes(reloaded, asSaved));
    EXPECT_FALSE(fs::exists(PathIn("out.final.per")));

    ASSERT_EQ(chooser.saveRequests.size(), 1u);
    EXPECT_EQ(chooser.saveRequests[0].filter, "SaveFilter|*.per");
    EXPECT_EQ(chooser.saveRequests[0].startFolder, fs::current_path().string());
    EXPECT_EQ(steps.FileName(), PathIn("out.per"));

    EXPECT_EQ(state.runState, RunState::Stopped);
    EXPECT_EQ(state.table[0].PosX, -100.0f);
    EXPECT_EQ(view.Image().size(), QSize(1080, 800));
}

TEST_F(ParameterStepsTest, CancelledOrImpossibleSaveStillSetsTheSceneUp) {
    // A cancel comes first, then a name in a folder that is not there. The cancel leaves the
    // status empty and the failed attempt fills it, which keeps "not tried" apart from "tried and
    // failed".
    chooser.saveAnswers = {std::nullopt, PathIn("no-such-folder/out.per")};
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen);
        state.runState = RunState::Running;
        const SaveReport report = steps.SaveParameters(view, QSize(900, 600));
        EXPECT_EQ(report.chosen, chosen);
        EXPECT_EQ(report.status.has_value(), chosen);
        if (chosen) {
            EXPECT_EQ(report.status, SaveStatus::CannotCreate);
        }
        EXPECT_EQ(state.runState, RunState::Stopped);
        EXPECT_EQ(view.Image().size(), QSize(900, 600));
    }
    EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(ParameterStepsTest, ExistingFileUnderTheChangedNameIsReplacedOnlyWhenConfirmed) {
    const PersonTable old = SaveScene("scene.per");
    PlaceWalker(state.table, 3, 1.0f, 2.0f, 0.0f);
    const PersonTable next = state.table;
    // The dialog confirmed nothing for "scene.bak", which is saved as scene.per.
    chooser.saveAnswers = {PathIn("scene.bak"), PathIn("scene.bak"), PathIn("scene.per")};
    // One answer for each question: declined at the first save, agreed at the second. Both choices
    // of scene.bak become scene.per, which exists already, so each has to be asked about.
    chooser.replaceAnswers = {false, true};

    state.runState = RunState::Running;
    const SaveReport declined = steps.SaveParameters(view, QSize(900, 600));
    EXPECT_FALSE(declined.chosen);
    EXPECT_FALSE(declined.status.has_value());
    EXPECT_EQ(state.runState, RunState::Stopped);  // set up again, as after a cancel
    PersonTable onDisk{};
    ASSERT_TRUE(ReadParameterFile(PathIn("scene.per"), onDisk).Loaded());
    EXPECT_TRUE(SameBytes(onDisk, old));

    // Each save ends in a set-up of the scene, which works on state.table, so the table to be
    // saved is put back first.
    state.table = next;
    EXPECT_EQ(steps.SaveParameters(view, QSize(900, 600)).status, SaveStatus::Saved);
    EXPECT_EQ(chooser.replaceQuestions,
              (std::vector<std::string>{PathIn("scene.per"), PathIn("scene.per")}));
    // The name the dialog itself confirmed is not asked about again.
    state.table = next;
    EXPECT_EQ(steps.SaveParameters(view, QSize(900, 600)).status, SaveStatus::Saved);
    EXPECT_EQ(chooser.replaceQuestions.size(), 2u);
}

// Holds the size of files this process may write below one parameter file, so that a save
// fails in the middle of its write, as on a full disk.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // Writing past the limit raises SIGXFSZ, which by default ends the process. When the
        // signal is ignored the write fails with an error instead, and the save can report it.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit is lowered. The hard one stays, so that an unprivileged process may
        // raise the soft one again in the destructor.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

  private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(ParameterStepsTest, FailedWritePropagatesAndSkipsTheSceneSetUp) {
    const PersonTable old = SaveScene("kept.per");
    PlaceWalker(state.table, 0, 1.0f, 2.0f, 0.0f).PosX = 77.0f;
    state.runState = RunState::Running;
    chooser.saveAnswers = {PathIn("kept.per")};
    {
        // SaveScene has to write kept.per before the limit holds, and the block lifts it before
        // the checks. The failed save must leave the old file whole, the run going and the view
        // undrawn.
        const FileSizeLimit limit(1000);
        EXPECT_THROW(steps.SaveParameters(view, QSize(1080, 800)), ParameterFileError);
    }
    EXPECT_EQ(state.runState, RunState::Running);
    EXPECT_EQ(state.table[0].PosX, 77.0f);
    EXPECT_TRUE(view.Image().isNull()) << "the scene must not have been set up";
    PersonTable onDisk{};
    ASSERT_TRUE(ReadParameterFile(PathIn("kept.per"), onDisk).Loaded());
    EXPECT_TRUE(SameBytes(onDisk, old));
}

TEST(DialogStartFolder, IsTheWorkingFolderWithoutATrailingSeparatorExceptAtTheRoot) {
    const WorkingFolderGuard guard;
    fs::current_path(fs::temp_directory_path());
    const std::string folder = DialogStartFolder();
    EXPECT_EQ(folder, fs::current_path().string());
    EXPECT_NE(folder.back(), '/');
    // At the root the separator is the whole path, so cutting it off would leave no folder to
    // start from.
    fs::current_path("/");
    EXPECT_EQ(DialogStartFolder(), "/");
}

}  // namespace
}  // namespace vandro
