/*
 * Makes edits in the editor panel through its boxes, buttons and drag calls, then undoes and
 * redoes them with the keyboard. Whole copies of the person table taken before and after an edit
 * are compared with the scene, and the history's count tells how many steps the edit made. Each
 * test starts from a loaded table with person 1 shown, a state that already includes the values
 * written back by showing that person. The last test is about the tooltips of the rows, which also
 * name the undo keys.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <cmath>
#include <functional>

#include "panel_fixture.h"
#include "platform/up_down.h"
#include "tests/support/control_parts.h"
#include "ui/editor/copy_setup.h"
#include "ui/editor/param_edit_panel.h"
#include "ui/editor/row_label_image.h"

namespace vandro {
namespace {

using testing::Find;
using testing::UpArrowOf;

// The editor after a load, showing person 1.
class PanelUndoTest : public testing::ParamEditPanelTest {
  protected:
    // Loading shows person 0, and the move to person 1 changes the first box from "-450" to "10".
    // That change writes the rounded 10 over the stored 10.4, so the tests begin with an InitX of
    // exactly 10.
    PanelUndoTest() {
        panel.AnswerTableLoaded();
        panel.SelectPerson(1);
    }

    // Keys go where the user's focus is, as from the keyboard.
    void Press(QKeyCombination keys) {
        // Without a focused widget the keys go to the panel itself, so the undo keys can still be
        // sent when no box has the focus.
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target != nullptr ? target : &panel, keys.key(), keys.keyboardModifiers());
    }
    void Undo() { Press(Qt::ControlModifier | Qt::Key_Z); }
    void RedoWithShiftZ() { Press(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z); }
    void RedoWithY() { Press(Qt::ControlModifier | Qt::Key_Y); }

    void SetCopyRange(const char* first, const char* last) {
        TypeInto(*Find<SpinEdit>(panel, "StartCopy"), first);
        TypeInto(*Find<SpinEdit>(panel, "EndCopy"), last);
    }
    // Counts the steps that can be undone; tests compare it before and after an edit.
    int Steps() { return panel.History().UndoCount(); }
};

struct EditCase {
    const char* name;
    std::function<void()> edit;
};

TEST_F(PanelUndoTest, EachKindOfEditIsOneStepThatUndoesAndRedoesByteForByte) {
    // The cases run in this order on one table, each starting from the redone result of the one
    // before. CLEAR ABOVE, for example, still finds person 2 in use above person 1.
    const EditCase cases[] = {
        {"a typed value", [this] { TypeInto(Box(9), "37"); }},
        {"an up-down click", [this] { Click(UpArrowOf(*Find<UpDown>(panel, "SeekUpDown"))); }},
        {"CLEAR ABOVE", [this] { Click(Find<QPushButton>(panel, "ClearAll")); }},
        {"a copy",
         [this] {
             Click(Find<QPushButton>(panel, "SetAll"));
             // This first click opens the copy panel; the second one, after the range is typed,
             // carries out the copy.
             Click(Find<QPushButton>(panel, "CopyExec"));
             Click(Find<QCheckBox>(panel, "SetRandom"));
             SetCopyRange("3", "6");
             Click(Find<QPushButton>(panel, "CopyExec"));
         }},
        {"a drag of two moves",
         [this] {
             // The two moves together have to raise the step count by one, so the second has to
             // join the step of the first.
             panel.DragStartTo(40.4, -60.6, true, 1);
             panel.DragStartTo(55.0, -70.0, true, 1);
         }},
    };
    // Headings the editor does not show, which CLEAR ABOVE clears all the same.
    for (int i = 0; i < 3; ++i) scene.table[i].Heading = 0.5f + static_cast<float>(i);
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PersonTable before = scene.table;
        const int steps = Steps();
        c.edit();
        const PersonTable after = scene.table;
        // An edit that changed nothing would pass the undo check below without testing it, so the
        // case stops here.
        ASSERT_FALSE(TableIs(before));
        EXPECT_EQ(Steps(), steps + 1);
        Undo();
        EXPECT_TRUE(TableIs(before));
        RedoWithShiftZ();
        EXPECT_TRUE(TableIs(after));
        // The second undo is there so that the other redo key combination has something to redo.
        Undo();
        RedoWithY();
        EXPECT_TRUE(TableIs(after));
    }
}

TEST_F(PanelUndoTest, KeystrokesInOneBoxAreOneStepUntilAnotherFieldIsEdited) {
    const PersonTable before = scene.table;
    TypeInto(Box(1), "-9999");  // five keystrokes, stored as typed
    Leave();                    // and limited to -500 on leaving
    EXPECT_EQ(scene.table[1].InitX, -500.0f);
    EXPECT_EQ(Steps(), 1);
    TypeInto(Box(2), "7");
    TypeInto(Box(1), "8");
    // The limiting on leaving joined the first step. Typing in box 2 ended that step, so the
    // return to box 1 opens a new one: 1 + 1 + 1 = 3.
    EXPECT_EQ(Steps(), 3);
    Undo();
    Undo();
    Undo();
    EXPECT_TRUE(TableIs(before));
    EXPECT_EQ(Box(1).Text(), "10");
}

TEST_F(PanelUndoTest, TypingTheOldValueBackLeavesNoStep) {
    TypeInto(Box(1), "10");  // "1" is stored, then "10", which the record held
    // A step whose end equals its start is dropped. The count of 0 also shows that the values
    // written back while the fixture selected persons make no steps.
    EXPECT_EQ(Steps(), 0);
}

TEST_F(PanelUndoTest, UndoShowsThePersonItChangedAsStoredWithoutWritingBack) {
    panel.SelectPerson(2);  // "10" shown for 10.2, which is stored back as 10
    scene.table[1].InitX = 10.4f;
    panel.SelectPerson(1);  // the box still reads "10": 10.4 stays
    const PersonTable before = scene.table;
    TypeInto(Box(1), "25");
    panel.SelectPerson(0);
    // Person 0 is shown at this point, so the undo has to change the person as well as the value.
    // The first box goes from "-450" to "10", a change that in an ordinary selection would write
    // 10 over the 10.4.
    Undo();
    EXPECT_EQ(panel.CurrentPerson(), 1);
    EXPECT_EQ(Find<SpinEdit>(panel, "SetPersonNum")->Text(), "1");
    EXPECT_EQ(Box(1).Text(), "10");
    EXPECT_EQ(scene.table[1].InitX, 10.4f);
    EXPECT_TRUE(TableIs(before));
}

TEST_F(PanelUndoTest, UndoLeavesWhatTheRunChangedMeanwhile) {
    TypeInto(Box(17), "123");     // DestX
    scene.table[1].PosX = 77.0f;  // the run moves the person on
    scene.table[1].SeekProx.In = 5.0f;
    // Undo puts back the field that the step changed, DestX, and not the whole record; otherwise
    // the position and the loop input set above would be lost.
    Undo();
    EXPECT_EQ(scene.table[1].DestX, 450.0f);
    EXPECT_EQ(scene.table[1].PosX, 77.0f);
    EXPECT_EQ(scene.table[1].SeekProx.In, 5.0f);
}

TEST_F(PanelUndoTest, ALoadForgetsEveryStep) {
    TypeInto(Box(1), "5");
    ASSERT_TRUE(panel.History().CanUndo());
    panel.AnswerTableLoaded();
    EXPECT_FALSE(panel.History().CanUndo());
    const PersonTable loaded = scene.table;
    // With the history empty the keys have to leave the loaded table as it is.
    Undo();
    EXPECT_TRUE(TableIs(loaded));
}

TEST_F(PanelUndoTest, UndoKeysDoNothingWhileThePanelIsHidden) {
    TypeInto(Box(1), "5");
    // Closing hides the panel but keeps the step in its history, so the keys would have something
    // to undo if they were still obeyed.
    panel.Close();
    Undo();
    EXPECT_EQ(scene.table[1].InitX, 5.0f);
}

TEST_F(PanelUndoTest, CopyOverTheShownPersonShowsItsNewStartInTheBoxes) {
    Click(Find<QPushButton>(panel, "SetAll"));
    Click(Find<QPushButton>(panel, "CopyExec"));
    Click(Find<QCheckBox>(panel, "SetRandom"));
    // The range 0 to 3 includes person 1, the source of the copy, so the record on display changes
    // under the boxes.
    SetCopyRange("0", "3");
    Click(Find<QPushButton>(panel, "CopyExec"));
    const PersonRecord& shown = scene.table[1];
    ASSERT_NE(shown.InitX, 10.0f);  // Random Position moved the source itself
    EXPECT_EQ(Box(1).Text(), QString::number(std::lround(shown.InitX)));
    EXPECT_EQ(Box(2).Text(), QString::number(std::lround(shown.InitY)));
}

// Which unit each row's tooltip names: the row and a word of its unit.
struct RowUnit {
    int row;
    const char* unit;
};

TEST_F(PanelUndoTest, EveryRowLabelHasATooltipWithItsUnitAndTheUndoKeys) {
    const RowUnit units[] = {
        {0, "world units"}, {1, "world units"},  {2, "degrees"},      {3, "signal units 0 to 255"},
        {4, "a gain"},      {5, "signal units"}, {6, "a gain"},       {7, "signal units 0 to 255"},
        {8, "a gain"},      {9, "degrees"},      {10, "a gain"},      {11, "signal units 0 to 255"},
        {12, "a gain"},     {13, "degrees"},     {14, "a gain"},      {15, "Dest'n"},
        {16, "0 to 255"},   {17, "Inactive"},    {18, "world units"}, {19, "world units"},
    };
    auto* image = Find<RowLabelImage>(panel, "Image1");
    for (const RowUnit& u : units) {
        // Anywhere in the row's band of the picture.
        const QString tip = image->ToolTipAt(QPoint(30, u.row * 24 + (u.row % 2 == 0 ? 1 : 22)));
        // The expected words are escaped as HTML before the search, to match the text of the
        // tooltip.
        EXPECT_TRUE(tip.contains(QString::fromLatin1(u.unit).toHtmlEscaped())) << u.row;
        EXPECT_TRUE(tip.contains("Ctrl+Z")) << u.row;
        // A loop's reference and gain tell what the loop does, in the inspector's words.
        EXPECT_EQ(tip.contains("The avoid proximity loop: Senses"), u.row == 3 || u.row == 4)
            << u.row;
        const EditorRow& row = kEditorRows[static_cast<std::size_t>(u.row)];
        if (row.HasSpinEdit()) {
            EXPECT_EQ(Box(row.spinEdit).toolTip(), tip) << u.row;
        }
    }
    // Twenty rows of 24 pixels end at 480 and the picture is 481 pixels high, so y = 481 is the
    // first line outside it.
    EXPECT_TRUE(image->ToolTipAt(QPoint(30, 481)).isEmpty());  // below the picture

    // The picture answers the platform's tooltip request with the row under the mouse.
    QHelpEvent help(QEvent::ToolTip, QPoint(30, 5 * 24 + 10), image->mapToGlobal(QPoint(30, 130)));
    // The event is sent directly, so the test does not wait for the mouse to rest. Its y of 5 * 24
    // + 10 = 130 lies in row 5.
    QApplication::sendEvent(image, &help);
    EXPECT_EQ(QToolTip::text(), image->ToolTipAt(QPoint(30, 130)));
    // The tooltip is shared by the whole application and would otherwise stay up into the next
    // test.
    QToolTip::hideText();
}

}  // namespace
}  // namespace vandro
