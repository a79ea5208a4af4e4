/*
 * Runs the load and save steps of a scene against a scripted file chooser and a temporary folder,
 * so that no real dialog opens. A test queues the answers a user would give, calls LoadParameters
 * or SaveParameters on the fixture's scene, and then checks the report, the table and the files on
 * disk. The steps object remembers a file name from one call to the next, which is why several
 * tests call it twice. Tables are compared byte for byte with a copy kept from before. Two small
 * guard classes put back process-wide state, the working folder and the file size limit, when
 * their scope ends.
 */
#include "control/parameter_steps.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "json/scene_files.h"
#include "tests/support/scripted_file_chooser.h"
#include "tests/support/table_builders.h"
#include "tests/support/temporary_folder.h"

namespace vandro {
namespace {

namespace fs = std::filesystem;
using testing::PlaceObstacle;
using testing::PlaceWalker;
using testing::ScriptedFileChooser;
using testing::UnusedTable;

using testing::SameBytes;

// Puts the working folder back where it was when a test changed it.
class WorkingFolderGuard {
  public:
    // The folder is read here, so the guard has to be declared before the test changes the working
    // folder.
    WorkingFolderGuard() : saved_(fs::current_path()) {}
    ~WorkingFolderGuard() { fs::current_path(saved_); }

  private:
    fs::path saved_;
};

// GoogleTest builds a new fixture for each test, so neither the remembered file name nor leftover
// chooser answers pass from one test to another.
class ParameterStepsTest : public ::testing::Test {
  protected:
    ParameterStepsTest() { scene.table = UnusedTable(); }

    std::string PathIn(const std::string& name) const { return folder_.In(name); }

    // A small scene of two walkers and an obstacle, saved to `name`.
    PersonTable SaveScene(const std::string& name) {
        PersonTable saved = UnusedTable();
        PlaceWalker(saved, 0, -100.0f, 0.0f, 0.0f);
        // PlaceWalker hands back the record it placed, so a test can set one more field on the
        // same line.
        PlaceWalker(saved, 7, 100.0f, 50.0f, 3.0f).SeekMode = SeekMode::SeekPerson;
        PlaceObstacle(saved, 200, 10.0f, 20.0f);
        // A name may contain a folder, as my.scenes/queue.per does, and that folder must exist
        // before the file can be created.
        fs::create_directories(fs::path(PathIn(name)).parent_path());
        // An ASSERT cannot stand here because it returns nothing, and this method must return the
        // table.
        EXPECT_EQ(WriteParameterFile(PathIn(name), saved), SaveStatus::Saved);
        return saved;
    }

    // Recognises the default scene by person 0 walking from x -450 to 450, with the used count of
    // 1 leaving no room for a person left over from an earlier scene.
    void ExpectDefaultScene() const {
        EXPECT_EQ(scene.table[0].Activity, Activity::Active);
        EXPECT_EQ(scene.table[0].InitX, -450.0f);
        EXPECT_EQ(scene.table[0].DestX, 450.0f);
        EXPECT_EQ(scene.table[1].Activity, Activity::Unused);
        EXPECT_EQ(scene.usedCount, 1);
    }

