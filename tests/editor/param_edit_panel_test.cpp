/*
 * Drives the whole editor panel through its child controls, found by name, and checks both what
 * the controls show and what reaches the person table. Showing a person fills the boxes, and a box
 * whose text changes stores its value, so a mere selection can round or limit a stored field. Most
 * tests first report the table as loaded, which selects person 0, and then type, click or select.
 * The second fixture does the same for the copy set-up, where one button first opens the copy
 * panel and then carries out the copy.
 */
#include "ui/editor/param_edit_panel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "panel_fixture.h"
#include "platform/spin_edit.h"
#include "platform/up_down.h"
#include "tests/support/control_parts.h"
#include "tests/support/find_control.h"
#include "tests/support/table_builders.h"
#include "ui/editor/copy_setup.h"
#include "ui/editor/row_label_image.h"

namespace vandro {
namespace {

using testing::DownArrowOf;
using testing::Find;
using testing::TextOf;
using testing::UpArrowOf;

using testing::ParamEditPanelTest;

TEST_F(ParamEditPanelTest, StartsWithTheSelectorAtOneAndTheCopyPanelHidden) {
    EXPECT_EQ(panel.size(), QSize(353, 569));
    EXPECT_EQ(panel.palette().color(QPalette::Window), QColor(192, 220, 192));
    EXPECT_EQ(panel.frameShape(), QFrame::NoFrame);
    EXPECT_EQ(Find<SpinEdit>(panel, "SetPersonNum")->Text(), "1");
    EXPECT_EQ(Find<QLabel>(panel, "Label1")->text(), "PERSON ");
    EXPECT_TRUE(Find<QFrame>(panel, "CopyPanel")->isHidden());
    EXPECT_EQ(Find<QPushButton>(panel, "CopyExec")->text(), "SET UP COPY");
    // This is SeekDestin's own starting position and not a value read from a person, as no table
    // has been shown yet.
    EXPECT_EQ(Find<UpDown>(panel, "SeekDestin")->Position(), 1);
    EXPECT_TRUE(Find<RowLabelImage>(panel, "Image1")
                    ->Image()
                    .isNull());  // no labels before the first load step
    for (QCheckBox* box : CheckBoxes()) EXPECT_FALSE(box->isChecked());
}

TEST_F(ParamEditPanelTest, ControlsSitAtTheirPlacesInThePanel) {
    struct Place {
        QWidget* control;
        QRect rect;
    };
    // Rows lie 24 pixels apart, starting at 56. Row 15 is a mode row at 56 + 15 * 24 = 416 and
    // holds SeekEd, so box 16 belongs to row 16 at 440. Box 18 is row 19 at 512.
    const Place places[] = {
        {Find<SpinEdit>(panel, "SetPersonNum"), {64, 16, 65, 22}},
        {Find<RowLabelImage>(panel, "Image1"), {8, 56, 121, 481}},
        {&Box(1), {128, 56, 65, 22}},
        {&Box(15), {128, 392, 65, 22}},
        {&Box(16), {128, 440, 65, 22}},
        {&Box(18), {128, 512, 65, 22}},
        {Find<QLineEdit>(panel, "SeekEd"), {128, 416, 49, 21}},
        {Find<UpDown>(panel, "SeekUpDown"), {176, 416, 16, 24}},
        {Find<UpDown>(panel, "SeekDestin"), {176, 368, 16, 24}},
        {Find<QLineEdit>(panel, "ActEdit"), {128, 464, 49, 21}},
        {Find<UpDown>(panel, "ActInact"), {177, 464, 16, 24}},
        {Find<QCheckBox>(panel, "CheckBox1"), {200, 56, 17, 17}},
        {Find<QCheckBox>(panel, "CheckBox20"), {200, 512, 17, 17}},
        {Find<QPushButton>(panel, "SetNone"), {184, 8, 41, 17}},
        {Find<QPushButton>(panel, "SetAll"), {184, 32, 41, 17}},
        {Find<QPushButton>(panel, "ClearAll"), {240, 56, 97, 25}},
        {Find<QPushButton>(panel, "CopyExec"), {240, 88, 97, 25}},
        {Find<QFrame>(panel, "CopyPanel"), {224, 128, 129, 121}},
        {Find<QCheckBox>(panel, "SetRandom"), {8, 0, 105, 17}},
        {Find<QCheckBox>(panel, "SeqPers"), {8, 24, 105, 17}},
        {Find<SpinEdit>(panel, "StartCopy"), {48, 48, 65, 22}},
        {Find<SpinEdit>(panel, "EndCopy"), {48, 80, 65, 22}},
    };
    // A geometry counts from the corner of the parent, so the small offsets of SetRandom, SeqPers,
    // StartCopy and EndCopy are places inside CopyPanel.
    for (const Place& p : places)
        EXPECT_EQ(p.control->geometry(), p.rect) << p.control->metaObject()->className();
    // SeekDestin lies over row 13's box and must take its clicks
    EXPECT_EQ(panel.childAt(184, 372), UpArrowOf(*Find<UpDown>(panel, "SeekDestin")));
}

TEST_F(ParamEditPanelTest, TableLoadedSelectsPersonZeroDrawsTheLabelsAndShowsIt) {
    panel.AnswerTableLoaded();
    EXPECT_EQ(Find<SpinEdit>(panel, "SetPersonNum")->Text(), "0");
    EXPECT_EQ(panel.CurrentPerson(), 0);
    EXPECT_EQ(Box(1).Text(), "-450");
    EXPECT_EQ(Box(17).Text(), "450");
    EXPECT_EQ(Find<QLineEdit>(panel, "SeekEd")->text(), "Dest'n");
    EXPECT_EQ(Find<QLineEdit>(panel, "ActEdit")->text(), "Active");
    // The position is the activity plus one, so that Unused, which is -1, falls on 0 and Active on
    // 2.
    EXPECT_EQ(Find<UpDown>(panel, "ActInact")->Position(), 2);

    const QImage& labels = Find<RowLabelImage>(panel, "Image1")->Image();
    ASSERT_EQ(labels.size(), QSize(121, 481));
    EXPECT_EQ(labels.pixelColor(120, 480), QColor(Qt::white));
    for (int r = 0; r < kEditorRowCount; ++r) {
        bool inked = false;  // some dark pixel in the label's band of the row
        // The search covers 16 lines of the row's 24 and stops at the first pixel darker than
        // middle grey.
        for (int y = r * 24 + 2; y < r * 24 + 18 && !inked; ++y)
            for (int x = 1; x < 60 && !inked; ++x) inked = qGray(labels.pixel(x, y)) < 128;
        EXPECT_TRUE(inked) << "row " << r;
    }
    // The reference above follows the control's own image, so the first drawing has to be copied
    // before the second one replaces it.
    const QImage first = labels.copy();
    panel.AnswerTableLoaded();  // drawing the labels again leaves the picture as it was
    EXPECT_EQ(Find<RowLabelImage>(panel, "Image1")->Image(), first);
}

TEST_F(ParamEditPanelTest, LabelsAreDrawnInCourierNewOrItsMetricTwin) {
    // QFontInfo reports the font that the system really chose, where QFont would merely repeat the
    // request.
    const QString family = QFontInfo(RowLabelImage::LabelFont()).family();
    EXPECT_TRUE(family == "Courier New" || family == "Liberation Mono") << family.toStdString();
    EXPECT_TRUE(QFontInfo(RowLabelImage::LabelFont()).fixedPitch());
}

TEST_F(ParamEditPanelTest, AngleShownInWholeDegreesIsStoredBackInRadians) {
    // Person 3 gets a full walker's record, and then a direction that is not a whole number of
    // degrees.
    scene.table[3] = scene.table[1];
    scene.table[3].InitDir = 0.5f;
    panel.AnswerTableLoaded();
    panel.SelectPerson(3);
    EXPECT_EQ(Box(3).Text(), "29");
    // 0.5 radians is 28.65 degrees, shown as 29. The box changes from person 0's "0" to "29", and
    // that change stores 29 degrees, about 0.5061, over the 0.5.
    EXPECT_EQ(scene.table[3].InitDir, static_cast<float>(29 * 0.017453292519943295));
    EXPECT_FLOAT_EQ(scene.table[3].InitDir, 0.50614548f);
}

TEST_F(ParamEditPanelTest, StoredValueBeyondTheRangeShowsLimitedAndIsStoredBackLimited) {
    scene.table[1].AvoidProx.R = 300.0f;
    panel.AnswerTableLoaded();
    panel.SelectPerson(1);
    EXPECT_EQ(Box(4).Text(), "255");
    // The same write-back applies to limits: the box shows 255 for 300, and the new text replaces
    // the stored value although nobody typed anything.
    EXPECT_EQ(scene.table[1].AvoidProx.R, 255.0f);
}

// A box stores when its text changes. What a selection writes therefore depends on the person
// shown before it, not just on the one selected.
TEST_F(ParamEditPanelTest, FieldWhoseBoxTextStaysTheSameKeepsItsExactValue) {
    panel.AnswerTableLoaded();
    panel.SelectPerson(1);  // "-450" becomes "10": written back rounded
    EXPECT_EQ(scene.table[1].InitX, 10.0f);
    panel.SelectPerson(2);  // "10" stays "10": nothing written
    EXPECT_EQ(scene.table[2].InitX, 10.2f);
}

TEST_F(ParamEditPanelTest, LoneMinusChangesNothingAndMinusFourStoresMinusFour) {
    panel.AnswerTableLoaded();
    panel.SelectPerson(1);
    // The copy is taken after the selection, because showing person 1 may itself write rounded
    // values back.
    const PersonTable before = scene.table;
    TypeInto(Box(2), "-");
    EXPECT_TRUE(TableIs(before));  // the emptied box and the lone sign are no integers
    // The key follows the minus already in the box, so the text becomes "-4", the first one since
    // the box was emptied that parses as an integer.
    QTest::keyClicks(TextOf(Box(2)), "4");
    EXPECT_EQ(scene.table[1].InitY, -4.0f);
}

TEST_F(ParamEditPanelTest, TypedValueIsStoredAsTypedUntilTheBoxLimitsItOnLeaving) {
    panel.AnswerTableLoaded();
    TypeInto(Box(12), "600");
    // The limit of 255 does not apply while the focus is in the box. Limiting at each key would
    // get in the way of texts that pass through out-of-range values.
    EXPECT_EQ(scene.table[0].DestProx.R, 600.0f);
    Leave();
    EXPECT_EQ(Box(12).Text(), "255");
    EXPECT_EQ(scene.table[0].DestProx.R, 255.0f);
}

TEST_F(ParamEditPanelTest, ArrowsStepTheRowByItsStepAndWriteEachStep) {
    panel.AnswerTableLoaded();
    Click(UpArrowOf(Box(3)));  // InitDir steps by 10 degrees
    EXPECT_EQ(Box(3).Text(), "10");
    EXPECT_EQ(scene.table[0].InitDir, static_cast<float>(10 * 0.017453292519943295));
    // With no keys to type this just empties the box. An empty text is not an integer, so the
    // record keeps its value.
    TypeInto(Box(1), "");
    Click(UpArrowOf(Box(1)));  // an empty box steps from its minimum
    // The minimum of -500 plus the row's step of 5 gives -495; the value stored before the box was
    // emptied plays no part.
    EXPECT_EQ(scene.table[0].InitX, -495.0f);
}

TEST_F(ParamEditPanelTest, SeekPerNumBoxStoresTheLowSixteenBits) {
    panel.AnswerTableLoaded();
    TextOf(Box(16))->setFocus();
    // Setting the text delivers it in one change, unlike typing. $10003 is 65536 + 3, so the low
    // sixteen bits leave 3.
    TextOf(Box(16))->setText("$10003");  // pasted: 65539
    EXPECT_EQ(scene.table[0].SeekPerNum, 3);
}

// Each up-down counts from its own last position and not from the person's mode. After SeekDestin
// has set mode 2, SeekUpDown still stands at 0, so its up arrow takes the mode down to 1.
TEST_F(ParamEditPanelTest, TheTwoSeekModeUpDownsSetTheModeAndNeverUpdateEachOther) {
    scene.table[1].SeekMode = SeekMode::SeekNone;
    panel.AnswerTableLoaded();
    panel.SelectPerson(1);
    EXPECT_EQ(Find<QLineEdit>(panel, "SeekEd")->text(), "None");
    EXPECT_EQ(Find<UpDown>(panel, "SeekUpDown")->Position(), 0);

    Click(UpArrowOf(*Find<UpDown>(panel, "SeekDestin")));  // from its own 1 to 2
    EXPECT_EQ(scene.table[1].SeekMode, SeekMode::SeekPerson);
    EXPECT_EQ(Find<QLineEdit>(panel, "SeekEd")->text(), "Person");
    EXPECT_EQ(Find<UpDown>(panel, "SeekUpDown")->Position(), 0);

    Click(UpArrowOf(*Find<UpDown>(panel, "SeekUpDown")));  // from its own 0 to 1
    EXPECT_EQ(scene.table[1].SeekMode, SeekMode::SeekDestination);
    EXPECT_EQ(Find<QLineEdit>(panel, "SeekEd")->text(), "Dest'n");
    EXPECT_EQ(Find<UpDown>(panel, "SeekDestin")->Position(), 2);

    panel.SelectPerson(0);  // showing a person sets SeekUpDown only
    EXPECT_EQ(Find<UpDown>(panel, "SeekDestin")->Position(), 2);
}

TEST_F(ParamEditPanelTest, ActInactSetsTheActivityOneBelowItsPosition) {
    panel.AnswerTableLoaded();
    // Each click lowers the position by one, from 2 to 1 to 0, and the activity follows one below
    // it: Active, Inactive, Unused.
    Click(DownArrowOf(*Find<UpDown>(panel, "ActInact")));
    EXPECT_EQ(scene.table[0].Activity, Activity::Inactive);
    EXPECT_EQ(Find<QLineEdit>(panel, "ActEdit")->text(), "Inactive");
    Click(DownArrowOf(*Find<UpDown>(panel, "ActInact")));
    EXPECT_EQ(scene.table[0].Activity, Activity::Unused);
    EXPECT_EQ(Find<QLineEdit>(panel, "ActEdit")->text(), "Unused");
    Click(DownArrowOf(*Find<UpDown>(panel, "ActInact")));  // at the end: nothing
    EXPECT_EQ(scene.table[0].Activity, Activity::Unused);
}

TEST_F(ParamEditPanelTest, ModeOutsideItsTextsLeavesTheTextAndLimitsTheUpDown) {
    panel.AnswerTableLoaded();
    // These numbers go in after the load, while person 0 is shown, so person 0's texts are the
    // ones left standing when no text exists for 7 or -9.
    scene.table[1].SeekMode = 7;
    scene.table[1].Activity = -9;
    panel.SelectPerson(1);
    EXPECT_EQ(Find<QLineEdit>(panel, "SeekEd")->text(), "Dest'n");  // person 0's texts stay
    EXPECT_EQ(Find<QLineEdit>(panel, "ActEdit")->text(), "Active");
    // The up-down stops at the nearest end of its range: 7 becomes 2, while -9 plus one is -8 and
    // becomes 0.
    EXPECT_EQ(Find<UpDown>(panel, "SeekUpDown")->Position(), 2);
    EXPECT_EQ(Find<UpDown>(panel, "ActInact")->Position(), 0);
    EXPECT_EQ(scene.table[1].SeekMode, 7);  // showing writes no mode
}

// A case names its field by a pointer to member, so one loop can store into different fields; box
// is the number of the spin edit that shows that field.
struct UnrepresentableCase {
    const char* name;
    float PersonRecord::*field;
    float stored;
    int box;
    const char* shown;
};

TEST_F(ParamEditPanelTest, NaNInfinityAndHugeValuesShowLimitedWithoutUndefinedBehaviour) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const UnrepresentableCase cases[] = {
        {"NaN InitX", &PersonRecord::InitX, nan, 1, "0"},
        {"+inf InitY", &PersonRecord::InitY, inf, 2, "500"},
        {"NaN InitDir", &PersonRecord::InitDir, nan, 3, "0"},
        {"-inf InitDir", &PersonRecord::InitDir, -inf, 3, "-180"},
        {"3e9 DestX", &PersonRecord::DestX, 3e9f, 17, "500"},
        {"-1e38 DestY", &PersonRecord::DestY, -1e38f, 18, "-400"},
    };
    for (const UnrepresentableCase& c : cases) {
        panel.AnswerTableLoaded();
        // The record is replaced as a whole, so the value stored by the case before cannot affect
        // this one.
        scene.table[1] = scene.table[2];
        scene.table[1].*c.field = c.stored;
        panel.SelectPerson(1);
        // NaN shows as 0 and the other values as the nearest end of their row's range. The ranges
        // differ: DestY ends at -400 below, whereas InitDir ends at -180.
        EXPECT_EQ(Box(c.box).Text(), c.shown) << c.name;
        panel.SelectPerson(2);
    }
}

TEST_F(ParamEditPanelTest, ClearAboveAtTheLastPersonClearsNothing) {
    panel.AnswerTableLoaded();
    // 255 is the last index of a table of 256, so there is no person above it to clear.
    panel.SelectPerson(255);
    const PersonTable before = scene.table;
    Click(Find<QPushButton>(panel, "ClearAll"));
    EXPECT_TRUE(TableIs(before));
    EXPECT_EQ(Find<SpinEdit>(panel, "SetPersonNum")->Text(), "255");
}

TEST_F(ParamEditPanelTest, ClearAboveAtPersonZeroLeavesOnlyPersonZeroInUse) {
    panel.AnswerTableLoaded();
    Click(Find<QPushButton>(panel, "ClearAll"));
    EXPECT_EQ(CountUsed(scene.table), 1);
    EXPECT_EQ(scene.table[0].Activity, Activity::Active);
    PersonRecord cleared{};
    cleared.Activity = Activity::Unused;
    // Comparing all the bytes also covers fields that no row of the editor shows. A cleared record
    // is zero except for its Activity.
    EXPECT_EQ(std::memcmp(&scene.table[1], &cleared, sizeof cleared), 0);
    EXPECT_EQ(Box(1).Text(), "-450");
}

// While the focus stays in the selector, a typed value outside 0 to 255 is the current
// person; leaving the selector limits it.
TEST_F(ParamEditPanelTest, SelectorOutsideTheTableAddressesNoRecordUntilBackInRange) {
    panel.AnswerTableLoaded();
    panel.SelectPerson(1);
    const PersonTable before = scene.table;
    // One value lies beyond each end of the table. Typing "300" key by key also names persons 3
    // and 30 on the way, and the table has to come through that unchanged as well.
    for (const char* typed : {"300", "-5"}) {
        TypeInto(*Find<SpinEdit>(panel, "SetPersonNum"), typed);
        // The current person is the number as typed, so code that uses it has to check it against
        // the table before it touches a record.
        EXPECT_EQ(panel.CurrentPerson(), std::atoi(typed));
        TextOf(Box(1))->setText("7");  // pasted without taking the focus
        // The up-downs' handlers with the selector still out of range (a click on them
        // would first leave the selector and limit it).
        panel.SeekUpDownClick();
        // The handlers are called directly and have to do nothing while the current person has no
        // record; the box above was changed for the same reason.
        panel.ActInactClick();
        panel.ClearAllClick();  // clears nothing, then limits the selector into range
        EXPECT_TRUE(TableIs(before)) << typed;
        scene.table = before;
    }
    EXPECT_EQ(Find<SpinEdit>(panel, "SetPersonNum")->Text(), "0");  // -5 limited by CLEAR ABOVE
    TypeInto(*Find<SpinEdit>(panel, "SetPersonNum"), "300");
    Leave();  // the box limits itself: person 255 is shown and addressed again
    EXPECT_EQ(Find<SpinEdit>(panel, "SetPersonNum")->Text(), "255");
    EXPECT_EQ(panel.CurrentPerson(), 255);
    // With the selector back in range the same kind of edit reaches a record again, so the refusal
    // lasted just as long as the index was out of range.
    TypeInto(Box(1), "7");
    EXPECT_EQ(scene.table[255].InitX, 7.0f);
}

TEST_F(ParamEditPanelTest, SelectorValueIsTakenAsItsLowSixteenBits) {
    panel.AnswerTableLoaded();
    TypeInto(*Find<SpinEdit>(panel, "SetPersonNum"), "65538");  // 0x10002
    // 65538 is 65536 + 2, so it names person 2. The value is reduced before it is compared with
    // the table, or it would count as out of range.
    EXPECT_EQ(panel.CurrentPerson(), 2);
    EXPECT_EQ(Box(2).Text(), "-30");
}

TEST_F(ParamEditPanelTest, SelectingAPersonFromTheArenaShowsIt) {
    panel.AnswerTableLoaded();
    panel.SelectPerson(2);
    EXPECT_EQ(Find<SpinEdit>(panel, "SetPersonNum")->Text(), "2");
    EXPECT_EQ(panel.CurrentPerson(), 2);
    EXPECT_EQ(Box(2).Text(), "-30");
    // Selecting the person already shown shows it again: a box typed into shows the record.
    TextOf(Box(2))->setText("abc");
    // "abc" is not an integer and was not stored, so the record still holds -30 for the box to
    // show again. Selecting the same number must not be skipped as no change.
    panel.SelectPerson(2);
    EXPECT_EQ(Box(2).Text(), "-30");
}

// The copy set-up driven through its controls, as the user does.
class CopyControlsTest : public ParamEditPanelTest {
  protected:
    // Loading leaves person 0 selected, so it is the source of a copy unless a test selects
    // another.
    CopyControlsTest() { panel.AnswerTableLoaded(); }
    void SetRange(const char* first, const char* last) {
        TypeInto(*Find<SpinEdit>(panel, "StartCopy"), first);
        TypeInto(*Find<SpinEdit>(panel, "EndCopy"), last);
    }
};

TEST_F(CopyControlsTest, CopyButtonOpensThePanelThenCopiesAndClosesIt) {
    Click(Find<QPushButton>(panel, "CopyExec"));
    EXPECT_TRUE(panel.Copy().CopyPanelShown());
    EXPECT_FALSE(Find<QFrame>(panel, "CopyPanel")->isHidden());
    EXPECT_EQ(Find<QPushButton>(panel, "CopyExec")->text(), "EXEC COPY");
    Click(Find<QPushButton>(panel, "SetAll"));
    // Both ends belong to the range, so "5" to "5" copies to exactly one person; person 6 below
    // stays Unused.
    SetRange("5", "5");
    Click(Find<QPushButton>(panel, "CopyExec"));
    EXPECT_FALSE(panel.Copy().CopyPanelShown());
    EXPECT_TRUE(Find<QFrame>(panel, "CopyPanel")->isHidden());
    EXPECT_EQ(Find<QPushButton>(panel, "CopyExec")->text(), "SET COPY");
    // -450 is the InitX of person 0, the source.
    EXPECT_EQ(scene.table[5].InitX, -450.0f);
    EXPECT_EQ(scene.table[5].Activity, Activity::Active);
    EXPECT_EQ(scene.table[6].Activity, Activity::Unused);
}

TEST_F(CopyControlsTest, ReversedRangeOrLastOf256CopiesNothingButStillClosesThePanel) {
    // All rows are checked first, so an unchanged table can be put down to the range and not to an
    // empty choice of rows.
    Click(Find<QPushButton>(panel, "SetAll"));
    const PersonTable before = scene.table;
    // The second range is refused as a whole because 256 is one past the last person; it is not
    // cut to 250 to 255.
    for (auto [first, last] : {std::pair{"9", "5"}, std::pair{"250", "256"}}) {
        Click(Find<QPushButton>(panel, "CopyExec"));
        SetRange(first, last);
        Click(Find<QPushButton>(panel, "CopyExec"));
        EXPECT_TRUE(TableIs(before)) << first << " to " << last;
        EXPECT_TRUE(Find<QFrame>(panel, "CopyPanel")->isHidden());
        EXPECT_EQ(Find<QPushButton>(panel, "CopyExec")->text(), "SET COPY");
    }
}

TEST_F(CopyControlsTest, RangeBoxesHaveNoLimitsAndKeepSixteenBits) {
    Click(Find<QPushButton>(panel, "CopyExec"));
    SetRange("-3", "70000");
    Leave();
    // Leaving the box does not limit it, so it still reads "70000" while the value kept is 70000 -
    // 65536 = 4464. Text and value may therefore differ here.
    EXPECT_EQ(Find<SpinEdit>(panel, "EndCopy")->Text(), "70000");
    // The sixteen bits are read as signed, so a negative start is kept as typed.
    EXPECT_EQ(panel.Copy().CopyFirst(), -3);
    EXPECT_EQ(panel.Copy().CopyLast(), 70000 - 65536);
    TypeInto(*Find<SpinEdit>(panel, "EndCopy"), "-");  // not an integer: the value stays
    EXPECT_EQ(panel.Copy().CopyLast(), 70000 - 65536);
}

TEST_F(CopyControlsTest, AllAndNoneCheckEveryRowBox) {
    Click(Find<QPushButton>(panel, "SetAll"));
    for (QCheckBox* box : CheckBoxes()) EXPECT_TRUE(box->isChecked());
    Click(Find<QPushButton>(panel, "SetNone"));
    for (QCheckBox* box : CheckBoxes()) EXPECT_FALSE(box->isChecked());
}

TEST_F(CopyControlsTest, RandomPositionBoxSetsTheFlag) {
    Click(Find<QPushButton>(panel, "CopyExec"));
    Click(Find<QCheckBox>(panel, "SetRandom"));
    // The first click on the copy button opened the panel that holds this box; a hidden box could
    // not be clicked.
    EXPECT_TRUE(panel.Copy().RandomPosition());
    Click(Find<QCheckBox>(panel, "SetRandom"));
    EXPECT_FALSE(panel.Copy().RandomPosition());
}

TEST_F(CopyControlsTest, QueueOfTenFollowersBuiltWithSequencePers) {
    // The mode is set on the source before it is selected, so the editor shows it and the copies
    // take it over with the checked rows.
    scene.table[1].SeekMode = SeekMode::SeekPerson;
    panel.SelectPerson(1);
    Click(Find<QPushButton>(panel, "SetAll"));
    Click(Find<QPushButton>(panel, "CopyExec"));
    Click(Find<QCheckBox>(panel, "SeqPers"));
    SetRange("10", "19");
    Click(Find<QPushButton>(panel, "CopyExec"));
    for (int k = 10; k <= 19; ++k) {
        EXPECT_EQ(scene.table[k].SeekMode, SeekMode::SeekPerson) << k;
        // Each copy seeks the person just before it: person 10 seeks 9 and person 19 seeks 18. The
        // first link leaves the range, as person 9 is not one of the copies.
        EXPECT_EQ(scene.table[k].SeekPerNum, k - 1) << k;
        EXPECT_EQ(scene.table[k].Activity, Activity::Active) << k;
    }
    EXPECT_EQ(Find<SpinEdit>(panel, "SetPersonNum")->Text(),
              "1");  // the editor still shows the source
}

}  // namespace
}  // namespace vandro
