/*
 * Keeps chart attributes as packed records in a memory block and converts them to and from the
 * structs used for drawing. The Write and Read pairs fix the byte layout; the table functions find
 * an entry's bytes through Entry, which checks both index and block size, and hand them to such a
 * pair. A table does not record its kind, so callers must use the same kind, or the accessors that
 * match it, for as long as the table lives. Entry pointers lead straight into the block, so they
 * are fetched anew for each access and not kept across a resize.
 */
#include "chart/charts/ChartAttributes.h"

#include "chart/module/ChartMemory.h"

#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace plotwell {

namespace {

constexpr int32_t kTableHeader = 2;

int32_t EntryBytes(AttributeTable kind)
{
    switch (kind) {
    case AttributeTable::Fills: return kFillBytes;
    case AttributeTable::Pens: return kPenBytes;
    case AttributeTable::TextStyles: return kTextStyleBytes;
    }
    return kFillBytes;
}

// Writes the number alone. The block must already have room for that many entries, because
// InitAttributeEntries walks up to this count.
void SetCount(Handle table, int16_t count)
{
    std::memcpy(*table, &count, sizeof count);
}

// The entry's bytes when the table holds it; null otherwise.
uint8_t* Entry(Handle table, int16_t index, int32_t size)
{
    if (table == nullptr || index < 1 || index > AttributeTableCount(table))
        return nullptr;
    // Pen entry 3 starts at 2 + 16 * 2 = 34, so the block must hold at least 50 bytes. The size
    // test stops a count that is larger than the block from leading past its end.
    const int32_t offset = kTableHeader + size * (index - 1);
    if (TbGetHandleSize(table) < offset + size)
        return nullptr;
    return reinterpret_cast<uint8_t*>(*table) + offset;
}

void WriteDefault(AttributeTable kind, uint8_t* bytes)
{
    switch (kind) {
    case AttributeTable::Fills: WriteFill(NoShadeFill(), bytes); break;
    case AttributeTable::Pens: WritePen(ChartPen{ FullShadeFill(), kDefaultPenWidth }, bytes); break;
    case AttributeTable::TextStyles: WriteTextStyle(ChartTextStyle{}, bytes); break;
    }
}

// Fields may be unaligned: fill entry 2 starts at byte 16 and its colour at 18, no multiple of
// four. Copying bytewise avoids that and keeps the machine's own byte order.
void Put16(uint8_t* p, int16_t v) { std::memcpy(p, &v, sizeof v); }
void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }
int16_t Get16(const uint8_t* p) { int16_t v = 0; std::memcpy(&v, p, sizeof v); return v; }
uint32_t Get32(const uint8_t* p) { uint32_t v = 0; std::memcpy(&v, p, sizeof v); return v; }

} // namespace

// --- records ---

void WriteFill(const ChartFill& fill, uint8_t* bytes)
{
    // Clears byte 1 and whatever the shade leaves unused, so that no stray bytes end up in the
    // record.
    std::memset(bytes, 0, kFillBytes);
    bytes[0] = fill.kind;
    Put32(bytes + 2, fill.color);
    // Pattern and shade share the bytes from 6 on and the kind decides which is stored. The other
    // one is dropped, and ReadFill returns it at its default.
    if (fill.kind == kFillPattern)
        std::memcpy(bytes + 6, fill.pattern, sizeof fill.pattern);
    else
        Put16(bytes + 6, fill.shade);
}

ChartFill ReadFill(const uint8_t* bytes)
{
    ChartFill fill;
    fill.kind = bytes[0];
    fill.color = Get32(bytes + 2);
    if (fill.kind == kFillPattern)
        std::memcpy(fill.pattern, bytes + 6, sizeof fill.pattern);
    else
        fill.shade = Get16(bytes + 6);
    return fill;
}

void WritePen(const ChartPen& pen, uint8_t* bytes)
{
    WriteFill(pen.fill, bytes);
    Put16(bytes + kFillBytes, pen.width);
}

ChartPen ReadPen(const uint8_t* bytes)
{
    return { ReadFill(bytes), Get16(bytes + kFillBytes) };
}

void WriteTextStyle(const ChartTextStyle& style, uint8_t* bytes)
{
    // Byte 5 has no field and stays zero; the colour follows at 6.
    std::memset(bytes, 0, kTextStyleBytes);
    Put16(bytes, style.font);
    Put16(bytes + 2, style.size);
    bytes[4] = style.face;
    Put32(bytes + 6, style.color);
}

ChartTextStyle ReadTextStyle(const uint8_t* bytes)
{
    ChartTextStyle style;
    style.font = Get16(bytes);
    style.size = Get16(bytes + 2);
    style.face = bytes[4];
    style.color = Get32(bytes + 6);
    return style;
}

ChartFill NoShadeFill()
{
    return ChartFill{};
}

ChartFill FullShadeFill()
{
    ChartFill fill;
    fill.shade = kFullShade;
    return fill;
}

// --- tables ---