    testing::TemporaryFolder folder_;
    // The fixed seed makes anything drawn from the scene's generator the same at each run.
    Scene scene{RandomGenerator(3)};  // the scene loaded into
    ScriptedFileChooser chooser;
    // Members are built in the order they are declared, so the chooser must stay above the steps
    // that are given it. The steps see answers queued later because they work on this same
    // chooser. The first filter is for opening, the second for saving.
    ParameterSteps steps{chooser, {"Scenes|*.per", "Scene to save|*.per"}};
};

TEST_F(ParameterStepsTest, CancelledLoadGivesTheDefaultSceneAndLeavesTheLabelAlone) {
    // With this walker in the table beforehand, the used count of 1 checked below shows that the
    // default scene replaced the table and was not added to it.
    PlaceWalker(scene.table, 3, 0.0f, 0.0f, 0.0f);

    // No open answer is queued, which the chooser treats as a cancel.
    const LoadReport report = steps.LoadParameters(scene);

    EXPECT_FALSE(report.chosen);
    EXPECT_FALSE(report.result.Loaded());
    EXPECT_EQ(report.nameLabel, "");
    ExpectDefaultScene();

    // An ASSERT, since reading element 0 of an empty list would be undefined.
    ASSERT_EQ(chooser.openRequests.size(), 1u);
    EXPECT_EQ(chooser.openRequests[0].startFolder, fs::current_path().string());
    EXPECT_EQ(chooser.openRequests[0].filter, "Scenes|*.per");
    EXPECT_EQ(chooser.openRequests[0].fileName, "");
}

TEST_F(ParameterStepsTest, LoadReadsTheFileUnderItsNormalisedName) {
    const PersonTable saved = SaveScene("walkers.per");
    // walkers.v2.per does not exist: cut at its first dot and given .per again it becomes
    // walkers.per, the file saved above. The second answer cancels the second load.
    chooser.openAnswers = {PathIn("walkers.v2.per"), std::nullopt};

    const LoadReport report = steps.LoadParameters(scene);

    EXPECT_TRUE(report.chosen);
    EXPECT_TRUE(report.result.Loaded());
    EXPECT_EQ(report.fileName, PathIn("walkers.per"));
    EXPECT_EQ(report.nameLabel, "WALKERS");
    EXPECT_TRUE(SameBytes(scene.table, saved));
    // Persons 0 and 7 and the obstacle at 200 make three.
    EXPECT_EQ(scene.usedCount, 3);
    EXPECT_EQ(steps.FileName(), PathIn("walkers.per"));

    // The dialog offers the name last chosen at its next use.
    steps.LoadParameters(scene);
    // Though the second load is cancelled, its request already carries the name from the first, in
    // its normalised form and not as it was picked.
    ASSERT_EQ(chooser.openRequests.size(), 2u);
    EXPECT_EQ(chooser.openRequests[1].fileName, PathIn("walkers.per"));
}

TEST_F(ParameterStepsTest, NamesAreCutInTheFileNameOnlyNeverInAFolder) {
    // The folder has a dot of its own. A cut at the first dot of the whole path would end at "my"
    // and lose the folder; the cut must start after the last separator.
    const PersonTable saved = SaveScene("my.scenes/queue.per");
    chooser.openAnswers = {PathIn("my.scenes/queue.backup.per")};

    const LoadReport report = steps.LoadParameters(scene);

    EXPECT_TRUE(report.result.Loaded());
    EXPECT_EQ(report.fileName, PathIn("my.scenes/queue.per"));
    EXPECT_EQ(report.nameLabel, "QUEUE");
    EXPECT_TRUE(SameBytes(scene.table, saved));
}

TEST_F(ParameterStepsTest, FilesThatDoNotLoadGiveTheDefaultScene) {
    // A hundred bytes are fewer than a parameter file needs, so this file opens but ends too
    // early.
    std::ofstream(PathIn("short.per"), std::ios::binary) << std::string(100, 'x');
    struct Case {
        const char* name;
        LoadStatus status;
    };
    for (const Case c :
         {Case{"missing.per", LoadStatus::Missing}, Case{"short.per", LoadStatus::TooShort}}) {
        SCOPED_TRACE(c.name);
        // The table is reset and given a stray walker in each round; otherwise the default scene
        // left by the first case could pass for the result of the second.
        scene.table = UnusedTable();
        PlaceWalker(scene.table, 9, 0.0f, 0.0f, 0.0f);
        chooser.openAnswers = {PathIn(c.name)};
        const LoadReport report = steps.LoadParameters(scene);
        // A file was picked even though it did not load, which tells this outcome from a cancel.
        EXPECT_TRUE(report.chosen);
        EXPECT_EQ(report.result.status, c.status);
        EXPECT_EQ(report.nameLabel, "");
        ExpectDefaultScene();
    }
}

TEST_F(ParameterStepsTest, FirstFileIsLoadedOnceAsNamedWithoutTheDialog) {
    // This file is a decoy: it is what would be loaded if the name were cut at its first dot.
    SaveScene("start.per");
    PersonTable saved = SaveScene("start.v2.per");
    // start.v2.per, not the start.per that the dialog's first-dot rule would make of it
    saved[3] = saved[0];
    ASSERT_EQ(WriteParameterFile(PathIn("start.v2.per"), saved), SaveStatus::Saved);
    // Only the name is handed over here; the scene is filled by the next LoadParameters.
    steps.LoadFirstFile(PathIn("start.v2.per"));

    const LoadReport first = steps.LoadParameters(scene);
    EXPECT_TRUE(first.chosen);
    EXPECT_TRUE(first.result.Loaded());
    EXPECT_EQ(first.fileName, PathIn("start.v2.per"));
    // Only the last extension is dropped for the label, so the inner dot stays, unlike the label
    // of a name picked in the dialog.
    EXPECT_EQ(first.nameLabel, "START.V2");
    EXPECT_TRUE(SameBytes(scene.table, saved));
    EXPECT_TRUE(chooser.openRequests.empty());

    // The first file has been used up, so this call does open the dialog, and it offers the uncut
    // name.
    steps.LoadParameters(scene);
    ASSERT_EQ(chooser.openRequests.size(), 1u);
    EXPECT_EQ(chooser.openRequests[0].fileName, PathIn("start.v2.per"));
}

TEST_F(ParameterStepsTest, SaveWritesTheTableUnderItsNormalisedName) {
    PlaceWalker(scene.table, 0, -100.0f, 0.0f, 0.0f).PosX = 33.0f;  // a scene saved mid-run
    PlaceObstacle(scene.table, 1, 10.0f, 20.0f);
    // A copy taken before the save serves both checks: that the file holds these bytes and that
    // saving left the scene alone.
    const PersonTable asSaved = scene.table;
    chooser.saveAnswers = {PathIn("out.final.per")};

    const SaveReport report = steps.SaveParameters(scene);

    EXPECT_TRUE(report.chosen);
    EXPECT_EQ(report.fileName, PathIn("out.per"));
    EXPECT_EQ(report.status, SaveStatus::Saved);
    PersonTable reloaded{};
    ASSERT_TRUE(ReadParameterFile(PathIn("out.per"), reloaded).Loaded());
    EXPECT_TRUE(SameBytes(reloaded, asSaved));
    // The name as typed must not appear beside the normalised one.
    EXPECT_FALSE(fs::exists(PathIn("out.final.per")));

    ASSERT_EQ(chooser.saveRequests.size(), 1u);
    EXPECT_EQ(chooser.saveRequests[0].filter, "Scene to save|*.per");
    EXPECT_EQ(chooser.saveRequests[0].startFolder, fs::current_path().string());
    EXPECT_EQ(steps.FileName(), PathIn("out.per"));
    EXPECT_TRUE(SameBytes(scene.table, asSaved)) << "saving changes nothing in the table";
}

TEST_F(ParameterStepsTest, CancelledOrImpossibleSaveWritesNothing) {
    // The answers are used in order, so the cancel belongs to the round with chosen false and the
    // missing folder to the round with chosen true.
    chooser.saveAnswers = {std::nullopt, PathIn("no-such-folder/out.per")};
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen);
        const SaveReport report = steps.SaveParameters(scene);
        EXPECT_EQ(report.chosen, chosen);
        // A cancel has no status at all, while a file that cannot be created has one that says so.
        EXPECT_EQ(report.status.has_value(), chosen);
        if (chosen) {
            EXPECT_EQ(report.status, SaveStatus::CannotCreate);
        }
    }
    // The failed save must not have created the missing folder either.
    EXPECT_TRUE(fs::is_empty(folder_.Path()));
}

