// Zoom, pan and fit in the window: the wheel, the right and middle buttons and the keys, and
// what picking, dragging and a new load do in a zoomed view.

#include "ui/arena_navigation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "tests/support/find_control.h"
#include "ui/arena_canvas.h"
#include "ui/editor/param_edit_panel.h"
#include "window_fixture.h"

namespace vandro {
namespace {

using testing::Find;
using testing::WindowTest;

// Three walkers at (-400, 0), (-300, 0) and (-200, 0), shown as the run goes (or, stopped,
// with the editor open).
class NavigationTest : public WindowTest {
  protected:
    TFmVandro& OpenRunning(bool run = true) {
        TFmVandro& w = Open(SceneFile("three.per", 3).string());
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        Frame();
        Find<QPushButton>(w, run ? "RunProg" : "EditParams")->click();
        Frame();
        return w;
    }
    QWidget* Canvas() { return Find<QWidget>(*window, "Canvas"); }
    QPoint PixelOf(int i) const {
        const PersonRecord& p = scene.table[i];
        return ScreenPoint(window->View().Mapping(), p.PosX, p.PosY);
    }
    void Wheel(QPoint pixel, int eighths) {
        QWheelEvent turn(pixel, Canvas()->mapToGlobal(QPointF(pixel)), QPoint(), QPoint(0, eighths),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Canvas(), &turn);
    }
    void Mouse(QEvent::Type type, QPoint pixel, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, pixel, Canvas()->mapToGlobal(QPointF(pixel)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(Canvas(), &event);
    }
    const ArenaViewport& View() const { return window->View().Viewport(); }
};

void ExpectNear(QPoint actual, QPoint expected) {
    EXPECT_LE((actual - expected).manhattanLength(), 2)
        << actual.x() << "," << actual.y() << " against " << expected.x() << "," << expected.y();
}

TEST_F(NavigationTest, TheWheelZoomsAboutThePointer) {
    OpenRunning();
    const QPoint person = PixelOf(2);
    Wheel(person + QPoint(3, 2), 120);
    EXPECT_DOUBLE_EQ(View().zoom, kZoomStep);
    ExpectNear(PixelOf(2), person + QPoint(3, 2) - QPoint(4, 3));  // 1.25 times the offset
    Wheel(person + QPoint(3, 2), -240);
    EXPECT_DOUBLE_EQ(View().zoom, 1.0 / kZoomStep);
    ExpectNear(PixelOf(2), person + QPoint(3, 2) - QPoint(2, 2));
    EXPECT_EQ(window->View().Figures().person, 4);
    EXPECT_EQ(window->View().CachedPoint(2), PixelOf(2));  // drawn afresh where it stands
}

TEST_F(NavigationTest, KeysZoomAboutTheMiddlePanWithCtrlAndHomeFitsTheScene) {
    TFmVandro& w = OpenRunning();
    QTest::keyClick(&w, Qt::Key_Plus);
    QTest::keyClick(&w, Qt::Key_Equal);
    EXPECT_DOUBLE_EQ(View().zoom, kZoomStep * kZoomStep);
    EXPECT_EQ(View().focusX, 0.0);  // about the middle: the focus stays
    QTest::keyClick(&w, Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(View().zoom, kZoomStep);

    const double arenaWidth = Canvas()->width() - kArenaLeft;
    const double unitsPerPixel = kWorldWidth / arenaWidth / kZoomStep;
    QTest::keyClick(&w, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_NEAR(View().focusX, arenaWidth / 8.0 * unitsPerPixel, 1e-9);
    QTest::keyClick(&w, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_GT(View().focusY, 0.0);
    // Without Ctrl an arrow key leaves the view alone.
    const ArenaViewport panned = View();
    QTest::keyClick(&w, Qt::Key_Left);
    EXPECT_EQ(View(), panned);

    QTest::keyClick(&w, Qt::Key_Home);  // three persons within the world: the start view
    EXPECT_EQ(View(), ArenaViewport{});
    EXPECT_EQ(w.View().Mapping().scaleX, MapArena(Canvas()->width(), Canvas()->height()).scaleX);
    // A resize keeps the mapping until the next set-up; Home maps the arena afresh.
    w.resize(1280, 900);
    QCoreApplication::processEvents();
    ASSERT_NE(w.View().Mapping().scaleX, MapArena(Canvas()->width(), Canvas()->height()).scaleX);
    QTest::keyClick(&w, Qt::Key_Home);
    EXPECT_EQ(w.View().Mapping().scaleX, MapArena(Canvas()->width(), Canvas()->height()).scaleX);
}

TEST_F(NavigationTest, ARightOrMiddleDragPansTheWorldWithThePointer) {
    OpenRunning();
    const QPoint person = PixelOf(1);
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        const QPoint before = PixelOf(1);
        const QPoint from(600, 300);
        Mouse(QEvent::MouseButtonPress, from, button, button);
        Mouse(QEvent::MouseMove, from + QPoint(20, -10), Qt::NoButton, button);
        Mouse(QEvent::MouseMove, from + QPoint(40, -30), Qt::NoButton, button);
        Mouse(QEvent::MouseButtonRelease, from + QPoint(40, -30), button, Qt::NoButton);
        ExpectNear(PixelOf(1), before + QPoint(40, -30));
    }
    ExpectNear(PixelOf(1), person + QPoint(80, -60));
    EXPECT_EQ(View().zoom, 1.0);
}

// The arena's menu comes up on a right click that does not move; the drag pans and opens none.
TEST_F(NavigationTest, ARightClickOpensTheArenaMenuAndARightDragPansInstead) {
    OpenRunning();
    int menus = 0;
    const auto closeTheMenu = [&menus] {
        for (QWidget* shown : QApplication::topLevelWidgets()) {
            if (shown->objectName() == "ColourMenu" && shown->isVisible()) {
                ++menus;
                shown->close();
            }
        }
    };
    const QPoint at(600, 300);
    QTimer::singleShot(0, closeTheMenu);
    Mouse(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    Mouse(QEvent::MouseMove, at + QPoint(2, 1), Qt::NoButton, Qt::RightButton);
    Mouse(QEvent::MouseButtonRelease, at + QPoint(2, 1), Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(View(), ArenaViewport{});  // a hand's wobble in a click pans nothing

    QTimer::singleShot(0, closeTheMenu);
    Mouse(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    Mouse(QEvent::MouseMove, at + QPoint(30, 0), Qt::NoButton, Qt::RightButton);
    Mouse(QEvent::MouseButtonRelease, at + QPoint(30, 0), Qt::RightButton, Qt::NoButton);
    QCoreApplication::processEvents();  // the timer finds no menu
    EXPECT_EQ(menus, 1);
    EXPECT_NE(View(), ArenaViewport{});
}

TEST_F(NavigationTest, PickingAndDraggingWorkInAZoomedView) {
    TFmVandro& w = OpenRunning(false);
    for (int i = 0; i < 3; ++i) QTest::keyClick(&w, Qt::Key_Plus);
    const double zoom = View().zoom;
    ASSERT_EQ(w.View().Figures().person, 10);
    // 14 pixels off its centre is on its circle now, 4 pixels beyond the start view's reach.
    const QPoint person = PixelOf(1);
    QTest::mousePress(Canvas(), Qt::LeftButton, Qt::NoModifier, person + QPoint(14, 0));
    EXPECT_EQ(w.Editor().CurrentPerson(), 1);
    const float startX = scene.table[1].InitX;
    QTest::mouseMove(Canvas(), person + QPoint(14 + 50, 0));
    QTest::mouseRelease(Canvas(), Qt::LeftButton, Qt::NoModifier, person + QPoint(14 + 50, 0));
    // 50 pixels are 50 / (scale x zoom) world units, in whole units.
    const double scale = (Canvas()->width() - kArenaLeft) / static_cast<double>(kWorldWidth);
    EXPECT_NEAR(scene.table[1].InitX, startX + 50.0 / (scale * zoom), 1.0);
}

TEST_F(NavigationTest, ANewLoadShowsTheSceneInItsStartView) {
    TFmVandro& w = OpenRunning();
    Wheel(QPoint(400, 300), 360);
    ASSERT_NE(View(), ArenaViewport{});
    Find<QPushButton>(w, "RunProg")->click();  // a set-up keeps the view
    EXPECT_NE(View(), ArenaViewport{});
    Find<QPushButton>(w, "NewFile")->click();
    Frame();  // the load dialog, cancelled: the default scene
    EXPECT_EQ(View(), ArenaViewport{});
}

}  // namespace
}  // namespace vandro
