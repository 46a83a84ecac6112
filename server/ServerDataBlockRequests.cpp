// The server side of the blocks of data kept for the plug-ins under a name
// and two words (DataBlockRequests.h): request 108 keeps a block, 107 reads
// it back, 133 tells whether one is kept. The blocks live in the served
// folder's "Data blocks" folder, one file a block, named after the bytes
// of its name and its two words in hexadecimal digits, so that no name a
// client sends reaches outside that folder; a block is written beside its
// file and put in its place whole. A server without a served folder keeps
// none.
#include "server/RequestDispatcher.h"
#include "server/RequestHandlerSupport.h"

#include "protocol/DataBlockRequests.h"
#include "protocol/WireBuffer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kBlocksFolderName = "Data blocks";

std::string Hex(const void* bytes, size_t count)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i) {
        out += kDigits[p[i] >> 4];
        out += kDigits[p[i] & 15];
    }
    return out;
}

std::string Word(int32_t value)
{
    const uint8_t bytes[4] = { uint8_t(uint32_t(value) >> 24), uint8_t(uint32_t(value) >> 16),
        uint8_t(uint32_t(value) >> 8), uint8_t(value) };
    return Hex(bytes, 4);
}

// The block's file name: its name's bytes, then its two words.
std::string KeyOf(const DataBlockRequest& request)
{
    return Hex(request.name.data(), request.name.size()) + "-" + Word(request.first) + "-" + Word(request.second);
}

fs::path BlocksFolder(const RequestDispatcher& dispatcher)
{
    return fs::path(dispatcher.ServedFolder()) / kBlocksFolderName;
}

bool ReadRequest(const RequestCall& call, DataBlockRequestKind kind, DataBlockRequest* request, DispatchResult* result)
{
    return PayloadRead(DecodeDataBlockRequest(*call.reader, call.length, kind, request), result);
}

// The block kept under the request's name and words; false when none is.
bool FindBlock(RequestDispatcher& dispatcher, const DataBlockRequest& request, std::vector<uint8_t>* data)
{
    if (dispatcher.ServedFolder().empty())
        return false;
    const fs::path path = BlocksFolder(dispatcher) / KeyOf(request);
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return false;
    if (data == nullptr)
        return true;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// 107: the block's bytes.
void ReadDataBlock(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    DataBlockRequest request;
    if (!ReadRequest(call, DataBlockRequestKind::kRead, &request, result))
        return;
    std::vector<uint8_t> data;
    if (!FindBlock(dispatcher, request, &data)) {
        result->error = kDataBlockErrNotFound;
        return;
    }
    SetReply(result, std::move(data));
}

// 108: keeps the block, replacing the one kept under the same name and
// words.
void WriteDataBlock(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    DataBlockRequest request;
    if (!ReadRequest(call, DataBlockRequestKind::kWrite, &request, result))
        return;
    if (dispatcher.ServedFolder().empty()) {
        result->error = kDataBlockErrNotKept;
        return;
    }
    const std::string key = KeyOf(request);
    const fs::path folder = BlocksFolder(dispatcher);
    std::error_code error;
    fs::create_directories(folder, error);
    const fs::path path = folder / key;
    const fs::path part = folder / (key + ".part");
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!request.data.empty())
            out.write(reinterpret_cast<const char*>(request.data.data()), std::streamsize(request.data.size()));
        out.close();
        if (!out) {
            fs::remove(part, error);
            result->error = kDataBlockErrNotKept;
            return;
        }
    }
    fs::rename(part, path, error);
    if (error) {
        fs::remove(part, error);
        result->error = kDataBlockErrNotKept;
    }
}

// 133: 0 when the block is kept, 1 when not.
void DataBlockExists(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    DataBlockRequest request;
    if (!ReadRequest(call, DataBlockRequestKind::kExists, &request, result))
        return;
    WireWriter writer = dispatcher.NewReply();
    writer.PutS16(FindBlock(dispatcher, request, nullptr) ? 0 : 1);
    SetReply(result, writer);
}

} // namespace

void RequestDispatcher::RegisterDataBlockRequests()
{
    SetHandler(req_readfile, &ReadDataBlock);
    SetHandler(req_writefile, &WriteDataBlock);
    SetHandler(req_existfile, &DataBlockExists);
}
