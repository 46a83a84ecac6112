// The host entry point's operations on plug-in areas: external windows and
// change watches, and wrapped text drawn by an area.
#include "plugins/HostAreaCalls.h"

#include "plugins/ExternalWindows.h"
#include "plugins/FormAreas.h"
#include "plugins/PluginNotifiers.h"
#include "plugins/Plugins.h"

#include "app/shell/StandardMenuBars.h"
#include "forms/runtime/InputContext.h"
#include "forms/runtime/InputFormRunner.h"
#include "language/runtime/CodeStructureHooks.h"
#include "process/ProcessScheduler.h"
#include "process/StPortSetter.h"

#include "db/TableState.h"
#include "db/engine/VEngineWrappers.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/graphics/FormStaticDrawing.h"
#include "framework/graphics/VPainter.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPort.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr int32_t kShortTextMax = 80;
// The area a plug-in names is not one of its external windows.
constexpr int16_t kHostErrNoArea = -1;

// The block's pointer field holds a number here, not an address: its low 32 bits are the area
// reference and must not be dereferenced.
int32_t AreaReference(const HostParamBlock& block)
{
    return int32_t(reinterpret_cast<intptr_t>(block.pointer));
}

// The zero-terminated text of the short text field as a Pascal string.
void ShortTextName(const HostParamBlock& block, unsigned char* out)
{
    // The search stops at the field's size, because a text that fills the field has no terminator;
    // its length is then taken as 80.
    const void* end = std::memchr(block.shortText, 0, sizeof block.shortText);
    const int32_t length = end != nullptr ? int32_t(static_cast<const unsigned char*>(end) - block.shortText)
                                          : kShortTextMax;
    // The length byte is written first and then sets how much is copied, so out needs at most 81
    // bytes and gets no terminator.
    out[0] = uint8_t(std::min(length, kShortTextMax));
    std::memcpy(out + 1, block.shortText, out[0]);
}

// The watches of a plug-in area of the current form: *list its list (null:
// none); false when the form has no area of the block's reference.
bool FindFormAreaWatches(const HostParamBlock& block, VPlugInNotifierList** list)
{
    FormAreaAccess* access = CurrentFormAreaAccess();
    *list = nullptr;
    // A false answer sends the callers on to the external windows, while true with a null list
    // means that the area was found but has no watches yet.
    return access != nullptr && access->FindWatches(AreaReference(block), list);
}

// Offers a new watch to the area, a plug-in area of the current form or an
// external window: its list takes it (and the routine given), or a new list
// is made for it. Without such an area the watch is dropped.
void OfferWatch(HostParamBlock& block, std::unique_ptr<PlugInNotifier> notifier)
{
    // The address of the plug-in's notification routine travels in dataHandle, so that field is
    // not a memory handle in the watch calls.
    auto entry = reinterpret_cast<PluginNotifyProc>(block.dataHandle);
    VPlugInNotifierList* list = nullptr;
    // An area of the current form is tried first; an external window with the same reference is
    // looked up only when the form has none.
    if (FindFormAreaWatches(block, &list)) {
        if (list == nullptr) {
            list = new VPlugInNotifierList(entry, CurrentPluginCall());
            // The area owns the list from here on. The local pointer stays good for the Add below,
            // since the area keeps this same object.
            CurrentFormAreaAccess()->SetWatches(AreaReference(block), list);
        } else {
            list->SetEntry(entry);
        }
        list->Add(std::move(notifier));
        return;
    }
    const int16_t index = FindExternalWindowOfArea(AreaReference(block));
    if (index == 0) {
        block.error = kHostErrNoArea;
        return;
    }
    list = ExternalWindowNotifiers(index);
    if (list == nullptr) {
        list = new VPlugInNotifierList(entry, CurrentPluginCall());
        SetExternalWindowNotifiers(index, list);
    } else {
        list->SetEntry(entry);
    }
    list->Add(std::move(notifier));
}

// The process a watch belongs to: the one named, else the caller's.
int16_t OwnerProcess(const HostParamBlock& block)
{
    // For example, param3 0 in a call made from process 4 gives 4, while param3 7 gives 7.
    return block.param3 != 0 ? int16_t(block.param3) : CurrentProcessNumber();
}

// Sets the error itself, so callers just return on false. A database without a structure answers
// the same error as a bad table number.
bool ValidTable(HostParamBlock& block)
{
    const VStructure* structure = DatabaseStructure();
    if (structure == nullptr || !structure->IsValidTable(block.table)) {
        block.error = kHostErrBadTable;
        return false;
    }
    return true;
}

} // namespace

