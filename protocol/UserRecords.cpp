/*
 * Converts user records and group definitions between byte streams of either byte order and
 * structures held in the host's order. Streams are read through a bounds-checked Cursor: a stamp,
 * then two blocks, each with its counts, its user records and its groups. Records of the older,
 * shorter layout are widened and then pass through the reader of the current one; the writers
 * produce the current layout only. The public readers and table writers hand over a result only
 * once it is whole or validated, so a failed call leaves the caller's output as it was.
 */
#include "protocol/UserRecords.h"

#include <algorithm>
#include <cstring>

namespace {

uint16_t Swap16(uint16_t v)
{
    // The operand is widened to int before the shift, so the cast is what drops the excess high
    // bits: 0x1234 becomes 0x3412.
    return uint16_t(v << 8 | v >> 8);
}

uint32_t Swap32(uint32_t v)
{
    return v << 24 | (v & 0xFF00u) << 8 | (v >> 8 & 0xFF00u) | v >> 24;
}

int16_t GetS16(const uint8_t* p)
{
    // Copying bytes instead of casting the pointer lets p have any alignment, which fields inside
    // a stream need.
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

int32_t GetS32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void PutS16(uint8_t* p, int16_t v)
{
    std::memcpy(p, &v, 2);
}

void PutS32(uint8_t* p, int32_t v)
{
    std::memcpy(p, &v, 4);
}

// The numbers of a 112-byte record: the status, twelve words from 84 and
// the value at 108.
void SwapRecordNumbers(uint8_t* bytes)
{
    // Reversing the bytes twice restores them, so this one routine serves both reading and
    // writing.
    PutS32(bytes, int32_t(Swap32(uint32_t(GetS32(bytes)))));
    // The words lie at 84, 86 and so on up to 106. Bytes 4 to 83 and the words' neighbours are
    // left alone, since text must not be reordered.
    for (int32_t offset = 84; offset < 108; offset += 2)
        PutS16(bytes + offset, int16_t(Swap16(uint16_t(GetS16(bytes + offset)))));
    PutS32(bytes + 108, int32_t(Swap32(uint32_t(GetS32(bytes + 108)))));
}

// Reads in order from a byte range; a field that does not fit fails.
class Cursor {
public:
    Cursor(const uint8_t* data, int32_t size, bool swap) : fData(data), fSize(size), fSwap(swap) {}
    bool S16(int16_t* out)
    {
        // The position moves only after a successful read, so a failed one leaves the cursor where
        // it was.
        if (!ReadS16At(fData, fSize, fPos, fSwap, out))
            return false;
        fPos += 2;
        return true;
    }
    bool S32(int32_t* out)
    {
        if (!ReadS32At(fData, fSize, fPos, fSwap, out))
            return false;
        fPos += 4;
        return true;
    }
    // Returns a pointer into the caller's buffer, not a copy, so it lives only as long as that
    // buffer. Comparing count with what is left, rather than adding it to the position, keeps a
    // large count from overflowing.
    const uint8_t* Take(int32_t count)
    {
        if (count < 0 || fSize - fPos < count)
            return nullptr;
        const uint8_t* p = fData + fPos;
        fPos += count;
        return p;
    }
    int32_t Remaining() const { return fSize - fPos; }

private:
    const uint8_t* fData;
    int32_t fSize;
    int32_t fPos = 0;
    bool fSwap;
};

// Reads a count word, then a definition holding the name at 0, the count again at 32, the owner at
// 34 and the members from kGroupHeaderSize on. The group may be partly filled on failure, so
// callers read into a local table that they then discard.
bool ReadGroup(Cursor& cursor, bool swap, GroupDefinition* group)
{
    int16_t count = 0;
    if (!cursor.S16(&count) || count < 0)
        return false;
    // With 3 members this takes the header and 6 more bytes. A count is at most 32767, so the sum
    // stays well within 32 bits.
    const uint8_t* p = cursor.Take(kGroupHeaderSize + 2 * int32_t(count));
    if (p == nullptr)
        return false;
    CopyPascal(p, group->name, kUserNameMax);
    int16_t own = 0;
    // Take made sure of every byte the reads below look at: they cannot fail.
    (void)ReadS16At(p, kGroupHeaderSize, 34, swap, &own);
    group->owner = own;
    // The definition's own count must agree with the one before it.
    int16_t inner = 0;
    // Within the bytes Take made sure of, as the owner's read above.
    (void)ReadS16At(p, kGroupHeaderSize, 32, swap, &inner);
    if (inner != count)
        return false;
    group->members.resize(size_t(count));
    for (int16_t i = 0; i < count; ++i) {
        // The members lie within the bytes Take made sure of.
        (void)ReadS16At(p, kGroupHeaderSize + 2 * count, kGroupHeaderSize + 2 * i, swap, &group->members[size_t(i)]);
    }
    return true;
}

// The first word tells the two block forms apart: kUserTablesBlockMarker means the record count
// follows, while any other value is itself the record count of an old block. The group count comes
// next in both forms.
int16_t ReadBlock(Cursor& cursor, bool swap, std::vector<UserRecord>* users,
    std::vector<GroupDefinition>* groups)
{
    int16_t first = 0;
    int16_t records = 0;
    int16_t groupCount = 0;
    if (!cursor.S16(&first))
        return kUserErrBadData;
    bool oldForm = first != kUserTablesBlockMarker;
    if (oldForm)
        records = first;
    else if (!cursor.S16(&records))
        return kUserErrBadData;
    if (!cursor.S16(&groupCount) || records < 0 || groupCount < 0)
        return kUserErrBadData;
    int32_t recordSize = oldForm ? kOldUserRecordSize : kUserRecordSize;
    // Dividing the bytes left checks the count before memory is set aside for it: 1000 bytes hold
    // 8 records of 112 bytes, so a count of 9 is refused.
    if (cursor.Remaining() / recordSize < records)
        return kUserErrBadData;
    users->resize(size_t(records));
    for (int16_t i = 0; i < records; ++i) {
        const uint8_t* p = cursor.Take(recordSize);
        int16_t err = oldForm ? ReadOldUserRecord(p, recordSize, swap, &(*users)[size_t(i)])
                              : ReadUserRecord(p, recordSize, swap, &(*users)[size_t(i)]);
        if (err != 0)
            return err;
    }
    // A group without members still takes its count word and header, so this bounds the count
    // before the resize. ReadGroup checks the room for the members themselves.
    if (cursor.Remaining() / (kGroupHeaderSize + 2) < groupCount)
        return kUserErrBadData;
    groups->resize(size_t(groupCount));
    for (int16_t i = 0; i < groupCount; ++i)
        if (!ReadGroup(cursor, swap, &(*groups)[size_t(i)]))
            return kUserErrBadData;
    return 0;
}

} // namespace

// --- UserRecord ---

int32_t UserRecord::Status() const
{
    // The bytes are kept in the host's order, because ReadUserRecord has already converted them,
    // so no swap is needed here.
    return GetS32(bytes);
}

void UserRecord::SetStatus(int32_t status)
{
    PutS32(bytes, status);
}

int32_t UserRecord::RecordValue() const
{
    return GetS32(bytes + kUserValueOffset);
}

int16_t UserRecord::SetName(const unsigned char* pascal)
{
    // A name too long is refused before anything changes, whereas ReadUserRecord shortens one that
    // arrives in a stream.
    if (pascal[0] > kUserNameMax)
        return kUserErrTooLong;
    // Clearing the whole field first removes the tail of a longer earlier name, which
    // AppendUserRecord would otherwise write out with the raw bytes.
    std::memset(bytes + kUserNameOffset, 0, 32);
    std::memcpy(bytes + kUserNameOffset, pascal, size_t(pascal[0]) + 1);
    return 0;
}

int16_t UserRecord::SetPassword(const unsigned char* pascal)
{
    if (pascal[0] > kPasswordMax)
        return kUserErrTooLong;
    // Cleared for the same reason as the name field; the copy below takes the length byte and the
    // characters.
    std::memset(bytes + kUserPasswordOffset, 0, 16);
    std::memcpy(bytes + kUserPasswordOffset, pascal, size_t(pascal[0]) + 1);
    return 0;
}

UserRecord UserRecord::NewRecord()
{
    UserRecord record;
    // Sets the eight words from 84 to 98 to -1. The four after them, 100 to 106, keep what the
    // record's construction gave them.
    for (int32_t offset = 84; offset < 100; offset += 2)
        PutS16(record.bytes + offset, -1);
    return record;
}

// --- readers ---

bool ReadS16At(const uint8_t* data, int32_t size, int32_t offset, bool swap, int16_t* out)
{
    // Subtracting the offset avoids the overflow that offset + 2 could meet. With size 10, offset
    // 8 is the last that fits; 9 leaves one byte and fails.
    if (data == nullptr || offset < 0 || size - offset < 2)
        return false;
    int16_t v = GetS16(data + offset);
    *out = swap ? int16_t(Swap16(uint16_t(v))) : v;
    return true;
}

bool ReadS32At(const uint8_t* data, int32_t size, int32_t offset, bool swap, int32_t* out)
{
    if (data == nullptr || offset < 0 || size - offset < 4)
        return false;
    int32_t v = GetS32(data + offset);
    *out = swap ? int32_t(Swap32(uint32_t(v))) : v;
    return true;
}

int16_t ReadUserRecord(const uint8_t* data, int32_t size, bool swap, UserRecord* out)
{
    // A larger size is accepted and the bytes past the record are ignored.
    if (data == nullptr || size < kUserRecordSize)
        return kUserErrBadData;
    UserRecord record;
    std::memcpy(record.bytes, data, kUserRecordSize);
    if (swap)
        SwapRecordNumbers(record.bytes);
    // Length bytes beyond their fields are cut, so no reader of a name
    // runs past it.
    record.bytes[kUserNameOffset] = std::min<uint8_t>(record.bytes[kUserNameOffset], kUserNameMax);
    record.bytes[kUserPasswordOffset] = std::min<uint8_t>(record.bytes[kUserPasswordOffset], kPasswordMax);
    // Byte 52 is a length byte too: 31 characters after it end at 83, just before the numbers at
    // 84.
    record.bytes[52] = std::min<uint8_t>(record.bytes[52], 31);
    *out = record;
    return 0;
}

int16_t ReadOldUserRecord(const uint8_t* data, int32_t size, bool swap, UserRecord* out)
{
    if (data == nullptr || size < kOldUserRecordSize)
        return kUserErrBadData;
    uint8_t bytes[kUserRecordSize] = {};
    // The first 68 bytes keep their place, and bytes 68 to 83, absent from the old layout, stay
    // zero.
    std::memcpy(bytes, data, 68);
    // The last 28 bytes are the twelve words and the final value, moved up by 16: the value at 92
    // in the old record lands at 108.
    std::memcpy(bytes + 84, data + 68, 28);
    // The bytes are still in the stream's order here, so the swap happens once, in this call.
    return ReadUserRecord(bytes, kUserRecordSize, swap, out);
}

int16_t ReadUserTablesStream(const uint8_t* data, int32_t size, bool swap, UserTablesData* out)
{
    // Null data is treated as an empty stream, so the first read fails and the caller gets
    // kUserErrBadData.
    Cursor cursor(data, data == nullptr ? 0 : size, swap);
    UserTablesData tables;
    if (!cursor.S32(&tables.stamp))
        return kUserErrBadData;
    // Both blocks must be present, and each may be of the old or the current form on its own.
    // Bytes after the second are not looked at.
    for (int32_t block = 0; block < 2; ++block) {
        int16_t err = ReadBlock(cursor, swap, &tables.users[block], &tables.groups[block]);
        if (err != 0)
            return err;
    }
    *out = std::move(tables);
    return 0;
}

int16_t ReadGroupTable(const uint8_t* data, int32_t size, bool swap, std::vector<GroupDefinition>* out)
{
    Cursor cursor(data, data == nullptr ? 0 : size, swap);
    int16_t count = 0;
    if (!cursor.S16(&count) || count < 0 || cursor.Remaining() / (kGroupHeaderSize + 2) < count)
        return kUserErrBadData;
    std::vector<GroupDefinition> groups(static_cast<size_t>(count));
    for (GroupDefinition& group : groups)
        if (!ReadGroup(cursor, swap, &group))
            return kUserErrBadData;
    *out = std::move(groups);
    return 0;
}

int16_t ReadExternalGroupList(const uint8_t* data, int32_t size, bool swap, std::vector<GroupInfo>* out)
{
    Cursor cursor(data, data == nullptr ? 0 : size, swap);
    int16_t count = 0;
    // The shortest entry is 3 bytes, an empty name's length byte and the number, which bounds the
    // count before the list is allocated.
    if (!cursor.S16(&count) || count < 0 || cursor.Remaining() / 3 < count)
        return kUserErrBadData;
    std::vector<GroupInfo> list(static_cast<size_t>(count));
    for (GroupInfo& info : list) {
        const uint8_t* length = cursor.Take(1);
        // The full stored length is taken even when the name is cut below; otherwise the cursor
        // would stop inside the text and misread the number.
        const uint8_t* text = length == nullptr ? nullptr : cursor.Take(*length);
        if (text == nullptr || !cursor.S16(&info.number))
            return kUserErrBadData;
        uint8_t kept = std::min<uint8_t>(*length, kExternalNameMax);
        info.name[0] = kept;
        std::memcpy(info.name + 1, text, kept);
    }
    *out = std::move(list);
    return 0;
}

// --- writers ---

void AppendS16(int16_t value, bool swap, std::vector<uint8_t>* out)
{
    if (swap)
        value = int16_t(Swap16(uint16_t(value)));
    uint8_t b[2];
    PutS16(b, value);
    out->insert(out->end(), b, b + 2);
}

void AppendS32(int32_t value, bool swap, std::vector<uint8_t>* out)
{
    if (swap)
        value = int32_t(Swap32(uint32_t(value)));
    uint8_t b[4];
    PutS32(b, value);
    out->insert(out->end(), b, b + 4);
}

void AppendUserRecord(const UserRecord& record, bool swap, std::vector<uint8_t>* out)
{
    // The swap works in place, so it is done on a copy and the caller's record stays in the host's
    // order.
    UserRecord copy = record;
    if (swap)
        SwapRecordNumbers(copy.bytes);
    out->insert(out->end(), copy.bytes, copy.bytes + kUserRecordSize);
}

int16_t AppendGroupTable(const std::vector<GroupDefinition>& groups, bool swap, std::vector<uint8_t>* out)
{
    // Counts travel as signed words, so 32767 is the limit. Every group is checked before the
    // first byte is appended, so an error adds nothing to out.
    if (groups.size() > 0x7FFF)
        return kUserErrTooLong;
    for (const GroupDefinition& group : groups)
        if (group.members.size() > 0x7FFF || group.name[0] > kUserNameMax)
            return kUserErrTooLong;
    AppendS16(int16_t(groups.size()), swap, out);
    for (const GroupDefinition& group : groups) {
        int16_t n = int16_t(group.members.size());
        // The member count is written twice, here and after the name, because ReadGroup refuses a
        // group whose two counts differ.
        AppendS16(n, swap, out);
        // The name fills a zeroed field of 32 bytes, so whatever follows it in the group's own
        // buffer is not written.
        uint8_t name[32] = {};
        std::memcpy(name, group.name, size_t(group.name[0]) + 1);
        out->insert(out->end(), name, name + 32);
        AppendS16(n, swap, out);
        AppendS16(group.owner, swap, out);
        for (int16_t member : group.members)
            AppendS16(member, swap, out);
    }
    return 0;
}

int16_t AppendUserTablesStream(const UserTablesData& tables, bool swap, std::vector<uint8_t>* out)
{
    // The stream is gathered here first, so an error in the second block does not leave the first
    // one in out.
    std::vector<uint8_t> bytes;
    AppendS32(tables.stamp, swap, &bytes);
    for (int32_t block = 0; block < 2; ++block) {
        if (tables.users[block].size() > 0x7FFF)
            return kUserErrTooLong;
        AppendS16(kUserTablesBlockMarker, swap, &bytes);
        AppendS16(int16_t(tables.users[block].size()), swap, &bytes);
        // The group table is built apart because its two parts are separated in a block: its count
        // precedes the user records, its groups follow them. ReadBlock expects this order. Two
        // empty blocks give 4 + 2 * 6 = 16 bytes.
        std::vector<uint8_t> groups;
        int16_t err = AppendGroupTable(tables.groups[block], swap, &groups);
        if (err != 0)
            return err;
        // The group table's count goes before the records.
        bytes.insert(bytes.end(), groups.begin(), groups.begin() + 2);
        for (const UserRecord& record : tables.users[block])
            AppendUserRecord(record, swap, &bytes);
        bytes.insert(bytes.end(), groups.begin() + 2, groups.end());
    }
    out->insert(out->end(), bytes.begin(), bytes.end());
    return 0;
}

int16_t AppendExternalGroupList(const std::vector<GroupInfo>& list, bool swap, std::vector<uint8_t>* out)
{
    if (list.size() > 0x7FFF)
        return kUserErrTooLong;
    for (const GroupInfo& info : list)
        if (info.name[0] > kExternalNameMax)
            return kUserErrTooLong;
    AppendS16(int16_t(list.size()), swap, out);
    for (const GroupInfo& info : list) {
        // Names are written at their own length without padding: a name of five characters takes 8
        // bytes with its number.
        out->insert(out->end(), info.name, info.name + info.name[0] + 1);
        AppendS16(info.number, swap, out);
    }
    return 0;
}

// --- Pascal strings ---

bool SamePascal(const unsigned char* a, const unsigned char* b)
{
    // The lengths are compared first, so memcmp reads only characters both strings have. The
    // comparison is of exact bytes, so case matters.
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

// Cuts the string at max characters; the target needs room for max + 1 bytes. memmove allows the
// two to overlap, and bytes after the copied text keep their old values.
void CopyPascal(const unsigned char* from, unsigned char* to, int32_t max)
{
    uint8_t n = uint8_t(std::min<int32_t>(from[0], max));
    to[0] = n;
    std::memmove(to + 1, from + 1, n);
}

std::string PascalToText(const unsigned char* pascal)
{
    // The length byte decides the size, so zero bytes inside the string are kept.
    return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
}

void TextToPascal(const std::string& text, unsigned char* to, int32_t max)
{
    // Longer text is cut without notice. max must lie within 0 to 255 to fit the length byte, and
    // the target must hold max + 1 bytes.
    size_t n = std::min<size_t>(text.size(), size_t(max));
    to[0] = uint8_t(n);
    std::memcpy(to + 1, text.data(), n);
}
