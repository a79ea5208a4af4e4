#include "json/scene_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "json/scene_json.h"
#include "tests/support/table_builders.h"
#include "tests/support/temporary_folder.h"

namespace vandro {
namespace {

namespace fs = std::filesystem;

TEST(SceneFiles, TheLastExtensionOfTheFileNameChoosesTheForm) {
    const struct {
        const char* name;
        SceneForm form;
        bool named;  ///< a name a scene output may have
    } cases[] = {
        {"walkers.per", SceneForm::ParameterFile, true},
        {"plaza.vsc", SceneForm::Binary, true},
        {"plaza.json", SceneForm::Json, true},
        {"PLAZA.VSC", SceneForm::Binary, true},
        {"a.json.per", SceneForm::ParameterFile, true},
        {"a.per.json", SceneForm::Json, true},
        {"walkers", SceneForm::ParameterFile, false},
        {"walkers.bak", SceneForm::ParameterFile, false},
        {"my.vsc/walkers", SceneForm::ParameterFile, false},  // a dot in a folder name counts not
        {".vsc", SceneForm::Binary, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SceneFormOf(c.name), c.form) << c.name;
        EXPECT_EQ(NamedSceneFormOf(c.name).has_value(), c.named) << c.name;
    }
}

TEST(SceneFiles, EachFormSavedIsLoadedBackAndAParameterFileRefusesWhatItCannotHold) {
    const testing::TemporaryFolder folder;
    PersonTable table(300);
    testing::PlaceWalker(table, 299, 10.0f, 20.0f, 1.0f);
    const SceneOptions options{50.0, 100.0, UpdateOrder::Simultaneous};
    for (const char* name : {"s.vsc", "s.json"}) {
        ASSERT_EQ(SaveSceneFile(folder.In(name), table, options, {}), SaveStatus::Saved) << name;
        const SceneContent back = LoadSceneFile(folder.In(name));
        EXPECT_TRUE(testing::SameBytes(back.table, table)) << name;
        EXPECT_EQ(back.options, options) << name;
    }
    EXPECT_THROW(SaveSceneFile(folder.In("s.per"), table, {}, {}), SceneFormError);
    EXPECT_THROW(SaveSceneFile(folder.In("o.per"), PersonTable(), options, {}), SceneFormError);
    EXPECT_FALSE(fs::exists(folder.In("s.per")));
    EXPECT_FALSE(fs::exists(folder.In("o.per")));
    EXPECT_EQ(SaveSceneFile(folder.In("none/s.vsc"), table, {}, {}), SaveStatus::CannotCreate);

    // A parameter file's scene is 256 persons whatever the table held.
    ASSERT_EQ(SaveSceneFile(folder.In("small.per"), PersonTable(3), {}, {}), SaveStatus::Saved);
    EXPECT_EQ(LoadSceneFile(folder.In("small.per")).table.Count(), kFilePersonCount);
}

TEST(SceneFiles, AFileThatCannotBeLoadedSaysWhy) {
    const testing::TemporaryFolder folder;
    fs::create_directory(folder.In("folder.vsc"));
    fs::create_directory(folder.In("folder.json"));
    std::ofstream(folder.In("bad.json")) << R"({"persons": [{"index": 0, "InitX": true}]})";
    std::ofstream(folder.In("short.per")) << "short";
    using Kind = SceneLoadError::Kind;
    const struct {
        const char* name;
        Kind kind;
        const char* reason;
    } cases[] = {
        {"none.vsc", Kind::Missing, "no such file"},
        {"none.json", Kind::Missing, "no such file"},
        {"none.per", Kind::Missing, "no such file"},
        {"folder.vsc", Kind::Unreadable, "not a regular file"},
        {"folder.json", Kind::Unreadable, "not a regular file"},
        {"bad.json", Kind::Invalid, "persons[0].InitX: expected a number"},
        {"short.per", Kind::Invalid, "not a parameter file (5 bytes, need 40960)"},
    };
    for (const auto& c : cases) {
        try {
            LoadSceneFile(folder.In(c.name));
            ADD_FAILURE() << "loaded " << c.name;
        } catch (const SceneLoadError& e) {
            EXPECT_EQ(e.What(), c.kind) << c.name;
            EXPECT_STREQ(e.what(), c.reason) << c.name;
        }
    }
}

// The JSON of a scene is refused once it passes the bound, so that every JSON written can be
// read back: here about 64,000 of 90,000 persons of random values fill 64 MiB.
TEST(SceneFiles, JsonLongerThanTheBoundIsRefusedWhileWritten) {
    PersonTable table(90000);
    std::mt19937 engine(5);
    std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
    for (PersonRecord& person : table) {
        person.InitX = value(engine), person.InitY = value(engine), person.DestX = value(engine);
        person.AvoidProx = {value(engine), value(engine), value(engine), value(engine),
                            value(engine)};
        person.AvoidDir = person.DestProx = person.DestDir = person.AvoidProx;
        person.SeekProx = person.SeekDir = person.AvoidProx;
        person.PosX = value(engine), person.PosY = value(engine), person.Heading = value(engine);
    }
    EXPECT_EQ(WhyFormCannotHold(SceneForm::Json, table, {}, {}), std::nullopt);  // not known before
    try {
        EncodeScene(SceneForm::Json, table, {}, {},
                    [](std::span<const unsigned char>) { ADD_FAILURE() << "written"; });
        ADD_FAILURE() << "not refused";
    } catch (const SceneFormError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("the scene's JSON would be larger than the 64 MiB "
                                              "scene JSON may have (its first ",
                                              0),
                  0u)
            << e.what();
    }
    // A scene of more values than scene JSON may hold is refused before any text is made.
    EXPECT_NE(WhyFormCannotHold(SceneForm::Json, PersonTable(95325), {}, {}), std::nullopt);
    EXPECT_EQ(WhyFormCannotHold(SceneForm::Json, PersonTable(95324), {}, {}), std::nullopt);
}

// Waypoints add values that the count of persons does not tell: the writer counts them as the
// reader does. 4,554 persons of 44 values, the first 325 with a way of 4,096 points (its array
// and 3 values a point), and the top level, the count and the persons' array make exactly the
// 4,194,304 values scene JSON may hold.
TEST(SceneFiles, JsonOfMoreValuesThanTheBoundIsRefusedWhileWritten) {
    const PersonTable table(4554);
    SceneLayout layout;
    for (int i = 0; i < 325; ++i) SetWaypoints(layout, i, std::vector<Waypoint>(4096));
    const std::string text = SceneToJsonText(table, {}, layout);
    EXPECT_EQ(WaypointsOf(SceneFromJsonText(text).layout, 324).size(), 4096u);

    SetWaypoints(layout, 325, {Waypoint{}});
    try {
        SceneToJsonText(table, {}, layout);
        ADD_FAILURE() << "not refused";
    } catch (const SceneJsonError& e) {
        EXPECT_STREQ(e.what(),
                     "the scene's JSON would hold more than the 4194304 values scene JSON may "
                     "have (its first 4554 persons fill it); keep it in the binary scene file "
                     "(.vsc)");
    }
}

}  // namespace
}  // namespace vandro
