// The shipped example scenes hold only values the editor can show: looking at a person of an
// example in the editor must not change the scene.

#include <gtest/gtest.h>

#include <string>

#include "editing/editor_rows.h"
#include "model/parameter_file.h"

namespace vandro {
namespace {

TEST(ExampleScenes, ShowingAnyPersonInTheEditorChangesNothing) {
    for (const char* scene : {"queue", "crossing", "obstacles"}) {
        PersonTable table{};
        const std::string path = std::string(VANDRO_BUILT_EXAMPLES) + "/" + scene + ".per";
        ASSERT_TRUE(ReadParameterFile(path, table).Loaded()) << path;
        for (int i = 0; i < kFilePersonCount; ++i) {
            const PersonRecord& p = table[i];
            if (p.Activity == Activity::Unused) continue;
            for (const EditorRow& row : kEditorRows) {
                if (!row.HasSpinEdit()) continue;
                PersonRecord shown = p;
                StoreValue(row, shown, ShownValue(row, p));
                const bool same = row.IsRealField()
                                      ? GetRealBits(shown, row.field) == GetRealBits(p, row.field)
                                      : GetInt16(shown, row.field) == GetInt16(p, row.field);
                EXPECT_TRUE(same) << scene << " person " << i << " row " << row.label;
            }
        }
    }
}

}  // namespace
}  // namespace vandro
