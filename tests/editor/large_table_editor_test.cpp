// The editor over a scene larger than a parameter file's: PERSON, the sought person's box,
// CLEAR ABOVE and the copy range reach every person, past the 32767 of a 16-bit index.

#include <gtest/gtest.h>

#include <QPushButton>

#include "panel_fixture.h"

namespace vandro {
namespace {

using testing::Find;
using testing::TextOf;

constexpr int kPersons = 40'000;  // more than 32768: the table keeps a wide column

class LargeTableEditorTest : public testing::ParamEditPanelTest {
  protected:
    LargeTableEditorTest() {
        scene.table = PersonTable(kPersons);
        for (int i = 0; i < kPersons; ++i) ClearRecord(scene.table, i);
        for (const int i : {0, 1, 33000, kPersons - 1})
            testing::PlaceWalker(scene.table, i, static_cast<float>(i % 1000) - 500.0f, 7.0f, 0.0f);
        panel.AnswerTableLoaded();
    }
    SpinEdit& Selector() { return *Find<SpinEdit>(panel, "SetPersonNum"); }
};

TEST_F(LargeTableEditorTest, ThePersonBoxesRunOverEveryPersonAndTakeIndicesWhole) {
    EXPECT_EQ(Selector().Maximum(), kPersons - 1);
    EXPECT_EQ(Box(16).Maximum(), kPersons - 1);
    struct SelectorCase {
        const char* typed;
        int person;  ///< CurrentPerson: what the selector names, a record or not
        const char* initX;
    };
    const SelectorCase cases[] = {
        {"33000", 33000, "-500"},
        {"39999", 39999, "499"},
        {"65537", 65537, ""},  // in a parameter file's table its low 16 bits: person 1
        {"1", 1, "-499"},
    };
    for (const SelectorCase& c : cases) {
        SCOPED_TRACE(c.typed);
        TypeInto(Selector(), c.typed);
        EXPECT_EQ(panel.CurrentPerson(), c.person);
        if (*c.initX != '\0') {
            EXPECT_EQ(Box(1).Text(), c.initX);
        }
    }
}

TEST_F(LargeTableEditorTest, TheSoughtPersonsBoxNamesPersonsBeyondSixteenBitsThroughTheWideColumn) {
    panel.SelectPerson(kPersons - 1);
    TypeInto(Box(16), "33000");
    EXPECT_EQ(SeekTarget(scene.table, kPersons - 1), 33000);
    EXPECT_EQ(scene.table[kPersons - 1].SeekPerNum, -1);  // the record's field cannot hold it
    panel.SelectPerson(0);
    panel.SelectPerson(kPersons - 1);
    EXPECT_EQ(Box(16).Text(), "33000");
    QTest::keyClick(&panel, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(SeekTarget(scene.table, kPersons - 1), 0);
    EXPECT_EQ(Box(16).Text(), "0");
}

TEST_F(LargeTableEditorTest, ClearAboveIsOneStepThatKeepsOneCopyOfWhatItCleared) {
    panel.SelectPerson(1);
    SetSeekTarget(scene.table, 33000, 39999);
    const PersonTable withTarget = scene.table;
    Click(Find<QPushButton>(panel, "ClearAll"));
    EXPECT_EQ(scene.table[33000].Activity, Activity::Unused);
    EXPECT_EQ(SeekTarget(scene.table, 33000), 0);
    EXPECT_EQ(scene.table[1].Activity, Activity::Active);
    EXPECT_EQ(panel.History().UndoCount(), 1);
    // Two records were in use above person 1, but every record above it is cleared anew.
    EXPECT_LT(panel.History().Bytes(), std::size_t{8} * 1024);
    panel.History().Undo();
    EXPECT_TRUE(TableIs(withTarget));
}

TEST_F(LargeTableEditorTest, TheCopyRangeReachesPastSixteenBitsAndChainsItsFollowers) {
    panel.SelectPerson(33000);
    scene.table[33000].SeekMode = SeekMode::SeekPerson;
    panel.SelectPerson(33000);
    Click(Find<QPushButton>(panel, "SetAll"));
    Click(Find<QPushButton>(panel, "CopyExec"));
    Click(Find<QCheckBox>(panel, "SeqPers"));
    TypeInto(*Find<SpinEdit>(panel, "StartCopy"), "39990");
    TypeInto(*Find<SpinEdit>(panel, "EndCopy"), "39999");
    Click(Find<QPushButton>(panel, "CopyExec"));
    for (int k = 39990; k < kPersons; ++k) {
        EXPECT_EQ(scene.table[k].Activity, Activity::Active) << k;
        EXPECT_EQ(SeekTarget(scene.table, k), k - 1) << k;
    }
    EXPECT_EQ(panel.History().UndoCount(), 1);
}

}  // namespace
}  // namespace vandro
