#include "editing/edit_history.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "model/record_fields.h"
#include "tests/support/table_builders.h"

namespace vandro {
namespace {

// A record in which every field, the reserved bytes and the last (Heading) included, holds a
// value of its own: an undo that missed any field would leave a trace.
PersonRecord EveryFieldDistinct() {
    PersonRecord p{};
    int k = 1;
    for (const RecordField& field : kRecordFields) {
        switch (field.kind) {
            case FieldKind::Real:
                SetReal(p, field, static_cast<float>(k) + 0.5f);
                break;
            case FieldKind::Int16:
                SetInt16(p, field, static_cast<std::int16_t>(k));
                break;
            case FieldKind::Reserved:
                SetReserved(p, field, static_cast<std::uint16_t>(k));
                break;
        }
        ++k;
    }
    return p;
}

class EditHistoryTest : public ::testing::Test {
  public:  // the cases of the merge table drive it
    EditHistoryTest() : table(testing::UnusedTable()), history(table) {}

    bool TableIs(const PersonTable& other) const { return testing::SameBytes(table, other); }
    // One edit of person 1's InitX, as a box makes it.
    bool TypeInitX(float x, std::optional<EditKey> key = EditKey{1, 0, 0}) {
        return history.Record(1, key, {{1, 1}}, [&] { table[1].InitX = x; });
    }

