#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "json/scene_files.h"
#include "model/parameter_file.h"
#include "platform/spin_edit.h"
#include "tests/support/control_parts.h"
#include "tests/support/find_control.h"
#include "tests/support/recording_reporter.h"
#include "tests/support/scripted_file_chooser.h"
#include "tests/support/table_builders.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_clock.h"
#include "tests/support/video_decoder.h"
#include "ui/arena_canvas.h"
#include "ui/editor/param_edit_panel.h"
#include "ui/frame_rate_meter.h"
#include "ui/note_file.h"
#include "ui/run_recording.h"
#include "ui/status_line.h"
#include "ui/timeline_bar.h"
#include "ui/vandro_unit.h"
#include "window_fixture.h"

namespace vandro {
namespace {

namespace fs = std::filesystem;
using testing::Find;
using testing::TextOf;
using testing::UpArrowOf;

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

using testing::WindowTest;

TEST_F(WindowTest, StartsByAskingForAFileAndACancelGivesTheDefaultSceneStopped) {
    TFmVandro& w = Open();
    EXPECT_EQ(w.windowTitle(), "FmVandro");
    EXPECT_TRUE(Find<QPlainTextEdit>(w, "Memo1")->isHidden());
    EXPECT_TRUE(Find<QPlainTextEdit>(w, "Memo2")->isHidden());
    EXPECT_TRUE(w.Editor().isHidden());
    EXPECT_EQ(Find<QPlainTextEdit>(w, "Memo1")->toPlainText(), "help line");

    Frame();
    ASSERT_EQ(chooser.openRequests.size(), 1u);
    // The parameter file first, then the scene files of any size.
    EXPECT_EQ(chooser.openRequests[0].filter,
              "Person Parameters|*.per;;Scene JSON|*.json;;Binary scene|*.vsc;;"
              "Every scene|*.per *.json *.vsc");
    EXPECT_EQ(chooser.openRequests[0].startFolder, fs::current_path().string());
    EXPECT_TRUE(w.Loop().LoadDone());
    EXPECT_EQ(w.Loop().State(), RunState::Stopped);
    EXPECT_EQ(scene.usedCount, 1);
    EXPECT_EQ(scene.table[0].PosX, -450.0f);
    EXPECT_TRUE(Find<QLabel>(w, "Label4")->text().isEmpty());
    EXPECT_TRUE(errors.shown.empty());
}

// The two mode boxes only show the mode: a letter typed into one is no window shortcut ("r"
// closed the editor and ran, "e" closed it).
TEST_F(WindowTest, LettersTypedIntoTheModeBoxesDoNothing) {
    TFmVandro& w = Open(SceneFile("two.per", 2).string());
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    Frame();
    Find<QPushButton>(w, "EditParams")->click();
    for (const char* box : {"SeekEd", "ActEdit"}) {
        auto* edit = Find<QLineEdit>(w.Editor(), box);
        const QString shown = edit->text();
        edit->setFocus();
        QTest::keyClicks(edit, "resta");
        EXPECT_EQ(edit->text(), shown) << box;
        EXPECT_TRUE(w.Editor().EditMode()) << box;
        EXPECT_EQ(w.Loop().State(), RunState::Stopped) << box;
        EXPECT_FALSE(w.TrailsOn()) << box;
    }
    QTest::keyClick(Find<QLineEdit>(w.Editor(), "SeekEd"), Qt::Key_E);
    EXPECT_TRUE(w.Editor().EditMode());
}

// RUN while paused sets the scene up and waits: its tooltip and the status line say so.
TEST_F(WindowTest, RunWhilePausedSaysItWaitsForContinue) {
    TFmVandro& w = Open(SceneFile("two.per", 2).string());
    Frame();
    EXPECT_NE(Find<QPushButton>(w, "RunProg")->toolTip().indexOf("waits for CONTINUE"), -1);
    Find<QPushButton>(w, "PauseToggle")->click();
    Find<QPushButton>(w, "RunProg")->click();
    Frame();
    EXPECT_EQ(w.Loop().State(), RunState::Running);
    EXPECT_EQ(scene.table[0].PosX, scene.table[0].InitX);
    EXPECT_EQ(w.StatusText(), "Set up and paused: CONTINUE (Space) starts the run");
    Find<QPushButton>(w, "PauseToggle")->click();
    EXPECT_EQ(w.StatusText(), "");
    Find<QPushButton>(w, "RunProg")->click();  // not paused: nothing to say
    EXPECT_EQ(w.StatusText(), "");
}

TEST_F(WindowTest, TwoStateButtonsFlipTheirCaptions) {
    TFmVandro& w = Open();
    Find<QPushButton>(w, "PauseToggle")->click();
    EXPECT_EQ(Find<QPushButton>(w, "PauseToggle")->text(), "CONTINUE");
    EXPECT_TRUE(w.Loop().Paused());
    Find<QPushButton>(w, "PauseToggle")->click();
    EXPECT_EQ(Find<QPushButton>(w, "PauseToggle")->text(), "PAUSE");
    Find<QPushButton>(w, "SetTrails")->click();
    EXPECT_EQ(Find<QPushButton>(w, "SetTrails")->text(), "Trails On");
    EXPECT_TRUE(w.TrailsOn());
    Find<QPushButton>(w, "SetTrails")->click();
    EXPECT_EQ(Find<QPushButton>(w, "SetTrails")->text(), "Trails Off");
    EXPECT_NE(Find<QPushButton>(w, "RunProg")->toolTip().indexOf("R"),
              -1);  // the shortcut is shown
}

TEST_F(WindowTest, SaveParWritesTheTableMidRunAndResetsTheScene) {
    TFmVandro& w = Open();
    Frame();  // default scene
    Find<QPushButton>(w, "RunProg")->click();
    for (int f = 0; f < 5; ++f) Frame();
    const float movedX = scene.table[0].PosX;
    ASSERT_GT(movedX, -450.0f);

    chooser.saveAnswers.push_back((folder / "saved.b.per").string());
    chooser.whileShown = [this] { Frame(); };  // the timer fires inside the dialog's loop
    Find<QPushButton>(w, "SaveData")->click();
    chooser.whileShown = nullptr;
    ASSERT_EQ(chooser.saveRequests.size(), 1u);
    EXPECT_EQ(chooser.saveRequests[0].filter,
              "SaveFilter|*.per;;Scene JSON|*.json;;Binary scene|*.vsc");
    PersonTable saved{};
    ASSERT_TRUE(ReadParameterFile(folder / "saved.per", saved).Loaded());
    EXPECT_EQ(saved[0].PosX, movedX);         // the file holds the run as it stood
    EXPECT_EQ(scene.table[0].PosX, -450.0f);  // then the scene is set up again
    EXPECT_EQ(w.Loop().State(), RunState::Stopped);
    EXPECT_NE(w.StatusText().indexOf("saved.per"), -1);
}

// A scene of more persons than a parameter file holds opens from a binary scene file; SAVE PAR
// to a .per says it cannot and, offered the binary form, writes that.
TEST_F(WindowTest, ABinarySceneOpensAndSavesInAFormThatHoldsIt) {
    PersonTable large(2000);
    for (int i = 0; i < large.Count(); ++i) ClearRecord(large, i);
    testing::PlaceWalker(large, 1999, 100.0f, 50.0f, 0.0f);
    const SceneOptions options{50.0, 200.0, UpdateOrder::Sequential};
    ASSERT_EQ(SaveSceneFile((folder / "crowd.vsc").string(), large, options, {}),
              SaveStatus::Saved);
    TFmVandro& w = Open();
    chooser.openAnswers.push_back((folder / "crowd.vsc").string());
    Frame();
    EXPECT_EQ(scene.table.Count(), 2000);
    EXPECT_EQ(scene.options, options);
    EXPECT_EQ(Find<QLabel>(w, "Label4")->text(), "CROWD");
    EXPECT_EQ(w.StatusText().left(14), "Loaded crowd.v");

    chooser.saveAnswers = {(folder / "crowd.per").string(), (folder / "crowd.per").string()};
    chooser.otherFormAnswers = {false, true};
    chooser.replaceAnswers = {true};
    Find<QPushButton>(w, "SaveData")->click();
    EXPECT_FALSE(fs::exists(folder / "crowd.per"));
    EXPECT_EQ(w.StatusText(),
              "crowd.per was not saved: a parameter file holds 256 persons; this scene has 2000");
    Find<QPushButton>(w, "RunProg")->click();
    for (int f = 0; f < 3; ++f) Frame();
    const float movedX = scene.table[1999].PosX;
    ASSERT_NE(movedX, 100.0f);
    Find<QPushButton>(w, "SaveData")->click();
    EXPECT_FALSE(fs::exists(folder / "crowd.per"));
    const SceneContent saved = LoadSceneFile((folder / "crowd.vsc").string());
    EXPECT_EQ(saved.table[1999].PosX, movedX);  // the run as it stood, in the binary form
    EXPECT_EQ(saved.options, options);
    EXPECT_EQ(w.StatusText(), "Saved crowd.vsc");
    EXPECT_TRUE(errors.shown.empty());
}

TEST_F(WindowTest, LoadSetsTheNameLabelAndACancelledLoadKeepsIt) {
    TFmVandro& w = Open();
    chooser.openAnswers.push_back(SceneFile("walkers.per", 3).string());
    Frame();
    EXPECT_EQ(Find<QLabel>(w, "Label4")->text(), "WALKERS");
    EXPECT_EQ(scene.usedCount, 3);

    Find<QPushButton>(w, "NewFile")->click();
    Frame();  // the dialog is cancelled
    EXPECT_EQ(chooser.openRequests.size(), 2u);
    EXPECT_EQ(scene.usedCount, 1);  // default scene
    EXPECT_EQ(Find<QLabel>(w, "Label4")->text(), "WALKERS");
}

TEST_F(WindowTest, FileFromTheCommandLineLoadsAsNamedWithoutTheDialogOnce) {
    SceneFile("queue.per", 1);
    const fs::path named = SceneFile("queue.v2.per", 2);
    TFmVandro& w = Open(named.string());
    Frame();
    EXPECT_TRUE(chooser.openRequests.empty());
    EXPECT_EQ(scene.usedCount, 2);  // queue.v2.per's scene, not queue.per's
    EXPECT_EQ(Find<QLabel>(w, "Label4")->text(), "QUEUE.V2");
    EXPECT_EQ(Find<QLabel>(w, "Label4")->toolTip(), QString::fromStdString(named.string()));
    EXPECT_EQ(w.StatusText(), "Loaded queue.v2.per");
    Find<QPushButton>(w, "NewFile")->click();
    Frame();
    EXPECT_EQ(chooser.openRequests.size(), 1u);
}

TEST_F(WindowTest, TooShortFileIsReportedOnTheStatusLine) {
    {
        std::ofstream out(folder / "short.per", std::ios::binary);
        out << std::string(100, 'x');
    }
    TFmVandro& w = Open((folder / "short.per").string());
    Frame();
    EXPECT_EQ(w.StatusText(),
              "short.per is too short to be a parameter file (100 bytes); the default scene is "
              "used");
    EXPECT_EQ(scene.usedCount, 1);
}

TEST_F(WindowTest, HidingTheHelpWritesItsTextAndResetsTheScene) {
    TFmVandro& w = Open();
    Frame();
    Find<QPushButton>(w, "RunProg")->click();
    Frame();
    Find<QPushButton>(w, "HelpButt")->click();
    EXPECT_FALSE(Find<QPlainTextEdit>(w, "Memo1")->isHidden());
    Find<QPlainTextEdit>(w, "Memo1")->setPlainText("my own help");
    Find<QPushButton>(w, "HelpButt")->click();
    EXPECT_TRUE(Find<QPlainTextEdit>(w, "Memo1")->isHidden());
    EXPECT_EQ(FileText(folder / "buttons.txt"), "my own help\n");
    EXPECT_EQ(w.Loop().State(), RunState::Stopped);
    EXPECT_EQ(scene.table[0].PosX, -450.0f);
}

TEST_F(WindowTest, UnwritableNoteFileShowsTheErrorAndStopsTheHandler) {
    TFmVandro& w = Open();
    Frame();
    Find<QPushButton>(w, "RunProg")->click();
    Find<QPushButton>(w, "HelpButt")->click();
    fs::remove_all(folder);  // nowhere to write the help text to
    Find<QPushButton>(w, "HelpButt")->click();
    ASSERT_EQ(errors.shown.size(), 1u);
    EXPECT_EQ(errors.shown[0], "Cannot create file buttons.txt");
    EXPECT_FALSE(w.HelpShown());
    EXPECT_FALSE(
        Find<QPlainTextEdit>(w, "Memo1")->isHidden());  // the handler stopped before hiding it
    EXPECT_EQ(w.Loop().State(), RunState::Running);     // and before the scene set-up
    EXPECT_TRUE(w.NoteFilesText().startsWith("buttons.txt could not be written"));

    fs::create_directories(folder);  // somewhere to write again: the next write succeeds
    Find<QPushButton>(w, "HelpButt")->click();
    Find<QPushButton>(w, "HelpButt")->click();
    EXPECT_EQ(errors.shown.size(), 1u);
    EXPECT_TRUE(fs::exists(folder / "buttons.txt"));
    EXPECT_TRUE(w.NoteFilesText().isEmpty());
}

TEST_F(WindowTest, MissingNoteFileAtStartUpLeavesTheMemoEmptyAndTheProgramAlive) {
    fs::remove(folder / "buttons.txt");
    TFmVandro& w = Open();
    EXPECT_TRUE(Find<QPlainTextEdit>(w, "Memo1")->toPlainText().isEmpty());
    EXPECT_EQ(Find<QPlainTextEdit>(w, "Memo2")->toPlainText(), "notes line");
    EXPECT_NE(w.NoteFilesText().indexOf("buttons.txt not found"), -1);
    EXPECT_TRUE(errors.shown.empty());
    Frame();
    EXPECT_EQ(chooser.openRequests.size(), 1u);  // the frame loop runs
    Find<QPushButton>(w, "HelpButt")->click();
    Find<QPushButton>(w, "HelpButt")->click();
    EXPECT_TRUE(fs::exists(folder / "buttons.txt"));
    EXPECT_TRUE(w.NoteFilesText().isEmpty());  // written: the message goes
}

TEST_F(WindowTest, OpeningAndClosingTheEditorResetsTheSceneAndWritesTheNotes) {
    TFmVandro& w = Open();
    Frame();
    Find<QPushButton>(w, "RunProg")->click();
    Frame();
    Find<QPushButton>(w, "EditParams")->click();
    EXPECT_EQ(Find<QPushButton>(w, "EditParams")->text(), "END EDIT");
    EXPECT_FALSE(w.Editor().isHidden());
    EXPECT_FALSE(Find<QPlainTextEdit>(w, "Memo2")->isHidden());
    EXPECT_EQ(w.Loop().State(), RunState::Running);  // editing does not stop a run
    Find<QPlainTextEdit>(w, "Memo2")->setPlainText("edited notes");
    Find<QPushButton>(w, "EditParams")->click();
    EXPECT_EQ(Find<QPushButton>(w, "EditParams")->text(), "EDIT PAR");
    EXPECT_TRUE(w.Editor().isHidden());
    EXPECT_TRUE(Find<QPlainTextEdit>(w, "Memo2")->isHidden());
    EXPECT_EQ(w.Loop().State(), RunState::Stopped);
    EXPECT_EQ(scene.table[0].PosX, -450.0f);
    EXPECT_EQ(FileText(folder / "Editing.txt"), "edited notes\n");
}

TEST_F(WindowTest, RunClosesAnOpenEditorAsEndEditDoesAndRuns) {
    TFmVandro& w = Open();
    Frame();
    Find<QPushButton>(w, "EditParams")->click();
    Find<SpinEdit>(w.Editor(), "SpinEdit1")->SetValue(12);  // InitX, left in the table
    Find<QPushButton>(w, "RunProg")->click();
    EXPECT_EQ(scene.table[0].PosX, 12.0f) << "the editor closed before the scene was set up";
    EXPECT_FALSE(w.Editor().EditMode());
    EXPECT_TRUE(Find<QPlainTextEdit>(w, "Memo2")->isHidden());
    EXPECT_TRUE(w.Editor().isHidden());
    EXPECT_EQ(Find<QPushButton>(w, "EditParams")->text(), "EDIT PAR");
    EXPECT_EQ(w.Loop().State(), RunState::Running);
    EXPECT_TRUE(fs::exists(folder / "Editing.txt"));
}

}  // namespace
}  // namespace vandro

