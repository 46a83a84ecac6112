/*
 * Keeps records in memory as a table of field slots plus one block of in-place values, and turns
 * them into flat byte images and back. Field reads and writes first have the delegate load a
 * placeholder record, then compare the type stored in the slot with the type the definition
 * declares, converting on a read and replacing the slot's type on a write. A write with a positive
 * field number first saves a before-image, from which old values are read later. The packer, the
 * reader and the byte-order flipper each walk the same image: header, field table, data block,
 * subrecords, value blocks. A change to that order or to a size must be made in all of them. The
 * delegate and the unique counter are state shared by every buffer.
 */
#include "protocol/RecordBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "protocol/FieldTypes.h"
#include "protocol/StructureBytes.h"
#include "protocol/VTableDef.h"

#include "framework/core/Dates.h"
#include "framework/core/ExtendedReal.h"
#include "framework/core/HandleHelpers.h"
#include "framework/core/NumberFormats.h"
#include "framework/core/PStr.h"
#include "framework/core/RealNumbers.h"
#include "framework/core/VValue.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

// Rules the code below keeps:
//  1. Every value kept in place lies inside `data`: a slot's place is read or
//     written only after offset and width were checked against the block,
//     so a buffer read from damaged bytes yields empty values, never an
//     overrun.
//  2. A slot of a value-block type has a block exactly when `outOfLine` is
//     set; the image writer and reader rely on it.
//  3. The image size computed by ComputePackedRecordSize is the size
//     PackRecord writes, byte for byte: a buffer whose data block is not
//     already laid out tight (values one after the other in slot order) is
//     laid out anew while it is packed.

