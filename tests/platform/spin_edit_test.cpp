#include "platform/spin_edit.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/recording_reporter.h"

namespace vandro {
namespace {

// A window holding the box under test and a second edit to move the focus to, as a user
// leaving the box does. The handler records the text it saw each time it ran.
class SpinEditTest : public ::testing::Test {
  protected:
    SpinEditTest() : box(new SpinEdit(reporter, &window)), other(new QLineEdit(&window)) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(box);
        layout->addWidget(other);
        box->SetRange(-500, 500);
        box->SetStep(5);
        box->SetOnChange([this] { seen.push_back(box->Text().toStdString()); });
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void Type(const char* keys) {
        box->Editor()->setFocus();
        QTest::keyClicks(box->Editor(), keys);
    }
    void Leave() { other->setFocus(Qt::TabFocusReason); }
    void ClearText() {
        box->Editor()->clear();
        seen.clear();
    }
    void Click(QToolButton* arrow) { QTest::mouseClick(arrow, Qt::LeftButton); }

    testing::RecordingReporter reporter;
    QWidget window;
    SpinEdit* box;
    QLineEdit* other;
    std::vector<std::string> seen;
};

using Texts = std::vector<std::string>;

TEST_F(SpinEditTest, ProgramValueIsLimitedAndRunsTheHandlerOnlyWhenTheTextChanges) {
    box->SetValue(600);
    box->SetValue(500);  // same text: no handler
    box->SetValue(-501);
    box->SetValue(42);
    EXPECT_EQ(seen, (Texts{"500", "-500", "42"}));
    EXPECT_EQ(box->Value(), 42);
}

TEST_F(SpinEditTest, BoxWithEqualEndsHasNoLimits) {
    box->SetRange(0, 0);
    box->SetValue(-7);
    EXPECT_EQ(box->Text(), "-7");
    box->SetValue(std::numeric_limits<int>::max());
    EXPECT_EQ(box->Value(), std::numeric_limits<int>::max());
    box->StepUp();  // no overflow at the 32-bit end, and nothing to change
    EXPECT_EQ(box->Value(), std::numeric_limits<int>::max());
    EXPECT_EQ(seen, (Texts{"-7", "2147483647"}));
}

TEST_F(SpinEditTest, EveryTypedChangeRunsTheHandlerWithTheValueUnlimited) {
    ClearText();
    Type("-4");
    Type("321");
    EXPECT_EQ(seen, (Texts{"-", "-4", "-43", "-432", "-4321"}));
    EXPECT_EQ(box->Value(), -4321);  // outside the range while the user is still typing
}

TEST_F(SpinEditTest, OnlyNumberCharactersCanBeTyped) {
    ClearText();
    Type("1a b$x+.9");
    EXPECT_EQ(box->Text(), "1+.9");
}

TEST_F(SpinEditTest, OtherTextArrivesByPasteAndRunsTheHandler) {
    ClearText();
    box->Editor()->insert("$1F");  // what a paste does to the edit
    EXPECT_EQ(seen, (Texts{"$1F"}));
    EXPECT_TRUE(box->HasIntegerText());
    EXPECT_EQ(box->Value(), 31);
}

TEST_F(SpinEditTest, ArrowsStepByTheStepWithinTheRange) {
    box->SetValue(493);
    seen.clear();
    Click(box->UpButton());
    Click(box->UpButton());  // already at the maximum: the text stays, no handler
    Click(box->DownButton());
    EXPECT_EQ(seen, (Texts{"498", "500", "495"}));
    Click(box->DownButton());
    EXPECT_EQ(box->Value(), 490);
}

TEST_F(SpinEditTest, KeyboardArrowsStepLikeTheButtons) {
    box->SetValue(0);
    Type("");
    QTest::keyClick(box->Editor(), Qt::Key_Up);
    QTest::keyClick(box->Editor(), Qt::Key_Up);
    QTest::keyClick(box->Editor(), Qt::Key_Down);
    EXPECT_EQ(box->Value(), 5);
}

TEST_F(SpinEditTest, ArrowsOnAnInvalidTextStartFromTheMinimum) {
    ClearText();
    Click(box->UpButton());
    EXPECT_EQ(box->Text(), "-495");
    ClearText();
    Type("-");
    Click(box->DownButton());
    EXPECT_EQ(box->Text(), "-500");
}

TEST_F(SpinEditTest, LeavingWithAValueOutsideTheRangeLimitsItAndRunsTheHandlerAgain) {
    ClearText();
    Type("600");
    Leave();
    EXPECT_EQ(seen, (Texts{"6", "60", "600", "500"}));
}

TEST_F(SpinEditTest, LeavingWithAnInvalidOrInRangeTextChangesNothing) {
    for (const char* typed : {"-", "1.5", "", "250"}) {
        ClearText();
        Type(typed);
        const std::vector<std::string> typing = seen;
        Leave();
        EXPECT_EQ(box->Text().toStdString(), typed);
        EXPECT_EQ(seen, typing) << typed;
    }
}

TEST_F(SpinEditTest, HandlerErrorOfAUserActionIsReportedAndTheProgramsReachesItsCaller) {
    box->SetOnChange([] { throw std::runtime_error("Cannot create file Editing.txt"); });
    Type("1");
    Click(box->UpButton());
    EXPECT_EQ(reporter.shown,
              (Texts{"Cannot create file Editing.txt", "Cannot create file Editing.txt"}));
    EXPECT_THROW(box->SetValue(-20), std::runtime_error);
    EXPECT_EQ(box->Text(), "-20");  // the text is set before the handler runs
}

}  // namespace
}  // namespace vandro
