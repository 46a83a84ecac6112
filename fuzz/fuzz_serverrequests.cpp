// Fuzz target: kqserver's reading of requests. The input is a stream of
// requests as they arrive on a link ({s16 code, s32 length, payload}, in
// this machine's order, or the other order when the first byte is odd),
// each handed to the dispatcher over a real store of two server files and
// the records of a small structure (a fresh in-memory SQLite record store
// with two records and one related record for every input). No request
// may crash the server or read past its payload.
#include "fuzz/FuzzSupport.h"

#include "server/RecordStore.h"
#include "server/RequestDispatcher.h"
#include "server/ServerRecordRequests.h"
#include "server/ServerResourceStore.h"
#include "server/SqliteRecordStore.h"
#include "tools/kqstructure/StructureText.h"

#include "structure/StructureWriter.h"

#include "protocol/RecordBuffer.h"
#include "protocol/VStructure.h"

#include "framework/core/ByteSwap.h"
#include "framework/files/PseudoResManager.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The structure whose records are served, read once (its people's city
// an automatic relation to the cities); an empty record image of each of
// its two tables.
struct RecordsFixture {
    ServedDatabase database;
    std::vector<uint8_t> image;
    std::vector<uint8_t> cityImage;
};

// An empty record image of the table.
bool EmptyImage(const VTableDef* def, std::vector<uint8_t>* image)
{
    RecordBuffer* record = NewRecordBuffer(def);
    if (record == nullptr)
        return false;
    image->resize(size_t(ComputePackedRecordSize(def, record, -2)));
    int32_t position = 0;
    const int16_t err = PackRecord(def, record, -1, image->data(), int32_t(image->size()), &position);
    ReleaseRecordBuffer(def, record);
    return err == 0;
}

const RecordsFixture* Records()
{
    static RecordsFixture* fixture = nullptr;
    static bool tried = false;
    if (tried)
        return fixture;
    tried = true;
    const std::string path = FuzzScratchPath("Records.structure");
    std::remove(path.c_str());
    StructureDescription description;
    std::string error;
    if (ParseStructureText("table People\n  field Name alpha indexed\n  field Notes text\n"
                           "  field City alpha -> Cities.Name auto-many\nend\n"
                           "table Cities\n  field Name alpha\nend\n",
            &description, &error)
            != 0
        || WriteStructureFile(path.c_str(), description, false, &error) != 0)
        return nullptr;
    auto made = std::make_unique<RecordsFixture>();
    ServerResourceStore files;
    int32_t ref = 0;
    if (files.AddFile(path.c_str(), FourCC("BAS5"), &ref) != 0
        || OpenServedDatabase(files, ref, ":memory:", &made->database) != 0)
        return nullptr;
    if (!EmptyImage(made->database.structure->TableDef(1), &made->image)
        || !EmptyImage(made->database.structure->TableDef(2), &made->cityImage))
        return nullptr;
    fixture = made.release();
    return fixture;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    static bool ready = false;
    if (!ready) {
        CreatePseudoResManager();
        ready = true;
    }
    if (size < 1)
        return 0;
    bool swap = (data[0] & 1) != 0;
    ++data;
    --size;
    static const std::string structure = FuzzScratchPath("Structure");
    static const std::string companion = FuzzScratchPath("StructureData");
    std::remove(structure.c_str());
    std::remove(companion.c_str());
    {
        ServerResourceStore store;
        int32_t ref = 0;
        if (store.AddFile(structure.c_str(), FourCC("BAS5"), &ref) != 0
            || store.AddFile(companion.c_str(), FourCC("AlDB"), &ref) != 0)
            return 0;
        const RecordsFixture* records = Records();
        std::unique_ptr<RecordStore> recordStore;
        if (records == nullptr
            || OpenSqliteRecordStore(":memory:", *records->database.structure, &recordStore) != 0)
            return 0;
        for (int32_t i = 0, number = 0; i < 2; ++i) {
            if (recordStore->CreateRecord(1, records->image.data(), int32_t(records->image.size()), &number) != 0)
                return 0;
        }
        // One city, whose empty name the people's empty city finds.
        int32_t city = 0;
        if (recordStore->CreateRecord(2, records->cityImage.data(), int32_t(records->cityImage.size()), &city) != 0)
            return 0;
        RequestDispatcher dispatcher(store);
        dispatcher.SetRecordStore(records->database.structure.get(), recordStore.get());
        dispatcher.SetWireOrder(swap ? (HostByteOrder() == kByteOrderBig ? kByteOrderLittle
                                                                          : kByteOrderBig)
                                     : HostByteOrder());
        int16_t client = dispatcher.ConnectClient();
        int16_t other = dispatcher.ConnectClient();
        size_t at = 0;
        for (int32_t count = 0; count < 64 && at + 6 <= size; ++count) {
            uint16_t code;
            uint32_t length;
            std::memcpy(&code, data + at, 2);
            std::memcpy(&length, data + at + 2, 4);
            if (swap) {
                code = SwapBytes16(code);
                length = SwapBytes32(length);
            }
            at += 6;
            if (length > size - at)
                length = uint32_t(size - at);
            DispatchResult result;
            dispatcher.Dispatch(count % 3 == 2 ? other : client, int16_t(code), data + at,
                int32_t(length), &result);
            at += length;
            // The quiet moment the server's loop has between requests, in
            // which it may work out a reply ahead; whether it did is not
            // what is tried here.
            (void)dispatcher.RunIdleWork();
            ResourceChangeNotice notice;
            while (dispatcher.NextNotice(other, &notice)) {
            }
        }
    }
    return 0;
}
