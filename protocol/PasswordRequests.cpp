// Field-by-field encoding and decoding of the password system's requests.
#include "protocol/PasswordRequests.h"

#include "protocol/WireBuffer.h"

#include <algorithm>
#include <cstring>

namespace {

// The requests of one word: the word alone.
std::vector<uint8_t> EncodeWord(int16_t value, bool swap)
{
    WireWriter writer(swap);
    writer.PutS16(value);
    return std::move(writer.Bytes());
}

// False, with *value as it was, when the payload is shorter than a word.
bool DecodeWord(WireReader& reader, int32_t length, int16_t* value)
{
    int16_t read = 0;
    // A longer payload passes: the bytes after the word stay unread in the reader.
    if (length < 2 || !reader.GetS16(&read))
        return false;
    *value = read;
    return true;
}

// The payload the reader stands at, no longer than the request's length.
int32_t PayloadLeft(const WireReader& reader, int32_t length)
{
    // A length of 40 with 10 bytes remaining gives 10, and a negative length gives 0. The callers
    // pass this size along with the raw Position() pointer, where the reader's own bounds checks
    // do not apply.
    return std::max<int32_t>(0, std::min(length, reader.Remaining()));
}

} // namespace

std::vector<uint8_t> EncodeExternalIdentity(const ExternalIdentityRequest& request)
{
    return request.output;
}

bool DecodeExternalIdentity(WireReader& reader, int32_t length, ExternalIdentityRequest* request)
{
    const int32_t size = PayloadLeft(reader, length);
    // The bytes are copied before the Skip, while Position() still points at their start.
    request->output.assign(reader.Position(), reader.Position() + size);
    return reader.Skip(size);
}

std::vector<uint8_t> EncodeTestPassword(const TestPasswordRequest& request, bool swap)
{
    uint8_t field[kTestPasswordFieldSize] = {};
    if (!request.scrambled.empty()) {
        // The smallest of three limits wins: the length byte, kPasswordMax and the characters
        // really present. A length byte of 9 in a vector of 6 bytes copies at most 5.
        const size_t length = std::min<size_t>(
            {size_t(request.scrambled[0]), size_t(kPasswordMax), request.scrambled.size() - 1});
        field[0] = uint8_t(length);
        std::memcpy(field + 1, request.scrambled.data() + 1, length);
    }
    WireWriter writer(swap);
    // The field goes out at its full 16 bytes, zeros after the characters, so the user's number is
    // at offset 16 however short the password is.
    writer.PutBytes(field, kTestPasswordFieldSize);
    writer.PutS16(request.user);
    return std::move(writer.Bytes());
}

bool DecodeTestPassword(WireReader& reader, int32_t length, TestPasswordRequest* request)
{
    uint8_t field[kTestPasswordFieldSize] = {};
    int16_t user = 0;
    if (length < kTestPasswordFieldSize + 2 || !reader.GetBytes(field, kTestPasswordFieldSize) || !reader.GetS16(&user))
        return false;
    // The length byte comes from the payload and sets the end of the range copied next, so it has
    // to be cut first.
    field[0] = uint8_t(std::min<int32_t>(field[0], kPasswordMax));
    request->scrambled.assign(field, field + 1 + field[0]);
    request->user = user;
    return true;
}

std::vector<uint8_t> EncodePluginGroup(const PluginGroupRequest& request, bool swap)
{
    return EncodeWord(request.accessId, swap);
}

bool DecodePluginGroup(WireReader& reader, int32_t length, PluginGroupRequest* request)
{
    return DecodeWord(reader, length, &request->accessId);
}

std::vector<uint8_t> EncodeUserList(const UserListRequest& request, bool swap)
{
    return EncodeWord(request.mode, swap);
}

bool DecodeUserList(WireReader& reader, int32_t length, UserListRequest* request)
{
    return DecodeWord(reader, length, &request->mode);
}

std::vector<uint8_t> EncodeUserNumber(const UserNumberRequest& request, bool swap)
{
    return EncodeWord(request.number, swap);
}

bool DecodeUserNumber(WireReader& reader, int32_t length, UserNumberRequest* request)
{
    return DecodeWord(reader, length, &request->number);
}

std::vector<uint8_t> EncodeWriteUser(const WriteUserRequest& request, bool swap)
{
    std::vector<uint8_t> bytes;
    // The number must directly follow the record: DecodeWriteUser looks for it kUserRecordSize
    // bytes in.
    AppendUserRecord(request.record, swap, &bytes);
    AppendS16(request.user, swap, &bytes);
    return bytes;
}

bool DecodeWriteUser(WireReader& reader, int32_t length, WriteUserRequest* request)
{
    WriteUserRequest read;
    const int32_t left = PayloadLeft(reader, length);
    // ReadUserRecord works on a raw pointer and returns 0 on success. The reader itself has not
    // moved by then, so the Skip is what brings it to the user's number.
    if (left < kUserRecordSize + 2 || ReadUserRecord(reader.Position(), left, reader.Swaps(), &read.record) != 0
        || !reader.Skip(kUserRecordSize) || !reader.GetS16(&read.user))
        return false;
    *request = read;
    return true;
}

int16_t EncodeGroupTable(const GroupTableRequest& request, bool swap, std::vector<uint8_t>* out)
{
    // The table is appended, so bytes left from an earlier use of *out would otherwise come before
    // it.
    out->clear();
    return AppendGroupTable(request.groups, swap, out);
}

bool DecodeGroupTable(WireReader& reader, int32_t length, GroupTableRequest* request)
{
    GroupTableRequest read;
    const int32_t left = PayloadLeft(reader, length);
    // The table is parsed in place from the raw pointer; the Skip then takes the reader over the
    // whole payload.
    if (ReadGroupTable(reader.Position(), left, reader.Swaps(), &read.groups) != 0 || !reader.Skip(left))
        return false;
    *request = std::move(read);
    return true;
}