namespace vandro {
namespace {

using testing::Find;
using testing::TextOf;
using testing::UpArrowOf;

int DrawnPixels(const QImage& image) {
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 80; x < image.width(); ++x) drawn += image.pixel(x, y) != qRgb(255, 255, 255);
    }
    return drawn;
}

TEST_F(WindowTest, OpeningTheEditorWhileRunningKeepsThePictureAndTheRun) {
    TFmVandro& w = Open(SceneFile("three.per", 3).string());
    Frame();
    Find<QPushButton>(w, "SetTrails")->click();
    Find<QPushButton>(w, "RunProg")->click();
    for (int f = 0; f < 20; ++f) Frame();
    const int before = DrawnPixels(w.View().Image());
    const float x = scene.table[0].PosX;
    Find<QPushButton>(w, "EditParams")->click();
    Frame();
    EXPECT_GE(DrawnPixels(w.View().Image()), before);
    EXPECT_GT(scene.table[0].PosX, x);
}

}  // namespace
}  // namespace vandro

namespace vandro {
namespace {

using testing::Find;
using testing::TextOf;
using testing::UpArrowOf;

TEST_F(WindowTest, ClickOnAPersonInTheArenaSelectsItInTheOpenEditor) {
    TFmVandro& w = Open(SceneFile("three.per", 3).string());
    Frame();
    Find<QPushButton>(w, "RunProg")->click();
    Frame();
    const QPoint person2 = w.View().CachedPoint(2);
    QTest::mouseClick(Find<QWidget>(w, "Canvas"), Qt::LeftButton, Qt::NoModifier,
                      person2 + QPoint(3, -2));
    EXPECT_EQ(w.Editor().CurrentPerson(), 0);  // the editor is closed: a click selects nobody

    Find<QPushButton>(w, "EditParams")->click();
    QTest::mouseClick(Find<QWidget>(w, "Canvas"), Qt::LeftButton, Qt::NoModifier,
                      person2 + QPoint(3, -2));
    EXPECT_EQ(w.Editor().CurrentPerson(), 2);
    EXPECT_EQ(Find<SpinEdit>(w.Editor(), "SetPersonNum")->Text(), "2");
    QTest::mouseClick(Find<QWidget>(w, "Canvas"), Qt::LeftButton, Qt::NoModifier,
                      QPoint(1000, 790));  // nobody there
    EXPECT_EQ(w.Editor().CurrentPerson(), 2);
}

}  // namespace
}  // namespace vandro

