/*
 * Clicks the arrows of an UpDown and checks its position together with the `clicked` signals it
 * sends. The fixture records the position read inside the handler, which shows that the move comes
 * before the signal. Positions set by the program send no signal, so tests can use SetPosition to
 * prepare a state without disturbing `seen`.
 */
#include "platform/up_down.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>
#include <stdexcept>
#include <vector>

#include "platform/guarded_connect.h"
#include "tests/support/control_parts.h"
#include "tests/support/recording_reporter.h"

namespace vandro {
namespace {

using testing::DownArrowOf;
using testing::UpArrowOf;

class UpDownTest : public ::testing::Test {
  protected:
    UpDownTest() {
        upDown.SetRange(0, 2);
        QObject::connect(&upDown, &UpDown::clicked, [this] { seen.push_back(upDown.Position()); });
        // Gives the control a definite size, so that its arrows have an area the simulated mouse
        // can hit.
        upDown.resize(16, 24);
        upDown.show();
    }
    void Click(QToolButton* arrow) { QTest::mouseClick(arrow, Qt::LeftButton); }

    testing::RecordingReporter reporter;
    UpDown upDown;
    std::vector<int> seen;
};

TEST_F(UpDownTest, ClickThatMovesThePositionRunsTheHandlerAfterTheMove) {
    Click(UpArrowOf(upDown));
    Click(UpArrowOf(upDown));
    Click(DownArrowOf(upDown));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 1}));
}

TEST_F(UpDownTest, ClickAtTheEndOfTheRangeDoesNotWrapAndRunsNoHandler) {
    // The position starts at 0, the lower end, so this click has nowhere to go.
    Click(DownArrowOf(upDown));
    EXPECT_EQ(upDown.Position(), 0);
    upDown.SetPosition(2);
    Click(UpArrowOf(upDown));
    EXPECT_EQ(upDown.Position(), 2);
    EXPECT_TRUE(seen.empty());
}

TEST_F(UpDownTest, ProgramPositionIsLimitedAndRunsNoHandler) {
    upDown.SetPosition(1);
    EXPECT_EQ(upDown.Position(), 1);
    // 7 is cut to the upper end 2, and -3 below to the lower end 0.
    upDown.SetPosition(7);
    EXPECT_EQ(upDown.Position(), 2);
    upDown.SetPosition(-3);
    EXPECT_EQ(upDown.Position(), 0);
    EXPECT_TRUE(seen.empty());
}

TEST_F(UpDownTest, AGuardedHandlersErrorIsReportedAndThePositionStaysMoved) {
    ConnectGuarded(&upDown, &UpDown::clicked, &upDown, reporter,
                   [] { throw std::runtime_error("boom"); });
    Click(UpArrowOf(upDown));
    EXPECT_EQ(reporter.shown, (std::vector<std::string>{"boom"}));
    // The throw comes after the move from 0 to 1 and does not undo it.
    EXPECT_EQ(upDown.Position(), 1);
}

}  // namespace
}  // namespace vandro