void HostOpenExternalWindowCall(HostParamBlock& block)
{
    unsigned char routine[kShortTextMax + 1];
    ShortTextName(block, routine);
    // Each long packs two signed 16-bit coordinates, the first in the high word: 0x00280064 gives
    // 40 and 100. The casts keep negative positions, so a low word of 0xFFFF is -1.
    const Rect bounds{int16_t(block.param1 >> 16), int16_t(block.param1 & 0xFFFF), int16_t(block.param2 >> 16),
        int16_t(block.param2 & 0xFFFF)};
    WindowPtr window = OpenExternalWindow(routine, bounds, block.name, kTbDocumentProc, /*keepOnScreen=*/true);
    const int16_t index = FindExternalWindowIndex(window);
    // The private data goes back as a number in pointer. It is the reference that the other area
    // calls expect there; null tells the plug-in that no window was opened.
    block.pointer = index != 0 ? reinterpret_cast<void*>(intptr_t(ExternalWindowPrivateData(index))) : nullptr;
}

void HostRetitleExternalWindowCall(HostParamBlock& block)
{
    int16_t index = FindExternalWindowOfArea(AreaReference(block));
    // When the reference names no external window, the window number in longValue gets a second
    // try before the call is refused.
    if (index == 0)
        index = FindExternalWindowIndex(TbWindowFromNumber(uint32_t(block.longValue)));
    if (index == 0) {
        block.error = kHostErrNoArea;
        return;
    }
    RetitleExternalWindow(index, block.name);
}

void HostCloseExternalWindowCall(HostParamBlock& block)
{
    const int16_t index = FindExternalWindowOfArea(AreaReference(block));
    if (index == 0) {
        block.error = kHostErrNoArea;
        return;
    }
    (void)CloseExternalWindow(ExternalWindowAt(index), /*byProgram=*/false);   // a refusal keeps it open
}

void HostBroadcastAreasCall(HostParamBlock&)
{
    BroadcastToPluginAreas();
}

void HostWatchVariableCall(HostParamBlock& block)
{
    OfferWatch(block, std::make_unique<PlugInVarChangeNotifier>(nullptr, block.param2, OwnerProcess(block),
                          block.name, block.switch1 != 0));
}

void HostWatchFieldCall(HostParamBlock& block)
{
    if (!ValidTable(block))
        return;
    // The table must have passed ValidTable first: that check also proves that the structure is
    // there to be asked for its fields.
    if (!DatabaseStructure()->TableDef(block.table)->IsValidField(block.field)) {
        block.error = kHostErrBadField;
        return;
    }
    OfferWatch(block, std::make_unique<PlugInFieldChangeNotifier>(block.param2, OwnerProcess(block), block.table,
                          block.field));
}

void HostWatchSelectionCall(HostParamBlock& block)
{
    if (!ValidTable(block))
        return;
    OfferWatch(block, std::make_unique<PlugInSelChangeNotifier>(block.param2, OwnerProcess(block), block.table));
}

void HostRemoveWatchCall(HostParamBlock& block)
{
    if (VPlugInNotifierList* list = nullptr; FindFormAreaWatches(block, &list)) {
        // The form has the area, so the external windows are not searched even though there is
        // nothing to remove.
        if (list == nullptr)
            return;
        list->RemoveIdentifier(block.param1);
        // Setting a null list deletes the old one, so list must not be used after this.
        if (list->Empty())
            CurrentFormAreaAccess()->SetWatches(AreaReference(block), nullptr);
        return;
    }
    const int16_t index = FindExternalWindowOfArea(AreaReference(block));
    VPlugInNotifierList* list = ExternalWindowNotifiers(index);
    if (list == nullptr)
        return;
    list->RemoveIdentifier(block.param1);
    if (list->Empty())
        SetExternalWindowNotifiers(index, nullptr);
}

void HostResynchroniseWatchCall(HostParamBlock& block)
{
    if (VPlugInNotifierList* list = nullptr; FindFormAreaWatches(block, &list)) {
        // An area without watches is left alone and no error is set. Unlike a removal, this keeps
        // the list in place.
        if (list != nullptr)
            list->ResynchroniseIdentifier(block.param1);
        return;
    }
    const int16_t index = FindExternalWindowOfArea(AreaReference(block));
    if (VPlugInNotifierList* list = ExternalWindowNotifiers(index))
        list->ResynchroniseIdentifier(block.param1);
}

