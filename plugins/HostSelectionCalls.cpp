// Whole-selection and whole-record answers of the host entry point. A
// record image a plug-in hands over is outside bytes: it must be a live
// handle of this program, and it is read from a copy with every count and
// length checked (ReadRecordImage), so a bad image changes nothing.
#include "plugins/HostSelectionCalls.h"

#include "db/RecordRequests.h"
#include "db/RecordKeys.h"
#include "db/RelatedLookup.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/UserSets.h"
#include "db/engine/VEngineWrappers.h"
#include "net/RequestChannel.h"
#include "protocol/RecordBuffer.h"
#include "protocol/VTableDef.h"
#include "structure/OpenStructure.h"

#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int16_t kReqDeleteSelection = 16;   // req_supsel
constexpr int16_t kReqProtectTable = 95;      // req_protecr
constexpr int16_t kReqUnprotectTable = 96;    // req_deprotecr
// A server's answer to a request it does not know.
constexpr int16_t kErrUnknownRequest = -20010;
// The first word of an image written in the other byte order.
constexpr uint16_t kOtherOrderMarker = 256;
// The longest text of an image's field (the block's short text).
constexpr uint8_t kImageTextMax = 80;

TableState* StateOf(HostParamBlock& block)
{
    const VStructure* structure = DatabaseStructure() != nullptr ? DatabaseStructure() : OpenStructure();
    TableState* state = structure != nullptr && structure->IsValidTable(block.table) ? GetTableState(block.table)
                                                                                      : nullptr;
    if (state == nullptr)
        block.error = kHostErrBadTable;
    return state;
}

void SetName(const HostParamBlock& block, unsigned char* name)
{
    name[0] = uint8_t(std::min<int32_t>(block.name[0], kMaxSetNameLength));
    std::memcpy(name + 1, block.name + 1, name[0]);
}

// The load-at-position step: the record there made current (none past the
// selection), then loaded again by the block's options.
void LoadAtPosition(int16_t table, HostParamBlock& block)
{
    TableState* state = GetTableState(table);
    const int32_t position = state->selectionPosition;
    const int32_t number = position >= 0 && position < state->selectionSize ? GetSelectedRecordNumber(position, table)
                                                                           : kNoRecord;
    (void)MakeRecordCurrent(number, table, /*selectOnlyIt=*/false);   // past the end: no record, as asked
    state = GetTableState(table);
    if (state->record == nullptr || (block.switch1 == 0 && block.switch2 == 0))
        return;
    // A reload that fails leaves the record as it was loaded.
    (void)LoadCurrentRecord(kRelationsOnly, table, block.switch1 != 0, block.switch2 != 0);
}

} // namespace

void HostDeleteSelectionCall(HostParamBlock& block)
{
    if (StateOf(block) == nullptr)
        return;
    const int16_t table = block.table;
    block.error = SendTableNumberRequest(kReqDeleteSelection, table).Error();
    if (block.error == kErrUnknownRequest) {
        // A server without the request: the records go one by one; the
        // first that stays is the answer.
        block.error = 0;
        UnloadCurrentRecord(table);
        std::vector<int32_t> records;
        const TableState* state = GetTableState(table);
        for (int32_t position = 0; position < state->selectionSize; ++position)
            records.push_back(GetSelectedRecordNumber(position, table));
        for (int32_t record : records)
            if (record >= 0 && !DeleteRecordOnServer(table, record, false) && block.error == 0)
                block.error = kHostErrBadPosition;
    }
    UnloadCurrentRecord(table);
    SyncSelectionStates(table);
    if (block.error == 0)
        GetTableState(table)->selectionSize = 0;
}

void HostRecordImageCall(HostParamBlock& block)
{
    block.pointer = nullptr;
    TableState* state = StateOf(block);
    if (state == nullptr || state->record == nullptr)
        return;
    const int32_t size = ComputePackedRecordSize(state->definition, state->record, 0);
    Handle image = size > 0 ? TbNewHandle(size) : nullptr;
    if (image == nullptr) {
        block.error = kErrOutOfMemory;
        return;
    }
    int32_t position = 0;
    int16_t err = 0;
    {
        HandleLockGuard lock(image);
        err = PackRecord(state->definition, state->record, kNoRecord, reinterpret_cast<uint8_t*>(*image), size,
            &position);
    }
    if (err != 0) {
        TbDisposeHandle(image);
        block.error = err;
        return;
    }
    TbSetHandleSize(image, position);
    block.pointer = image;   // the caller's from now on
}

namespace {

// The record an image holds, read from a copy of the live handle (flipped
// first when it was written in the other byte order); null with the
// error when it cannot be read.
RecordBuffer* RecordOfImage(const VTableDef* definition, Handle image, int16_t* err)
{
    std::vector<uint8_t> bytes;
    {
        HandleLockGuard lock(image);
        const auto* data = reinterpret_cast<const uint8_t*>(*image);
        bytes.assign(data, data + TbGetHandleSize(image));
    }
    uint16_t marker = 0;
    if (bytes.size() >= 2)
        std::memcpy(&marker, bytes.data(), 2);
    // An image that runs past its bytes stops the flip there; the read
    // below refuses it.
    if (marker == kOtherOrderMarker)
        (void)SwapByTemplate(bytes.data(), int32_t(bytes.size()), /*alreadyLocal=*/false);
    RecordBuffer* fresh = nullptr;
    int32_t position = 0;
    *err = ReadRecordImage(definition, bytes.data(), int32_t(bytes.size()), &position, /*subrecordList=*/false, &fresh);
    if (*err != 0 || fresh == nullptr) {
        if (*err == 0)
            *err = kErrBadRecordImage;
        return nullptr;
    }
    return fresh;
}

} // namespace

