#include "platform/up_down.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>
#include <stdexcept>
#include <vector>

#include "tests/support/recording_reporter.h"

namespace vandro {
namespace {

class UpDownTest : public ::testing::Test {
  protected:
    UpDownTest() {
        upDown.SetRange(0, 2);
        upDown.SetOnClick([this] { seen.push_back(upDown.Position()); });
        upDown.resize(16, 24);
        upDown.show();
    }
    void Click(QToolButton* arrow) { QTest::mouseClick(arrow, Qt::LeftButton); }

    testing::RecordingReporter reporter;
    UpDown upDown{reporter};
    std::vector<int> seen;
};

TEST_F(UpDownTest, ClickThatMovesThePositionRunsTheHandlerAfterTheMove) {
    Click(upDown.UpButton());
    Click(upDown.UpButton());
    Click(upDown.DownButton());
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 1}));
}

TEST_F(UpDownTest, ClickAtTheEndOfTheRangeDoesNotWrapAndRunsNoHandler) {
    Click(upDown.DownButton());
    EXPECT_EQ(upDown.Position(), 0);
    upDown.SetPosition(2);
    Click(upDown.UpButton());
    EXPECT_EQ(upDown.Position(), 2);
    EXPECT_TRUE(seen.empty());
}

TEST_F(UpDownTest, ProgramPositionIsLimitedAndRunsNoHandler) {
    upDown.SetPosition(1);
    EXPECT_EQ(upDown.Position(), 1);
    upDown.SetPosition(7);
    EXPECT_EQ(upDown.Position(), 2);
    upDown.SetPosition(-3);
    EXPECT_EQ(upDown.Position(), 0);
    EXPECT_TRUE(seen.empty());
}

TEST_F(UpDownTest, HandlerErrorIsReportedAndThePositionStaysMoved) {
    upDown.SetOnClick([] { throw std::runtime_error("boom"); });
    Click(upDown.UpButton());
    EXPECT_EQ(reporter.shown, (std::vector<std::string>{"boom"}));
    EXPECT_EQ(upDown.Position(), 1);
}

}  // namespace
}  // namespace vandro