void HostDrawWrappedTextCall(HostParamBlock& block)
{
    const Handle text = block.dataHandle;
    if (text == nullptr || *text == nullptr)
        return;
    const int32_t size = TbGetHandleSize(text);
    // A negative dataLength means the whole handle, and a larger one is cut to it: 500 with a
    // 200-byte handle draws 200 bytes.
    const int32_t length = block.dataLength < 0 ? size : std::min(block.dataLength, size);
    if (length < 1)
        return;
    // A value outside the range is moved to its nearer end instead of being refused.
    const int16_t justification = int16_t(std::clamp<int32_t>(block.wordValue, kJustifyLeft, kJustifyCentre));
    // The coordinates are taken in swapped pairs: param2 before param1, then param4 before param3.
    const Rect rect{int16_t(block.param2), int16_t(block.param1), int16_t(block.param4), int16_t(block.param3)};
    GrafPtr port = TbGetPort();
    NativeDCRef dc = port != nullptr ? TbGetPortDC(port) : nullptr;
    if (dc == nullptr)
        return;
    {
        // The inner scope destroys the painter before TbWindowDrawn is told about the window.
        VPainter painter(dc, /*prepare=*/true);
        DrawWrappedText(painter, *text, length, rect, justification);
    }
    if (WindowPtr window = TbGetPortWindow(port))
        TbWindowDrawn(window);
}

void HostMeasureWrappedTextCall(HostParamBlock& block)
{
    // The results are zeroed first, so each early return below answers 0 for width, height and
    // lines.
    block.table = 0;
    block.field = 0;
    block.position = 0;
    const Handle text = block.dataHandle;
    if (text == nullptr || *text == nullptr || block.param1 <= 0)
        return;
    const int32_t size = TbGetHandleSize(text);
    // MeasureWrappedText takes a 16-bit length, so 40000 bytes are measured as 32767; without the
    // limit the cast would give a negative length.
    const int32_t length = std::min<int32_t>(block.dataLength < 0 ? size : std::min(block.dataLength, size), INT16_MAX);
    GrafPtr port = TbGetPort();
    NativeDCRef dc = port != nullptr ? TbGetPortDC(port) : nullptr;
    if (length < 1 || dc == nullptr)
        return;
    VPainter painter(dc, /*prepare=*/true);
    int16_t widest = 0;
    int16_t height = 0;
    const int16_t lineHeight = MeasureWrappedText(painter, *text, int16_t(length), &widest, &height,
        int16_t(std::min<int32_t>(block.param1, INT16_MAX)));
    block.table = widest;
    block.field = height;
    // A height of 48 with lines of 16 gives 3 lines. The test keeps a line height of 0 from being
    // divided by.
    block.position = lineHeight > 0 ? height / lineHeight : 0;
}

void HostRedrawFormCall(HostParamBlock&)
{
    saisierec* entry = CurrentInputContext();
    if (entry == nullptr)
        return;
    VFormContext& form = *entry;
    // The rectangle covers coordinates from -32767 to 32767, so the form's size and scroll
    // position need not be known.
    constexpr Rect kWholeContent{ -32767, -32767, 32767, 32767 };
    form.InvalRect(kWholeContent);
}

void HostRedrawFieldObjectsCall(HostParamBlock& block)
{
    constexpr int16_t kBadTable = 4001;
    constexpr int16_t kBadField = 4003;
    // The table number is checked before it is used to fetch the definition whose field count
    // limits the field number.
    if (block.table < 1 || block.table > StructureTableCount()) {
        block.error = kBadTable;
        return;
    }
    if (block.field < 1 || block.field > StructureFieldCount(StructureTableDefinition(block.table))) {
        block.error = kBadField;
        return;
    }
    HostRedrawFormCall(block);
}

void HostStandardMenuItemsCall(HostParamBlock& block)
{
    constexpr int16_t kFirstStandardAction = 17;
    constexpr int kStandardItems = 7;
    // Bit n stands for action 17 + n. With param1 5, bits 0 and 2 enable actions 17 and 19, and 18
    // and 20 to 23 are disabled.
    for (int bit = 0; bit < kStandardItems; ++bit)
        if (const int32_t command = StandardActionCommand(int16_t(kFirstStandardAction + bit)); command != 0)
            EnableMenuCommand(command, ((block.param1 >> bit) & 1) != 0);
}