namespace {

// Nested subrecord images deeper than this are damage (subtables nest at
// most five levels below a table).
constexpr int kMaxImageNesting = 6;

// Counted up by NextUniqueCount, so the first number handed out is 1. Buffer stamps keep the low
// 16 bits, so two stamps can be equal once 65536 numbers have gone by.
int32_t sUniqueCount = 0;

NullRecordBufferDelegate sNullDelegate;
// Initialised at compile time, so a delegate installed by another file's static initialiser is not
// overwritten when this file's own initialisers run. It points at the null delegate when nothing
// else is set, which is why the calls through it need no null test.
constinit RecordBufferDelegate* sDelegate = &sNullDelegate;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDelegateSlotListed = (RegisterDelegateSlot("RecordBufferDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

void NoteFieldUse(const VTableDef* definition, int16_t field)
{
    sDelegate->NoteFieldUse(definition, field);
}

// Turns a placeholder into the full record in place.
void ResolvePlaceholder(const VTableDef* definition, RecordBuffer* buffer)
{
    // The delegate may leave the buffer a placeholder, for instance when memory runs out, so
    // callers test IsPlaceholder again after this call.
    if (buffer == nullptr || !buffer->IsPlaceholder())
        return;
    sDelegate->LoadPlaceholder(definition, buffer);
}

// --- places in the data block ---

uint8_t* Place(RecordBuffer* buffer, const FieldSlot& slot, int32_t width)
{
    // The sum is formed in 32 bits, so a large 16-bit offset cannot wrap round the test. With a
    // block of 12 bytes, offset 10 and width 4 give 14 and the answer is null; offset 8 gives 12
    // and passes.
    if (slot.offset < 0 || int32_t(slot.offset) + width > int32_t(buffer->data.size()))
        return nullptr;
    return buffer->data.data() + slot.offset;
}

// The bytes a slot's value takes in a tight layout (an image's data block).
int32_t TightSize(RecordBuffer* buffer, const FieldSlot& slot)
{
    // Types other than alpha take their full width even when their place cannot be read;
    // WriteImage then leaves zeros there, so sizes and written bytes still agree.
    if (slot.type != kFieldAlpha)
        return FixedFieldSize(slot.type);
    int32_t length = 0;
    if (slot.outOfLine) {
        // The length byte is not believed beyond the handle's own size: a 4-byte handle whose
        // first byte says 20 counts as 3 characters.
        if (slot.value != nullptr && *slot.value != nullptr && TbGetHandleSize(slot.value) > 0)
            length = std::min<int32_t>(uint8_t(**slot.value), TbGetHandleSize(slot.value) - 1);
    } else if (const uint8_t* p = Place(buffer, slot, 1)) {
        length = std::min<int32_t>(*p, int32_t(buffer->data.size()) - slot.offset - 1);
    }
    length = std::min<int32_t>(length, kMaxAlphaLength);
    // One length byte plus the characters, rounded up to an even count. Length 3 gives 5 & ~1 = 4,
    // length 4 gives 6, and an empty alpha still takes 2.
    return (length + 2) & ~1;
}

// Copies an alpha as a length byte and characters, from its value block or from its place. The
// length is cut to what the source really holds and to kMaxAlphaLength, so out needs room for
// kMaxAlphaLength + 1 bytes. A missing block or a bad offset gives an empty text.
void ReadAlpha(RecordBuffer* buffer, const FieldSlot& slot, unsigned char* out)
{
    out[0] = 0;
    if (slot.outOfLine) {
        if (slot.value == nullptr || *slot.value == nullptr)
            return;
        int32_t size = TbGetHandleSize(slot.value);
        if (size < 1)
            return;
        int32_t length = std::min<int32_t>({uint8_t(**slot.value), size - 1, kMaxAlphaLength});
        out[0] = uint8_t(length);
        std::memcpy(out + 1, *slot.value + 1, size_t(length));
        return;
    }
    const uint8_t* p = Place(buffer, slot, 1);
    if (p == nullptr)
        return;
    int32_t length = std::min<int32_t>({*p, int32_t(buffer->data.size()) - slot.offset - 1, kMaxAlphaLength});
    out[0] = uint8_t(length);
    std::memcpy(out + 1, p + 1, size_t(length));
}

// Clears just the members that the type uses. For a type not listed here the value stays as the
// caller had it.
void SetEmptyValue(uint8_t type, FieldValue* value)
{
    switch (type) {
    case kFieldAlpha: value->alpha[0] = 0; break;
    case kFieldReal: value->real = 0; break;
    case kFieldText: case kFieldPicture: case kFieldBlob:
        value->blockLength = 0;
        value->block = nullptr;
        break;
    case kFieldDate: value->date[0] = value->date[1] = value->date[2] = 0; break;
    case kFieldBoolean: case kFieldInteger: value->word = 0; break;
    case kFieldLongInteger: case kFieldTime: value->longValue = 0; break;
    case kFieldInteger64: value->integer64 = 0; break;
    case kFieldSubtable: value->subrecords = nullptr; break;
    default: break;
    }
}

// Leaves outOfLine alone: the caller has to set it to match, or replace the whole slot, to keep
// rule 2.
void DisposeSlotBlock(FieldSlot& slot)
{
    if (slot.value != nullptr)
        TbDisposeHandle(slot.value);
    slot.value = nullptr;
}

void ReleaseChain(const VTableDef* definition, RecordBuffer* first)
{
    while (first != nullptr) {
        // The link is read before the release, because the release deletes the node that holds it.
        RecordBuffer* next = first->nextSubrecord;
        ReleaseRecordBuffer(definition, first);
        first = next;
    }
}

// Null is a usable answer: the release and image functions accept a null definition and then work
// from the types stored in the slots.
const VTableDef* SubtableOf(const VTableDef* definition, int16_t field)
{
    return definition != nullptr ? definition->Subtable(field) : nullptr;
}

// The stored value as text, for a field whose type changed.
void TextFormOf(RecordBuffer* buffer, const FieldSlot& slot, unsigned char* text)
{
    // Types without a case below, such as pictures, BLOBs and subtables, leave the text empty, and
    // so do values whose place lies outside the block.
    text[0] = 0;
    switch (slot.type) {
    case kFieldAlpha:
        ReadAlpha(buffer, slot, text);
        break;
    case kFieldText:
        if (slot.value != nullptr && *slot.value != nullptr) {
            // A text value carries no length byte of its own; its length is the handle's size, cut
            // here to what an alpha can hold.
            int32_t length = std::min<int32_t>(TbGetHandleSize(slot.value), kMaxAlphaLength);
            text[0] = uint8_t(length);
            std::memcpy(text + 1, *slot.value, size_t(length));
        }
        break;
    case kFieldReal:
        if (const uint8_t* p = Place(buffer, slot, 10)) {
            double d;
            Extended80ToDouble(p, &d);
            RealToText(d, text, 0);
        }
        break;
    case kFieldDate:
        if (const uint8_t* p = Place(buffer, slot, 6)) {
            VDateRecord date{LoadI16(p), LoadI16(p + 2), LoadI16(p + 4)};
            FormatDate(date, text, 4);
        }
        break;
    case kFieldBoolean:
        if (const uint8_t* p = Place(buffer, slot, 2))
            GetBooleanText(LoadI16(p) != 0, text);
        break;
    case kFieldInteger:
        if (const uint8_t* p = Place(buffer, slot, 2))
            LongToPStr(LoadI16(p), text);
        break;
    case kFieldLongInteger:
        if (const uint8_t* p = Place(buffer, slot, 4))
            LongToPStr(LoadI32(p), text);
        break;
    case kFieldTime:
        if (const uint8_t* p = Place(buffer, slot, 4))
            FormatTime(LoadI32(p), text, 1);
        break;
    default:
        break;
    }
    if (text[0] > kMaxAlphaLength)
        text[0] = kMaxAlphaLength;
}

// Reads a slot whose stored type is the declared one.
void ReadSameType(RecordBuffer* buffer, FieldSlot& slot, FieldValue* value)
{
    // Emptied first, so that a value whose place fails the bounds check below comes back as empty
    // and not as whatever the caller had left there.
    SetEmptyValue(slot.type, value);
    switch (slot.type) {
    case kFieldAlpha:
        ReadAlpha(buffer, slot, value->alpha);
        break;
    case kFieldReal:
        if (const uint8_t* p = Place(buffer, slot, 10))
            Extended80ToDouble(p, &value->real);
        break;
    case kFieldPicture:
        // A picture keeps no bytes in the data block, which leaves its offset free to mark a
        // picture that was not sent along. The caller gets an empty value, and the reason in
        // LastToolboxError.
        if (slot.offset < kPictureNotCarriedOffset) {
            LastToolboxError = kErrPictureNotCarried;
            break;
        }
        [[fallthrough]];
    case kFieldText:
    case kFieldBlob:
        if (slot.value != nullptr) {
            // This is the slot's own handle, not a copy. It lives as long as the slot keeps it, so
            // a caller who wants to hold on to it must clone it, as CloneRecordBuffer does.
            value->block = slot.value;
            value->blockLength = TbGetHandleSize(slot.value);
        }
        break;
    case kFieldDate:
        if (const uint8_t* p = Place(buffer, slot, 6))
            for (int i = 0; i < 3; ++i)
                value->date[i] = LoadI16(p + 2 * i);
        break;
    case kFieldBoolean:
        // Nonzero words are brought to 1, so booleans can be compared with each other directly.
        if (const uint8_t* p = Place(buffer, slot, 2))
            value->word = LoadI16(p) != 0 ? 1 : 0;
        break;
    case kFieldInteger:
        if (const uint8_t* p = Place(buffer, slot, 2))
            value->word = LoadI16(p);
        break;
    case kFieldLongInteger:
    case kFieldTime:
        if (const uint8_t* p = Place(buffer, slot, 4))
            value->longValue = LoadI32(p);
        break;
    case kFieldInteger64:
        // Copied bytewise, because the tight layout packs values at even offsets and does not
        // align them to eight bytes.
        if (const uint8_t* p = Place(buffer, slot, 8))
            std::memcpy(&value->integer64, p, 8);
        break;
    case kFieldSubtable:
        // Hands out the head of the slot's own chain; the nodes still belong to this buffer and
        // are released with it.
        value->subrecords = slot.subrecords;
        break;
    default:
        break;
    }
}

// The match is exact, letter case included. The lengths are compared first, so memcmp does not
// look past the end of the shorter text. Text that differs in any way reads as false.
bool TextIsTrueWord(const unsigned char* text)
{
    unsigned char word[256];
    GetBooleanText(true, word);
    return word[0] == text[0] && std::memcmp(word + 1, text + 1, word[0]) == 0;
}

// Reads a slot stored in another type than the declared one. Only a text
// result changes the slot (it becomes a text slot holding the text); a
// picture or BLOB asked of another type yields no value and leaves the slot
// and its stored value as they are.
void ReadConverted(RecordBuffer* buffer, FieldSlot& slot, uint8_t declared, FieldValue* value)
{
    // The stored number and its text form are both fetched before the switch, because the text
    // case overwrites the slot they come from.
    uint8_t stored = slot.type;
    bool fromText = stored == kFieldAlpha || stored == kFieldText;
    int32_t storedLong = 0;
    int16_t storedWord = 0;
    int64_t stored64 = 0;
    double storedReal = 0;
    if (stored == kFieldBoolean || stored == kFieldInteger) {
        if (const uint8_t* p = Place(buffer, slot, 2))
            storedWord = LoadI16(p);
    } else if (stored == kFieldLongInteger || stored == kFieldTime) {
        if (const uint8_t* p = Place(buffer, slot, 4))
            storedLong = LoadI32(p);
    } else if (stored == kFieldInteger64) {
        if (const uint8_t* p = Place(buffer, slot, 8))
            std::memcpy(&stored64, p, 8);
    } else if (stored == kFieldReal) {
        if (const uint8_t* p = Place(buffer, slot, 10))
            Extended80ToDouble(p, &storedReal);
    }
    unsigned char text[256];
    TextFormOf(buffer, slot, text);

    switch (declared) {
    case kFieldAlpha:
        // Copies the length byte together with the characters, hence the added one.
        std::memcpy(value->alpha, text, size_t(text[0]) + 1);
        break;
    case kFieldReal:
        value->real = 0;
        if (fromText)
            (void)TextToReal(text, &value->real, false);   // unreadable text reads as 0
        else if (stored == kFieldBoolean || stored == kFieldInteger)
            value->real = storedWord;
        else if (stored == kFieldLongInteger || stored == kFieldTime)
            value->real = storedLong;
        break;
    case kFieldText: {
        value->blockLength = 0;
        value->block = nullptr;
        if (text[0] == 0)
            break;
        // Allocated before the old value is dropped: if there is no memory, the slot stays as it
        // was and the caller gets an empty text.
        Handle block = TbNewHandle(text[0]);
        if (block == nullptr)
            break;
        std::memcpy(*block, text + 1, text[0]);
        // The characters are already in the new block, so the old storage can go. An alpha kept in
        // place has no handle here, and DisposeSlotBlock accepts that.
        if (stored == kFieldAlpha || IsBlockFieldType(stored))
            DisposeSlotBlock(slot);
        else if (stored == kFieldSubtable)
            ReleaseChain(nullptr, slot.subrecords);
        // The change count is carried over, so reading a field does not alter what
        // FieldChangeStamp answers for it. The old in-place bytes stay behind in the data block as
        // a gap, which is why layoutChanged is set: the packer then closes it.
        slot = FieldSlot{kFieldText, 1, 0, block, nullptr, nullptr, nullptr, slot.changes};
        buffer->layoutChanged = 1;
        buffer->hasValueBlocks = 1;
        value->block = block;
        value->blockLength = text[0];
        break;
    }
    case kFieldPicture:
    case kFieldBlob:
        value->blockLength = 0;
        value->block = nullptr;
        break;
    case kFieldDate:
        value->date[0] = value->date[1] = value->date[2] = 0;
        // Text is the one source converted to a date; from other stored types the date stays all
        // zero.
        if (fromText) {
            VDateRecord date{0, 0, 0};
            TextToDate(text, &date);
            value->date[0] = date.day;
            value->date[1] = date.month;
            value->date[2] = date.year;
        }
        break;
    case kFieldBoolean:
        if (fromText)
            value->word = TextIsTrueWord(text) ? 1 : 0;
        else if (stored == kFieldReal)
            value->word = storedReal != 0 ? 1 : 0;
        else if (stored == kFieldBoolean || stored == kFieldInteger)
            value->word = storedWord != 0 ? 1 : 0;
        else if (stored == kFieldLongInteger || stored == kFieldTime)
            value->word = storedLong != 0 ? 1 : 0;
        else if (stored == kFieldInteger64)
            value->word = stored64 != 0 ? 1 : 0;
        else
            value->word = 0;
        break;
    case kFieldInteger:
        if (fromText)
            value->word = int16_t(PStrToLong(text));
        else if (stored == kFieldReal)
            value->word = int16_t(RealToLongB(storedReal));
        else if (stored == kFieldBoolean)
            value->word = storedWord;
        else if (stored == kFieldLongInteger || stored == kFieldTime)
            value->word = storedLong >= -32767 && storedLong <= 32767 ? int16_t(storedLong) : 0;
        else
            value->word = 0;
        break;
    case kFieldLongInteger:
        if (fromText)
            value->longValue = PStrToLong(text);
        else if (stored == kFieldReal)
            value->longValue = RealToLong(storedReal);
        else if (stored == kFieldBoolean || stored == kFieldInteger)
            value->longValue = storedWord;
        else if (stored == kFieldTime)
            value->longValue = storedLong;
        else
            value->longValue = 0;
        break;
    case kFieldTime:
        if (fromText)
            TextToTime(text, &value->longValue);
        else if (stored == kFieldReal)
            value->longValue = RealToLong(storedReal);
        else if (stored == kFieldInteger)
            value->longValue = storedWord;
        else if (stored == kFieldLongInteger)
            value->longValue = storedLong;
        else
            value->longValue = 0;
        break;
    case kFieldSubtable:
        value->subrecords = nullptr;
        break;
    case kFieldInteger64:
        // No conversion from text is defined: the caller's value stays.
        if (!fromText)
            value->integer64 = 0;
        break;
    default:
        break;
    }
}

// Gives the slot the declared type (the structure changed it since the
// record was laid out), dropping the old value. False, with the slot
// unchanged, when the new place would not fit the data block's 16-bit size.
bool ChangeSlotType(int16_t field, RecordBuffer* buffer, const VTableDef* definition, uint8_t declared)
{
    FieldSlot& slot = buffer->fieldTable[size_t(field - 1)];
    int32_t needed = FixedFieldSize(declared);
    // Works out how many bytes of the old place can be used again. An alpha "Hello" kept in place
    // counts 5, so a 4-byte long integer can move in at the same offset, while a 10-byte real
    // needs a new place. A value kept out of line counts 0.
    int32_t oldPlace = 0;
    if (!slot.outOfLine) {
        if (slot.type == kFieldAlpha) {
            const uint8_t* p = Place(buffer, slot, 1);
            oldPlace = p != nullptr ? *p : 0;
        } else {
            oldPlace = FixedFieldSize(slot.type);
        }
    }
    bool newPlace = needed > 0 && oldPlace < needed;
    // Checked before anything is released, so a refusal leaves the slot and its value whole. At a
    // data size of 32760, ten more bytes would make 32770 and are refused.
    if (newPlace && int32_t(buffer->dataSize) + needed > 32767)
        return false;

    // Done while slot.type still says subtable. Both chains own their nodes and are released; the
    // subselection merely links nodes of the first chain, so its pointer is cleared and nothing
    // more.
    if (slot.type == kFieldSubtable) {
        ReleaseChain(SubtableOf(definition, field), slot.subrecords);
        ReleaseChain(SubtableOf(definition, field), slot.deletedSubrecords);
        slot.subrecords = slot.subselection = slot.deletedSubrecords = nullptr;
    }
    DisposeSlotBlock(slot);
    buffer->layoutChanged = 1;
    slot.outOfLine = 0;
    if (declared == kFieldAlpha) {
        // One zero byte is an empty alpha: a length byte and no characters. StoreAlpha then finds
        // a block and resizes it. The flag follows the allocation, to keep rule 2 when that fails.
        slot.value = TbNewHandleClear(1);
        slot.outOfLine = slot.value != nullptr ? 1 : 0;
    } else if (IsBlockFieldType(declared)) {
        // Block types have no place in the data block, so the offset is reset and any old in-place
        // bytes become a gap.
        slot.offset = 0;
        buffer->hasValueBlocks = 1;
    } else if (newPlace) {
        // The new place is appended at the end of the block, and dataSize and data grow together.
        // Offsets of the other slots stay valid.
        slot.offset = buffer->dataSize;
        buffer->dataSize = int16_t(buffer->dataSize + needed);
        buffer->data.resize(size_t(buffer->dataSize), 0);
    }
    // A reused place still holds bytes of the old value, so the subtable's eight are zeroed. The
    // subrecords themselves hang from the slot's pointers.
    if (declared == kFieldSubtable)
        if (uint8_t* p = Place(buffer, slot, 8))
            std::memset(p, 0, 8);
    slot.type = declared;
    return true;
}

// Stores an alpha value: in place when it fills its place exactly, else in
// a value block.
void StoreAlpha(RecordBuffer* buffer, int16_t field, const unsigned char* alpha)
{
    FieldSlot& slot = buffer->fieldTable[size_t(field - 1)];
    int32_t length = std::min<int32_t>(alpha[0], kMaxAlphaLength);
    int32_t n = length + 1;
    // A value already out of line stays so, and its handle is resized.
    if (slot.outOfLine && slot.value != nullptr) {
        TbSetHandleSize(slot.value, n);
        // The size is read back to learn whether the resize worked. If it did not, the old text is
        // kept untouched.
        if (TbGetHandleSize(slot.value) == n) {
            **slot.value = char(length);
            std::memcpy(*slot.value + 1, alpha + 1, size_t(length));
        }
        return;
    }
    // The room for an in-place alpha is taken as the distance to the next slot's offset, or to the
    // end of the block for the last field. With offsets 10 and 16 the room is 6, so a text of five
    // characters fits exactly and "Hi", needing 3, goes to a block. A following slot whose offset
    // was reset to 0 gives zero or less, which matches no length and also leads to a block.
    int32_t end = size_t(field) < buffer->fieldTable.size() ? buffer->fieldTable[size_t(field)].offset
                                                            : buffer->dataSize;
    uint8_t* p = Place(buffer, slot, n);
    if (!slot.outOfLine && end - slot.offset == n && p != nullptr) {
        p[0] = uint8_t(length);
        std::memcpy(p + 1, alpha + 1, size_t(length));
        return;
    }
    // The slot is changed after the block has been filled; when allocation fails it keeps its old
    // value.
    Handle block = TbNewHandle(n);
    if (block == nullptr)
        return;
    **block = char(length);
    std::memcpy(*block + 1, alpha + 1, size_t(length));
    slot.value = block;
    slot.outOfLine = 1;
    buffer->layoutChanged = 1;
}

// Takes over the caller's handle without copying it: from then on the buffer disposes of it, so
// the caller must not. An empty value clears both handle and flag, as rule 2 asks.
void StoreBlock(RecordBuffer* buffer, FieldSlot& slot, const FieldValue& value)
{
    buffer->hasValueBlocks = 1;
    if (value.blockLength != 0 && value.block != nullptr) {
        if (slot.type == kFieldPicture && slot.offset < kPictureNotCarriedOffset)
            DisposeSlotBlock(slot);
        slot.value = value.block;
        slot.outOfLine = 1;
        slot.offset = 0;
    } else {
        slot.value = nullptr;
        slot.outOfLine = 0;
    }
}

// Writes a fixed-width value into its place; when the place fails the bounds check nothing is
// written. A subtable value is the head of a chain, which the slot takes over instead of copying.
void StoreFixed(RecordBuffer* buffer, FieldSlot& slot, uint8_t type, const FieldValue& value)
{
    switch (type) {
    case kFieldReal:
        if (uint8_t* p = Place(buffer, slot, 10))
            DoubleToExtended80(value.real, p);
        break;
    case kFieldDate:
        if (uint8_t* p = Place(buffer, slot, 6))
            for (int i = 0; i < 3; ++i)
                StoreI16(p + 2 * i, value.date[i]);
        break;
    case kFieldBoolean:
    case kFieldInteger:
        if (uint8_t* p = Place(buffer, slot, 2))
            StoreI16(p, value.word);
        break;
    case kFieldLongInteger:
    case kFieldTime:
        if (uint8_t* p = Place(buffer, slot, 4))
            StoreI32(p, value.longValue);
        break;
    case kFieldInteger64:
        if (uint8_t* p = Place(buffer, slot, 8))
            std::memcpy(p, &value.integer64, 8);
        break;
    case kFieldSubtable:
        slot.subrecords = value.subrecords;
        break;
    default:
        break;
    }
}

// The structure gained fields since the buffer was laid out: grows the
// field table up to the field, the new ones empty, and stores the value in
// the last. Kind 0 stores a subtable value as the subrecord chain, 1 as the
// subselection, 2 as the deleted-subrecord chain.
void ExtendRecordBuffer(RecordBuffer* buffer, const VTableDef* definition, int16_t field, const FieldValue& value,
    int16_t kind)
{
    if (definition == nullptr || field > kMaxFieldCount || field > definition->CountFields())
        return;
    // The full growth is added up in 32 bits before the table is touched, so a record that would
    // pass the 16-bit limit is refused with nothing half done.
    int32_t end = buffer->dataSize;
    for (int16_t i = int16_t(buffer->fieldCount + 1); i <= field; ++i)
        end += FixedFieldSize(definition->FieldType(i));
    if (end > 32767)
        return;
    for (int16_t i = int16_t(buffer->fieldCount + 1); i <= field; ++i) {
        // NewRecordBuffer sets every changed bit, including those past its last field. They are
        // cleared here so that the fields in between do not pass for changed; the last one is
        // marked at the end.
        SetBitInBuffer(buffer->changedFields, i, false);
        SetBitInBuffer(buffer->assignedFields, i, false);
        FieldSlot slot;
        slot.type = definition->FieldType(i);
        // Each new slot begins where the block ends so far, and dataSize then moves on by its
        // width. The bytes themselves are added once, after the loop.
        slot.offset = buffer->dataSize;
        if (IsBlockFieldType(slot.type))
            buffer->hasValueBlocks = 1;
        buffer->dataSize = int16_t(buffer->dataSize + FixedFieldSize(slot.type));
        buffer->fieldTable.push_back(slot);
    }
    // Must come before the value is stored, because Place tests offsets against the size of data.
    buffer->data.resize(size_t(buffer->dataSize), 0);
    buffer->fieldCount = field;
    FieldSlot& last = buffer->fieldTable[size_t(field - 1)];
    // The text of a new alpha goes to a value block whatever its length, and layoutChanged has the
    // packer bring it back into the data block.
    if (last.type == kFieldAlpha) {
        int32_t length = std::min<int32_t>(value.alpha[0], kMaxAlphaLength);
        if (Handle block = TbNewHandle(length + 1)) {
            **block = char(length);
            std::memcpy(*block + 1, value.alpha + 1, size_t(length));
            last.value = block;
            last.outOfLine = 1;
            buffer->layoutChanged = 1;
        }
    } else if (IsBlockFieldType(last.type)) {
        StoreBlock(buffer, last, value);
    } else if (last.type == kFieldSubtable) {
        if (kind == 0)
            last.subrecords = value.subrecords;
        else if (kind == 1)
            last.subselection = value.subrecords;
        else if (kind == 2)
            last.deletedSubrecords = value.subrecords;
    } else {
        StoreFixed(buffer, last, last.type, value);
    }
    SetBitInBuffer(buffer->changedFields, field, true);
    SetBitInBuffer(buffer->assignedFields, field, true);
}


// The definition's answer comes first. Without one, or for a field it does not know, the stored
// type counts as declared, so before-images and other buffers read without a definition need no
// conversion. 0xFF means that neither knows the field.
uint8_t DeclaredType(const VTableDef* definition, const RecordBuffer* buffer, int16_t field)
{
    if (definition != nullptr && definition->IsValidField(field))
        return definition->FieldType(field);
    if (buffer != nullptr && field >= 1 && field <= buffer->fieldCount)
        return buffer->fieldTable[size_t(field - 1)].type;
    return 0xFF;
}

} // namespace

int32_t NextUniqueCount()
{
    return ++sUniqueCount;
}

// With no one to fetch it, the record is an empty one.
void NullRecordBufferDelegate::LoadPlaceholder(const VTableDef* definition, RecordBuffer* buffer)
{
    // When this fails the buffer stays a placeholder, and the field functions treat it as empty.
    RecordBuffer* empty = NewRecordBuffer(definition);
    if (empty == nullptr)
        return;
    *buffer = std::move(*empty);
    // The contents now belong to buffer, so just the shell is deleted. ReleaseRecordBuffer would
    // walk the slots as well, which has no place here.
    delete empty;
}

void SetRecordBufferDelegate(RecordBufferDelegate& delegate)
{
    // Keeps the address, not a copy: the delegate must outlive its use here, or
    // ResetRecordBufferDelegate must be called before it goes away.
    sDelegate = &delegate;
}

void ResetRecordBufferDelegate()
{
    sDelegate = &sNullDelegate;
}

RecordBufferDelegate& CurrentRecordBufferDelegate()
{
    return *sDelegate;
}

bool RecordBufferDelegateSet()
{
    return sDelegate != &sNullDelegate;
}

// The map must be 64 bytes long: bits 0 to 511, lowest bit first, so bit 10 is mask 4 in byte 1.
// Field numbers serve as bit numbers, and bit 0 stands for the record as a whole. In
// changedFields, byte 63 also carries the subselection and current marks.
void SetBitInBuffer(uint8_t* bytes, int32_t bit, bool on)
{
    if (bit < 0 || bit >= 512)
        return;
    uint8_t mask = uint8_t(1u << (bit % 8));
    if (on)
        bytes[bit / 8] |= mask;
    else
        bytes[bit / 8] &= uint8_t(~mask);
}

// Bits outside the map read as clear, so callers may pass a field number without testing it first.
bool TestBitInBuffer(const uint8_t* bytes, int32_t bit)
{
    return bit >= 0 && bit < 512 && (bytes[bit / 8] & (1u << (bit % 8))) != 0;
}

// --- buffers ---

RecordBuffer* NewRecordBuffer(const VTableDef* definition)
{
    if (definition == nullptr)
        return nullptr;
    auto* buffer = new (std::nothrow) RecordBuffer;
    if (buffer == nullptr)
        return nullptr;
    // The layout is copied out of the definition and not looked up later. If the structure changes
    // afterwards, the buffer still describes its own bytes, and the field functions settle the
    // differences.
    buffer->fieldCount = definition->CountFields();
    buffer->stamp = int16_t(NextUniqueCount());
    buffer->dataSize = definition->RecordSize();
    buffer->hasValueBlocks = definition->HasValueFields() ? 1 : 0;
    buffer->hasSubrecords = definition->HasSubtableFields() ? 1 : 0;
    buffer->fieldTable.resize(size_t(buffer->fieldCount));
    for (int16_t field = 1; field <= buffer->fieldCount; ++field) {
        FieldSlot& slot = buffer->fieldTable[size_t(field - 1)];
        slot.type = definition->FieldType(field);
        slot.offset = definition->FieldOffset(field);
    }
    buffer->data.assign(size_t(buffer->dataSize), 0);
    // A new record counts as changed in every field, and assigned bit 0 marks it as newly created;
    // ClearAssignedFields keeps that bit.
    std::memset(buffer->changedFields, 0xFF, sizeof buffer->changedFields);
    SetBitInBuffer(buffer->assignedFields, 0, true);
    return buffer;
}

// With a definition the copy is laid out anew and filled field by field; without one it keeps the
// source's layout. The source can change on the way: subselection marks are rewritten in its
// subrecords, and reading a field declared as text may convert its slot. The caller owns the
// result.
RecordBuffer* CloneRecordBuffer(const VTableDef* definition, RecordBuffer* source, bool deepSubrecords,
    bool deepBlocks)
{
    if (source == nullptr)
        return nullptr;
    // Copied as a placeholder, so cloning a record that was not loaded does not fetch it.
    if (source->IsPlaceholder()) {
        auto* copy = new (std::nothrow) RecordBuffer;
        if (copy == nullptr)
            return nullptr;
        copy->link = source->link;
        copy->selectionLink = source->selectionLink;
        copy->state = source->state;
        copy->fieldCount = source->fieldCount;
        return copy;
    }
    if (definition == nullptr) {
        // Without a definition the copy keeps the source's own layout.
        auto* copy = new (std::nothrow) RecordBuffer(*source);
        if (copy == nullptr)
            return nullptr;
        // The copy constructor duplicated raw pointers that belong to the source or to its lists.
        // They are cleared so that no node is released twice.
        copy->nextSubrecord = copy->nextInSubselection = nullptr;
        copy->beforeImage = nullptr;
        copy->stamp = int16_t(NextUniqueCount());
        for (FieldSlot& slot : copy->fieldTable) {
            slot.subrecords = slot.subselection = slot.deletedSubrecords = nullptr;
            if (slot.value == nullptr)
                continue;
            Handle duplicate = nullptr;
            // An out-of-line alpha is cloned even in a shallow copy, since an alpha counts as a
            // plain value that merely did not fit its place. Text, pictures and BLOBs become empty
            // unless deepBlocks is set.
            if (deepBlocks || (slot.type == kFieldAlpha && slot.outOfLine))
                CloneHandle(slot.value, &duplicate);
            // Replaced even when the clone failed: keeping the source's handle would have both
            // buffers dispose of it.
            slot.value = duplicate;
            slot.outOfLine = duplicate != nullptr ? 1 : 0;
        }
        return copy;
    }

    RecordBuffer* copy = NewRecordBuffer(definition);
    if (copy == nullptr)
        return nullptr;
    SetBitInBuffer(copy->changedFields, 0, TestBitInBuffer(source->changedFields, 0));
    // NewRecordBuffer set all of byte 63, so the two marks are cut out and taken from the source.
    // The copying of subselections below relies on them. The copy's field bits stay set, whatever
    // the source's were.
    copy->changedFields[63] = uint8_t((copy->changedFields[63] & ~(kInSubselectionMark | kIsCurrentMark))
        | (source->changedFields[63] & (kInSubselectionMark | kIsCurrentMark)));
    // Cloned without a definition, so the before-image keeps the layout it was taken with.
    if (source->beforeImage != nullptr)
        copy->beforeImage = CloneRecordBuffer(nullptr, source->beforeImage, false, false);

    for (int16_t field = 1; field <= definition->CountFields(); ++field) {
        uint8_t type = definition->FieldType(field);
        FieldValue value;
        if (IsBlockFieldType(type)) {
            if (!deepBlocks)
                continue;
            GetRecordFieldValue(definition, source, field, &value);
            // The handle just read still belongs to the source, and storing hands ownership to the
            // copy, so a duplicate has to be made between the two.
            Handle duplicate = nullptr;
            if (value.blockLength > 0 && value.block != nullptr)
                CloneHandle(value.block, &duplicate);
            value.block = duplicate;
            value.blockLength = duplicate != nullptr ? TbGetHandleSize(duplicate) : 0;
            // The negative number stores without taking a before-image. A positive one would have
            // SetRecordFieldValue clone the copy, and with the same sign used there that clone
            // would need cloning in turn, without end.
            SetRecordFieldValue(definition, copy, int16_t(-field), value);
        } else if (type == kFieldSubtable) {
            if (!deepSubrecords || field > source->fieldCount
                || source->fieldTable[size_t(field - 1)].type != kFieldSubtable)
                continue;
            const VTableDef* subtable = definition->Subtable(field);
            FieldSlot& from = source->fieldTable[size_t(field - 1)];
            // The subselection is carried over by marks. They are cleared on all subrecords of the
            // source, then set on the selected ones, and this must happen before copyChain because
            // each clone takes its marks from its original.
            for (RecordBuffer* node = from.subrecords; node != nullptr; node = node->nextSubrecord)
                node->changedFields[63] &= uint8_t(~(kInSubselectionMark | kIsCurrentMark));
            for (RecordBuffer* node = from.subselection; node != nullptr; node = node->nextInSubselection)
                node->changedFields[63] |= kInSubselectionMark;
            auto copyChain = [&](RecordBuffer* first) {
                RecordBuffer* head = nullptr;
                // Points at the link to fill next, so nodes are appended in order without walking
                // the list. If a clone fails, the chain ends there and the part already copied is
                // kept.
                RecordBuffer** tail = &head;
                for (RecordBuffer* node = first; node != nullptr; node = node->nextSubrecord) {
                    RecordBuffer* nodeCopy = CloneRecordBuffer(subtable, node, true, true);
                    if (nodeCopy == nullptr)
                        break;
                    *tail = nodeCopy;
                    tail = &nodeCopy->nextSubrecord;
                }
                return head;
            };
            FieldSlot& to = copy->fieldTable[size_t(field - 1)];
            to.deletedSubrecords = copyChain(from.deletedSubrecords);
            value.subrecords = copyChain(from.subrecords);
            SetRecordFieldValue(definition, copy, int16_t(-field), value);
            // Rebuilt from the copied marks by walking the new chain, so the copy's subselection
            // follows the order of the subrecords, even where the source's had another order.
            RecordBuffer** selectionTail = &to.subselection;
            for (RecordBuffer* node = to.subrecords; node != nullptr; node = node->nextSubrecord)
                if (node->changedFields[63] & kInSubselectionMark) {
                    *selectionTail = node;
                    selectionTail = &node->nextInSubselection;
                }
        } else {
            GetRecordFieldValue(definition, source, field, &value);
            SetRecordFieldValue(definition, copy, int16_t(-field), value);
        }
    }
    return copy;
}

void ReleaseRecordBuffer(const VTableDef* definition, RecordBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // A placeholder carries no slots or blocks to release, so deleting the object is enough.
    if (!buffer->IsPlaceholder()) {
        ReleaseRecordBuffer(nullptr, buffer->beforeImage);
        for (size_t i = 0; i < buffer->fieldTable.size(); ++i) {
            FieldSlot& slot = buffer->fieldTable[i];
            DisposeSlotBlock(slot);
            if (slot.type == kFieldSubtable) {
                const VTableDef* subtable = SubtableOf(definition, int16_t(i + 1));
                // The subselection is not released on its own, because its nodes are those of the
                // subrecord chain. Siblings of this buffer are left to ReleaseChain.
                ReleaseChain(subtable, slot.subrecords);
                ReleaseChain(subtable, slot.deletedSubrecords);
            }
        }
    }
    delete buffer;
}

// --- field access ---

void GetRecordFieldValue(const VTableDef* definition, RecordBuffer* buffer, int16_t field, FieldValue* value)
{
    // A field the cache answers is one the prefetcher knows already: its
    // use is noted only when the cache does not answer (a list reads its
    // fields row after row, and the note would find them every time).
    if (buffer != nullptr && buffer->state == kRecordPrefetchedPlaceholder
        && sDelegate->ReadPlaceholderField(definition, buffer, field, value))
        return;
    NoteFieldUse(definition, field);
    if (buffer != nullptr && buffer->IsPlaceholder())
        ResolvePlaceholder(definition, buffer);
    uint8_t declared = DeclaredType(definition, buffer, field);
    // A field past fieldCount was added to the structure after this record was laid out. It reads
    // as an empty value of its declared type, and the buffer does not grow for a read.
    if (buffer == nullptr || buffer->IsPlaceholder() || field < 1 || field > buffer->fieldCount) {
        SetEmptyValue(declared, value);
        return;
    }
    if (!IsFieldType(declared))
        return;
    FieldSlot& slot = buffer->fieldTable[size_t(field - 1)];
    if (slot.type == declared)
        ReadSameType(buffer, slot, value);
    else
        ReadConverted(buffer, slot, declared, value);
}

// The sign of the field number picks the mode: positive first saves a before-image if there is
// none yet, negative stores without one. Block and subtable values are taken over, not copied.
void SetRecordFieldValue(const VTableDef* definition, RecordBuffer* buffer, int16_t field, const FieldValue& value)
{
    NoteFieldUse(definition, field);
    if (buffer != nullptr && buffer->state == kRecordPrefetchedPlaceholder
        && sDelegate->WritePlaceholderField(definition, value, buffer, field))
        return;
    if (buffer != nullptr && buffer->IsPlaceholder())
        ResolvePlaceholder(definition, buffer);
    // INT16_MIN is refused because its negation does not fit 16 bits and would stay negative.
    if (buffer == nullptr || buffer->IsPlaceholder() || field == 0 || field == INT16_MIN)
        return;
    int16_t n = field < 0 ? int16_t(-field) : field;
    // Taken once, before the first change, so later writes do not replace the original values. The
    // copy is shallow: it leaves out subrecords and the blocks of text, picture and BLOB fields.
    if (field > 0 && buffer->beforeImage == nullptr)
        buffer->beforeImage = CloneRecordBuffer(definition, buffer, false, false);
    if (n > buffer->fieldCount) {
        ExtendRecordBuffer(buffer, definition, n, value, 0);
        return;
    }
    uint8_t declared = DeclaredType(definition, buffer, n);
    FieldSlot* slot = &buffer->fieldTable[size_t(n - 1)];
    // When the new type finds no room the value is dropped, and the marks below are not set.
    if (slot->type != declared && !ChangeSlotType(n, buffer, definition, declared))
        return;
    slot = &buffer->fieldTable[size_t(n - 1)];
    if (declared == kFieldAlpha)
        StoreAlpha(buffer, n, value.alpha);
    else if (IsBlockFieldType(declared))
        StoreBlock(buffer, *slot, value);
    else
        StoreFixed(buffer, *slot, declared, value);
    // Feeds the low half of FieldChangeStamp, so that a holder of an older stamp can tell that the
    // field was written since.
    ++slot->changes;
    SetBitInBuffer(buffer->changedFields, n, true);
    SetBitInBuffer(buffer->assignedFields, n, true);
}

void GetOldFieldValue(const VTableDef* definition, RecordBuffer* buffer, int16_t field, FieldValue* value)
{
    if (buffer != nullptr && buffer->IsPlaceholder())
        ResolvePlaceholder(definition, buffer);
    // Without a before-image nothing was changed through a positive field number, so the present
    // value is also the old one. Text, picture and BLOB values are left out when a before-image is
    // made.
    RecordBuffer* from = buffer != nullptr && buffer->beforeImage != nullptr ? buffer->beforeImage : buffer;
    GetRecordFieldValue(definition, from, field, value);
}

int32_t FieldChangeStamp(const RecordBuffer* buffer, int16_t field)
{
    if (buffer == nullptr || buffer->IsPlaceholder())
        return 0;
    // The buffer's stamp fills the upper 16 bits and the field's change count the lower: stamp 3
    // with 2 changes gives 196610. Both go through uint16_t, as a negative 16-bit number would
    // otherwise spread its sign over the other half.
    int32_t stamp = int32_t(uint32_t(uint16_t(buffer->stamp)) << 16);
    if (field >= 1 && field <= buffer->fieldCount)
        stamp |= uint16_t(buffer->fieldTable[size_t(field - 1)].changes);
    return stamp;
}

void ClearAssignedFields(const VTableDef* definition, RecordBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Bit 0 tells of the record, not of a field, so it is saved across the clearing.
    bool created = TestBitInBuffer(buffer->assignedFields, 0);
    std::memset(buffer->assignedFields, 0, sizeof buffer->assignedFields);
    SetBitInBuffer(buffer->assignedFields, 0, created);
}

void MarkAllFieldsChanged(const VTableDef* definition, RecordBuffer* buffer)
{
    if (buffer == nullptr || buffer->IsPlaceholder())
        return;
    std::memset(buffer->changedFields, 0xFF, sizeof buffer->changedFields);
    std::memset(buffer->assignedFields, 0xFF, sizeof buffer->assignedFields);
    // Subrecords have change maps of their own, so the marking goes down through each chain.
    // Deleted subrecords are left as they are.
    for (size_t i = 0; i < buffer->fieldTable.size(); ++i)
        if (buffer->fieldTable[i].type == kFieldSubtable)
            for (RecordBuffer* node = buffer->fieldTable[i].subrecords; node != nullptr; node = node->nextSubrecord)
                MarkAllFieldsChanged(SubtableOf(definition, int16_t(i + 1)), node);
}

bool AnyFieldChanged(const VTableDef* definition, const RecordBuffer* buffer)
{
    if (buffer == nullptr || definition == nullptr || buffer->IsPlaceholder())
        return false;
    for (int16_t field = 1; field <= definition->CountFields(); ++field) {
        // The record's own bit 0 is not looked at, so a new record is found by its field bits. A
        // subtable field also counts as changed when a subrecord has a change, even if the field's
        // own bit is clear.
        if (TestBitInBuffer(buffer->changedFields, field))
            return true;
        if (field <= buffer->fieldCount && buffer->fieldTable[size_t(field - 1)].type == kFieldSubtable)
            for (const RecordBuffer* node = buffer->fieldTable[size_t(field - 1)].subrecords; node != nullptr;
                 node = node->nextSubrecord)
                if (AnyFieldChanged(definition->Subtable(field), node))
                    return true;
    }
    return false;
}

// --- subrecords ---

namespace {

// Goes by the stored type, not the declared one, and answers null when there is no subtable slot
// to work on. The pointer leads into fieldTable, so it must not be kept across a write that may
// extend the table.
FieldSlot* SubtableSlot(const VTableDef* definition, RecordBuffer* buffer, int16_t field)
{
    if (buffer != nullptr && buffer->IsPlaceholder())
        ResolvePlaceholder(definition, buffer);
    if (buffer == nullptr || buffer->IsPlaceholder() || field < 1 || field > buffer->fieldCount)
        return nullptr;
    FieldSlot& slot = buffer->fieldTable[size_t(field - 1)];
    return slot.type == kFieldSubtable ? &slot : nullptr;
}

} // namespace

RecordBuffer* GetSubselection(const VTableDef* definition, RecordBuffer* buffer, int16_t field)
{
    FieldSlot* slot = SubtableSlot(definition, buffer, field);
    return slot != nullptr ? slot->subselection : nullptr;
}

// Stores a link and takes no ownership. The nodes should be among the field's subrecords, since a
// release reaches them through that chain.
void SetSubselection(const VTableDef* definition, RecordBuffer* buffer, int16_t field, RecordBuffer* first)
{
    if (FieldSlot* slot = SubtableSlot(definition, buffer, field))
        slot->subselection = first;
}

RecordBuffer* GetDeletedSubrecords(const VTableDef* definition, RecordBuffer* buffer, int16_t field)
{
    FieldSlot* slot = SubtableSlot(definition, buffer, field);
    return slot != nullptr ? slot->deletedSubrecords : nullptr;
}

// The slot takes over this chain and releases it with the buffer. The previous chain is not
// released here.
void SetDeletedSubrecords(const VTableDef* definition, RecordBuffer* buffer, int16_t field, RecordBuffer* first)
{
    if (FieldSlot* slot = SubtableSlot(definition, buffer, field))
        slot->deletedSubrecords = first;
}

// --- record images ---

namespace {

// Slots within the definition whose subtable-ness differs from the
// definition's are given an empty value of the declared type; a subtable
// slot beyond the definition's fields loses its subrecords; a subtable
// field the record does not have yet is added.
void ReconcileSubtableSlots(const VTableDef* definition, RecordBuffer* buffer)
{
    if (definition == nullptr)
        return;
    // Checks both sides, because the record may hold subtables that the structure has lost, or
    // lack ones that it gained.
    bool any = definition->HasSubtableFields() || buffer->hasSubrecords;
    if (!any)
        return;
    FieldValue empty;
    for (int16_t field = 1; field <= buffer->fieldCount; ++field) {
        FieldSlot& slot = buffer->fieldTable[size_t(field - 1)];
        if (field <= definition->CountFields()) {
            uint8_t declared = definition->FieldType(field);
            if (declared != slot.type && (declared == kFieldSubtable || slot.type == kFieldSubtable))
                SetRecordFieldValue(definition, buffer, field, empty);
        } else if (slot.type == kFieldSubtable && slot.subrecords != nullptr) {
            // The structure no longer has this field, so there is no subtable definition to pass.
            // The subselection pointed into the released chain and is cleared with it.
            ReleaseChain(nullptr, slot.subrecords);
            slot.subrecords = slot.subselection = nullptr;
            buffer->layoutChanged = 1;
        }
    }
    // Runs from the last field down and stops at the first hit, because extending the buffer to a
    // field adds all fields before it too. With 5 fields stored, 9 declared and subtables at 7 and
    // 9, one store at 9 adds fields 6 to 9.
    for (int16_t field = definition->CountFields(); field > buffer->fieldCount; --field)
        if (definition->FieldType(field) == kFieldSubtable) {
            SetRecordFieldValue(definition, buffer, field, empty);
            break;
        }
}

// True when every value kept in place sits at the running sum of the
// tight sizes before it, and the data block ends right after the last one:
// the data block is then the image's as it stands.
bool IsTightLayout(RecordBuffer* buffer)
{
    int32_t running = 0;
    for (const FieldSlot& slot : buffer->fieldTable) {
        // Block values are written after the data block, so their slots take no part in the sum.
        if (IsBlockFieldType(slot.type) || !IsFieldType(slot.type))
            continue;
        // An alpha kept out of line has to be brought back in, so the block cannot be written as
        // it stands. A long integer at 0 and an in-place "Hi" at 4 are tight when dataSize is 4 +
        // 4 = 8.
        if (slot.outOfLine || slot.offset != running)
            return false;
        running += TightSize(buffer, slot);
    }
    return running == buffer->dataSize;
}

int32_t ImageSize(const VTableDef* definition, RecordBuffer* buffer, int depth)
{
    // The header is three 16-bit numbers and two flag bytes, and each field entry is a type, a
    // flag and a 16-bit offset. A record with one long integer and one text of 10 characters takes
    // 8 + 8 + 4 + (4 + 10) = 34 bytes.
    int32_t size = 8 + 4 * int32_t(buffer->fieldCount);
    for (size_t i = 0; i < buffer->fieldTable.size(); ++i) {
        FieldSlot& slot = buffer->fieldTable[i];
        if (IsBlockFieldType(slot.type)) {
            if (slot.value != nullptr)
                size += 4 + TbGetHandleSize(slot.value);
        } else if (slot.type == kFieldSubtable) {
            // Eight bytes in the data block and two for the zero word that ends the list of
            // subrecords, present even when the list is empty.
            size += 8 + 2;
            // WriteImage stops at the same depth. If one limit moved without the other, the
            // computed size would no longer match the bytes written.
            if (depth < kMaxImageNesting)
                for (RecordBuffer* node = slot.subrecords; node != nullptr; node = node->nextSubrecord)
                    size += ImageSize(SubtableOf(definition, int16_t(i + 1)), node, depth + 1);
        } else {
            size += TightSize(buffer, slot);
        }
    }
    return size;
}

// True when the image's data block (and every subrecord's) stays within
// the 16-bit size its header gives it.
bool DataBlocksFit(RecordBuffer* buffer, int depth)
{
    // Summed in 32 bits and compared afterwards, as the header's 16-bit size could not hold a
    // larger sum. Value blocks are skipped because they have 32-bit lengths of their own.
    int32_t size = 0;
    for (const FieldSlot& slot : buffer->fieldTable) {
        if (IsBlockFieldType(slot.type))
            continue;
        size += TightSize(buffer, slot);
        if (slot.type == kFieldSubtable && depth < kMaxImageNesting)
            for (RecordBuffer* node = slot.subrecords; node != nullptr; node = node->nextSubrecord)
                if (!DataBlocksFit(node, depth + 1))
                    return false;
    }
    return size <= 32767 && buffer->dataSize >= 0;
}

bool AnySlotOfType(const RecordBuffer* buffer, bool (*test)(const FieldSlot&))
{
    for (const FieldSlot& slot : buffer->fieldTable)
        if (test(slot))
            return true;
    return false;
}

// Goes by the handle and not by the flag, so a block is written exactly when ImageSize has counted
// it.
bool HasBlock(const FieldSlot& slot) { return IsBlockFieldType(slot.type) && slot.value != nullptr; }
bool IsSubtableSlot(const FieldSlot& slot) { return slot.type == kFieldSubtable; }

// Writes forward through the output and keeps the position. It makes no bounds check: the whole
// size has to be tested before the first byte. One writer serves a record and all its subrecords,
// so nested images follow one another without gaps.
class ImageWriter {
public:
    ImageWriter(uint8_t* out, int32_t position) : fOut(out), fPosition(position) {}
    void Bytes(const void* data, int32_t count)
    {
        // An empty data block may have a null pointer, which must not reach memcpy.
        if (count > 0)
            std::memcpy(fOut + fPosition, data, size_t(count));
        fPosition += count;
    }
    void I16(int16_t v) { StoreI16(fOut + fPosition, v); fPosition += 2; }
    void I32(int32_t v) { StoreI32(fOut + fPosition, v); fPosition += 4; }
    void U8(uint8_t v) { fOut[fPosition++] = v; }
    void Zeros(int32_t count) { std::memset(fOut + fPosition, 0, size_t(count)); fPosition += count; }
    int32_t Position() const { return fPosition; }

private:
    uint8_t* fOut;
    int32_t fPosition;
};

// Writes the image; the room was checked by the caller (rule 3).
void WriteImage(const VTableDef* definition, RecordBuffer* buffer, int32_t recordNumber, ImageWriter& out,
    int depth)
{
    // Forces a new layout whenever value blocks may be present, so that their flags and offsets
    // are worked out afresh from the handles.
    if (buffer->hasValueBlocks)
        buffer->layoutChanged = 1;
    bool relayout = buffer->layoutChanged || !IsTightLayout(buffer);
    // A copy: offsets and flags are rewritten here for the image, while the buffer keeps its own
    // table and data block.
    std::vector<FieldSlot> layout = buffer->fieldTable;
    std::vector<uint8_t> data;
    if (relayout) {
        for (size_t i = 0; i < layout.size(); ++i) {
            FieldSlot& slot = layout[i];
            int32_t start = int32_t(data.size());
            if (IsBlockFieldType(slot.type)) {
                slot.outOfLine = slot.value != nullptr ? 1 : 0;
                // A picture that was not carried keeps its marking offset, so whoever reads the
                // image can tell it from an empty picture.
                if (!(slot.type == kFieldPicture && slot.offset < kPictureNotCarriedOffset))
                    slot.offset = int16_t(start);
                continue;
            }
            if (!IsFieldType(slot.type)) {
                slot.offset = int16_t(start);
                continue;
            }
            // Measured on the buffer's own slot, because the copied one is being rewritten. An
            // integer, an alpha "Hi" and a long integer land at offsets 0, 2 and 6 in a block of
            // 10 bytes.
            int32_t size = TightSize(buffer, buffer->fieldTable[i]);
            // The new bytes are zero, which fills the pad byte of an alpha, the place of a
            // subtable and any value whose old place cannot be read.
            data.resize(size_t(start + size), 0);
            if (slot.type == kFieldAlpha) {
                unsigned char alpha[256];
                ReadAlpha(buffer, buffer->fieldTable[i], alpha);
                std::memcpy(data.data() + start, alpha, size_t(alpha[0]) + 1);
            } else if (slot.type != kFieldSubtable) {
                if (const uint8_t* p = Place(buffer, buffer->fieldTable[i], size))
                    std::memcpy(data.data() + start, p, size_t(size));
            }
            slot.offset = int16_t(start);
            slot.outOfLine = 0;
        }
    } else {
        data = buffer->data;
    }
    bool subrecords = AnySlotOfType(buffer, IsSubtableSlot);
    bool blocks = AnySlotOfType(buffer, HasBlock);

    // A marker of 1 opens a record. The reader takes anything below 1 as the end of a subrecord
    // list, so the two cannot be confused.
    out.I16(1);
    out.I16(int16_t(data.size()));
    out.I16(buffer->fieldCount);
    // Both flags come from what the slots hold at this moment, not from the buffer's own flags,
    // because the reader goes by them when it looks for the parts after the data block.
    out.U8(blocks ? 1 : 0);
    out.U8(subrecords ? 1 : 0);
    for (const FieldSlot& slot : layout) {
        out.U8(slot.type);
        out.U8(slot.outOfLine);
        out.I16(slot.offset);
    }
    int32_t dataStart = out.Position();
    out.Bytes(data.data(), int32_t(data.size()));
    (void)dataStart;

    // With a record number of -1 the before-image is left alone.
    if (recordNumber != -1) {
        // The record as sent becomes its before-image.
        ReleaseRecordBuffer(nullptr, buffer->beforeImage);
        // Cleared at once, so that a failed allocation below leaves no before-image instead of a
        // pointer to a released one.
        buffer->beforeImage = nullptr;
        if (auto* image = new (std::nothrow) RecordBuffer) {
            image->fieldTable = layout;
            // The handles and chains in the copied table still belong to buffer, so they are
            // dropped from the image; otherwise both would release them. Alphas lose nothing, as
            // the layout has brought them into the data block.
            for (FieldSlot& slot : image->fieldTable) {
                slot.value = nullptr;
                slot.subrecords = slot.subselection = slot.deletedSubrecords = nullptr;
                if (IsBlockFieldType(slot.type))
                    slot.outOfLine = 0;
            }
            image->data = data;
            image->fieldCount = buffer->fieldCount;
            image->dataSize = int16_t(data.size());
            image->stamp = int16_t(NextUniqueCount());
            image->hasValueBlocks = buffer->hasValueBlocks;
            image->hasSubrecords = buffer->hasSubrecords;
            buffer->beforeImage = image;
        }
    }

    if (subrecords)
        for (size_t i = 0; i < buffer->fieldTable.size(); ++i) {
            if (buffer->fieldTable[i].type != kFieldSubtable)
                continue;
            if (depth < kMaxImageNesting)
                for (RecordBuffer* node = buffer->fieldTable[i].subrecords; node != nullptr; node = node->nextSubrecord)
                    WriteImage(SubtableOf(definition, int16_t(i + 1)), node, recordNumber, out, depth + 1);
            // Ends the list even when the nesting limit kept its subrecords out, so the reader
            // finds one end mark for each subtable field.
            out.I16(0);
        }
    // Blocks follow all subrecords, in slot order, each behind its 32-bit length. A subrecord's
    // own blocks lie inside its own image.
    if (blocks)
        for (const FieldSlot& slot : buffer->fieldTable)
            if (HasBlock(slot)) {
                int32_t size = TbGetHandleSize(slot.value);
                out.I32(size);
                out.Bytes(*slot.value, size);
            }
    // The record-level changed bit goes once the image is written; the bits of the single fields
    // stay set.
    SetBitInBuffer(buffer->changedFields, 0, false);
}

} // namespace

int32_t ComputePackedRecordSize(const VTableDef* definition, RecordBuffer* buffer, int16_t mode)
{
    if (buffer != nullptr && buffer->IsPlaceholder())
        ResolvePlaceholder(definition, buffer);
    if (buffer == nullptr || buffer->IsPlaceholder())
        return 0;
    // PackRecord does this in every case, and it can add slots. Mode -2 therefore measures the
    // record in the shape it will be packed in; other modes measure it as it stands.
    if (mode == -2)
        ReconcileSubtableSlots(definition, buffer);
    // The flags are raised where a slot calls for them but not lowered. A needless hasValueBlocks
    // costs no more than a new layout while packing.
    for (const FieldSlot& slot : buffer->fieldTable) {
        if (IsBlockFieldType(slot.type))
            buffer->hasValueBlocks = 1;
        else if (slot.type == kFieldSubtable)
            buffer->hasSubrecords = 1;
    }
    return ImageSize(definition, buffer, 0);
}

int16_t PackRecord(const VTableDef* definition, RecordBuffer* buffer, int32_t recordNumber, uint8_t* out,
    int32_t capacity, int32_t* position)
{
    if (buffer != nullptr && buffer->IsPlaceholder())
        ResolvePlaceholder(definition, buffer);
    if (buffer == nullptr || buffer->IsPlaceholder() || out == nullptr || position == nullptr)
        return kErrBadRecordImage;
    // Comes before the measuring, because it can add, convert or empty slots and so change the
    // size.
    ReconcileSubtableSlots(definition, buffer);
    int32_t size = ImageSize(definition, buffer, 0);
    // The size of the whole image is tested before the first byte, so on failure out and position
    // stay as they were. With capacity 100 and position 80, an image of 34 bytes finds 20 and is
    // refused. The position is tested first, which keeps the subtraction from overflowing.
    if (*position < 0 || capacity - *position < size || !DataBlocksFit(buffer, 0)) {
        SetBitInBuffer(buffer->changedFields, 0, false);
        return kErrImageDoesNotFit;
    }
    ImageWriter writer(out, *position);
    WriteImage(definition, buffer, recordNumber, writer, 0);
    *position = writer.Position();
    return 0;
}

namespace {

// Reads one record and, by calling itself, its subrecords. The position moves on success and past
// an end mark; on other failures it stays. A result of 0 with a null record means that the
// subrecord list has ended. A failed allocation answers -108.
int16_t ReadImage(const VTableDef* definition, const uint8_t* data, int32_t size, int32_t* position,
    bool subrecordList, int depth, RecordBuffer** record)
{
    *record = nullptr;
    int32_t pos = *position;
    if (pos < 0 || pos > size - 2)
        return kErrBadRecordImage;
    int16_t marker = LoadI16(data + pos);
    if (marker < 1) {
        *position = pos + 2;
        return subrecordList ? 0 : kErrBadRecordImage;
    }
    if (size - pos < 8 || depth > kMaxImageNesting)
        return kErrBadRecordImage;
    int16_t dataSize = LoadI16(data + pos + 2);
    int16_t count = LoadI16(data + pos + 4);
    uint8_t hasBlocks = data[pos + 6];
    uint8_t hasSubrecords = data[pos + 7];
    // The header's numbers are tested before anything is allocated or read by them, with the sum
    // in 64 bits. Two fields and a data block of 10 bytes need 8 + 8 + 10 = 26 bytes from the
    // marker on.
    if (dataSize < 0 || count < 0 || count > kMaxFieldCount
        || int64_t(size) - pos < 8 + 4 * int64_t(count) + dataSize)
        return kErrBadRecordImage;

    auto* buffer = new (std::nothrow) RecordBuffer;
    if (buffer == nullptr)
        return -108;
    buffer->fieldCount = count;
    buffer->dataSize = dataSize;
    buffer->hasValueBlocks = hasBlocks;
    buffer->hasSubrecords = hasSubrecords;
    buffer->stamp = int16_t(NextUniqueCount());
    buffer->fieldTable.resize(size_t(count));
    const uint8_t* entries = data + pos + 8;
    for (int16_t i = 0; i < count; ++i) {
        FieldSlot& slot = buffer->fieldTable[size_t(i)];
        slot.type = entries[4 * i];
        slot.outOfLine = entries[4 * i + 1];
        slot.offset = LoadI16(entries + 4 * i + 2);
        // In an image the values of other types lie in the data block, so a set flag on them would
        // break rule 2 and is ignored.
        if (!IsBlockFieldType(slot.type))
            slot.outOfLine = 0;
    }
    const uint8_t* block = entries + 4 * count;
    // Copied, so the record does not depend on the caller's bytes afterwards.
    buffer->data.assign(block, block + dataSize);
    pos += 8 + 4 * count + dataSize;

    // Every value in place must lie inside the data block.
    for (const FieldSlot& slot : buffer->fieldTable) {
        int32_t width = FixedFieldSize(slot.type);
        if (width == 0 || IsBlockFieldType(slot.type))
            continue;
        bool inside = slot.offset >= 0 && int32_t(slot.offset) + (slot.type == kFieldAlpha ? 1 : width) <= dataSize;
        // An alpha needs two tests: first that its length byte is inside, then that its characters
        // are. At offset 6 with length 5, it ends at 12 and fits a block of exactly 12 bytes.
        if (inside && slot.type == kFieldAlpha)
            inside = int32_t(slot.offset) + 1 + buffer->data[size_t(slot.offset)] <= dataSize;
        if (!inside) {
            ReleaseRecordBuffer(nullptr, buffer);
            return kErrBadRecordImage;
        }
    }

    int16_t err = 0;
    if (hasSubrecords)
        for (int16_t i = 0; i < count && err == 0; ++i) {
            FieldSlot& slot = buffer->fieldTable[size_t(i)];
            if (slot.type != kFieldSubtable)
                continue;
            const VTableDef* subtable = SubtableOf(definition, int16_t(i + 1));
            RecordBuffer** tail = &slot.subrecords;
            for (;;) {
                RecordBuffer* node = nullptr;
                err = ReadImage(subtable, data, size, &pos, true, depth + 1, &node);
                // Both an error and the end mark stop the list. After an error the nodes read so
                // far hang from the slot and are released with the buffer below.
                if (err != 0 || node == nullptr)
                    break;
                *tail = node;
                tail = &node->nextSubrecord;
            }
            // Subrecords arrive with all of them selected, so the subselection links are made
            // equal to the chain's own.
            for (RecordBuffer* node = slot.subrecords; node != nullptr; node = node->nextSubrecord)
                node->nextInSubselection = node->nextSubrecord;
            slot.subselection = slot.subrecords;
            // The definition has no such subtable, so the subrecords are dropped. They had to be
            // read all the same, because what follows them in the image is found by reading past
            // them.
            if (definition != nullptr && subtable == nullptr) {
                ReleaseChain(nullptr, slot.subrecords);
                slot.subrecords = slot.subselection = nullptr;
            }
        }
    if (hasBlocks && err == 0)
        for (FieldSlot& slot : buffer->fieldTable) {
            if (!IsBlockFieldType(slot.type) || !slot.outOfLine)
                continue;
            if (size - pos < 4) {
                err = kErrBadRecordImage;
                break;
            }
            int32_t length = LoadI32(data + pos);
            // Compared with the bytes left after the length itself; subtracting on that side keeps
            // a huge length from overflowing the test.
            if (length < 0 || length > size - pos - 4) {
                err = kErrBadRecordImage;
                break;
            }
            slot.value = TbNewHandle(length);
            if (slot.value == nullptr) {
                err = -108;
                break;
            }
            std::memcpy(*slot.value, data + pos + 4, size_t(length));
            pos += 4 + length;
        }
    // Clears the flag wherever no block was read, also when the header announced no blocks at all.
    // Rule 2 then holds for every record that is handed out.
    for (FieldSlot& slot : buffer->fieldTable)
        if (IsBlockFieldType(slot.type) && slot.value == nullptr)
            slot.outOfLine = 0;
    if (err != 0) {
        ReleaseRecordBuffer(definition, buffer);
        return err;
    }
    *position = pos;
    *record = buffer;
    return 0;
}

// Flips one 16-bit or 32-bit number and answers its value in this machine's
// order: read after the flip when the image comes from the other order,
// before it when it goes there.
int16_t Flip16(uint8_t* p, bool toOther)
{
    int16_t before = LoadI16(p);
    Swap16At(p);
    return toOther ? before : LoadI16(p);
}

int32_t Flip32(uint8_t* p, bool toOther)
{
    int32_t before = LoadI32(p);
    Swap32At(p);
    return toOther ? before : LoadI32(p);
}

// Flips an image between the byte orders; its counts, sizes and offsets are
// read in this machine's order, whichever way it goes.
int32_t SwapImage(uint8_t* image, int32_t length, int depth, bool toOther)
{
    // Returns the number of bytes left over after this image, and the caller moves on by the
    // difference. When the image makes no sense it stops early and reports what remains, with the
    // part before that point already flipped.
    if (length < 2)
        return length;
    int16_t marker = Flip16(image, toOther);
    if (marker <= 0 || length < 8)
        return length - 2;
    int16_t dataSize = Flip16(image + 2, toOther);
    if (dataSize < 0)
        return length - 4;
    int16_t count = Flip16(image + 4, toOther);
    bool hasBlocks = image[6] != 0;
    bool hasSubrecords = image[7] != 0;
    if (count < 0 || count > kMaxFieldCount || int64_t(length) < 8 + 4 * int64_t(count))
        return length - 8;
    uint8_t* entries = image + 8;
    // The offsets are kept aside in this machine's order, because the entries in the image may by
    // now be in the other one.
    int16_t offsets[kMaxFieldCount];
    for (int16_t i = 0; i < count; ++i)
        offsets[i] = Flip16(entries + 4 * i + 2, toOther);
    int32_t rest = length - 8 - 4 * count;
    if (rest < dataSize)
        return rest;
    uint8_t* block = entries + 4 * count;
    for (int16_t i = 0; i < count; ++i) {
        uint8_t type = entries[4 * i];
        int16_t offset = offsets[i];
        int32_t width = FixedFieldSize(type);
        // A place outside the data block is passed over, so damaged offsets do not lead to bytes
        // elsewhere being flipped.
        if (IsBlockFieldType(type) || width == 0 || offset < 0 || int32_t(offset) + width > dataSize)
            continue;
        uint8_t* p = block + offset;
        switch (type) {
        // Reversing all six bytes flips each of the three words and also their order, so day,
        // month, year becomes year, month, day. Types without a case here keep their bytes.
        case kFieldDate: ReverseBytes(p, 6); break;
        case kFieldBoolean: case kFieldInteger: Swap16At(p); break;
        case kFieldLongInteger: case kFieldTime: Swap32At(p); break;
        default: break;
        }
    }
    uint8_t* p = block + dataSize;
    rest -= dataSize;
    if (hasSubrecords)
        for (int16_t i = 0; i < count && rest > 0; ++i) {
            if (entries[4 * i] != kFieldSubtable)
                continue;
            // An end mark is two zero bytes in either order, so it can be recognised before it is
            // flipped. Each call uses up at least the two bytes of the marker, so the loop comes
            // to an end.
            while (rest >= 2 && (p[0] | p[1]) != 0) {
                if (depth >= kMaxImageNesting)
                    return rest;
                int32_t left = SwapImage(p, rest, depth + 1, toOther);
                p += rest - left;
                rest = left;
            }
            if (rest >= 2) {
                p += 2;
                rest -= 2;
            }
        }
    if (hasBlocks)
        for (int16_t i = 0; i < count && rest > 0; ++i) {
            uint8_t type = entries[4 * i];
            if (!IsBlockFieldType(type) || entries[4 * i + 1] == 0)
                continue;
            if (rest < 4)
                return rest;
            int32_t blockLength = Flip32(p, toOther);
            if (blockLength < 0 || blockLength > rest - 4)
                return rest;
            // The flip covers just the first ten bytes of a picture. The rest of it, shorter
            // pictures and the other block types pass unflipped.
            if (type == kFieldPicture && blockLength >= 10)
                ReverseBytes(p + 4, 10);
            p += 4 + blockLength;
            rest -= 4 + blockLength;
        }
    return rest;
}

} // namespace

// The position must be at a marker in this machine's byte order. With subrecordList set, an end
// mark is a normal result with a null record; without it, it is an error. The caller owns the
// record and gives it back through ReleaseRecordBuffer.
int16_t ReadRecordImage(const VTableDef* definition, const uint8_t* data, int32_t size, int32_t* position,
    bool subrecordList, RecordBuffer** record)
{
    *record = nullptr;
    if (data == nullptr || position == nullptr)
        return kErrBadRecordImage;
    return ReadImage(definition, data, size, position, subrecordList, 0, record);
}

// Flips an image from the other byte order in place, before ReadRecordImage sees it. The answer is
// the number of bytes left unread, 0 when the image filled the length exactly or there was nothing
// to do. A second call on the same bytes would undo the order, hence the alreadyLocal switch.
int32_t SwapByTemplate(uint8_t* image, int32_t length, bool alreadyLocal)
{
    if (alreadyLocal || image == nullptr || length <= 0)
        return 0;
    return SwapImage(image, length, 0, /*toOther=*/false);
}

// Expects an image in this machine's order, as PackRecord writes it, and reads each count and
// offset before flipping it. Afterwards the bytes can no longer be read here without being flipped
// back.
int32_t SwapImageToOtherOrder(uint8_t* image, int32_t length)
{
    if (image == nullptr || length <= 0)
        return 0;
    return SwapImage(image, length, 0, /*toOther=*/true);
}