namespace vandro {
namespace {

using testing::Find;
using testing::TextOf;
using testing::UpArrowOf;

// Replaces the text of a box as a user typing would.
void TypeInto(SpinEdit& box, const QString& text) {
    TextOf(box)->setFocus(Qt::MouseFocusReason);
    TextOf(box)->selectAll();
    QTest::keyClicks(TextOf(box), text);
}

TEST_F(WindowTest, ValueTypedOutsideItsRangeIsLimitedBeforeACommandOrAnotherBox) {
    TFmVandro& w = Open();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    Frame();
    Find<QPushButton>(w, "EditParams")->click();
    vandro::ParamEditPanel& panel = w.Editor();

    TypeInto(*Find<SpinEdit>(panel, "SpinEdit1"), "-9999");
    EXPECT_EQ(scene.table[0].InitX, -9999.0f);  // as typed, while typing
    QTest::mouseClick(UpArrowOf(*Find<SpinEdit>(panel, "SpinEdit2")), Qt::LeftButton);
    EXPECT_EQ(scene.table[0].InitX, -500.0f);
    EXPECT_EQ(scene.table[0].InitY, 105.0f);

    TypeInto(*Find<SpinEdit>(panel, "SpinEdit2"), "7777");
    chooser.saveAnswers.push_back((folder / "limited.per").string());
    QTest::mouseClick(Find<QPushButton>(w, "SaveData"), Qt::LeftButton);
    PersonTable saved{};
    ASSERT_TRUE(ReadParameterFile(folder / "limited.per", saved).Loaded());
    EXPECT_EQ(saved[0].InitY, 500.0f);

    TypeInto(*Find<SpinEdit>(panel, "SpinEdit3"), "999");
    QTest::keyClick(&w, Qt::Key_R);  // RUN by its key: the box is left first
    EXPECT_EQ(scene.table[0].InitDir, static_cast<float>(180 * 0.017453292519943295));
    EXPECT_EQ(w.Loop().State(), RunState::Running);
}

}  // namespace
}  // namespace vandro

