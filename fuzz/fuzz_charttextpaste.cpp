// Fuzz target: the clipboard's text pasted into a chart text being typed
// into. The first two bytes choose the selection the paste replaces, the
// rest is the clipboard's text. Whatever the bytes, the paste takes the
// text whole or changes nothing; its undo gives the text back as it was,
// its redo pastes again, and a cut of what was pasted and its undo leave
// the pasted text.
#include "fuzz/FuzzSupport.h"

#include "chart/module/ChartArea.h"
#include "chart/module/ChartAreaMouse.h"
#include "chart/module/ChartGlobals.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartAttributeLists.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"
#include "chart/objects/ChartTextObjects.h"

#include "platform/toolbox/TbScrap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace plotwell;

constexpr uint32_t kTextType = 0x54455854;   // 'TEXT'
const std::string kStart = "Plotwell notes";

std::string TextOf(Handle text)
{
    return TextObjectText(text);
}

void Select(Handle text, int32_t start, int32_t end)
{
    SetTextObjectSelection(text, start, end);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    if (size < 2 || size > 40000)
        return 0;
    static ChartGlobals globals{};
    gChart = &globals;
    auto area = std::make_unique<ChartArea>();
    std::memset(area.get(), 0, sizeof(ChartArea));
    ResetViewport(*area);
    if (NewObjectList(0, &area->objects) != 0)
        return 0;
    Handle text = nullptr;
    if (NewObject(*area, kObjectText, &text) != 0)
        std::abort();
    auto& t = *reinterpret_cast<ChartTextObject*>(*text);
    t.header.id = 1;
    t.header.bounds = { 61440, 0, 51200, 204800 };
    t.fixedHeight = 1;
    t.font = 3;
    t.size = 12;
    t.text = ChartNewHandle(0);
    if (!ReplaceTextRange(*area, text, 0, 0, kStart, nullptr) || AppendObject(*area, text, area->objects) != 0)
        std::abort();
    area->objectInEdit = text;
    const int32_t start = data[0] % 16;
    const int32_t end = start + data[1] % 8;
    Select(text, start, end);
    const std::string pasted(reinterpret_cast<const char*>(data + 2), size - 2);
    (void)TbZeroScrap();   // emptying the clipboard cannot fail
    if (TbPutScrap(int32_t(pasted.size()), kTextType, pasted.data()) != 0)
        return 0;
    const std::string before = TextOf(text);
    PasteCommand(*area);
    const std::string after = TextOf(text);
    if (after != before) {
        // The paste took the text whole in place of the selection.
        const int32_t first = std::min<int32_t>(start, int32_t(before.size()));
        const int32_t last = std::clamp<int32_t>(end, first, int32_t(before.size()));
        if (after != before.substr(0, size_t(first)) + pasted + before.substr(size_t(last)))
            std::abort();
        if (!UndoLastAction(*area) || TextOf(text) != before)
            std::abort();   // the undo gives the text back
        if (!UndoLastAction(*area) || TextOf(text) != after)
            std::abort();   // the redo pastes again
        // What was pasted cut, and the cut taken back.
        Select(text, first, first + int32_t(pasted.size()));
        CutCommand(*area);
        if (TextOf(text) != before.substr(0, size_t(first)) + before.substr(size_t(last)))
            std::abort();
        if (!UndoLastAction(*area) || TextOf(text) != after)
            std::abort();
    }
    ForgetUndo(*area);
    area->objectInEdit = nullptr;
    DisposeObjectList(*area, &area->objects);
    return 0;
}
