// The README's recipe "Building a queue of twenty followers with the copy set-up", followed in
// the window step by step as written, gives a queue.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cmath>

#include "platform/spin_edit.h"
#include "platform/up_down.h"
#include "tests/support/control_parts.h"
#include "tests/support/find_control.h"
#include "ui/editor/param_edit_panel.h"
#include "window_fixture.h"

namespace vandro {
namespace {

using testing::Find;
using testing::TextOf;
using testing::UpArrowOf;
using testing::WindowTest;

// The frames the README gives the queue (30 seconds at 30 frames a second) and how close each
// follower then is to the one it follows, in world units.
constexpr int kRecipeFrames = 900;
constexpr double kQueueGap = 40.0;

class QueueRecipeTest : public WindowTest {
  protected:
    ParamEditPanel& Editor() { return window->Editor(); }
    void Click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); }
    void ClickButton(const char* name) { Click(Find<QPushButton>(*window, name)); }
    void Type(const char* box, const char* text) {
        SpinEdit& edit = *Find<SpinEdit>(Editor(), box);
        TextOf(edit)->setFocus(Qt::MouseFocusReason);
        TextOf(edit)->selectAll();
        QTest::keyClicks(TextOf(edit), text);
    }
    void ClickUp(const char* upDown) { Click(UpArrowOf(*Find<UpDown>(Editor(), upDown))); }

    // The recipe, as the README words it.
    void FollowTheRecipe() {
        // 1. Cancel the open dialog for the default scene. Press EDIT PAR.
        Frame();
        ClickButton("EditParams");
        // 2. Set PERSON to 1; Active; seeking a person; its place and loops.
        Type("SetPersonNum", "1");
        ClickUp("ActInact");
        ClickUp("ActInact");
        ClickUp("SeekUpDown");
        ClickUp("SeekUpDown");
        Type("SpinEdit1", "-150");  // InitX
        Type("SpinEdit2", "150");   // InitY
        Type("SpinEdit4", "200");   // AvoidProx.r
        Type("SpinEdit5", "5");     // AvoidProx.g
        Type("SpinEdit6", "200");   // AvoidDir.r
        Type("SpinEdit7", "1");     // AvoidDir.g
        Type("SpinEdit8", "255");   // SeekProx.r
        Type("SpinEdit9", "18");    // SeekProx.g
        Type("SpinEdit11", "100");  // SeekDir.g
        // 3. ALL, SET UP COPY, Sequence Pers and Random Position, FIRST 1, LAST 20, EXEC COPY.
        Click(Find<QPushButton>(Editor(), "SetAll"));
        Click(Find<QPushButton>(Editor(), "CopyExec"));
        Click(Find<QCheckBox>(Editor(), "SeqPers"));
        Click(Find<QCheckBox>(Editor(), "SetRandom"));
        Type("StartCopy", "1");
        Type("EndCopy", "20");
        Click(Find<QPushButton>(Editor(), "CopyExec"));
        // 4. END EDIT, then RUN.
        ClickButton("EditParams");
        ClickButton("RunProg");
    }
};

TEST_F(QueueRecipeTest, TwentyFollowersStandInAQueueBehindTheWalkerAfterThirtySeconds) {
    for (std::uint64_t seed : {1, 2, 3}) {
        SCOPED_TRACE(seed);
        window.reset();
        scene = Scene(RandomGenerator(seed));  // the program's generator is seeded by the clock
        Open();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        FollowTheRecipe();
        ASSERT_EQ(scene.usedCount, 21);
        ASSERT_EQ(window->Loop().State(), RunState::Running);
        for (int f = 0; f < kRecipeFrames; ++f) Frame();
        for (int k = 1; k <= 20; ++k) {
            const PersonRecord& follower = scene.table[k];
            ASSERT_EQ(follower.SeekPerNum, k - 1);
            const PersonRecord& followed = scene.table[k - 1];
            EXPECT_LT(std::hypot(follower.PosX - followed.PosX, follower.PosY - followed.PosY),
                      kQueueGap)
                << "person " << k;
        }
    }
}

}  // namespace
}  // namespace vandro
