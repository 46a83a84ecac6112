// Fuzz target: call blocks of the dialog operations of the host entry
// point as a plug-in could fill them. Each input is a run of calls on one
// dialog without a form (made first, closed last): per call, byte 0 picks
// the selector from the table below, byte 1 what the block's address field
// holds (0 nothing, 1 a live handle of the next bytes, 2 an event record
// of the next bytes, 3 an address that is no handle) and whether param1
// names the dialog (bit 2) or keeps the input's number; then the block's
// bytes (no call makes a dialog; the rectangle operations read theirs
// from the next bytes). Nothing may crash or leak (a text handle made for
// the caller is the caller's); a number that names no dialog of the
// caller's is refused; the dialog's arrays stay within their blocks; a
// variable context entered and never left is left when the dialog closes;
// the list of the structure a variable holds goes with 236; a plug-in area
// bound by name (221) gets no event from a dialog without a form.
#include "fuzz/FuzzSupport.h"

#include "app/dialogs/DialogHostCalls.h"
#include "app/dialogs/DialogLayer.h"
#include "app/dialogs/DialogPlugInAreas.h"

#include "language/runtime/HierList.h"
#include "language/runtime/ValueCells.h"

#include "framework/core/HostParamBlock.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbTypes.h"

#include <iterator>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

constexpr int16_t kSelectors[] = { 202, 203, 207, 208, 209, 210, 211, 212, 217, 218, 219, 223, 224, 225, 228,
    229, 230, 231, 232, 239, 240, 241, 242, 243, 245, 246, 327, 328, 331, 336, 337, 358, 359, 360, 385, 398, 399,
    416, 425, 516, 587, 588, 589, 590, 594, 222, 393, 251, 340, 247, 233, 234,
    // The dialog's life, its long texts and pictures through handles.
    213, 215, 216, 226, 227, 258, 259, 261, 262, 308, 309, 332, 333, 363, 381, 397, 405, 408, 409, 448, 90,
    235, 236, 238, 263,
    // Enabling by variable, the form's size settings, a pair by name.
    204, 447, 394, 395, 396, 406,
    // Objects drawn again, titles by variable, the edited text, times.
    244, 330, 515, 338, 339,
    // The entry's selection, the values kept in objects for their owner.
    428, 260, 329, 252, 253,
    // A plug-in area bound by its variable's name.
    221 };
constexpr size_t kCalls = 16;
constexpr char kListVariable[] = "vList";

// The area routine 221 binds (a dialog without a form calls it never).
void AreaRoutine(DialogAreaRecord*, const unsigned char*, const PlugInAreaParams*, AreaEventRecord*)
{
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    static const bool sServices = [] {
        RegisterValueCellServices();
        return true;
    }();
    (void)sServices;
    const int32_t before = CountDialogRecords();
    const int32_t lists = hier::HListLiveCount();
    HostParamBlock open{};
    if (!ServeDialogHostCall(200, open) || open.param1 == 0)
        std::abort();
    const int32_t dialog = open.param1;
    FuzzReader reader(data, size);
    for (size_t call = 0; call < kCalls && reader.Remaining() >= 2; ++call) {
        const int16_t selector = kSelectors[reader.U8() % (sizeof kSelectors / sizeof kSelectors[0])];
        const uint8_t flags = reader.U8();
        HostParamBlock block{};
        size_t got = 0;
        const uint8_t* bytes = reader.Bytes(sizeof block, &got);
        std::memcpy(&block, bytes, got);
        block.pointer = nullptr;
        block.dataHandle = nullptr;
        const bool closes = selector == 202 || selector == 336 || selector == 359 || selector == 448;
        if ((flags & 4) != 0 || closes)
            block.param1 = (flags & 4) != 0 ? dialog : block.param1;
        // The dialog is closed at the end, not by a call.
        if (closes && block.param1 == dialog)
            block.param1 = 0;
        // The group codes of the program's windows are left as they are.
        if (selector == 408)
            block.param1 = block.param2 = 0;
        // The structure's lists are held by one variable, which no other
        // operation writes, so that the list made last is disposed of.
        const bool listCall = selector == 235 || selector == 236 || selector == 238 || selector == 263;
        if (listCall)
            std::memcpy(block.shortText, kListVariable, sizeof kListVariable);
        else if (strncasecmp(reinterpret_cast<const char*>(block.shortText), kListVariable, sizeof kListVariable)
            == 0)
            block.shortText[0] = 'x';
        Handle handle = nullptr;
        TbEventRecord event{};
        int32_t notAHandle = 0;
        switch (flags & 3) {
        case 1: {
            const uint8_t* rest = reader.Bytes(reader.U8(), &got);
            handle = TbNewHandle(int32_t(got));
            if (handle != nullptr && got > 0)
                std::memcpy(*handle, rest, got);
            block.pointer = handle;
            break;
        }
        case 2: {
            const uint8_t* rest = reader.Bytes(sizeof event, &got);
            std::memcpy(&event, rest, got);
            block.pointer = &event;
            break;
        }
        case 3:
            // An address that is no handle (and no routine: 358 and 203 are
            // never given it).
            block.pointer = selector == 358 || selector == 203 ? nullptr : &notAHandle;
            break;
        default: break;
        }
        // The routines of 358 and 203 are code addresses a plug-in gives;
        // none is made up here.
        if (selector == 358 || selector == 203)
            block.pointer = nullptr;
        // The area routine of 221 is the harness's own, or none.
        if (selector == 221)
            block.pointer = block.pointer != nullptr ? reinterpret_cast<void*>(&AreaRoutine) : nullptr;
        // A rectangle's operations are given one.
        Rect rect{};
        if (selector == 222 || selector == 244 || selector == 393) {
            const uint8_t* rest = reader.Bytes(sizeof rect, &got);
            std::memcpy(&rect, rest, got);
            block.pointer = &rect;
        }
        void* const given = block.pointer;
        (void)ServeDialogHostCall(selector, block);
        // A text asked for without a handle comes back in a new one.
        if ((selector == 309 || selector == 333) && given == nullptr && block.pointer != nullptr)
            TbDisposeHandle(static_cast<Handle>(block.pointer));
        // The edited text always comes in a new handle.
        if (selector == 515 && block.pointer != nullptr && block.pointer != given)
            TbDisposeHandle(static_cast<Handle>(block.pointer));
        if (handle != nullptr)
            TbDisposeHandle(handle);
    }
    HostParamBlock dispose{};
    dispose.param1 = dialog;
    std::memcpy(dispose.shortText, kListVariable, sizeof kListVariable);
    (void)ServeDialogHostCall(236, dispose);
    HostParamBlock close{};
    close.param1 = dialog;
    if (!ServeDialogHostCall(202, close))
        std::abort();
    if (hier::HListLiveCount() != lists)
        std::abort();
    // Every dialog made is gone; the closed number names nothing.
    if (CountDialogRecords() != before || CountHostDialogs() != 0)
        std::abort();
    HostParamBlock after{};
    after.param1 = dialog;
    if (ServeDialogHostCall(242, after))
        std::abort();
    return 0;
}
