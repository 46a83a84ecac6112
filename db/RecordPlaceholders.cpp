#include "db/RecordPlaceholders.h"

#include "db/Prefetcher.h"
#include "db/TableState.h"

#include "net/RequestChannel.h"

#include "protocol/RecordBuffer.h"
#include "protocol/RecordKeyRequests.h"
#include "protocol/StructureBytes.h"
#include "protocol/VTableDef.h"

#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <utility>
#include <vector>

namespace {

constexpr int16_t kRequestLoadRecord = 2;

// The layer's answers: the record fetched, the prefetcher's cache and its
// count of the fields used.
class PlaceholderDelegate final : public RecordBufferDelegate {
public:
    void NoteFieldUse(const VTableDef* definition, int16_t field) override
    {
        RegisterPrefetchFieldUse(definition, field);
    }
    bool ReadPlaceholderField(const VTableDef* definition, RecordBuffer* placeholder, int16_t field,
        FieldValue* value) override
    {
        return ReadPrefetchedField(definition, placeholder, field, value);
    }
    bool WritePlaceholderField(const VTableDef* definition, const FieldValue& value, RecordBuffer* placeholder,
        int16_t field) override
    {
        return WritePrefetchedField(definition, value, placeholder, field);
    }
    void LoadPlaceholder(const VTableDef* definition, RecordBuffer* buffer) override
    {
        LoadPlaceholderRecord(definition, buffer);
    }
};

// Filled as soon as the layer is part of the program, before anything can
// make a placeholder.
const bool kInstalled = (InstallRecordPlaceholderDelegate(), true);

} // namespace

void InstallRecordPlaceholderDelegate()
{
    // Made on first use, so that the unit's static start-up may install it.
    static PlaceholderDelegate delegate;
    SetRecordBufferDelegate(delegate);
}

// Turns a placeholder into the full record in place: asks the server for
// the record (request 2); without an answer the record is empty.
void LoadPlaceholderRecord(const VTableDef* definition, RecordBuffer* buffer)
{
    if (buffer == nullptr || !buffer->IsPlaceholder())
        return;
    RecordBuffer* loaded = nullptr;
    // A prefetched placeholder that reaches here is one the cache could not
    // answer: it fetches its record like any other.
    if (definition != nullptr) {
        const auto payload = RecordKeyRequest{buffer->link, definition->TableNumber()};
        // A record that cannot be fetched, or whose image does not read,
        // stands as an empty record: the placeholder must become a buffer
        // either way, and the fetch has no caller to report to.
        RequestResult answer = SendServerRequest(kRequestLoadRecord, payload);
        OwnedHandle reply = answer.TakeReply();
        if (reply && *reply.Get() != nullptr) {
            HandleLockGuard lock(reply.Get());
            auto* bytes = reinterpret_cast<uint8_t*>(lock.Data());
            int32_t size = TbGetHandleSize(reply.Get());
            if (size >= 4 && LoadI16(bytes + 2) == 256)
                SwapByTemplate(bytes + 2, size - 2, false);
            int32_t position = 2;
            (void)ReadRecordImage(definition, bytes, size, &position, false, &loaded);   // failure: loaded stays null
        }
    }
    if (loaded == nullptr)
        loaded = NewRecordBuffer(definition);
    if (loaded == nullptr)
        return;
    *buffer = std::move(*loaded);
    delete loaded;
}