TEST_F(ParameterStepsTest, ExistingFileUnderTheChangedNameIsReplacedOnlyWhenConfirmed) {
    const PersonTable old = SaveScene("scene.per");
    PlaceWalker(scene.table, 3, 1.0f, 2.0f, 0.0f);
    const PersonTable next = scene.table;
    // The dialog confirmed nothing for "scene.bak", which is saved as scene.per.
    chooser.saveAnswers = {PathIn("scene.bak"), PathIn("scene.bak"), PathIn("scene.per")};
    // Two answers serve three saves: the first two turn scene.bak into the existing scene.per and
    // ask, the third picks scene.per itself and does not.
    chooser.replaceAnswers = {false, true};

    const SaveReport declined = steps.SaveParameters(scene);
    EXPECT_FALSE(declined.chosen);  // as after a cancel
    EXPECT_FALSE(declined.status.has_value());
    PersonTable onDisk{};
    ASSERT_TRUE(ReadParameterFile(PathIn("scene.per"), onDisk).Loaded());
    EXPECT_TRUE(SameBytes(onDisk, old));

    scene.table = next;
    EXPECT_EQ(steps.SaveParameters(scene).status, SaveStatus::Saved);
    EXPECT_EQ(chooser.replaceQuestions,
              (std::vector<std::string>{PathIn("scene.per"), PathIn("scene.per")}));
    // The name the dialog itself confirmed is not asked about again.
    scene.table = next;
    EXPECT_EQ(steps.SaveParameters(scene).status, SaveStatus::Saved);
    EXPECT_EQ(chooser.replaceQuestions.size(), 2u);
}