void HostReplaceRecordCall(HostParamBlock& block)
{
    TableState* state = StateOf(block);
    if (state == nullptr || block.pointer == nullptr)
        return;
    Handle image = static_cast<Handle>(block.pointer);
    if (!TbIsLiveHandle(image)) {
        block.error = kHostErrUnknownSelector;   // not a handle of this program
        return;
    }
    int16_t err = 0;
    RecordBuffer* fresh = RecordOfImage(state->definition, image, &err);
    if (fresh == nullptr) {
        block.error = err;
        return;
    }
    if (state->record == nullptr && !LoadCurrentRecord(kNewRecord, block.table, false, false)) {
        ReleaseRecordBuffer(state->definition, fresh);
        block.error = kErrOutOfMemory;
        return;
    }
    state = GetTableState(block.table);
    MarkAllFieldsChanged(state->definition, fresh);
    RecordBuffer* old = state->record;
    state->record = fresh;
    state->modified = 1;
    ReleaseRecordBuffer(state->definition, old);
}

void HostSelectionToSetCall(HostParamBlock& block)
{
    TableState* state = StateOf(block);
    if (state == nullptr)
        return;
    unsigned char name[kMaxSetNameLength + 1];
    SetName(block, name);
    block.error = CreateSet(name, block.table, state->selectionPosition);
}

void HostSetToSelectionCall(HostParamBlock& block)
{
    if (StateOf(block) == nullptr)
        return;
    unsigned char name[kMaxSetNameLength + 1];
    SetName(block, name);
    SyncSelectionStates(-1);
    int16_t table = 0;
    int32_t position = -1;
    block.error = UseSet(name, &table, &position);
    TableState* state = block.error == 0 ? GetTableState(table) : nullptr;
    if (state == nullptr)
        return;
    state->selectionPosition = position < 0 ? 0 : position;
    LoadAtPosition(table, block);
}

void HostReadOnlyStateCall(HostParamBlock& block)
{
    TableState* state = StateOf(block);
    if (state == nullptr)
        return;
    const bool readOnly = block.param1 == 1;
    state->tableReadOnly = readOnly ? 1 : 0;
    block.error = SendTableNumberRequest(readOnly ? kReqProtectTable : kReqUnprotectTable, block.table).Error();
}

void HostAddToSetCall(HostParamBlock& block)
{
    TableState* state = StateOf(block);
    if (state == nullptr || state->recordNumber < 0)
        return;
    unsigned char name[kMaxSetNameLength + 1];
    SetName(block, name);
    block.error = AddToSet(name, block.table, /*include=*/true);
}

void HostCreateEmptySetCall(HostParamBlock& block)
{
    if (StateOf(block) == nullptr)
        return;
    unsigned char name[kMaxSetNameLength + 1];
    SetName(block, name);
    block.error = CreateEmptySet(name, block.table);
}

void HostDeleteSetCall(HostParamBlock& block)
{
    if (StateOf(block) == nullptr)
        return;
    unsigned char name[kMaxSetNameLength + 1];
    SetName(block, name);
    block.error = ClearSet(name);
}

void HostStoreNamedSelectionCall(HostParamBlock& block)
{
    if (StateOf(block) == nullptr)
        return;
    unsigned char name[kMaxSetNameLength + 1];
    SetName(block, name);
    // A refusal of the server is reported to the process by the request,
    // and to the plug-in in the block.
    if (block.switch1 != 0) {
        block.error = CopyNamedSelection(name, block.table);
        return;
    }
    block.error = CutNamedSelection(name, block.table);
    UnloadCurrentRecord(block.table);
    SyncSelectionStates(block.table);
}

void HostUseNamedSelectionCall(HostParamBlock& block)
{
    if (StateOf(block) == nullptr)
        return;
    unsigned char name[kMaxSetNameLength + 1];
    SetName(block, name);
    // The table the selection belongs to, -1 when there is none of the name.
    if (UseNamedSelection(name) < 0)
        block.error = kHostErrUnknownSelector;
}

void HostClearNamedSelectionCall(HostParamBlock& block)
{
    if (StateOf(block) == nullptr)
        return;
    unsigned char name[kMaxSetNameLength + 1];
    SetName(block, name);
    block.error = ClearNamedSelection(name);
}

void HostImageFieldTextCall(HostParamBlock& block)
{
    block.shortText[0] = 0;
    TableState* state = StateOf(block);
    auto image = static_cast<Handle>(block.pointer);
    if (state == nullptr || image == nullptr || !TbIsLiveHandle(image))
        return;
    int16_t err = 0;
    RecordBuffer* record = RecordOfImage(state->definition, image, &err);
    if (record == nullptr)
        return;   // an image that cannot be read gives no text
    const auto field = int16_t(block.param2);
    if (block.param2 > 0 && block.param2 <= INT16_MAX && state->definition->IsValidField(field)) {
        SearchDescriptor descriptor;
        descriptor.table = block.table;
        SelectRecordRowContext row;
        row.buffer = record;
        row.descriptor = &descriptor;
        unsigned char text[256] = {};
        FieldValueText(row, field, text);
        block.shortText[0] = std::min<uint8_t>(text[0], kImageTextMax);
        std::memcpy(block.shortText + 1, text + 1, block.shortText[0]);
    }
    ReleaseRecordBuffer(state->definition, record);
}