OSErr NewAttributeTable(AttributeTable kind, int16_t count, Handle* out)
{
    *out = nullptr;
    if (count < 0)
        return kTbMemFullErr;
    Handle table = ChartNewHandle(kTableHeader + EntryBytes(kind) * int32_t(count));
    if (table == nullptr)
        return TbMemError() != 0 ? TbMemError() : kTbMemFullErr;
    // The count must be in place before the defaults are written, since InitAttributeEntries and
    // Entry both read it from the block.
    SetCount(table, count);
    InitAttributeEntries(kind, 1, table);
    *out = table;
    return 0;
}

int16_t AttributeTableCount(Handle table)
{
    if (table == nullptr || TbGetHandleSize(table) < kTableHeader)
        return 0;
    return Get16(reinterpret_cast<const uint8_t*>(*table));
}

OSErr ResizeAttributeTable(AttributeTable kind, int16_t count, Handle table)
{
    if (table == nullptr || count < 0)
        return kTbNilHandleErr;
    const int16_t old = AttributeTableCount(table);
    if (count == old)
        return 0;
    ChartSetHandleSize(table, kTableHeader + EntryBytes(kind) * int32_t(count));
    const OSErr err = TbMemError();
    if (err != 0)
        return err;
    // Written only once the block has its new size, so a failed resize keeps the old count.
    // Growing from 3 to 5 then gives entries 4 and 5 their defaults and leaves 1 to 3 alone.
    SetCount(table, count);
    if (count > old)
        InitAttributeEntries(kind, int16_t(old + 1), table);
    return 0;
}

OSErr DuplicateAttributeTable(Handle table, Handle* out)
{
    *out = nullptr;
    // No table is not an error: the copy is null as well.
    if (table == nullptr)
        return 0;
    // ChartDuplicateHandle takes the source and returns the copy through one variable, so a local
    // is used and the caller's table is left as it was.
    Handle copy = table;
    const OSErr err = ChartDuplicateHandle(&copy);
    if (err != 0)
        return err;
    ChartLockHandle(copy);
    *out = copy;
    return 0;
}

void DisposeAttributeTable(Handle* variable)
{
    if (variable == nullptr || *variable == nullptr)
        return;
    ChartDisposeHandle(*variable);
    *variable = nullptr;
}

void InitAttributeEntries(AttributeTable kind, int16_t from, Handle table)
{
    const int32_t size = EntryBytes(kind);
    for (int16_t i = from < 1 ? 1 : from; i <= AttributeTableCount(table); ++i) {
        if (uint8_t* bytes = Entry(table, i, size))
            WriteDefault(kind, bytes);
    }
}

// Works in steps of the fill record's size, so both tables must be fill tables. Entry i takes
// default (i mod count) + 1: with four defaults, entry 3 gets default 4, entry 4 gets default 1
// and entry 5 gets default 2.
void FillEntriesFromDefaults(int16_t from, Handle table, Handle defaults)
{
    const int16_t count = AttributeTableCount(defaults);
    if (count <= 0)
        return;
    int16_t next = int16_t((from < 1 ? 1 : from) % count);
    for (int16_t i = from < 1 ? 1 : from; i <= AttributeTableCount(table); ++i) {
        const uint8_t* source = Entry(defaults, int16_t(next + 1), kFillBytes);
        uint8_t* target = Entry(table, i, kFillBytes);
        // memmove allows source and target to be the same entry, which happens when a table serves
        // as its own defaults.
        if (source != nullptr && target != nullptr)
            std::memmove(target, source, kFillBytes);
        next = int16_t((next + 1) % count);
    }
}

// On false, out keeps what it held, so a caller can set a fallback beforehand. The pen and text
// style getters do the same.
bool GetFillEntry(Handle table, int16_t index, ChartFill* out)
{
    const uint8_t* bytes = Entry(table, index, kFillBytes);
    if (bytes != nullptr)
        *out = ReadFill(bytes);
    return bytes != nullptr;
}

// An index outside the table is ignored without a report; setting an entry does not make the table
// grow.
void SetFillEntry(Handle table, int16_t index, const ChartFill& fill)
{
    if (uint8_t* bytes = Entry(table, index, kFillBytes))
        WriteFill(fill, bytes);
}

bool GetPenEntry(Handle table, int16_t index, ChartPen* out)
{
    const uint8_t* bytes = Entry(table, index, kPenBytes);
    if (bytes != nullptr)
        *out = ReadPen(bytes);
    return bytes != nullptr;
}

void SetPenEntry(Handle table, int16_t index, const ChartPen& pen)
{
    if (uint8_t* bytes = Entry(table, index, kPenBytes))
        WritePen(pen, bytes);
}

bool GetTextStyleEntry(Handle table, int16_t index, ChartTextStyle* out)
{
    const uint8_t* bytes = Entry(table, index, kTextStyleBytes);
    if (bytes != nullptr)
        *out = ReadTextStyle(bytes);
    return bytes != nullptr;
}

void SetTextStyleEntry(Handle table, int16_t index, const ChartTextStyle& style)
{
    if (uint8_t* bytes = Entry(table, index, kTextStyleBytes))
        WriteTextStyle(style, bytes);
}

} // namespace plotwell
