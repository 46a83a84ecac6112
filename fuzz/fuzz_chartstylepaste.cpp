// Fuzz target: a styled text on the clipboard pasted into a chart area with
// no text in edit. The bytes are the clipboard's style data ('styl'); the
// text is fixed. Whatever the bytes, the paste makes one text object of the
// text, in the style of the data's first run when that run is whole and
// its font and size are in range, else in the area's default style; its
// undo takes the object away and its redo brings it back.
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

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace plotwell;

constexpr uint32_t kTextType = 0x54455854;    // 'TEXT'
constexpr uint32_t kStyleType = 0x7374796C;   // 'styl'
const std::string kText = "Pasted\rwith its styles";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    if (size > 40000)
        return 0;
    static ChartGlobals globals{};
    gChart = &globals;
    auto area = std::make_unique<ChartArea>();
    std::memset(area.get(), 0, sizeof(ChartArea));
    ResetViewport(*area);
    area->formRect = { 0, 0, 300, 400 };
    if (NewObjectList(0, &area->objects) != 0)
        return 0;
    (void)TbZeroScrap();   // emptying the clipboard cannot fail
    if (TbPutScrap(int32_t(kText.size()), kTextType, kText.data()) != 0
        || (size > 0 && TbPutScrap(int32_t(size), kStyleType, data) != 0))
        return 0;
    ChartTextAttributes expected = AreaTextDefaults(*area);
    const bool styled = ReadPastedTextStyle(data, int32_t(size), &expected);
    PasteCommand(*area);
    if (HandleListCount(area->objects) != 1)
        std::abort();   // one text object
    Handle text = HandleListAt(area->objects, 1);
    if (ObjectOf(text)->kind != kObjectText || TextObjectText(text) != kText)
        std::abort();
    const ChartTextAttributes style = TextObjectAttributes(text);
    if (style.font != expected.font || style.size != expected.size || style.face != expected.face
        || style.color != expected.color)
        std::abort();
    if (styled && (style.size < 1 || style.font < 0))
        std::abort();
    if (!UndoLastAction(*area) || HandleListCount(area->objects) != 0)
        std::abort();   // the undo takes it away
    if (!UndoLastAction(*area) || HandleListCount(area->objects) != 1)
        std::abort();   // the redo brings it back
    ForgetUndo(*area);
    DisposeObjectList(*area, &area->objects);
    (void)TbZeroScrap();   // as above
    return 0;
}
