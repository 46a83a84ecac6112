// The server side of a new table (request 66, kReqNewTable): the payload is
// the table's box in the structure editor {i16 top, left, bottom, right};
// the structure gains a table with no fields and no name, its definition
// under an unused id, its directory entry and its slot in the table-name
// list, and the records are opened again for it. The client then writes
// the fields and the name into the definition and the list, each write
// opening the records again, so that the store's table follows them.
// Only a link that may change the structure's definitions may add one;
// with kMaxTableCount tables present the request is refused.
#include "server/RequestDispatcher.h"
#include "server/RequestHandlerSupport.h"
#include "server/ServerResourceStore.h"

#include "protocol/NewTableRequests.h"
#include "protocol/StructureFormat.h"

#include <cstring>
#include <vector>

namespace {

constexpr int16_t kReqNewTable = 66;   // req_newfile
// A structure that holds every table it may.
constexpr int16_t kServerErrTooManyTables = -20019;
constexpr uint32_t kNewTableStructureKind = FourCC("BAS5");

int16_t NewTableLoad16(const std::vector<uint8_t>& bytes, size_t at)
{
    int16_t value = 0;
    if (at + 2 <= bytes.size())
        std::memcpy(&value, bytes.data() + at, 2);
    return value;
}

void NewTableStore16(std::vector<uint8_t>* bytes, size_t at, int16_t value)
{
    if (bytes->size() < at + 2)
        bytes->resize(at + 2, 0);
    std::memcpy(bytes->data() + at, &value, 2);
}

void NewTable(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    NewTableRequest box;
    if (!PayloadRead(DecodeNewTable(*call.reader, call.length, &box), result))
        return;
    const int32_t ref = dispatcher.StructureFile();
    if (ref == 0) {
        result->error = kServerErrNoFile;
        return;
    }
    ServerResourceStore& files = dispatcher.Files();
    std::vector<uint8_t> directory;
    std::vector<uint8_t> names;
    uint32_t stamp = 0;
    if (Failed(files.Get(ref, kStructureDirectoryType, 0, &directory, &stamp), result))
        return;
    if (files.Get(ref, kTableNameListType, 0, &names, &stamp) != 0)
        names.clear();
    const int16_t count = NewTableLoad16(directory, kDirectoryTableCount);
    if (count < 0 || count >= kMaxTableCount) {
        result->error = kServerErrTooManyTables;
        return;
    }
    const int16_t table = int16_t(count + 1);
    int16_t definitionId = 1;
    while (files.Exists(ref, kTableDefinitionType, definitionId))
        ++definitionId;

    std::vector<uint8_t> definition(kTableDefHeaderSize, 0);
    NewTableStore16(&definition, kTableDefTableNumber, table);
    const int16_t rect[4] = {box.top, box.left, box.bottom, box.right};
    for (int i = 0; i < 4; ++i)
        NewTableStore16(&definition, size_t(kTableDefRect + 2 * i), rect[i]);
    const size_t entryAt = size_t(kDirectoryEntryBase + kDirectoryEntrySize * table);
    if (directory.size() < entryAt + kDirectoryEntrySize)
        directory.resize(entryAt + kDirectoryEntrySize, 0);
    std::memset(directory.data() + entryAt, 0, kDirectoryEntrySize);
    NewTableStore16(&directory, entryAt + kDirectoryEntryDefId, definitionId);
    NewTableStore16(&directory, kDirectoryTableCount, table);
    names.resize(size_t(kTableNameSize) * size_t(table), 0);
    std::memset(names.data() + size_t(kTableNameSize) * size_t(count), 0, kTableNameSize);

    // The definition first: the directory that names it comes after it.
    int16_t err = dispatcher.PutStructureResource(call.client, kTableDefinitionType, definitionId, definition);
    if (err == 0)
        err = dispatcher.PutStructureResource(call.client, kTableNameListType, 0, names);
    if (err == 0)
        err = dispatcher.PutStructureResource(call.client, kStructureDirectoryType, 0, directory);
    result->error = err;
}

bool IsDefinitionType(uint32_t type)
{
    return type == kStructureDirectoryType || type == kTableNameListType || type == kTableDefinitionType;
}

} // namespace

int32_t RequestDispatcher::StructureFile()
{
    return fStore.FileOfKind(kNewTableStructureKind);
}

int16_t RequestDispatcher::PutStructureResource(int16_t client, uint32_t type, int16_t id,
    const std::vector<uint8_t>& data)
{
    const int32_t ref = StructureFile();
    if (ref == 0)
        return kServerErrNoFile;
    const int16_t allowed =
        MayChangeResource(client, { ref, type, id, data.data(), int32_t(data.size()), false });
    if (allowed != 0)
        return allowed;
    if (LockedByOther(client, ref, type, id))
        return kRequestErrLockedByOther;
    const bool existed = fStore.Exists(ref, type, id);
    const int16_t err = fStore.Put(ref, type, id, data.data(), int32_t(data.size()), Now());
    if (err != 0)
        return err;
    // The link that asked hears of the change too: its copy of the
    // structure file must read the new table from the server.
    Notify(0, ref, type, id, existed ? kResourceNoticeChanged : kResourceNoticeAdded);
    StructureResourceWritten(ref, type);
    return 0;
}

void RequestDispatcher::StructureResourceWritten(int32_t ref, uint32_t type)
{
    if (fStructureReload && ref == StructureFile() && IsDefinitionType(type))
        fStructureReload();
}

void RequestDispatcher::RegisterNewTableRequests()
{
    SetHandler(kReqNewTable, &NewTable);
}
