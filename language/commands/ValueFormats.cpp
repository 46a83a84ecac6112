/*
 * Turns values, lists, string lists and picture library indexes into bytes and back. Variable
 * records go through a ByteBuffer and start with a tag that tells their byte order, while list
 * records put a big-endian tag before the bytes of a choice list. Entries of variables documents
 * are built by hand here: a kind byte, a second byte, then big-endian data whose form depends on
 * the kind. The append and read functions for these entries mirror each other case by case, so a
 * change to one layout needs the same change on the other side. Readers measure what remains
 * before taking it and report where they stopped, which lets callers walk through several values.
 */
#include "language/commands/ValueFormats.h"

#include "language/runtime/ChoiceLists.h"
#include "language/runtime/HierList.h"

#include "framework/core/ExtendedReal.h"
#include "framework/files/ByteBuffer.h"
#include "framework/files/ValueSerialisation.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The record's tag as it reads when the record was written in the opposite byte order; meeting it
// makes ReadVariableRecord swap the values that follow.
constexpr uint32_t kSwappedVariableTag = 0x52564C42;
constexpr uint32_t kSwappedListTag = 0x534C4C42;
// The fewest bytes that must follow a list's tag before ReadListRecord tries to read it.
constexpr int32_t kListHeaderBytes = 44;
constexpr int32_t kPictureHeaderBytes = 10;
// The kind byte that closes a document. It equals the type of an undefined value, which is why
// AppendVariablesEntry must write such a value under another kind.
constexpr uint8_t kVariablesEndKind = 5;
constexpr int16_t kErrMemory = -108;
// A text cell counts its characters in a signed 16-bit word, and this is the largest number that
// fits.
constexpr int32_t kMaxCellText = 32767;

// Copying with memcpy lets the word start at any address, which matters because items in these
// byte layouts are not aligned.
int16_t HostWord(const uint8_t* p)
{
    int16_t value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
}

