// Window places, change brackets and modeless routines of the dialogs.
#include "app/dialogs/DialogByName.h"

#include "app/dialogs/DialogLayer.h"

#include "framework/files/ResourceHelpers.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

constexpr int32_t kPositionSize = 8;
// The coordinates a window place may have.
constexpr int16_t kPlaceLimit = 32000;

} // namespace

bool DecodeDialogPosition(const uint8_t* data, size_t size, Rect* position)
{
    if (data == nullptr || size != size_t(kPositionSize))
        return false;
    // The bytes are copied out because the caller's pointer need not be aligned for 16-bit reads;
    // stored 40, 60, 340, 460 becomes top 40, left 60, bottom 340, right 460.
    int16_t sides[4];
    std::memcpy(sides, data, sizeof sides);
    for (const int16_t side : sides)
        if (side < -kPlaceLimit || side > kPlaceLimit)
            return false;
    const Rect place{sides[0], sides[1], sides[2], sides[3]};
    if (place.right <= place.left || place.bottom <= place.top)
        return false;
    *position = place;
    return true;
}

bool ReadDialogPosition(const unsigned char* formName, Rect* position)
{
    // The preferences file is opened last in the test, so a refused name leaves nothing to close;
    // once it is open, the one way out runs through ClosePrefsResFile.
    if (formName == nullptr || formName[0] == 0 || !OpenPrefsResFile(kPrefsReadWrite))
        return false;
    bool found = false;
    if (Handle kept = TbGet1NamedResource(kDialogPositionType, formName); kept != nullptr) {
        // A size below zero is raised to 0 first, since the cast to size_t would turn it into a
        // huge length; 0 then fails the decoder's size test.
        if (*kept != nullptr)
            found = DecodeDialogPosition(reinterpret_cast<const uint8_t*>(*kept),
                size_t(std::max(TbGetHandleSize(kept), int32_t(0))), position);
        TbReleaseResource(kept);
    }
    ClosePrefsResFile();
    return found;
}

void SaveDialogPositionRect(DialogRecord* record, const Rect* position)
{
    if (record == nullptr || position == nullptr || record->mode == kDialogModal || record->formName[0] == 0
        || !OpenPrefsResFile(kPrefsReadWrite))
        return;
    const int16_t sides[4] = {position->top, position->left, position->bottom, position->right};
    // Noted right after the open, so that the update at the end goes to the file the place was
    // written to.
    const int16_t file = TbCurResFile();
    if (Handle kept = TbGet1NamedResource(kDialogPositionType, record->formName); kept != nullptr) {
        // A kept resource of another length is brought to 8 bytes; if the resizing fails, the size
        // test skips the write and the stored place stays.
        TbSetHandleSize(kept, kPositionSize);
        if (TbGetHandleSize(kept) == kPositionSize) {
            std::memcpy(*kept, sides, sizeof sides);
            TbChangedResource(kept);
            TbWriteResource(kept);
        }
        TbReleaseResource(kept);
    } else if (Handle added = TbNewHandle(kPositionSize); added != nullptr) {
        std::memcpy(*added, sides, sizeof sides);
        // The id just has to be free in the file, because a place is found again by its type and
        // name.
        TbAddResource(added, kDialogPositionType, TbUnique1ID(kDialogPositionType), record->formName);
        TbWriteResource(added);
        TbReleaseResource(added);
    }
    TbUpdateResFile(file);
    ClosePrefsResFile();
}

void SaveDialogWindowPosition(DialogRecord* record, Rect* position)
{
    if (record == nullptr || record->mode == kDialogModal || record->window == nullptr
        || !TbIsWindow(record->window))
        return;
    // The caller gets this rectangle even when nothing is saved, for instance for a record with no
    // form name.
    const Rect place = TbGetWindowContentRect(record->window);
    SaveDialogPositionRect(record, &place);
    if (position != nullptr)
        *position = place;
}

DialogRecord* BeginDialogUpdate(DialogRecord* record)
{
    // At the 16-bit maximum the count stays put instead of overflowing.
    if (record != nullptr && record->updateNesting < INT16_MAX)
        ++record->updateNesting;
    return record;
}

void EndDialogUpdate(DialogRecord* record)
{
    if (record == nullptr)
        return;
    if (record->updateNesting > 0)
        --record->updateNesting;
    RedrawDialog(record);
}

int16_t EndNestedDialogUpdate(DialogRecord* record)
{
    if (record == nullptr || record->updateNesting == 0)
        return 0;
    // After two begins, the first call answers 1 and draws nothing; the second draws and answers
    // 0.
    if (--record->updateNesting == 0)
        RedrawDialog(record);
    return record->updateNesting;
}

DialogRecord* RegisterModelessDialog(DialogRecord* record,
    std::function<bool(DialogRecord*, const TbEventRecord&)> handler)
{
    if (record == nullptr)
        return nullptr;
    // A handler that is not taken is dropped silently and the record is answered all the same, so
    // the result does not tell whether it was kept.
    if (record->mode != kDialogModal && !record->variablesOnly)
        record->modelessHandler = std::move(handler);
    return record;
}

void UnregisterModelessDialog(DialogRecord* record)
{
    if (record != nullptr)
        record->modelessHandler = nullptr;
}

bool DispatchDialogEventOnce(DialogRecord* record, const TbEventRecord& event, bool* finished)
{
    const bool handled = record != nullptr && DispatchDialogEvent(record, event);
    // Read after the dispatch, so that a finish caused by this very event is reported.
    if (finished != nullptr)
        *finished = record != nullptr && record->finished;
    return handled;
}