    PersonTable table;
    EditHistory history;
};

TEST_F(EditHistoryTest, AStepUndoesAndRedoesEveryFieldOfTheRecordsItChangedByteForByte) {
    table[3] = EveryFieldDistinct();
    table[200] = EveryFieldDistinct();
    const PersonTable before = table;
    ASSERT_TRUE(history.Record(3, std::nullopt, {{3, 3}, {200, 200}}, [&] {
        ClearRecord(table, 3);  // CLEAR ABOVE: every field of the record changes
        ClearRecord(table, 200);
    }));
    const PersonTable after = table;
    EXPECT_EQ(history.Undo(), 3);
    EXPECT_TRUE(TableIs(before));
    EXPECT_EQ(history.Redo(), 3);
    EXPECT_TRUE(TableIs(after));
}

TEST_F(EditHistoryTest, NothingToUndoOrRedoSaysSoAndANewEditDropsTheStepsUndone) {
    EXPECT_EQ(history.Undo(), std::nullopt);
    EXPECT_EQ(history.Redo(), std::nullopt);
    TypeInitX(5.0f);
    EXPECT_EQ(history.Redo(), std::nullopt);
    ASSERT_EQ(history.Undo(), 1);
    TypeInitX(6.0f, std::nullopt);
    EXPECT_EQ(history.Redo(), std::nullopt);  // the undone 5 is gone
    EXPECT_EQ(history.UndoCount(), 1);
}

TEST_F(EditHistoryTest, AnEditThatChangesNothingLeavesNoStepAndSaysSo) {
    EXPECT_FALSE(history.Record(1, std::nullopt, {{0, 255}}, [] {}));
    EXPECT_FALSE(TypeInitX(table[1].InitX));
    EXPECT_FALSE(history.CanUndo());
}

// Steps with one key merge while nothing else comes between: the steps counted after each
// sequence of edits, and person 1's InitX once every step is undone.
struct MergeCase {
    const char* name;
    void (*edits)(EditHistoryTest& t);
    int steps;
    float initXUndone = 0.0f;
};

const MergeCase kMergeCases[] = {
    {"keystrokes in one box",
     [](EditHistoryTest& t) {
         t.TypeInitX(1.0f);
         t.TypeInitX(12.0f);
     },
     1},
    {"another box between",
     [](EditHistoryTest& t) {
         t.TypeInitX(1.0f);
         t.TypeInitX(2.0f, EditKey{1, 1, 0});
         t.TypeInitX(3.0f);
     },
     3},
    {"edits without a key",
     [](EditHistoryTest& t) {
         t.TypeInitX(1.0f, std::nullopt);
         t.TypeInitX(2.0f, std::nullopt);
     },
     2},
    {"an undo between",
     [](EditHistoryTest& t) {
         t.TypeInitX(1.0f);
         t.TypeInitX(2.0f, EditKey{1, 1, 0});
         t.history.Undo();
         t.TypeInitX(3.0f);
     },
     2},
    {"a clear between",
     [](EditHistoryTest& t) {
         t.TypeInitX(1.0f);
         t.history.Clear();
         t.TypeInitX(3.0f);
     },
     1, 1.0f},
    {"typed back to what it was",
     [](EditHistoryTest& t) {
         const float start = t.table[1].InitX;
         t.TypeInitX(7.0f);
         t.TypeInitX(start);
     },
     0},
};

TEST_F(EditHistoryTest, StepsOfOneKeyMergeUntilSomethingElseComesBetween) {
    for (const MergeCase& c : kMergeCases) {
        SCOPED_TRACE(c.name);
        table = testing::UnusedTable();
        history.Clear();
        c.edits(*this);
        EXPECT_EQ(history.UndoCount(), c.steps);
        while (history.Undo()) {
        }
        EXPECT_EQ(table[1].InitX, c.initXUndone);
    }
}

TEST_F(EditHistoryTest, UndoLeavesWhatTheRunChangedMeanwhile) {
    testing::PlaceWalker(table, 1, 10.0f, 20.0f, 0.5f);
    TypeInitX(123.0f);
    table[1].PosX = 77.0f;  // the run moves the person on
    table[1].Heading = 2.0f;
    history.Undo();
    EXPECT_EQ(table[1].InitX, 10.0f);
    EXPECT_EQ(table[1].PosX, 77.0f);
    EXPECT_EQ(table[1].Heading, 2.0f);
}

TEST_F(EditHistoryTest, AnEditInsideAnotherIsPartOfItsStep) {
    history.Record(4, std::nullopt, {{1, 4}}, [&] {
        table[4].InitX = 1.0f;
        EXPECT_FALSE(TypeInitX(2.0f));  // the outer step tells
    });
    EXPECT_EQ(history.UndoCount(), 1);
    EXPECT_EQ(history.Undo(), 4);
    EXPECT_TRUE(TableIs(testing::UnusedTable()));
}

TEST_F(EditHistoryTest, WhatAFailedEditWroteIsAStepAndTheErrorGoesOn) {
    EXPECT_THROW(history.Record(1, std::nullopt, {{1, 1}},
                                [&] {
                                    table[1].InitX = 9.0f;
                                    throw std::runtime_error("failed");
                                }),
                 std::runtime_error);
    EXPECT_EQ(history.UndoCount(), 1);
    history.Undo();
    EXPECT_TRUE(TableIs(testing::UnusedTable()));
}

TEST_F(EditHistoryTest, TheOldestStepGoesBeyondTheLimit) {
    const int limit = static_cast<int>(EditHistory::kStepLimit);
    for (int k = 1; k <= limit + 1; ++k) TypeInitX(static_cast<float>(k), std::nullopt);
    EXPECT_EQ(history.UndoCount(), limit);
    while (history.Undo()) {
    }
    EXPECT_EQ(table[1].InitX, 1.0f);  // the first edit can no longer be undone
}

// CLEAR ABOVE in a large scene: the step keeps the records it cleared once, a wide reach that
// changes little keeps little, and the oldest steps go when the records kept pass the budget.
TEST(EditHistoryOfALargeTable, AStepKeepsOneCopyOfWhatItChangedWithinTheBudget) {
    constexpr int kPersons = 200'000;
    PersonTable table(kPersons);
    for (int i = 0; i < kPersons; ++i) table[i].InitX = static_cast<float>(i);
    const PersonTable start = table;
    EditHistory history(table);
    const auto clearAbove = [&](int current) {
        return history.Record(current, std::nullopt, {{current, kPersons - 1}}, [&] {
            for (int k = current + 1; k < kPersons; ++k) ClearRecord(table, k);
        });
    };
    ASSERT_TRUE(clearAbove(0));
    const std::size_t cleared = (kPersons - 1) * sizeof(PersonRecord);
    EXPECT_GE(history.Bytes(), cleared);
    EXPECT_LT(history.Bytes(), cleared + cleared / 4);  // one copy and a little bookkeeping
    const PersonTable afterClear = table;
    history.Undo();
    EXPECT_TRUE(testing::SameBytes(table, start));
    history.Redo();
    EXPECT_TRUE(testing::SameBytes(table, afterClear));

    history.Clear();
    history.Record(0, std::nullopt, {{0, kPersons - 1}}, [&] { table[7].InitY = 1.0f; });
    EXPECT_LT(history.Bytes(), std::size_t{4096});

    // Two clears of 35 MB each pass the 64 MiB budget: the first goes, the newest stays.
    history.Clear();
    table = start;
    clearAbove(0);
    table = start;  // a load would clear the history; here the next clear finds work again
    clearAbove(1);
    EXPECT_EQ(history.UndoCount(), 1);
    EXPECT_LE(history.Bytes(), std::max(EditHistory::kByteBudget, table.Records().size_bytes()));
    EXPECT_EQ(history.Undo(), 1);
}

TEST(EditHistoryOfALargeTable, UndoAndRedoBringBackTheWideColumnsSoughtPerson) {
    PersonTable table(kRecordTargetPersons + 100);
    ASSERT_TRUE(table.HasWideTargets());
    const int last = table.Count() - 1;
    SetSeekTarget(table, last, 12);
    EditHistory history(table);
    ASSERT_TRUE(history.Record(last, std::nullopt, {{last, last}},
                               [&] { SetSeekTarget(table, last, last - 1); }));
    EXPECT_EQ(table[last].SeekPerNum, -1);  // beyond what the record's own field holds
    history.Undo();
    EXPECT_EQ(SeekTarget(table, last), 12);
    EXPECT_EQ(table[last].SeekPerNum, 12);
    history.Redo();
    EXPECT_EQ(SeekTarget(table, last), last - 1);
    EXPECT_EQ(table[last].SeekPerNum, -1);
}

// The layout's steps share the history with the persons' steps, in the order they were made.
class LayoutHistoryTest : public ::testing::Test {
  protected:
    LayoutHistoryTest() : table(testing::UnusedTable()), history(table, &layout) {}