// Scene JSON and binary scene files load with their options, under a name cut at its first dot
// as a parameter file's is; a file that is not a scene of its form gives the default scene of
// 256 persons without options, and says why.
TEST_F(ParameterStepsTest, EveryFormOfSceneFileLoadsWithItsOptions) {
    PersonTable large(2000);
    for (int i = 0; i < large.Count(); ++i) ClearRecord(large, i);
    // The walker is the last person, so a load that stopped at 256 persons or dropped the end of
    // the table would lose it.
    PlaceWalker(large, 1999, 5.0f, 6.0f, 0.0f);
    const SceneOptions options{50.0, 200.0, UpdateOrder::Simultaneous};
    ASSERT_EQ(SaveSceneFile(PathIn("plaza.vsc"), large, options, {}), SaveStatus::Saved);
    ASSERT_EQ(SaveSceneFile(PathIn("plaza.json"), large, options, {}), SaveStatus::Saved);
    // InitX is a boolean here, so the file is well-formed JSON but not a valid scene.
    std::ofstream(PathIn("bad.json")) << R"({"persons": [{"index": 0, "InitX": true}]})";
    // plaza.v2.vsc is cut to plaza.vsc and keeps its own extension; plaza.json has nothing to cut.
    for (const char* picked : {"plaza.v2.vsc", "plaza.json"}) {
        SCOPED_TRACE(picked);
        chooser.openAnswers = {PathIn(picked)};
        const LoadReport report = steps.LoadParameters(scene);
        EXPECT_TRUE(report.result.Loaded());
        EXPECT_EQ(report.nameLabel, "PLAZA");
        EXPECT_TRUE(SameBytes(scene.table, large));
        EXPECT_EQ(scene.options, options);
        EXPECT_EQ(scene.usedCount, 1);
    }
    EXPECT_EQ(steps.FileName(), PathIn("plaza.json"));

    // The scene still holds 2000 persons and the options of plaza.json at this point, so the
    // checks below show that a refused file resets table size, options and layout.
    chooser.openAnswers = {PathIn("bad.json")};
    const LoadReport refused = steps.LoadParameters(scene);
    EXPECT_FALSE(refused.result.Loaded());
    EXPECT_EQ(refused.refusal, "persons[0].InitX: expected a number");
    EXPECT_EQ(scene.table.Count(), kFilePersonCount);
    EXPECT_EQ(scene.options, SceneOptions{});
    EXPECT_TRUE(scene.layout.walls.empty());
    ExpectDefaultScene();

    // A parameter file's scene has no options and no layout, whatever the scene before it had.
    SaveScene("small.per");
    SceneLayout walled;
    walled.walls.push_back({{{0.0, 0.0}, {100.0, 0.0}}, false});
    ASSERT_EQ(SaveSceneFile(PathIn("walled.vsc"), large, options, walled), SaveStatus::Saved);
    chooser.openAnswers = {PathIn("walled.vsc"), PathIn("small.per")};
    steps.LoadParameters(scene);
    // Unless the walled scene really brought options and walls, finding none after the next load
    // would prove nothing.
    ASSERT_EQ(scene.options, options);
    ASSERT_FALSE(scene.layout.walls.empty());
    EXPECT_TRUE(steps.LoadParameters(scene).result.Loaded());
    EXPECT_EQ(scene.options, SceneOptions{});
    EXPECT_TRUE(scene.layout.walls.empty());
    EXPECT_EQ(scene.table.Count(), kFilePersonCount);

    // A file named when the program starts shows its own name less its extension.
    steps.LoadFirstFile(PathIn("plaza.json"));
    EXPECT_EQ(steps.LoadParameters(scene).nameLabel, "PLAZA");
}

