/*
 * Drives a SpinEdit with key clicks, arrow clicks, program calls and focus changes, then compares
 * the texts recorded on `changed` with the expected sequence. Typed text may go outside the range
 * until the focus leaves the box, while the arrows and SetValue apply the range at once. The
 * recorder in `seen` lives for the whole test, so a test clears it after preparing the box if that
 * preparation is not part of what it expects.
 */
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

#include "platform/guarded_connect.h"
#include "tests/support/control_parts.h"
#include "tests/support/recording_reporter.h"

namespace vandro {
namespace {

using testing::DownArrowOf;
using testing::TextOf;
using testing::UpArrowOf;

// A window holding the box under test and a second edit to move the focus to, as a user
// leaving the box does. Each `changed` records the text the box then shows.
class SpinEditTest : public ::testing::Test {
  protected:
    SpinEditTest() : box(new SpinEdit(&window)), other(new QLineEdit(&window)) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(box);
        layout->addWidget(other);
        box->SetRange(-500, 500);
        box->SetStep(5);
        // Connected after the range and step are set, so nothing those calls may emit ends up in
        // `seen`.
        QObject::connect(box, &SpinEdit::changed,
                         [this] { seen.push_back(box->Text().toStdString()); });
        window.show();
        window.activateWindow();
        // Focus moves between the two edits need an active window; without it Leave would not make
        // the box lose the focus.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void Type(const char* keys) {
        TextOf(*box)->setFocus();
        QTest::keyClicks(TextOf(*box), keys);
    }
    void Leave() { other->setFocus(Qt::TabFocusReason); }
    void ClearText() {
        // Emptying the edit is itself a text change, so `seen` is cleared after it, not before.
        TextOf(*box)->clear();
        seen.clear();
    }
    void Click(QToolButton* arrow) { QTest::mouseClick(arrow, Qt::LeftButton); }

    // Declared ahead of `window`, so it is destroyed after the window and the two child widgets
    // the window owns.
    testing::RecordingReporter reporter;
    QWidget window;
    SpinEdit* box;
    QLineEdit* other;
    std::vector<std::string> seen;
};

using Texts = std::vector<std::string>;

TEST_F(SpinEditTest, ProgramValueIsLimitedAndRunsTheHandlerOnlyWhenTheTextChanges) {
    // 600 is cut to 500, so the next call finds the same text; -501 is cut to -500.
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
    // The second call continues at the cursor, so "-4" grows digit by digit to "-4321".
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
    // insert() bypasses the key filter, so "$" gets in; the text then reads as hexadecimal, 1 * 16
    // + 15 = 31.
    TextOf(*box)->insert("$1F");  // what a paste does to the edit
    EXPECT_EQ(seen, (Texts{"$1F"}));
    EXPECT_TRUE(box->HasIntegerText());
    EXPECT_EQ(box->Value(), 31);
}

TEST_F(SpinEditTest, ArrowsStepByTheStepWithinTheRange) {
    box->SetValue(493);
    seen.clear();
    Click(UpArrowOf(*box));
    Click(UpArrowOf(*box));  // already at the maximum: the text stays, no handler
    Click(DownArrowOf(*box));
    // 493 + 5 gives 498, the next step to 503 is cut to 500, and the step down gives 495.
    EXPECT_EQ(seen, (Texts{"498", "500", "495"}));
    Click(DownArrowOf(*box));
    EXPECT_EQ(box->Value(), 490);
}

TEST_F(SpinEditTest, KeyboardArrowsStepLikeTheButtons) {
    box->SetValue(0);
    // Types nothing; the call is there to give the edit the focus.
    Type("");
    QTest::keyClick(TextOf(*box), Qt::Key_Up);
    QTest::keyClick(TextOf(*box), Qt::Key_Up);
    QTest::keyClick(TextOf(*box), Qt::Key_Down);
    EXPECT_EQ(box->Value(), 5);
}

TEST_F(SpinEditTest, ArrowsOnAnInvalidTextStartFromTheMinimum) {
    ClearText();
    Click(UpArrowOf(*box));
    // With no number to start from, the step counts from -500: up gives -495, while down from "-"
    // would give -505 and is held at -500.
    EXPECT_EQ(box->Text(), "-495");
    ClearText();
    Type("-");
    Click(DownArrowOf(*box));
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
        // A copy taken before leaving, so a further `changed` on the focus loss would show up as a
        // difference.
        const std::vector<std::string> typing = seen;
        Leave();
        EXPECT_EQ(box->Text().toStdString(), typed);
        EXPECT_EQ(seen, typing) << typed;
    }
}

TEST_F(SpinEditTest, AGuardedHandlersErrorIsReportedForTypedSteppedAndProgramValuesAlike) {
    // The fixture's recorder was connected first, so it notes each text before this handler
    // throws.
    ConnectGuarded(box, &SpinEdit::changed, &window, reporter,
                   [] { throw std::runtime_error("Cannot create file Editing.txt"); });
    Type("1");
    Click(UpArrowOf(*box));
    box->SetValue(-20);
    EXPECT_EQ(reporter.shown, Texts(3, "Cannot create file Editing.txt"));
    EXPECT_EQ(box->Text(), "-20");               // the text is set before the handler runs
    // The box starts at "0", so typing 1 gives "01", which the arrow reads as 1 and steps to 6.
    EXPECT_EQ(seen, (Texts{"01", "6", "-20"}));  // and the other receivers are told
}

}  // namespace
}  // namespace vandro
