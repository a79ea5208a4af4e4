#pragma once
// The editor panel over a small table, shown in a window of its own and active, for the tests
// that drive the panel through its controls.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <cstring>
#include <vector>

#include "platform/spin_edit.h"
#include "tests/support/control_parts.h"
#include "tests/support/find_control.h"
#include "tests/support/recording_reporter.h"
#include "tests/support/table_builders.h"
#include "ui/editor/param_edit_panel.h"

namespace vandro::testing {

// The panel over a table of Unused persons with three distinct walkers, shown in a window
// and loaded as after a load step.
class ParamEditPanelTest : public ::testing::Test {
  protected:
    ParamEditPanelTest() : scene(RandomGenerator(3)), panel(scene, reporter) {
        scene.table = UnusedTable();
        PlaceWalker(scene.table, 0, -450.0f, 100.0f, 0.0f);
        PlaceWalker(scene.table, 1, 10.4f, 20.0f, 0.0f);
        PlaceWalker(scene.table, 2, 10.2f, -30.0f, 0.0f);
        panel.show();
        panel.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&panel));
    }

    SpinEdit& Box(int n) { return *Find<SpinEdit>(panel, QStringLiteral("SpinEdit%1").arg(n)); }
    std::vector<QCheckBox*> CheckBoxes() {
        std::vector<QCheckBox*> boxes;
        for (int n = 1; n <= kEditorRowCount; ++n)
            boxes.push_back(Find<QCheckBox>(panel, QStringLiteral("CheckBox%1").arg(n)));
        return boxes;
    }
    void Click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); }
    // Replaces a box's text by typing, key by key, as the user does.
    void TypeInto(SpinEdit& box, const char* keys) {
        TextOf(box)->setFocus();
        TextOf(box)->selectAll();
        QTest::keyClick(TextOf(box), Qt::Key_Backspace);
        QTest::keyClicks(TextOf(box), keys);
    }
    // Leaves a box: the focus moves to another control, as a user's click or tab does.
    void Leave() { Find<QLineEdit>(panel, "SeekEd")->setFocus(Qt::TabFocusReason); }
    bool TableIs(const PersonTable& other) const { return testing::SameBytes(scene.table, other); }

    RecordingReporter reporter;
    Scene scene;
    ParamEditPanel panel;
};

}  // namespace vandro::testing
