// The window over a scene larger than a parameter file's: the start view fits it whole, the
// status line counts its persons, a person beyond 32767 is picked in the arena, shown in the
// editor and the inspector with the person it follows.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "json/scene_files.h"
#include "tests/support/find_control.h"
#include "ui/arena_navigation.h"
#include "ui/editor/param_edit_panel.h"
#include "ui/inspector/loop_inspector.h"
#include "window_fixture.h"

namespace vandro {
namespace {

using testing::Find;
using testing::WindowTest;

constexpr int kPersons = 40'000;  // more than 32768: the table keeps a wide column

// Walkers on a grid 2000 by 2000 units around the origin, beyond the world's rectangle; the
// last one follows person 33000.
std::string LargeSceneFile(const std::filesystem::path& folder) {
    PersonTable table(kPersons);
    for (int i = 0; i < kPersons; ++i) {
        testing::PlaceWalker(table, i, static_cast<float>(-1000 + (i % 200) * 10),
                             static_cast<float>(-1000 + (i / 200) * 10), 0.0f, 0.0f, 0.0f);
    }
    table[kPersons - 1].SeekMode = SeekMode::SeekPerson;
    SetSeekTarget(table, kPersons - 1, 33000);
    const std::string path = (folder / "large.vsc").string();
    EXPECT_EQ(SaveSceneFile(path, table, SceneOptions{}, SceneLayout{}), SaveStatus::Saved);
    return path;
}

TEST_F(WindowTest, ALargeSceneOpensFittedAndEveryPersonCanBePickedAndInspected) {
    TFmVandro& w = Open(LargeSceneFile(folder));
    Frame();
    ASSERT_EQ(scene.table.Count(), kPersons);
    const ArenaViewport start = w.View().Viewport();
    EXPECT_EQ(start, FitViewport(scene.table));
    EXPECT_LT(start.zoom, 0.5);
    EXPECT_EQ(w.SceneStatusText(), "40000 persons");

    // A click on the last person, with the editor open, shows it there and in the inspector.
    Find<QPushButton>(w, "EditParams")->click();
    Find<QPushButton>(w, "LoopsButton")->click();
    const PersonRecord& last = scene.table[kPersons - 1];
    const QPoint pixel = ScreenPoint(w.View().Mapping(), last.PosX, last.PosY);
    QTest::mouseClick(Find<QWidget>(w, "Canvas"), Qt::LeftButton, Qt::NoModifier, pixel);
    EXPECT_EQ(w.Editor().CurrentPerson(), kPersons - 1);
    EXPECT_EQ(w.Inspector().Person(), kPersons - 1);
    EXPECT_EQ(Find<QLabel>(w.Inspector(), "SoughtPerson")->text(), "33000");
    EXPECT_TRUE(
        Find<QLabel>(w.Inspector(), "InspectorTitle")->text().contains("follows person 33000"));

    Find<QPushButton>(w, "RunProg")->click();  // sets the scene up again: the view stays
    EXPECT_EQ(w.View().Viewport(), start);
}

}  // namespace
}  // namespace vandro