// A scene a parameter file cannot hold is offered the binary scene file of the same name; a
// declined offer writes nothing and says why.
TEST_F(ParameterStepsTest, SaveOffersTheBinaryFormForAScenesAParameterFileCannotHold) {
    // With 300 persons the scene is over the 256 a parameter file holds, and its only walker sits
    // past that limit.
    scene.table = PersonTable(300);
    PlaceWalker(scene.table, 299, 1.0f, 2.0f, 0.0f);
    chooser.saveAnswers = {PathIn("big.per"), PathIn("big.per"), PathIn("big.json")};
    // The first save declines the binary form and the second accepts it. The third picks JSON and
    // needs no answer.
    chooser.otherFormAnswers = {false, true};

    const SaveReport declined = steps.SaveParameters(scene);
    EXPECT_TRUE(declined.chosen);
    // The user did pick a file, so chosen is true, but nothing was written and there is no status;
    // the reason is in refusal.
    EXPECT_FALSE(declined.status.has_value());
    EXPECT_EQ(declined.refusal, "a parameter file holds 256 persons; this scene has 300");
    EXPECT_TRUE(fs::is_empty(folder_.Path()));

    const SaveReport accepted = steps.SaveParameters(scene);
    EXPECT_EQ(accepted.status, SaveStatus::Saved);
    EXPECT_EQ(accepted.fileName, PathIn("big.vsc"));
    EXPECT_EQ(
        chooser.otherFormQuestions,
        (std::vector<std::pair<std::string, std::string>>(
            2, {"a parameter file holds 256 persons; this scene has 300", PathIn("big.vsc")})));
    EXPECT_TRUE(SameBytes(LoadSceneFile(PathIn("big.vsc")).table, scene.table));
    EXPECT_EQ(steps.FileName(), PathIn("big.vsc"));

    // JSON holds the scene as it is named.
    EXPECT_EQ(steps.SaveParameters(scene).status, SaveStatus::Saved);
    EXPECT_TRUE(SameBytes(LoadSceneFile(PathIn("big.json")).table, scene.table));
    // Still the two questions from the saves to big.per.
    EXPECT_EQ(chooser.otherFormQuestions.size(), 2u);

    // Options, too, are more than a parameter file holds; an existing binary file of the name is
    // replaced only when the user agrees.
    scene.table = UnusedTable();
    scene.options.update = UpdateOrder::Simultaneous;
    chooser.saveAnswers = {PathIn("big.per")};
    chooser.otherFormAnswers = {true};
    // The binary form is accepted, but big.vsc exists from the save above. No replace answer is
    // queued, which counts as a no, so the file keeps its 300 persons.
    const SaveReport kept = steps.SaveParameters(scene);
    EXPECT_EQ(chooser.replaceQuestions, std::vector<std::string>{PathIn("big.vsc")});
    EXPECT_EQ(kept.refusal, "a parameter file cannot hold the scene's options");
    EXPECT_EQ(LoadSceneFile(PathIn("big.vsc")).table.Count(), 300);
}

// Holds the size of files this process may write below one parameter file, so that a save
// fails in the middle of its write, as on a full disk.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that
        // the code under test can handle, so it must be set before the limit is lowered.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft one again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit goes back first; with the handler restored earlier, a write in between could
        // still end the process.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

  private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(ParameterStepsTest, FailedWritePropagatesAndKeepsTheOldFile) {
    const PersonTable old = SaveScene("kept.per");
    PlaceWalker(scene.table, 0, 1.0f, 2.0f, 0.0f).PosX = 77.0f;
    chooser.saveAnswers = {PathIn("kept.per")};
    {
        // The inner scope lifts the limit before the file is read back and before the test runner
        // writes anything more.
        const FileSizeLimit limit(1000);
        EXPECT_THROW(steps.SaveParameters(scene), ParameterFileError);
    }
    PersonTable onDisk{};
    // The old scene must still load whole: a write that fails midway may not touch the file under
    // its final name.
    ASSERT_TRUE(ReadParameterFile(PathIn("kept.per"), onDisk).Loaded());
    EXPECT_TRUE(SameBytes(onDisk, old));
}

TEST(DialogStartFolder, IsTheWorkingFolderWithoutATrailingSeparatorExceptAtTheRoot) {
    const WorkingFolderGuard guard;
    fs::current_path(fs::temp_directory_path());
    const std::string folder = DialogStartFolder();
    // Compared with current_path and not with the temporary path, which may be spelled with a
    // trailing separator.
    EXPECT_EQ(folder, fs::current_path().string());
    EXPECT_NE(folder.back(), '/');
    // At the root the separator is the whole path, so cutting it would leave an empty folder name.
    fs::current_path("/");
    EXPECT_EQ(DialogStartFolder(), "/");
}

}  // namespace
}  // namespace vandro