namespace vandro {
namespace {

using testing::Find;
using testing::TextOf;
using testing::UpArrowOf;

TEST_F(WindowTest, SpaceTogglesPauseEvenWhenAnotherButtonHasTheFocus) {
    TFmVandro& w = Open();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    Frame();
    Find<QPushButton>(w, "RunProg")->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(&w, Qt::Key_Space);
    EXPECT_TRUE(w.Loop().Paused());
    EXPECT_EQ(Find<QPushButton>(w, "PauseToggle")->text(), "CONTINUE");
    EXPECT_EQ(w.Loop().State(), RunState::Stopped);  // RUN was not pressed
}

}  // namespace
}  // namespace vandro

namespace vandro {
namespace {

using testing::Find;
using testing::TextOf;
using testing::UpArrowOf;

TEST_F(WindowTest, NoteFileInAOneByteCodePageComesBackByteForByte) {
    // Not UTF-8, with a no-break space (0xA0) and a lone carriage return.
    const std::string latin1 =
        "Gr\xfc\xdf"
        "e \xe0\xa0tous\nsecond\rline\n";
    {
        std::ofstream out(folder / "Editing.txt", std::ios::binary);
        out << latin1;
    }
    TFmVandro& w = Open();
    const auto* memo2 = Find<QPlainTextEdit>(w, "Memo2");
    EXPECT_EQ(memo2->document()->blockCount(), 3);
    EXPECT_EQ(memo2->document()->firstBlock().text(), QString::fromLatin1("Gr\xfc\xdf"
                                                                          "e \xe0\xa0tous"));
    Frame();
    Find<QPushButton>(w, "EditParams")->click();
    Find<QPushButton>(w, "EditParams")->click();  // END EDIT writes the notes back
    EXPECT_EQ(FileText(folder / "Editing.txt"), latin1);
}

// A note file that is not a small regular file: each could hang or flood a start-up that read
// it blindly.
struct HostileNote {
    const char* name;
    const char* note;  ///< the note file made hostile
    void (*make)(const fs::path& file);
    const char* error;       ///< what start-up shows
    const char* writeError;  ///< what writing the memo back shows; the file is kept
};

const HostileNote kHostileNotes[] = {
    {"Fifo", "Editing.txt", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
     "Cannot open file Editing.txt: not a regular file",
     "Cannot create file Editing.txt: the file there could not be read and is kept as it is"},
    {"LinkToDevZero", "buttons.txt", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
     "Cannot open file buttons.txt: not a regular file",
     "Cannot create file buttons.txt: the file there could not be read and is kept as it is"},
    {"OverTheLimit", "Editing.txt",
     [](const fs::path& f) {
         std::ofstream(f, std::ios::binary) << std::string(kMaxNoteFileBytes + 1, 'n');
     },
     "Cannot open file Editing.txt: larger than 1 MiB",
     "Cannot create file Editing.txt: the file there is larger than 1 MiB and is kept as it is"},
    {"Folder", "buttons.txt", [](const fs::path& f) { fs::create_directory(f); },
     "Cannot open file buttons.txt: not a regular file",
     "Cannot create file buttons.txt: the file there could not be read and is kept as it is"},
};

class HostileNoteTest : public WindowTest, public ::testing::WithParamInterface<HostileNote> {};

TEST_P(HostileNoteTest, IsReportedStartUpGoesOnAndItIsNotWrittenOver) {
    const HostileNote& c = GetParam();
    fs::remove(folder / c.note);
    c.make(folder / c.note);
    TFmVandro& w = Open();
    ASSERT_EQ(errors.shown.size(), 1u);
    EXPECT_EQ(errors.shown[0], c.error);
    const bool help = std::string(c.note) == kHelpFileName;
    const auto* memo1 = Find<QPlainTextEdit>(w, "Memo1");
    const auto* memo2 = Find<QPlainTextEdit>(w, "Memo2");
    EXPECT_TRUE((help ? memo1 : memo2)->toPlainText().isEmpty());
    EXPECT_EQ((help ? memo2 : memo1)->toPlainText(), help ? "notes line" : "help line");
    EXPECT_TRUE(memo1->isHidden());  // the rest of the start-up ran
    Frame();
    EXPECT_EQ(chooser.openRequests.size(), 1u);  // and so does the frame loop

    // Writing the empty memo back would put nothing in place of what nobody read.
    const fs::path file = folder / c.note;
    const fs::file_status before = fs::symlink_status(file);
    const char* button = help ? "HelpButt" : "EditParams";
    Find<QPushButton>(w, button)->click();
    Find<QPushButton>(w, button)->click();
    ASSERT_EQ(errors.shown.size(), 2u);
    EXPECT_EQ(errors.shown[1], c.writeError);
    EXPECT_EQ(fs::symlink_status(file).type(), before.type());
}

INSTANTIATE_TEST_SUITE_P(NoteFiles, HostileNoteTest, ::testing::ValuesIn(kHostileNotes),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(WindowTest, HelpOfOneLongLineIsShownWithoutBreakingItsWord) {
    // Breaking this word at the memo's width took half a minute, in which the window froze.
    WriteNoteFile(folder, kHelpFileName, std::string(300000, 'w'));
    TFmVandro& w = Open();
    Find<QPushButton>(w, "HelpButt")->click();
    auto* memo1 = Find<QPlainTextEdit>(w, "Memo1");
    QApplication::processEvents();
    const QTextBlock line = memo1->document()->firstBlock();
    EXPECT_EQ(line.length(), 300001);  // the text and its block's end
    ASSERT_NE(line.layout(), nullptr);
    EXPECT_EQ(line.layout()->lineCount(), 1);
    // Words are still wrapped at the memo's width.
    memo1->setPlainText(QStringLiteral("a few words ").repeated(20));
    QApplication::processEvents();
    EXPECT_GT(memo1->document()->firstBlock().layout()->lineCount(), 1);
}

TEST_F(WindowTest, NotesTooLargeToReadAreNotReplacedByTheEmptyMemo) {
    const std::string big(kMaxNoteFileBytes + 1, 'n');
    std::ofstream(folder / "Editing.txt", std::ios::binary) << big;
    TFmVandro& w = Open();
    Frame();
    errors.shown.clear();
    Find<QPushButton>(w, "EditParams")->click();
    Find<QPushButton>(w, "EditParams")->click();  // END EDIT would write the empty memo back
    ASSERT_EQ(errors.shown.size(), 1u);
    EXPECT_EQ(errors.shown[0],
              "Cannot create file Editing.txt: the file there is larger than 1 MiB and is kept "
              "as it is");
    EXPECT_EQ(FileText(folder / "Editing.txt"), big);
}

}  // namespace
}  // namespace vandro

namespace vandro {
namespace {

using testing::DecodeVideo;
using testing::Find;
using testing::TextOf;
using testing::UpArrowOf;

// REC asks for a file, then records the set-up and every frame drawn; the run's stop ends it,
// and the file holds exactly those pictures.
TEST_F(WindowTest, RecordingEndsWhenTheRunStopsWithAFileThatDecodes) {
    TFmVandro& w = Open(SceneFile("three.per", 3).string());
    Frame();
    Find<QPushButton>(w, "SetTrails")->click();
    Find<QPushButton>(w, "RunProg")->click();
    chooser.saveAnswers.push_back((folder / "run.gif").string());
    QPushButton* rec = Find<QPushButton>(w, "RecordVideo");
    EXPECT_EQ(rec->text(), "REC");
    EXPECT_NE(rec->toolTip().indexOf("V"), -1);
    rec->click();
    ASSERT_EQ(chooser.saveRequests.size(), 1u);
    EXPECT_EQ(chooser.saveRequests[0].filter, kSaveVideoFilter);
    EXPECT_TRUE(rec->isChecked());
    std::vector<QImage> drawn = {w.View().Image().copy()};
    for (int f = 0; f < 10; ++f) {
        Frame();
        drawn.push_back(w.View().Image().copy());
    }
    EXPECT_EQ(w.StatusText(), "Recording run.gif: 11 frames");

    Find<QPushButton>(w, "EditParams")->click();  // the editor does not stop the run ...
    Frame();
    drawn.push_back(w.View().Image().copy());
    Find<QPushButton>(w, "EditParams")->click();  // ... END EDIT does
    QCoreApplication::processEvents();
    EXPECT_FALSE(rec->isChecked());
    const QString path = QString::fromStdString((folder / "run.gif").string());
    EXPECT_EQ(w.StatusText(), QStringLiteral("Recorded 12 frames to %1").arg(path));

    std::vector<std::int64_t> differing;
    const testing::DecodedVideo video =
        DecodeVideo(folder / "run.gif", [&](int k, const QImage& got) {
            differing.push_back(testing::DifferingPixels(got, drawn[static_cast<std::size_t>(k)]));
        });
    EXPECT_EQ(video.size, w.View().Image().size());
    EXPECT_EQ(differing, std::vector<std::int64_t>(drawn.size(), 0));
}

// RUN during a recording starts the run again and the recording goes on; a pause records
// nothing; REC, or its key, ends it; an MP4 drops an odd last row or column.
TEST_F(WindowTest, RunKeepsTheRecordingGoingAndRecEndsIt) {
    TFmVandro& w = Open(SceneFile("three.per", 3).string());
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    Frame();
    chooser.saveAnswers.push_back((folder / "run.mp4").string());
    QTest::keyClick(&w, Qt::Key_V);  // stopped: the picture as it stands is the first frame
    Find<QPushButton>(w, "RunProg")->click();
    QCoreApplication::processEvents();
    for (int f = 0; f < 5; ++f) Frame();
    Find<QPushButton>(w, "PauseToggle")->click();
    for (int f = 0; f < 5; ++f) Frame();
    Find<QPushButton>(w, "PauseToggle")->click();
    Find<QPushButton>(w, "RunProg")->click();
    for (int f = 0; f < 3; ++f) Frame();
    EXPECT_TRUE(Find<QPushButton>(w, "RecordVideo")->isChecked());
    QTest::keyClick(&w, Qt::Key_V);
    EXPECT_FALSE(Find<QPushButton>(w, "RecordVideo")->isChecked());
    EXPECT_NE(w.StatusText().indexOf("Recorded 11 frames to"), -1) << w.StatusText().toStdString();

    const testing::DecodedVideo video = DecodeVideo(folder / "run.mp4");
    EXPECT_EQ(video.frameTimes.size(), 11u);  // 1 + set-up + 5 + set-up + 3
    EXPECT_EQ(video.size, EncodableFrameSize(VideoFormat::Mp4, w.View().Image().size()));
    EXPECT_DOUBLE_EQ(video.declaredRate, 30.0);
}

TEST_F(WindowTest, RecordingGoingWhenTheWindowGoesIsFinished) {
    TFmVandro& w = Open();
    Frame();
    Find<QPushButton>(w, "RunProg")->click();
    chooser.saveAnswers.push_back((folder / "end.gif").string());
    Find<QPushButton>(w, "RecordVideo")->click();
    for (int f = 0; f < 4; ++f) Frame();
    window.reset();  // as at the program's end
    EXPECT_EQ(DecodeVideo(folder / "end.gif").frameTimes.size(), 5u);
}

TEST_F(WindowTest, RecWithACancelOrABadNameRecordsNothing) {
    TFmVandro& w = Open();
    Frame();
    QPushButton* rec = Find<QPushButton>(w, "RecordVideo");
    rec->click();  // the dialog is cancelled
    EXPECT_FALSE(rec->isChecked());
    chooser.saveAnswers.push_back((folder / "run.avi").string());
    rec->click();
    EXPECT_FALSE(rec->isChecked());
    EXPECT_EQ(w.StatusText(),
              "run.avi: not a video name: the name must end in .mp4 or .gif; nothing is recorded");
    chooser.saveAnswers.push_back((folder / "none" / "run.gif").string());
    rec->click();
    EXPECT_EQ(w.StatusText(),
              "run.gif: cannot create the file (No such file or directory); nothing is recorded");
    EXPECT_FALSE(rec->isChecked());
    EXPECT_EQ(chooser.saveRequests.back().fileName, (folder / "run.avi").string());
    EXPECT_FALSE(fs::exists(folder / "run.avi"));
}

// Counts the events of one type a widget gets.
class EventCounter : public QObject {
  public:
    EventCounter(QWidget& widget, QEvent::Type type) : type_(type) {
        widget.installEventFilter(this);
    }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == type_ ? 1 : 0;
        return false;
    }