uint32_t HostLong(const uint8_t* p)
{
    uint32_t value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Each byte is widened to unsigned before the shift; shifting a promoted byte of 0x80 or more left
// by 24 would overflow a signed int.
uint32_t BigLong(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Pushes the lowest given number of bytes, highest first: the value 0x1234 with 2 bytes gives
// 0x12, then 0x34. Higher bits are dropped, so the caller must pick a width that holds the value.
void PutBig(std::vector<uint8_t>* out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out->push_back(uint8_t((value >> (8 * i)) & 0xFF));
}

// The bytes a cell's handle holds (size given by the cell, cut to the
// handle).
std::vector<uint8_t> HandleBytes(Handle h, int32_t size)
{
    // The result is a copy, so the caller may change it without touching the variable's own data.
    // A null handle or a size of zero or less gives no bytes.
    std::vector<uint8_t> bytes;
    if (h == nullptr || *h == nullptr || size <= 0)
        return bytes;
    size = std::min(size, TbGetHandleSize(h));
    bytes.assign(reinterpret_cast<const uint8_t*>(*h), reinterpret_cast<const uint8_t*>(*h) + size);
    return bytes;
}

// Null means that memory ran out. Otherwise the caller owns the handle and must dispose of it or
// put it into a cell.
Handle NewHandleOf(const uint8_t* data, int32_t size)
{
    Handle h = TbNewHandle(size);
    if (h != nullptr && size > 0)
        std::memcpy(*h, data, size_t(size));
    return h;
}

// The picture header's five words from the machine's order to big-endian.
void SwapPictureHeader(uint8_t* data, size_t size)
{
    // Data shorter than the header is left as it is. UnswapPictureHeader makes the same test, so
    // such a fragment survives a round trip unchanged.
    if (size < size_t(kPictureHeaderBytes))
        return;
    for (int32_t i = 0; i < kPictureHeaderBytes; i += 2) {
        // The word is read in the machine's order and stored byte by byte, so the result is
        // big-endian on any machine: the value 0x0102 becomes the bytes 01 02.
        uint16_t word = 0;
        std::memcpy(&word, data + i, 2);
        data[i] = uint8_t(word >> 8);
        data[i + 1] = uint8_t(word & 0xFF);
    }
}

// And back.
void UnswapPictureHeader(uint8_t* data, size_t size)
{
    if (size < size_t(kPictureHeaderBytes))
        return;
    for (int32_t i = 0; i < kPictureHeaderBytes; i += 2) {
        const uint16_t word = uint16_t((data[i] << 8) | data[i + 1]);
        std::memcpy(data + i, &word, 2);
    }
}

std::string TextOfCell(const ValueCell* cell)
{
    Handle handle = CellHandle(cell, kCellTextHandleOffset);
    const int16_t length = CellWord(cell, kCellTextLengthOffset);
    if (handle == nullptr || *handle == nullptr || length <= 0)
        return {};
    return std::string(*handle, size_t(std::min<int32_t>(length, TbGetHandleSize(handle))));
}


} // namespace

// --- string lists and the picture library ---

std::vector<std::string> ReadStringListBytes(const uint8_t* bytes, int32_t size)
{
    // The layout is a count word in the machine's order, then items of one length byte and their
    // characters. A list that breaks off gives the whole items before the break, and a negative
    // count gives none.
    std::vector<std::string> items;
    if (bytes == nullptr || size < 2)
        return items;
    const int32_t count = HostWord(bytes);
    int32_t at = 2;
    for (int32_t i = 0; i < count && at < size; ++i) {
        const int32_t length = bytes[at];
        if (at + 1 + length > size)
            break;
        items.emplace_back(reinterpret_cast<const char*>(bytes + at + 1), size_t(length));
        at += 1 + length;
    }
    return items;
}

// Finds one item without building the rest. Indexes start at 1, and since an item's place depends
// on the lengths before it, the search walks from the start. False leaves the item empty.
bool StringListItem(const uint8_t* bytes, int32_t size, int32_t index, std::string* item)
{
    item->clear();
    if (bytes == nullptr || size < 2 || index < 1 || HostWord(bytes) < index)
        return false;
    int32_t at = 2;
    for (int32_t i = 1; at < size; ++i) {
        const int32_t length = bytes[at];
        if (at + 1 + length > size)
            return false;
        if (i == index) {
            item->assign(reinterpret_cast<const char*>(bytes + at + 1), size_t(length));
            return true;
        }
        at += 1 + length;
    }
    return false;
}

std::vector<uint8_t> WriteStringListBytes(const std::vector<std::string>& items)
{
    // The count is capped first and the loop follows the capped count, so the word at the front
    // agrees with the items behind it. An item longer than 255 characters is cut to fit its length
    // byte.
    const int16_t count = int16_t(std::min<size_t>(items.size(), size_t(kMaxStringListItems)));
    std::vector<uint8_t> bytes(2);
    std::memcpy(bytes.data(), &count, sizeof count);
    for (int16_t i = 0; i < count; ++i) {
        const std::string& item = items[size_t(i)];
        const size_t length = std::min<size_t>(item.size(), 255);
        bytes.push_back(uint8_t(length));
        bytes.insert(bytes.end(), item.begin(), item.begin() + std::ptrdiff_t(length));
    }
    return bytes;
}

std::vector<LibraryEntry> ReadLibraryIndexBytes(const uint8_t* bytes, int32_t size)
{
    std::vector<LibraryEntry> entries;
    if (bytes == nullptr || size < 2)
        return entries;
    const int32_t count = HostWord(bytes);
    // The end of entry i is worked out in 64 bits and must lie within the bytes, so a count larger
    // than the data holds just stops the loop early.
    for (int32_t i = 0; i < count && 2 + int64_t(i + 1) * kLibraryEntrySize <= size; ++i) {
        const uint8_t* entry = bytes + 2 + i * kLibraryEntrySize;
        // The name's length byte is limited to the name field, so a wrong length can't pull the id
        // or the next entry into the name.
        const size_t length = std::min<size_t>(entry[0], size_t(kLibraryNameBytes - 1));
        entries.push_back({std::string(reinterpret_cast<const char*>(entry + 1), length), HostWord(entry + 32)});
    }
    return entries;
}

bool WriteLibraryIndexBytes(const std::vector<LibraryEntry>& entries, std::vector<uint8_t>* out)
{
    // The count is stored as a signed word. A longer list is refused before the output is touched.
    if (entries.size() > size_t(INT16_MAX))
        return false;
    const int16_t count = int16_t(entries.size());
    // All bytes start as zero, so the part of a name field behind a short name holds no leftovers.
    out->assign(2 + size_t(count) * kLibraryEntrySize, 0);
    std::memcpy(out->data(), &count, sizeof count);
    for (int16_t i = 0; i < count; ++i) {
        uint8_t* entry = out->data() + 2 + size_t(i) * kLibraryEntrySize;
        const LibraryEntry& written = entries[size_t(i)];
        entry[0] = uint8_t(std::min<size_t>(written.name.size(), size_t(kLibraryNameBytes - 1)));
        std::memcpy(entry + 1, written.name.data(), entry[0]);
        std::memcpy(entry + 32, &written.id, sizeof written.id);
    }
    return true;
}

// --- values and lists ---

int16_t WriteVariableRecord(const ValueCell* cell, bool swapped, std::vector<uint8_t>* out)
{
    // The tag goes through the same buffer as the value and so takes the same byte order; that is
    // how a reader can tell the order from the tag alone.
    ByteBuffer buffer;
    BufferInit(&buffer, swapped, false);
    if (buffer.error != 0)
        return buffer.error;
    int16_t err = BufferPutLong(&buffer, int32_t(kVariableBlobTag));
    if (err == 0)
        err = BufferPutTypedValue(&buffer, cell);
    if (err == 0) {
        const uint8_t* data = static_cast<const uint8_t*>(BufferLock(&buffer));
        // The exception is caught here so that the buffer is still disposed of below. The bytes
        // must be copied out before that, because they belong to the buffer.
        try {
            out->assign(data, data + BufferGetSize(&buffer));
        } catch (const std::bad_alloc&) {
            err = kErrMemory;
        }
    }
    BufferDispose(&buffer);
    return err;
}

int16_t ReadVariableRecord(const uint8_t* bytes, int32_t size, int32_t offset, ValueCell* cell, int32_t* end)
{
    ResetCell(cell);
    // At least the four tag bytes must remain. The offset is known not to be negative by the time
    // of the subtraction, so a non-negative size can't make it overflow.
    if (bytes == nullptr || offset < 0 || size - offset < 4)
        return kErrNotAValueRecord;
    const uint32_t tag = HostLong(bytes + offset);
    bool swap = false;
    if (tag == kSwappedVariableTag)
        swap = true;
    else if (tag != kVariableBlobTag)
        return kErrNotAValueRecord;
    // The reader works on its own copy of the record's bytes.
    Handle h = NewHandleOf(bytes + offset, size - offset);
    if (h == nullptr)
        return kErrMemory;
    ByteBuffer buffer;
    // Reading starts at 4, just behind the tag. The copy runs to the end of the given bytes, since
    // the record's length is not known until it has been read.
    BufferInitAtPos(&buffer, swap, h, 4);
    int16_t err = BufferReadTypedValue(&buffer, cell);
    if (err == 0)
        err = buffer.error;
    // The read position counts from the start of the copy, tag included: a record at offset 10
    // read up to position 18 ends at 28. On failure the end is left alone and the cell is reset.
    if (err == 0)
        *end = offset + BufferGetReadPos(&buffer);
    else
        ResetCell(cell);
    TbDisposeHandle(h);
    return err;
}

int16_t WriteListRecord(const hier::HListRecord* list, std::vector<uint8_t>* out)
{
    std::vector<uint8_t> body;
    const int16_t err = WriteChoiceListBytes(list, &body);
    if (err != 0)
        return err;
    // The output is replaced only once the list has been written, so an error leaves it as it was.
    out->clear();
    PutBig(out, kListBlobTag, 4);
    out->insert(out->end(), body.begin(), body.end());
    return 0;
}

int16_t ReadListRecord(const uint8_t* bytes, int32_t size, int32_t offset, hier::HListRecord* list, int32_t* end)
{
    if (bytes == nullptr || offset < 0 || size - offset < 4 + kListHeaderBytes)
        return kErrNotAValueRecord;
    // Either tag is accepted, and the body is read the same way after both; unlike a variable
    // record, the tag here switches nothing.
    const uint32_t tag = BigLong(bytes + offset);
    if (tag != kListBlobTag && tag != kSwappedListTag)
        return kErrNotAValueRecord;
    const int16_t err = ReadChoiceListBytes(bytes + offset + 4, size - offset - 4, list, /*takeEditable=*/true);
    if (err != 0)
        return err;
    // The items read take as many bytes as they take written again.
    std::vector<uint8_t> again;
    // The list reader gives no end position, so the list is written once more and its size taken
    // as the length read. With offset 10 and 60 bytes written again, the end is 10 + 4 + 60 = 74.
    // A failure here comes after the list has been filled, and the caller still has to free it.
    if (WriteChoiceListBytes(list, &again) != 0 || again.size() > size_t(size - offset - 4))
        return kErrValueRecordShort;
    *end = offset + 4 + int32_t(again.size());
    return 0;
}

void AppendVariablesEntry(const ValueCell* cell, std::vector<uint8_t>* out)
{
    const uint8_t type = CellType(cell);
    // An undefined value's type is the closing entry's: it goes out as a
    // kind without data, so that the values behind it still load.
    out->push_back(type == kVariablesEndKind ? uint8_t(kCellString) : type);
    // The second byte of an entry's head is written as 0 and passed over unread by
    // ReadVariablesEntry.
    out->push_back(0);
    switch (type) {
    case kCellReal: {
        uint8_t extended[kExtended80Size];
        DoubleToExtended80BigEndian(CellReal(cell, kCellValueOffset), extended);
        out->insert(out->end(), extended, extended + kExtended80Size);
        break;
    }
    case kCellText: {
        const std::string text = TextOfCell(cell).substr(0, 0xFFFF);
        PutBig(out, uint32_t(text.size()), 2);
        out->insert(out->end(), text.begin(), text.end());
        break;
    }
    // The three words go out in the reverse of their order in the cell, the one at offset 4 first.
    // The reader puts them back the same way.
    case kCellDate:
        PutBig(out, uint16_t(CellWord(cell, kCellDateOffset + 4)), 2);
        PutBig(out, uint16_t(CellWord(cell, kCellDateOffset + 2)), 2);
        PutBig(out, uint16_t(CellWord(cell, kCellDateOffset)), 2);
        break;
    case kCellBoolean:
        out->push_back(cell->bytes[kCellValueOffset]);
        out->push_back(cell->bytes[kCellValueOffset + 1]);
        break;
    case kCellLongint:
    case kCellTime:
        PutBig(out, uint32_t(CellLong(cell, kCellValueOffset)), 4);
        break;
    case kCellPicture:
    case kCellBlob: {
        std::vector<uint8_t> data = HandleBytes(CellHandle(cell, kCellDataHandleOffset),
            CellLong(cell, kCellDataSizeOffset));
        // Only the copy from HandleBytes is changed; the picture in the variable keeps its header
        // in the machine's order.
        if (type == kCellPicture)
            SwapPictureHeader(data.data(), data.size());
        PutBig(out, uint32_t(data.size()), 4);
        out->insert(out->end(), data.begin(), data.end());
        break;
    }
    case kCellFixedString: {
        // The whole capacity is written, not just the characters in use: a capacity of 20 holding
        // 3 characters gives the word 20, the length byte 3 and 20 bytes. The reader steps over
        // the entry by its capacity, so the two numbers must agree.
        const int16_t capacity = std::clamp<int16_t>(CellWord(cell, kCellFixedCapacityOffset), 0, 255);
        PutBig(out, uint32_t(capacity), 2);
        const uint8_t* storage = cell->bytes + kCellFixedStringOffset;
        uint8_t length = std::min<uint8_t>(storage[0], uint8_t(capacity));
        out->push_back(length);
        out->insert(out->end(), storage + 1, storage + 1 + capacity);
        break;
    }
    default:
        break;   // no data
    }
}

void AppendVariablesEnd(std::vector<uint8_t>* out)
{
    out->push_back(kVariablesEndKind);
    out->push_back(0);
}

// On success the position moves behind the entry and the cell owns any handle made for it. On an
// error the position stays put and the cell stays reset, because each case checks its data before
// it sets the cell's type.
int16_t ReadVariablesEntry(const uint8_t* bytes, int32_t size, int32_t* at, uint8_t* kind, ValueCell* cell)
{
    ResetCell(cell);
    int32_t p = *at;
    // The sum is made in 64 bits, so a length near the 32-bit limit can't wrap round and pass the
    // test.
    const auto need = [&](int64_t n) { return p >= 0 && n >= 0 && int64_t(p) + n <= int64_t(size); };
    if (bytes == nullptr || !need(2))
        return kErrValueRecordShort;
    *kind = bytes[p];
    p += 2;
    switch (*kind) {
    case kCellReal: {
        if (!need(kExtended80Size))
            return kErrValueRecordShort;
        double value = 0;
        Extended80BigEndianToDouble(bytes + p, &value);
        p += kExtended80Size;
        SetCellType(cell, kCellReal);
        SetCellReal(cell, kCellValueOffset, value);
        break;
    }
    case kCellText: {
        if (!need(2))
            return kErrValueRecordShort;
        const int32_t length = (bytes[p] << 8) | bytes[p + 1];
        p += 2;
        if (!need(length))
            return kErrValueRecordShort;
        // A text cell holds at most 32767 characters.
        const int32_t kept = std::min<int32_t>(length, kMaxCellText);
        Handle h = NewHandleOf(bytes + p, kept);
        if (h == nullptr)
            return kErrMemory;
        // The position moves by the stored length, not by the part kept. A text of 40000
        // characters is cut to 32767 but steps over all 40000, so the next entry is found where it
        // begins.
        p += length;
        SetCellType(cell, kCellText);
        SetCellWord(cell, kCellTextLengthOffset, int16_t(kept));
        SetCellHandle(cell, kCellTextHandleOffset, h);
        break;
    }
    case kCellDate:
        if (!need(6))
            return kErrValueRecordShort;
        SetCellType(cell, kCellDate);
        SetCellWord(cell, kCellDateOffset + 4, int16_t((bytes[p] << 8) | bytes[p + 1]));
        SetCellWord(cell, kCellDateOffset + 2, int16_t((bytes[p + 2] << 8) | bytes[p + 3]));
        SetCellWord(cell, kCellDateOffset, int16_t((bytes[p + 4] << 8) | bytes[p + 5]));
        p += 6;
        break;
    case kCellBoolean:
        if (!need(2))
            return kErrValueRecordShort;
        SetCellType(cell, kCellBoolean);
        cell->bytes[kCellValueOffset] = bytes[p];
        cell->bytes[kCellValueOffset + 1] = bytes[p + 1];
        p += 2;
        break;
    case kCellLongint:
    case kCellTime:
        if (!need(4))
            return kErrValueRecordShort;
        SetCellType(cell, *kind);
        SetCellLong(cell, kCellValueOffset, int32_t(BigLong(bytes + p)));
        p += 4;
        break;
    case kCellPicture:
    case kCellBlob: {
        if (!need(4))
            return kErrValueRecordShort;
        const uint32_t length = BigLong(bytes + p);
        p += 4;
        // The length is unsigned in the document but signed in the cell, so anything above the
        // signed limit is refused before it is converted.
        if (length > uint32_t(INT32_MAX) || !need(int64_t(length)))
            return kErrValueRecordShort;
        // An empty picture or BLOB gets a null handle with size 0, which HandleBytes reads as no
        // bytes.
        Handle h = nullptr;
        if (length > 0) {
            h = NewHandleOf(bytes + p, int32_t(length));
            if (h == nullptr)
                return kErrMemory;
            if (*kind == kCellPicture)
                UnswapPictureHeader(reinterpret_cast<uint8_t*>(*h), length);
        }
        p += int32_t(length);
        SetCellType(cell, *kind);
        SetCellLong(cell, kCellDataSizeOffset, int32_t(length));
        SetCellHandle(cell, kCellDataHandleOffset, h);
        break;
    }
    case kCellFixedString: {
        if (!need(2))
            return kErrValueRecordShort;
        const int32_t capacity = (bytes[p] << 8) | bytes[p + 1];
        p += 2;
        if (!need(int64_t(capacity) + 1))
            return kErrValueRecordShort;
        // A cell's string holds at most 255 characters, but the step below uses the stored
        // capacity: with 300, the cell gets 255 and the position moves by 301. The length byte is
        // limited to what was kept.
        const int32_t kept = std::min(capacity, 255);
        SetCellType(cell, kCellFixedString);
        SetCellWord(cell, kCellFixedCapacityOffset, int16_t(kept));
        const uint8_t length = uint8_t(std::min<int32_t>(bytes[p], kept));
        cell->bytes[kCellFixedStringOffset] = length;
        std::memcpy(cell->bytes + kCellFixedStringOffset + 1, bytes + p + 1, length);
        p += capacity + 1;
        break;
    }
    // Just the two head bytes are used up and the cell stays undefined. The caller tells the
    // closing entry from other kinds without data by the kind, not by the cell.
    default:
        break;   // no data
    }
    *at = p;
    return 0;
}


