// A plug-in area drawn in the form editor, with an area routine registered
// as a plug-in command of a plug-in made here: the routine found (stored
// with the area, by the area's name, the first command for a chart area),
// the drawing event with the area's rectangle and name, the port clipped to
// the area within the update rectangle unless the area asks for none, the
// area's data following the call; no routine answers 4444 and calls
// nothing.
#include "plugins/EditorAreaDrawing.h"
#include "plugins/PluginCommands.h"
#include "plugins/Plugins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace editor_area_drawing_test {

struct Heard {
    std::vector<std::string> calls;
};
Heard sHeard;

void AreaEntry(int32_t, void* parameters, void**)
{
    auto* call = static_cast<PluginCommandParameters*>(parameters);
    auto* event = static_cast<AreaEventRecord*>(call->arguments[0]);
    const auto* rect = static_cast<const Rect*>(call->arguments[1]);
    const auto* name = static_cast<const unsigned char*>(call->arguments[2]);
    auto* data = static_cast<int32_t*>(call->arguments[3]);
    const Rect clip = TbRegionBounds(TbGetPort()->clipRgn);
    sHeard.calls.push_back(std::to_string(event->what) + " " + std::string(reinterpret_cast<const char*>(name + 1), name[0])
        + " " + std::to_string(rect->left) + "," + std::to_string(rect->top) + " clip " + std::to_string(clip.left)
        + "," + std::to_string(clip.top) + "," + std::to_string(clip.right) + "," + std::to_string(clip.bottom));
    *data += 1;
    event->message = 0;
}

std::string Pascal(const std::string& text)
{
    return std::string(1, char(text.size())) + text;
}

TEST(EditorAreaDrawingTest, TheAreasRoutineDrawsItClippedToTheUpdate)
{
    std::string name = Pascal("Area Plugin");
    const int16_t plugin = RegisterPlugin(reinterpret_cast<const unsigned char*>(name.data()), TbFSSpec{}, -1, 12000,
        300, 0, nullptr, &AreaEntry, 2, 2);
    ASSERT_EQ(plugin, 1);
    std::string item = Pascal("%TestArea");
    AddPluginCommand(300, plugin, 1, reinterpret_cast<const unsigned char*>(item.data()));
    TbPortRecord port{};
    TbOpenPort(&port);
    TbClipRect(Rect{0, 0, 480, 640});
    const Rect update = {30, 0, 60, 640};   // top, left, bottom, right
    struct Case {
        const char* what;
        std::string name;
        int16_t stored;
        bool chart;
        int32_t data;
        const Rect* update;
        int32_t answer;
        std::vector<std::string> calls;
        int32_t dataAfter;
    };
    const Case cases[] = {
        {"by its name", "TestArea", 0, false, 0, &update, 0, {"4 TestArea 10,20 clip 10,30,110,60"}, 1},
        {"the stored routine", "Other", 1, false, 0, nullptr, 0, {"4 Other 10,20 clip 10,20,110,70"}, 1},
        {"a chart area", "", 0, true, 5, nullptr, 0, {"4  10,20 clip 10,20,110,70"}, 6},
        {"unclipped", "TestArea", 0, false, kEditorAreaUnclipped, &update, 0, {"4 TestArea 10,20 clip 0,0,640,480"},
            kEditorAreaUnclipped + 1},
        {"no routine", "NoSuchArea", 0, false, 0, &update, kAreaAnswerNoRoutine, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sHeard = {};
        PluginAreaTarget area;
        area.rect = Rect{20, 10, 70, 110};
        const std::string pascal = Pascal(c.name);
        std::copy(pascal.begin(), pascal.end(), area.name);
        area.routine = c.stored;
        area.privateData = c.data;
        AreaEventRecord event{};
        event.what = 6;
        EXPECT_EQ(DrawPluginAreaInEditor(area, c.chart, c.update, &event), c.answer);
        EXPECT_EQ(sHeard.calls, c.calls);
        EXPECT_EQ(area.privateData, c.dataAfter);
        const Rect after = TbRegionBounds(port.clipRgn);
        EXPECT_EQ(after.right, 640) << "the clip is put back";
        EXPECT_EQ(after.bottom, 480);
    }
    TbClosePort(&port);
    UnloadAllPlugins();
}

} // namespace editor_area_drawing_test