  private:
    QEvent::Type type_;
};

// The walkers pass under the button column, the name label and the editor; what they change
// there is hidden, and the controls are not painted again for it: each hides all of the
// picture under it.
TEST_F(WindowTest, APictureChangeUnderTheControlsPaintsOnlyWhatShows) {
    TFmVandro& w = Open();
    Frame();
    Find<QPushButton>(w, "EditParams")->click();
    auto* canvas = Find<ArenaCanvas>(w, "Canvas");
    QTest::qWait(50);  // the platform paints on its next update
    const QRect help = Find<QPushButton>(w, "HelpButt")->geometry();
    const QRect label = Find<QLabel>(w, "Label4")->geometry();
    const QRect editor = w.Editor().geometry();
    EventCounter helpPaints(*Find<QPushButton>(w, "HelpButt"), QEvent::Paint),
        labelPaints(*Find<QLabel>(w, "Label4"), QEvent::Paint),
        editorPaints(w.Editor(), QEvent::Paint), canvasPaints(*canvas, QEvent::Paint);

    canvas->update(QRegion(help) + QRegion(label) + QRegion(editor.adjusted(10, 10, -10, -10)));
    QTest::qWait(50);
    EXPECT_EQ(helpPaints.count + labelPaints.count + editorPaints.count, 0);
    EXPECT_EQ(canvasPaints.count, 0);

    // Beside them the picture is painted, and the controls still are not.
    canvas->update(QRegion(QRect(900, 600, 16, 16)) + QRegion(help.adjusted(-16, 0, 0, 0)));
    QTest::qWait(50);
    EXPECT_GT(canvasPaints.count, 0);
    EXPECT_EQ(helpPaints.count, 0);
}

// While the newest frame is shown the timeline's knob stays at the slider's end as the run
// goes: the slider is not painted again for it, only when the knob moves.
TEST_F(WindowTest, TheTimelineSliderIsPaintedOnlyWhenItsKnobMoves) {
    TFmVandro& w = Open(SceneFile("three.per", 3).string());
    Frame();
    Find<QPushButton>(w, "RunProg")->click();
    auto* slider = Find<QSlider>(w, "TimelineSlider");
    for (int f = 0; f < 12; ++f) Frame();  // past frame 10, the text's widening
    QTest::qWait(50);
    EventCounter paints(*slider, QEvent::Paint);
    for (int f = 0; f < 20; ++f) {
        Frame();
        QTest::qWait(5);
    }
    EXPECT_EQ(slider->value(), slider->maximum());
    EXPECT_EQ(paints.count, 0);
    slider->setValue(2);  // the knob moves to an early frame
    QTest::qWait(50);
    EXPECT_GT(paints.count, 0);
}

TEST_F(WindowTest, TheStatusLineShowsThePersonsAndWhileRunningTheFrameRate) {
    TFmVandro& w = Open(SceneFile("three.per", 3).string());
    Frame();
    const QString persons = QStringLiteral("3 of 256 persons in use");
    EXPECT_EQ(w.SceneStatusText().toStdString(), persons.toStdString());
    Find<QPushButton>(w, "RunProg")->click();
    // The count runs from the first step; 30 steps of 1/30 s each fall 10 ns short of a second.
    for (int f = 0; f < 31; ++f) Frame();
    EXPECT_EQ(w.SceneStatusText().toStdString(), persons.toStdString());
    Frame();
    EXPECT_EQ(w.SceneStatusText().toStdString(), persons.toStdString() + ", 30.0 frames a second");
    // Frames that come late: 20 a second.
    for (int f = 0; f < 21; ++f) {
        clock.Advance(kFrameNanoseconds / 2);
        Frame();
    }
    EXPECT_EQ(w.SceneStatusText().toStdString(), persons.toStdString() + ", 20.0 frames a second");
    Find<QPushButton>(w, "PauseToggle")->click();
    EXPECT_EQ(w.SceneStatusText().toStdString(), persons.toStdString());
    for (int f = 0; f < 40; ++f) {
        Frame();
        Find<QPushButton>(w, "StepFrame")->click();  // no run's frames
    }
    EXPECT_EQ(w.SceneStatusText().toStdString(), persons.toStdString());
}

// A scene with an exit: its persons in the scene and out, counted at every frame, a run's and
// a STEP's alike.
TEST_F(WindowTest, TheStatusLineCountsThePersonsInTheSceneAndOutOfASceneWithAnExit) {
    PersonTable table = testing::UnusedTable();
    testing::PlaceWalker(table, 0, 380.0f, 0.0f, 0.0f, 480.0f, 0.0f);
    testing::PlaceObstacle(table, 1, -200.0f, -200.0f);
    SceneLayout layout;
    layout.exits.push_back(Exit{{{400, -50}, {500, -50}, {500, 50}, {400, 50}}});
    const fs::path path = folder / "exit.vsc";
    ASSERT_EQ(SaveSceneFile(path.string(), table, SceneOptions{}, layout), SaveStatus::Saved);
    TFmVandro& w = Open(path.string());
    Frame();
    const std::string before = "2 of 256 persons in use, 1 in the scene, 0 out";
    // The person out is in use no more; the obstacle is.
    const std::string after = "1 of 256 persons in use, 0 in the scene, 1 out";
    EXPECT_EQ(w.SceneStatusText().toStdString(), before);
    Find<QPushButton>(w, "RunProg")->click();
    for (int f = 0; f < 60 && scene.flow.exited.empty(); ++f) Frame();
    ASSERT_EQ(scene.flow.exited.size(), 1u);
    EXPECT_EQ(w.SceneStatusText().toStdString(), after);

    Find<QPushButton>(w, "PauseToggle")->click();
    Find<QPushButton>(w, "RunProg")->click();  // set up again, and waiting: back in
    EXPECT_EQ(w.SceneStatusText().toStdString(), before);
    for (int f = 0; f < 60 && scene.flow.exited.empty(); ++f) {
        Find<QPushButton>(w, "StepFrame")->click();
        Frame();
    }
    ASSERT_EQ(scene.flow.exited.size(), 1u);
    EXPECT_EQ(w.SceneStatusText().toStdString(), after);
}

TEST(FrameRateMeter, CountsTheStepsOfEachWholeSecondFromOneStepToAnother) {
    constexpr std::int64_t kSecond = 1'000'000'000;
    FrameRateMeter meter;
    EXPECT_EQ(meter.Stepped(5 * kSecond), std::nullopt);  // the count starts here
    for (int f = 1; f < 10; ++f)
        EXPECT_EQ(meter.Stepped(5 * kSecond + f * kSecond / 10), std::nullopt);
    EXPECT_EQ(meter.Stepped(6 * kSecond), 10.0);
    EXPECT_EQ(meter.Stepped(8 * kSecond), 0.5);  // one step two seconds later
    meter.Reset();
    EXPECT_EQ(meter.Stepped(20 * kSecond), std::nullopt);
    EXPECT_EQ(meter.Stepped(21 * kSecond), 1.0);
}

// The timeline's part changes every frame: once it is wide enough, a new text of no greater
// width lays nothing out anew.
TEST(StatusLineParts, ARunningTextLaysTheLineOutOnlyWhenItGrows) {
    QStatusBar bar;
    StatusLine status(bar, QStringLiteral("notes"));
    bar.show();
    status.ShowTimeline(QStringLiteral("Frame 100, history back to frame 0 (3 s)"));
    QCoreApplication::processEvents();
    EventCounter requests(bar, QEvent::LayoutRequest);
    for (int frame = 101; frame < 130; ++frame) {
        status.ShowTimeline(QStringLiteral("Frame %1, history back to frame 0 (3 s)").arg(frame));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(requests.count, 0);
    EXPECT_EQ(status.TimelineText(), "Frame 129, history back to frame 0 (3 s)");
    status.ShowTimeline(QStringLiteral("Frame 100000, history back to frame 99000 (1200 s)"));
    QCoreApplication::processEvents();
    EXPECT_EQ(requests.count, 1);
}

// A text is measured anew only when more than its digits changed; the part is always as wide
// as its widest text so far.
TEST(StatusLineParts, ARunningPartIsAlwaysWideEnoughForItsText) {
    QStatusBar bar;
    StatusLine status(bar, QStringLiteral("notes"));
    bar.show();
    auto* label = bar.findChild<QLabel*>(QStringLiteral("TimelineText"));
    ASSERT_NE(label, nullptr);
    int widest = 0;
    for (const char* text : {"Frame 11, back 1", "Frame 88, back 8", "Frame 11, WWWW 1",
                             "Frame 111, back 1", "Frame 9, back 9", "Frame 1"}) {
        status.ShowTimeline(QString::fromUtf8(text));
        widest = std::max(widest, label->fontMetrics().horizontalAdvance(QString::fromUtf8(text)));
        EXPECT_GE(label->width(), widest) << text;
        EXPECT_EQ(status.TimelineText(), text);
    }
}

// A running part paints its new text itself: the bar behind it, message and all, is not
// painted again, and the line looks as it did when the bar painted behind the text.
TEST(StatusLineParts, ANewRunningTextPaintsItsPartAloneAndLooksTheSame) {
    QMainWindow window;
    QPalette grey = window.palette();
    grey.setColor(QPalette::Window, QColor(160, 160, 164));
    window.setPalette(grey);
    StatusLine status(*window.statusBar(), QStringLiteral("notes"));
    status.Show(QStringLiteral("Loaded crowd.per"));
    status.ShowScene(256, 256, std::nullopt, 30.0);
    status.ShowTimeline(QStringLiteral("Frame 100, history back to frame 0 (3 s)"));
    window.resize(900, 200);
    window.show();
    QCoreApplication::processEvents();
    QStatusBar& bar = *window.statusBar();
    EventCounter barPaints(bar, QEvent::Paint);
    for (int frame = 101; frame < 110; ++frame) {
        status.ShowTimeline(QStringLiteral("Frame %1, history back to frame 0 (3 s)").arg(frame));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(barPaints.count, 0);

    const QImage opaque = bar.grab().toImage();
    for (const char* part : {"SceneStatus", "TimelineText"}) {
        bar.findChild<QLabel*>(QString::fromLatin1(part))->setAutoFillBackground(false);
    }
    EXPECT_EQ(opaque, bar.grab().toImage());
}

// A running part may draw its texts without the font's shaping, and only where that looks the
// same: in every font the window may take, each text is drawn as a label that shapes it draws it.
TEST(StatusLineParts, ARunningPartDrawsItsTextsAsALabelThatShapesThemDoes) {
    const QString texts[] = {
        TimelineText(1234, 5678, 90),
        TimelineText(36000, 36000, 0),
        SceneStatusText(256, 256, std::nullopt, 29.9),
        SceneStatusText(1, 1, std::nullopt, std::nullopt),
        SceneStatusText(40000, 38117, FlowCounts{38000, 117}, 30.0),
    };
    for (const char* family : {"Liberation Sans", "DejaVu Sans"}) {
        QStatusBar bar;
        QFont font(QString::fromLatin1(family));
        font.setPixelSize(11);
        bar.setFont(font);
        StatusLine status(bar, QStringLiteral("notes"));
        bar.show();
        auto* part = bar.findChild<QLabel*>(QStringLiteral("TimelineText"));
        ASSERT_NE(part, nullptr);
        for (const QString& text : texts) {
            status.ShowTimeline(text);
            QLabel shaping(text);
            shaping.setFont(font);
            shaping.setAlignment(part->alignment());
            shaping.setAutoFillBackground(true);
            shaping.resize(part->size());
            EXPECT_TRUE(part->grab().toImage() == shaping.grab().toImage())
                << family << ": " << text.toStdString();
        }
    }
}

}  // namespace
}  // namespace vandro