    static Wall Segment(float x0, float y0, float x1, float y1) {
        return Wall{{{x0, y0}, {x1, y1}}, false};
    }

    PersonTable table;
    SceneLayout layout;
    EditHistory history;
};

TEST_F(LayoutHistoryTest, EachLayoutEditIsOneStepAmongThePersonsStepsUndoneAndRedoneInTurn) {
    const Exit door{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
    ASSERT_TRUE(history.RecordLayout(4, [&] { AddWall(layout, Segment(0, 0, 100, 0)); }));
    ASSERT_TRUE(history.RecordLayout(4, [&] { ExtendWall(layout, 0, {100, 50}); }));
    ASSERT_TRUE(history.Record(1, std::nullopt, {{1, 1}}, [&] { table[1].InitX = 7.0f; }));
    ASSERT_TRUE(history.RecordLayout(4, [&] { AddExit(layout, door); }));
    ASSERT_TRUE(history.RecordLayout(4, [&] { RemoveWall(layout, 0); }));
    const SceneLayout drawn = layout;
    const Wall extended{{{0, 0}, {100, 0}, {100, 50}}, false};

    // Back through every step: what each state held, and whether the step was a layout's.
    struct State {
        std::vector<Wall> walls;
        std::size_t exits;
        float initX;
        bool layoutStep;
    };
    const std::vector<State> back{{{extended}, 1, 7.0f, true},
                                  {{extended}, 0, 7.0f, true},
                                  {{extended}, 0, 0.0f, false},
                                  {{Segment(0, 0, 100, 0)}, 0, 0.0f, true},
                                  {{}, 0, 0.0f, true}};
    for (const State& state : back) {
        ASSERT_EQ(history.Undo(), state.layoutStep ? 4 : 1);
        EXPECT_EQ(history.RestoredLayout(), state.layoutStep);
        EXPECT_EQ(layout.walls, state.walls);
        EXPECT_EQ(layout.exits.size(), state.exits);
        EXPECT_EQ(table[1].InitX, state.initX);
    }
    EXPECT_FALSE(history.CanUndo());
    while (history.Redo()) {
    }
    EXPECT_EQ(layout, drawn);
    EXPECT_EQ(table[1].InitX, 7.0f);
}

TEST_F(LayoutHistoryTest, AnEditThatChangesNothingOrFailsHalfWayIsNoStepOrItsOwnStep) {
    EXPECT_FALSE(history.RecordLayout(0, [&] { RemoveWall(layout, 3); }));  // no such wall
    EXPECT_FALSE(history.CanUndo());
    EXPECT_THROW(history.RecordLayout(0,
                                      [&] {
                                          AddWall(layout, Segment(0, 0, 1, 1));
                                          throw std::runtime_error("half way");
                                      }),
                 std::runtime_error);
    ASSERT_EQ(history.UndoCount(), 1);
    history.Undo();
    EXPECT_TRUE(IsEmpty(layout));
}

TEST_F(LayoutHistoryTest, TheBytesKeptStayTrueThroughUndoAndRedoOfLayoutsOfOtherSizes) {
    // Each step keeps a layout one wall smaller than the one after it.
    for (int i = 0; i < 3; ++i) {
        history.RecordLayout(
            0, [&] { AddWall(layout, Segment(0, 0, 10.0f * static_cast<float>(i + 1), 0)); });
    }
    const std::size_t kept = history.Bytes();
    EXPECT_GT(kept, 3 * sizeof(SceneLayout));
    history.Undo();
    history.Undo();
    history.Redo();
    history.Redo();
    EXPECT_EQ(history.Bytes(), kept);
    history.Clear();
    EXPECT_EQ(history.Bytes(), 0u);
    EXPECT_EQ(layout.walls.size(), 3u);  // a clear keeps the layout as it stands
}

}  // namespace
}  // namespace vandro
