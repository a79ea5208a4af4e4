// Editing a scene in the window: drags on the canvas, what the status line and the name label
// say, and when the edit history is forgotten.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <fstream>
#include <functional>

#include "platform/spin_edit.h"
#include "tests/support/find_control.h"
#include "ui/editor/param_edit_panel.h"
#include "window_fixture.h"

namespace vandro {
namespace {

namespace fs = std::filesystem;
using testing::Find;
using testing::WindowTest;

// Drives the real window through its named controls and checks what follows in the scene table,
// the arena's picture, the labels and the undo history. File dialogs are answered from the
// scripted chooser, so an answer is queued before the button that asks for it is clicked. A load
// takes effect in the frame after the click, which is why NewFile runs one, while the outcome of a
// save can be read at once. In both helpers nullopt stands for a cancelled dialog.
class EditingTest : public WindowTest {
  protected:
    // Two walkers right of the editor panel, where the user can reach them.
    fs::path VisibleScene() {
        PersonTable table = testing::UnusedTable();
        testing::PlaceWalker(table, 0, 200.0f, 100.0f, 0.0f, 300.0f, -250.0f);
        testing::PlaceWalker(table, 1, 300.0f, 200.0f, 0.0f, 400.0f, 300.0f);
        const fs::path path = folder / "visible.per";
        // An ASSERT here would not compile: gtest's fatal checks return void, and this function
        // returns a path.
        EXPECT_EQ(WriteParameterFile(path, table), SaveStatus::Saved);
        return path;
    }
    QWidget* Canvas() { return Find<QWidget>(*window, "Canvas"); }
    void NewFile(std::optional<std::string> answer) {
        chooser.openAnswers.push_back(std::move(answer));
        Find<QPushButton>(*window, "NewFile")->click();
        Frame();
    }
    void Save(std::optional<std::string> answer) {
        chooser.saveAnswers.push_back(std::move(answer));
        Find<QPushButton>(*window, "SaveData")->click();
    }
};

TEST_F(EditingTest, DraggingAPersonOnTheCanvasMovesItAndTheStoppedArenaShowsItThere) {
    TFmVandro& w = Open(VisibleScene().string());
    w.activateWindow();
    // Keyboard shortcuts in Qt depend on the active window, so the Ctrl+Z further down must not
    // race the activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    Frame();
    Find<QPushButton>(w, "EditParams")->click();
    const ArenaMapping& mapping = w.View().Mapping();
    const QPoint from = ScreenPoint(mapping, 200.0, 100.0);
    // While stopped the open editor shows every person where it stands, in its colour.
    EXPECT_EQ(w.View().Image().pixelColor(from + QPoint(kPersonHalfSize, 0)),
              kSeekDestinationColour);

    // The person is grabbed at its centre and let go 60 pixels right and 40 down, with a stop
    // between, so the drag consists of several moves.
    QTest::mousePress(Canvas(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(Canvas(), from + QPoint(20, 10));
    QTest::mouseMove(Canvas(), from + QPoint(60, 40));
    QTest::mouseRelease(Canvas(), Qt::LeftButton, Qt::NoModifier, from + QPoint(60, 40));

    const PersonRecord& moved = scene.table[0];
    // World y grows upwards, so a drag down the screen lowers InitY. The bounds are loose because
    // the distance in units depends on the mapping's scale: from (200, 100), more than 40 to the
    // right and more than 20 down.
    EXPECT_GT(moved.InitX, 240.0f);
    EXPECT_LT(moved.InitY, 80.0f);
    EXPECT_EQ(moved.InitX, std::nearbyint(moved.InitX));  // whole units
    EXPECT_EQ(moved.PosX, moved.InitX);
    EXPECT_EQ(moved.PosY, moved.InitY);
    EXPECT_EQ(Find<SpinEdit>(w.Editor(), "SpinEdit1")->Text(), QString::number(moved.InitX));
    const QPoint to = ScreenPoint(mapping, moved.PosX, moved.PosY);
    EXPECT_EQ(w.View().Image().pixelColor(to + QPoint(kPersonHalfSize, 0)), kSeekDestinationColour);
    // The place it left must be back to the background, which shows that the arena was redrawn and
    // not just painted over.
    EXPECT_EQ(w.View().Image().pixelColor(from + QPoint(kPersonHalfSize, 0)), kArenaColour);

    // Undone, the person stands where it stood, and the arena shows it there again.
    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
    // A single Ctrl+Z brings back exactly 200, so both moves and the release make up one undo
    // step.
    EXPECT_EQ(scene.table[0].PosX, 200.0f);
    EXPECT_EQ(w.View().Image().pixelColor(from + QPoint(kPersonHalfSize, 0)),
              kSeekDestinationColour);
}

struct StatusCase {
    const char* outcome;
    std::function<void()> act;
    QString shown;
};

TEST_F(EditingTest, StatusLineTellsWhatBecameOfEveryLoadAndSave) {
    // A directory with a parameter file's name exists but cannot be read as a file, which gives
    // the "unreadable" case.
    fs::create_directory(folder / "folder.per");
    {
        // The inner scope closes the stream, so all 100 bytes are on disk before the window loads
        // the file; the expected message quotes that size.
        std::ofstream out(folder / "short.per", std::ios::binary);
        out << std::string(100, 'x');
    }
    const std::string walkers = SceneFile("walkers.per", 2).string();
    TFmVandro& w = Open();
    const QString noFile = QStringLiteral("No file chosen: the default scene is used");
    // The cases share one window and their order counts: the first needs the load that is still
    // pending after Open, and "save cancelled" follows a successful save to show that its message
    // is cleared.
    const StatusCase cases[] = {
        {"first load cancelled", [&] { Frame(); }, noFile},
        {"loaded", [&] { NewFile(walkers); }, "Loaded walkers.per"},
        {"missing", [&] { NewFile((folder / "gone.per").string()); },
         "gone.per was not found; the default scene is used"},
        {"too short", [&] { NewFile((folder / "short.per").string()); },
         "short.per is too short to be a parameter file (100 bytes); the default scene is used"},
        {"unreadable", [&] { NewFile((folder / "folder.per").string()); },
         "folder.per could not be read; the default scene is used"},
        {"load cancelled", [&] { NewFile(std::nullopt); }, noFile},
        {"saved", [&] { Save((folder / "saved.per").string()); }, "Saved saved.per"},
        {"save cancelled", [&] { Save(std::nullopt); }, ""},
        {"save failed", [&] { Save((folder / "none" / "lost.per").string()); },
         "lost.per could not be created; nothing was saved"},
    };
    for (const StatusCase& c : cases) {
        c.act();
        EXPECT_EQ(w.StatusText(), c.shown) << c.outcome;
    }
}

TEST_F(EditingTest, NoteFilesMissingAreNamedUntilEachIsWritten) {
    fs::remove(folder / "buttons.txt");
    fs::remove(folder / "Editing.txt");
    TFmVandro& w = Open();
    Frame();  // the load's message does not replace the note files' part
    EXPECT_TRUE(w.NoteFilesText().startsWith("buttons.txt and Editing.txt not found"));
    // The text is checked only after both clicks, so the test does not settle which of them writes
    // buttons.txt.
    Find<QPushButton>(w, "HelpButt")->click();
    Find<QPushButton>(w, "HelpButt")->click();
    EXPECT_TRUE(w.NoteFilesText().startsWith("Editing.txt not found"));
    Find<QPushButton>(w, "EditParams")->click();
    Find<QPushButton>(w, "EditParams")->click();
    EXPECT_EQ(w.NoteFilesText(), "");
}

TEST_F(EditingTest, NameTooWideForTheLabelShowsFromItsFirstLetter) {
    TFmVandro& w = Open(SceneFile("obstacles.per", 1).string());
    auto* label = Find<QLabel>(w, "Label4");
    // A copy taken before the load, to show later that a wide name does not change the font.
    const QFont font = label->font();
    Frame();
    EXPECT_EQ(label->text(), "OBSTACLES");
    EXPECT_EQ(label->geometry(), QRect(0, 328, 81, 25));
    EXPECT_EQ(label->font(), font);
    EXPECT_TRUE(label->alignment() & Qt::AlignLeft);
    EXPECT_EQ(label->toolTip(), QString::fromStdString((folder / "obstacles.per").string()));

    // A one-letter name fits and is centred, so the alignment is chosen anew for each name and
    // does not stay left.
    NewFile(SceneFile("q.per", 1).string());
    EXPECT_EQ(label->text(), "Q");
    EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
}

TEST_F(EditingTest, NewFileAndASavedFileForgetTheEditHistory) {
    TFmVandro& w = Open();
    Frame();
    Find<QPushButton>(w, "EditParams")->click();
    // A reference to the editor's own history, so each check below sees its current state.
    const EditHistory& history = w.Editor().History();
    Find<SpinEdit>(w.Editor(), "SpinEdit1")->SetValue(12);  // as the arrows set it
    ASSERT_TRUE(history.CanUndo());
    Save(std::nullopt);
    EXPECT_TRUE(history.CanUndo());  // nothing saved: the edits can still be undone
    Save((folder / "kept.per").string());
    EXPECT_FALSE(history.CanUndo());

    // The save emptied the history, so a new edit is needed before NewFile can be seen to clear
    // it.
    Find<SpinEdit>(w.Editor(), "SpinEdit1")->SetValue(14);
    ASSERT_TRUE(history.CanUndo());
    // Clicked directly, without the helper's frame: the history must be gone at the click itself.
    Find<QPushButton>(w, "NewFile")->click();
    EXPECT_FALSE(history.CanUndo());
}

}  // namespace
}  // namespace vandro
