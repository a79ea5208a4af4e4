// The window's drawing tool: walls dragged and clicked point by point, exits and sources as
// rectangles, selection and Delete, each change one undo step of the editor's history, the
// layout saved and loaded again, and the obstacles of a scene with fixed obstacles placed by a
// drag.

#include "ui/layout_tool.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "json/scene_files.h"
#include "tests/support/find_control.h"
#include "ui/arena_canvas.h"
#include "ui/arena_navigation.h"
#include "ui/editor/param_edit_panel.h"
#include "view/layout_drawing.h"
#include "window_fixture.h"

namespace vandro {
namespace {

using testing::Find;
namespace fs = std::filesystem;

class LayoutToolTest : public testing::WindowTest {
  protected:
    // The window on a parameter file of three walkers on the line y = 0, stopped.
    TFmVandro& OpenStopped() {
        TFmVandro& w = Open(SceneFile("three.per", 3).string());
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        Frame();
        canvas = Find<ArenaCanvas>(w, "Canvas");
        return w;
    }

    QPoint Pixel(float x, float y) const { return ScreenPoint(window->View().Mapping(), x, y); }
    LayoutPoint At(float x, float y) const {
        return WorldPointAt(window->View().Mapping(), Pixel(x, y));
    }

    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), QPointF(canvas->mapToGlobal(at)), Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(canvas, &event);
    }
    void Drag(QPoint from, QPoint to) {
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        Mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        Mouse(QEvent::MouseMove, to, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    void Click(QPoint at) {
        Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    // As the platform sends one: press, release, then the second press as a double click.
    void DoubleClick(QPoint at) {
        Click(at);
        Mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window.get(), key, modifiers);
    }
    // Whether the arena's picture shows a wall at the world point.
    bool WallShownAt(float x, float y) const {
        return window->View().Image().pixel(Pixel(x, y)) == kWallColour.rgb();
    }
    QPushButton* DrawButton() const { return Find<QPushButton>(*window, "DrawLayout"); }

    ArenaCanvas* canvas = nullptr;
};

TEST_F(LayoutToolTest, AWallDraggedThenExtendedClickByClickIsAStepAPointUndoneAndRedone) {
    TFmVandro& w = OpenStopped();
    Key(Qt::Key_R);
    Frame();
    ASSERT_EQ(w.Loop().State(), RunState::Running);
    Key(Qt::Key_W);
    EXPECT_EQ(w.Drawing().Mode(), LayoutToolMode::Wall);
    EXPECT_TRUE(DrawButton()->isChecked());
    EXPECT_EQ(DrawButton()->text(), "WALLS");

    Drag(Pixel(-300, -200), Pixel(0, -200));
    Click(Pixel(0, -300));
    Click(Pixel(0, -300));  // the same point again adds no segment of no length
    DoubleClick(Pixel(200, -300));
    Click(Pixel(300, 300));  // the polyline ended: open ground starts another, not yet a wall
    const Wall drawn{{At(-300, -200), At(0, -200), At(0, -300), At(200, -300)}, false};
    ASSERT_EQ(scene.layout.walls, std::vector<Wall>{drawn});
    EXPECT_TRUE(WallShownAt(-150, -200));
    EXPECT_TRUE(WallShownAt(100, -300));
    EXPECT_EQ(w.Loop().State(), RunState::Stopped);  // the first change stopped the run

    // Ctrl+Z with the editor closed undoes point by point, then the segment.
    for (std::size_t points = 3; points >= 2; --points) {
        Key(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(scene.layout.walls.size(), 1u);
        EXPECT_EQ(scene.layout.walls[0].points.size(), points);
    }
    EXPECT_FALSE(WallShownAt(100, -300));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(scene.layout.walls.empty());
    EXPECT_FALSE(WallShownAt(-150, -200));
    // With the editor open its own keys redo it.
    Find<QPushButton>(w, "EditParams")->click();
    for (int k = 0; k < 3; ++k) Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(scene.layout.walls, std::vector<Wall>{drawn});
    EXPECT_TRUE(WallShownAt(100, -300));
}

// Zoomed and panned, a point falls under the pixel clicked, to the whole unit, and the wall
// is drawn where it was dragged.
TEST_F(LayoutToolTest, AtAnyZoomAndPanAWallsPointsLieUnderThePixelsOfTheDrag) {
    TFmVandro& w = OpenStopped();
    Key(Qt::Key_W);
    const struct {
        int zoomsIn;
        int pansAcross;
    } views[] = {{0, 0}, {6, 2}, {-4, -1}};
    for (const auto& view : views) {
        for (int k = 0; k < view.zoomsIn; ++k) w.Navigation().ZoomIn();
        for (int k = 0; k > view.zoomsIn; --k) w.Navigation().ZoomOut();
        w.Navigation().PanStep(view.pansAcross, 0);
        const ArenaMapping& mapping = w.View().Mapping();
        const QPoint from(400, 200);
        const QPoint to(900, 600);
        Drag(from, to);
        ASSERT_FALSE(scene.layout.walls.empty());
        const Wall& wall = scene.layout.walls.back();
        // Half a unit each way at most, and a pixel of rounding.
        const double slack = 0.5 * mapping.scaleX + 1.0;
        for (const auto& [point, pixel] : {std::pair{wall.points[0], from}, {wall.points[1], to}}) {
            const QPoint shown = ScreenPoint(mapping, point.x, point.y);
            EXPECT_LE(std::abs(shown.x() - pixel.x()), slack) << view.zoomsIn;
            EXPECT_LE(std::abs(shown.y() - pixel.y()), slack) << view.zoomsIn;
        }
        EXPECT_EQ(w.View().Image().pixel((from + to) / 2), kWallColour.rgb()) << view.zoomsIn;
        w.Navigation().Fit();
    }
}

TEST_F(LayoutToolTest, AClickSelectsAWallDeleteRemovesItAndEscapeLeavesTheTool) {
    TFmVandro& w = OpenStopped();
    Key(Qt::Key_W);
    Click(Pixel(-300, 250));
    Click(Pixel(300, 250));
    Key(Qt::Key_Return);  // ends the polyline of one segment
    Drag(Pixel(-300, -250), Pixel(300, -250));
    Key(Qt::Key_Enter);
    ASSERT_EQ(scene.layout.walls.size(), 2u);
    const Wall kept = scene.layout.walls[1];

    Click(Pixel(0, 252));  // beside the first wall's line, within the pixels of a grab
    ASSERT_EQ(w.Drawing().Selection(), (LayoutSelection{LayoutSelection::Kind::Wall, 0}));
    Key(Qt::Key_Delete);
    EXPECT_EQ(scene.layout.walls, std::vector<Wall>{kept});
    EXPECT_FALSE(w.Drawing().Selection());
    EXPECT_FALSE(WallShownAt(0, 250));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(scene.layout.walls.size(), 2u);

    Key(Qt::Key_Escape);
    EXPECT_EQ(w.Drawing().Mode(), LayoutToolMode::Off);
    EXPECT_FALSE(DrawButton()->isChecked());
    EXPECT_EQ(DrawButton()->text(), "DRAW");
    // Off, a click is the arena's own again and Delete removes nothing.
    Click(Pixel(0, 250));
    Key(Qt::Key_Delete);
    EXPECT_EQ(scene.layout.walls.size(), 2u);
}

TEST_F(LayoutToolTest, ExitsAndSourcesAreDraggedAsRectanglesSavedInTheBinaryFormAndLoadedAgain) {
    TFmVandro& w = OpenStopped();
    Find<QPushButton>(w, "EditParams")->click();
    w.Editor().SelectPerson(1);  // the template of the source's persons
    Key(Qt::Key_W);
    Drag(Pixel(-400, 300), Pixel(400, 300));  // a wall
    Key(Qt::Key_W);
    EXPECT_EQ(DrawButton()->text(), "EXITS");
    Drag(Pixel(350, -100), Pixel(450, 100));
    Key(Qt::Key_W);
    EXPECT_EQ(DrawButton()->text(), "SOURCES");
    Drag(Pixel(-450, -100), Pixel(-350, 100));
    // A source that the wall passes through is refused, and the status line says why.
    Drag(Pixel(-100, 250), Pixel(100, 350));
    EXPECT_TRUE(w.StatusText().startsWith("The source is not drawn: sources[1]"))
        << w.StatusText().toStdString();

    ASSERT_EQ(scene.layout.exits.size(), 1u);
    ASSERT_EQ(scene.layout.sources.size(), 1u);
    EXPECT_EQ(scene.layout.exits[0].points,
              (std::vector<LayoutPoint>{At(350, -100),
                                        {At(450, 0).x, At(0, -100).y},
                                        At(450, 100),
                                        {At(350, 0).x, At(0, 100).y}}));
    const Source& source = scene.layout.sources[0];
    EXPECT_EQ(source.rate, 1.0f);
    EXPECT_EQ(source.person.InitDir, scene.table[1].InitDir);
    EXPECT_EQ(source.person.Activity, Activity::Active);
    // Clicked, a source is selected; Ctrl+Z takes the last step back, whatever its kind.
    Click(Pixel(-400, 0));
    EXPECT_EQ(w.Drawing().Selection(), (LayoutSelection{LayoutSelection::Kind::Source, 0}));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(scene.layout.sources.empty());
    Key(Qt::Key_Y, Qt::ControlModifier);
    const SceneLayout drawn = scene.layout;

    // SAVE PAR to a parameter file: it says a .per cannot hold walls and offers the binary form.
    chooser.saveAnswers.push_back((folder / "drawn.per").string());
    chooser.otherFormAnswers.push_back(true);
    Find<QPushButton>(w, "SaveData")->click();
    ASSERT_EQ(chooser.otherFormQuestions.size(), 1u);
    EXPECT_NE(chooser.otherFormQuestions[0].first.find("walls"), std::string::npos);
    EXPECT_EQ(chooser.otherFormQuestions[0].second, (folder / "drawn.vsc").string());
    EXPECT_FALSE(fs::exists(folder / "drawn.per"));
    EXPECT_EQ(LoadSceneFile((folder / "drawn.vsc").string()).layout, drawn);

    Find<QPushButton>(w, "EditParams")->click();  // END EDIT
    Key(Qt::Key_Escape);
    scene.layout = {};
    chooser.openAnswers.push_back((folder / "drawn.vsc").string());
    Find<QPushButton>(w, "NewFile")->click();
    Frame();
    EXPECT_EQ(scene.layout, drawn);
}

// A scene of an exit at the right of the world, a walker heading into it and an obstacle.
SceneContent ExitScene(ObstaclePlacement obstacles) {
    SceneContent content{testing::UnusedTable()};
    testing::PlaceWalker(content.table, 0, 380.0f, 0.0f, 0.0f, 480.0f, 0.0f);
    testing::PlaceObstacle(content.table, 1, -200.0f, -200.0f);
    content.options.obstacles = obstacles;
    content.layout.exits.push_back(Exit{{{400, -50}, {500, -50}, {500, 50}, {400, 50}}});
    return content;
}

// An obstacle dragged in the editor stays where it is dropped in a scene with fixed obstacles;
// in a scattered one the next set-up scatters it, as every parameter file's scene has it.
TEST_F(LayoutToolTest, AnObstacleDraggedInTheEditorStaysWhereDroppedOnlyWhenObstaclesAreFixed) {
    for (const ObstaclePlacement placement :
         {ObstaclePlacement::Fixed, ObstaclePlacement::Scattered}) {
        SCOPED_TRACE(placement == ObstaclePlacement::Fixed ? "fixed" : "scattered");
        const SceneContent content = ExitScene(placement);
        const fs::path path = folder / "obstacle.vsc";
        ASSERT_EQ(SaveSceneFile(path.string(), content.table, content.options, content.layout),
                  SaveStatus::Saved);
        TFmVandro& w = Open(path.string());
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        Frame();
        canvas = Find<ArenaCanvas>(w, "Canvas");
        Find<QPushButton>(w, "EditParams")->click();
        const PersonRecord& obstacle = scene.table[1];
        const QPoint from = Pixel(obstacle.PosX, obstacle.PosY);
        Drag(from, from + QPoint(60, -40));
        const float droppedX = obstacle.InitX;
        const float droppedY = obstacle.InitY;
        EXPECT_EQ(w.Editor().CurrentPerson(), 1);
        Find<QPushButton>(w, "EditParams")->click();  // END EDIT sets the scene up
        const bool stays = obstacle.PosX == droppedX && obstacle.PosY == droppedY;
        EXPECT_EQ(stays, placement == ObstaclePlacement::Fixed);
        EXPECT_GT(droppedX, -200.0f);
        window.reset();
    }
}

}  // namespace
}  // namespace vandro
