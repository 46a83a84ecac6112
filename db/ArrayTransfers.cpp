/*
 * Moves field values between the database server and arrays in both directions, working from a
 * list of pairs that each tie a field to an array value or to a variable. A transfer first fetches
 * the variables' values into the pairs. Reading from the selection then builds a request, takes
 * the reply in pair order and stores the new arrays back in the variables; writing to the
 * selection checks the arrays and the user's rights before sending them. Variables are reached
 * through hooks that, like the last transfer error, are shared by all lists.
 */
#include "db/ArrayTransfers.h"

#include "db/DatabaseClientHooks.h"
#include "db/RecordKeys.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"

#include "net/RequestChannel.h"

#include "protocol/ArrayRequests.h"
#include "protocol/StructureBytes.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/core/HandleHelpers.h"
#include "framework/files/ByteBuffer.h"
#include "framework/files/ValueSerialisation.h"
#include "framework/util/BitFields.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

// Ownership of a pair's value (`ownsValue` below is kept in the otherwise
// unused bit 1 of `loaded`):
//  1. A value pair's cell is the caller's until a transfer replaces it; a
//     value read from the server is the list's, freed with it.
//  2. A variable's array is shared with the variable; an interprocess
//     variable's value is a copy, owned by the list until it is stored
//     back or released.

namespace {

constexpr uint8_t kLoadedBit = 1;
constexpr uint8_t kOwnsValueBit = 2;
// Sent as a pair's kind when neither a loaded array nor a compiled declaration settles which array
// kind is wanted.
constexpr uint8_t kByFieldType = 12;
constexpr uint8_t kFirstArrayKind = kCellArrayOfArrays;
constexpr uint8_t kLastArrayKind = kCellBooleanArray;
// One entry of the plug-in handle: a two-byte type, a four-byte last index and the block's handle,
// so 14 bytes where handles take 8.
constexpr int32_t kPluginPairSize = 6 + int32_t(sizeof(Handle));

// One set of hooks for the whole program. Hooks may be left null; the code below tests each one
// before calling it.
ArrayTransferHooks sHooks;
int16_t sLastTransferError = 0;

// Relies on the array kinds having consecutive numbers between the two limits; a new kind outside
// that range would be taken for no array.
bool IsTransferArrayKind(uint8_t kind)
{
    return kind >= kFirstArrayKind && kind <= kLastArrayKind;
}

bool HasVariable(const TransferPair& pair)
{
    return pair.variable[0] != 0;
}

// Tests the bit and not the whole byte, because a loaded pair that owns its value holds 3 and not
// 1.
bool Loaded(const TransferPair& pair)
{
    return (pair.loaded & kLoadedBit) != 0;
}

bool OwnsValue(const TransferPair& pair)
{
    return (pair.loaded & kOwnsValueBit) != 0;
}

// Changes the ownership bit and leaves the loaded bit as it was. Code that assigns kLoadedBit to
// the whole byte drops ownership, so it has to call this afterwards.
void SetOwnsValue(TransferPair& pair, bool owns)
{
    pair.loaded = uint8_t(owns ? pair.loaded | kOwnsValueBit : pair.loaded & ~kOwnsValueBit);
}

// A string array's element size, from its block's first word.
int16_t StringElementSize(const ValueCell& cell)
{
    // The size includes the length byte. A missing block, or one shorter than the header, gives 0,
    // which no real element has.
    Handle block = CellHandle(&cell, kCellArrayBlockOffset);
    if (block == nullptr || *block == nullptr || TbGetHandleSize(block) < kCellStringArrayHeader)
        return 0;
    return LoadI16(reinterpret_cast<const uint8_t*>(*block));
}

void SetTransferError(int16_t error)
{
    sLastTransferError = error;
}

// Sets in the set the table and every table reached from it through
// automatic many-to-one relations, breadth first.
void MarkRelationPathTables(int16_t table, uint8_t* reached)
{
    const VStructure* structure = DatabaseStructure();
    if (structure == nullptr || !structure->IsValidTable(table))
        return;
    // The vector is both the queue and the record of the walk; it grows during the loop, so it is
    // read by index and not by iterator.
    std::vector<int16_t> walk{ table };
    BitFieldSet(reached, table, kBitField256Size);
    for (size_t at = 0; at < walk.size(); ++at) {
        const VTableDef* definition = structure->TableDef(walk[at]);
        for (int16_t field = 1; field <= definition->CountFields(); ++field) {
            const int16_t related = definition->RelatedTable(field);
            // A table is marked when it is queued, so it enters the queue once and relations that
            // lead back in a circle still come to an end.
            if (structure->IsValidTable(related) && IsAutoManyToOne(definition, field)
                && !BitFieldTest(reached, related, kBitField256Size)) {
                BitFieldSet(reached, related, kBitField256Size);
                walk.push_back(related);
            }
        }
    }
}

// The bytes a cell's block holds, none for an empty one.
int64_t BlockSize(Handle block)
{
    return block != nullptr && *block != nullptr ? TbGetHandleSize(block) : 0;
}

// The type of the value at the buffer's read position; 0 past its end.
uint8_t NextValueType(const ByteBuffer& buffer)
{
    // The end is the smaller of the bytes said to be used and the bytes the handle really has. The
    // type is only looked at and the read position stays, so the reader chosen afterwards still
    // finds the type byte.
    const int32_t end = std::min<int64_t>(buffer.used, BlockSize(buffer.handle));
    return buffer.error == 0 && buffer.readPos < end ? uint8_t((*buffer.handle)[buffer.readPos]) : 0;
}

// Keeps the first error: if the buffer already has one, the new code is dropped and the earlier
// one returned.
int16_t FailRead(ByteBuffer* buffer, int16_t error)
{
    if (buffer->error == 0)
        buffer->error = error;
    return buffer->error;
}

// Reads the text array at the read position (as BufferReadTypedValue does)
// into the cell, a text array of the last transfer: its block and its
// elements' blocks are resized and filled, new ones made only past its old
// count, those past the new count released; an empty text has no block. On
// an error the cell is an empty value and the error is the buffer's.
int16_t ReadTextArrayInto(ByteBuffer* buffer, ValueCell* cell)
{
    // The type byte is consumed without a check, since the caller has already looked at it with
    // NextValueType.
    uint8_t type = 0;
    if (BufferRead(buffer, &type, 1) != 0)
        return buffer->error;
    const int32_t last = BufferReadLong(buffer, nullptr);
    const int32_t current = BufferReadLong(buffer, nullptr);
    const int64_t available = std::min<int64_t>(buffer->used, BlockSize(buffer->handle)) - buffer->readPos;
    // The array has an element 0, so a last index of 3 means 4 elements. The sum is done in 64
    // bits because last + 1 could overflow 32.
    const int64_t count = int64_t(last) + 1;
    // Each element takes at least its two-byte length, which bounds the count before any memory is
    // asked for: with 10 bytes left, at most 5 elements can follow. The second product keeps the
    // block size within 32 bits.
    if (buffer->error != 0 || last < 0 || count * 2 > available || count * kCellTextElementSize > INT32_MAX) {
        ClearValue(cell);
        return FailRead(buffer, kBufferErrReadPast);
    }
    Handle block = CellHandle(cell, kCellArrayBlockOffset);
    const int64_t held = BlockSize(block) / kCellTextElementSize;
    // The old count is limited by what the block can hold as well as by the last index, so the
    // loops stay inside the block.
    const int64_t oldCount = std::min<int64_t>(held, int64_t(CellLong(cell, kCellArrayLastOffset)) + 1);
    // An element is a two-byte length followed by a handle, which is therefore not aligned and has
    // to be copied out. The block is dereferenced anew on each call, as resizing may have moved
    // it.
    auto elementHandle = [&](int64_t i) {
        Handle text = nullptr;
        std::memcpy(&text, *block + i * kCellTextElementSize + 2, sizeof text);
        return text;
    };
    // Elements past the new count give their blocks back first.
    for (int64_t i = count; i < oldCount; ++i)
        if (Handle text = elementHandle(i); text != nullptr)
            TbDisposeHandle(text);
    const int64_t kept = std::min(oldCount, count);
    // While the block is being resized the cell claims the kept elements alone, so clearing it on
    // failure does not reach the texts released just above.
    SetCellLong(cell, kCellArrayLastOffset, int32_t(kept > 0 ? kept - 1 : 0));
    const int32_t blockSize = int32_t(count * kCellTextElementSize);
    if (block == nullptr || *block == nullptr) {
        block = NewHandleQuiet(blockSize);
        SetCellHandle(cell, kCellArrayBlockOffset, block);
    } else {
        TbSetHandleSize(block, blockSize);
    }
    // The resize gives no result here, so success is judged by the size the block ends up with.
    if (block == nullptr || *block == nullptr || BlockSize(block) != blockSize) {
        ClearValue(cell);
        return FailRead(buffer, kTbMemFullErr);
    }
    // New elements start with length 0 and a null handle. The loop below takes a null handle as
    // "no block yet", and clearing the cell halfway must find nulls and not leftover bytes.
    std::memset(*block + kept * kCellTextElementSize, 0, size_t((count - kept) * kCellTextElementSize));
    SetCellLong(cell, kCellArrayLastOffset, last);
    // A current element outside the array, or too large for the 16-bit field, becomes 0.
    SetCellWord(cell, kCellArrayCurrentOffset,
        int16_t(current >= 0 && current <= last && current <= INT16_MAX ? current : 0));
    for (int64_t i = 0; i < count; ++i) {
        // The length is checked against the bytes left before memory is taken for it, so a damaged
        // length ends as a read error and not as a large allocation.
        const int16_t length = BufferReadWord(buffer, nullptr);
        const int64_t left = std::min<int64_t>(buffer->used, BlockSize(buffer->handle)) - buffer->readPos;
        if (buffer->error != 0 || length < 0 || length > left) {
            ClearValue(cell);
            return FailRead(buffer, kBufferErrReadPast);
        }
        Handle text = elementHandle(i);
        // An empty text gives up its old block, a longer or shorter one reuses it by resizing, and
        // a new block is made when there was none.
        if (length == 0 && text != nullptr) {
            TbDisposeHandle(text);
            text = nullptr;
        } else if (length > 0) {
            if (text == nullptr)
                text = NewHandleQuiet(length);
            else
                TbSetHandleSize(text, length);
            if (text == nullptr || BlockSize(text) != length) {
                // The element's old block stays the array's, released with it.
                ClearValue(cell);
                return FailRead(buffer, kTbMemFullErr);
            }
        }
        const int16_t stored = text != nullptr ? length : int16_t(0);
        // Length and handle go into the element before the characters are read, so that if the
        // read fails the new block belongs to the array and is cleared along with it.
        std::memcpy(*block + i * kCellTextElementSize, &stored, 2);
        std::memcpy(*block + i * kCellTextElementSize + 2, &text, sizeof text);
        if (text != nullptr && BufferRead(buffer, *text, length) != 0) {
            ClearValue(cell);
            return buffer->error;
        }
    }
    return 0;
}

} // namespace

// Copies an array cell into plain vectors that no longer depend on its handles. It returns false
// for other types, a negative last index or a block too small for its elements, and leaves the
// output untouched then.
bool TransferArrayOfCell(const ValueCell* cell, TransferArray* array)
{
    const uint8_t type = CellType(cell);
    const int32_t last = CellLong(cell, kCellArrayLastOffset);
    const Handle block = CellHandle(cell, kCellArrayBlockOffset);
    if (last < 0)
        return false;
    const int64_t count = int64_t(last) + 1;
    const int64_t size = BlockSize(block);
    int64_t needed = 0;
    int16_t elementSize = 0;
    switch (type) {
    case kCellRealArray: needed = count * 8; break;
    case kCellIntegerArray: needed = count * 2; break;
    case kCellLongintArray: needed = count * 4; break;
    case kCellDateArray: needed = count * 6; break;
    case kCellTextArray: needed = count * kCellTextElementSize; break;
    case kCellPictureArray: needed = count * int64_t(sizeof(Handle)); break;
    // One bit per element, rounded up to bytes. A last index of 8 means 9 elements, and (8 + 8) /
    // 8 gives 2 bytes.
    case kCellBooleanArray: needed = (int64_t(last) + 8) / 8; break;
    case kCellStringArray:
        if (size < kCellStringArrayHeader)
            return false;
        std::memcpy(&elementSize, *block, 2);
        if (elementSize < 0)
            return false;
        // The element size comes from the block's first word and applies to all elements, so the
        // need is the header plus count times that size.
        needed = kCellStringArrayHeader + count * elementSize;
        break;
    default:
        return false;
    }
    // This single comparison covers the reads below, which index the block without further checks.
    if (needed > size)
        return false;
    TransferArray read;
    read.kind = type;
    read.highest = last;
    read.current = CellWord(cell, kCellArrayCurrentOffset);
    read.elementSize = elementSize;
    const uint8_t* bytes = needed > 0 ? reinterpret_cast<const uint8_t*>(*block) : nullptr;
    // String and boolean arrays skip the loop and are copied as raw bytes after it; the others are
    // taken element by element with memcpy, as their values may be unaligned.
    for (int64_t i = 0; i < count && type != kCellStringArray && type != kCellBooleanArray; ++i) {
        switch (type) {
        case kCellRealArray: {
            double value = 0;
            std::memcpy(&value, bytes + i * 8, 8);
            read.reals.push_back(value);
            break;
        }
        case kCellIntegerArray: {
            int16_t value = 0;
            std::memcpy(&value, bytes + i * 2, 2);
            read.numbers.push_back(value);
            break;
        }
        case kCellLongintArray: {
            int32_t value = 0;
            std::memcpy(&value, bytes + i * 4, 4);
            read.numbers.push_back(value);
            break;
        }
        case kCellDateArray: {
            std::array<int16_t, 3> date{};
            std::memcpy(date.data(), bytes + i * 6, 6);
            read.dates.push_back(date);
            break;
        }
        case kCellTextArray: {
            int16_t length = 0;
            Handle text = nullptr;
            std::memcpy(&length, bytes + i * kCellTextElementSize, 2);
            std::memcpy(&text, bytes + i * kCellTextElementSize + 2, sizeof text);
            // No more bytes than the text's handle holds.
            const int64_t n = std::min<int64_t>(std::max<int16_t>(length, 0), BlockSize(text));
            const uint8_t* chars = n > 0 ? reinterpret_cast<const uint8_t*>(*text) : nullptr;
            // An empty text still adds an empty block, which keeps the positions in step with the
            // array's elements.
            read.blocks.emplace_back(chars, chars + n);
            break;
        }
        case kCellPictureArray: {
            Handle picture = nullptr;
            std::memcpy(&picture, bytes + i * int64_t(sizeof(Handle)), sizeof picture);
            // A null picture handle counts as 0 bytes and becomes an empty block.
            const int64_t n = BlockSize(picture);
            const uint8_t* data = n > 0 ? reinterpret_cast<const uint8_t*>(*picture) : nullptr;
            read.blocks.emplace_back(data, data + n);
            break;
        }
        default:
            break;
        }
    }
    // The header is left out of the raw bytes because the element size already travels in its own
    // field.
    if (type == kCellStringArray)
        read.raw.assign(bytes + kCellStringArrayHeader, bytes + needed);
    else if (type == kCellBooleanArray)
        read.raw.assign(bytes, bytes + needed);
    *array = std::move(read);
    return true;
}

// Replaces the whole set, so hooks left null in the new one are switched off. The context pointer
// is kept as given and must stay valid for as long as the hooks are in use.
void SetArrayTransferHooks(const ArrayTransferHooks& hooks)
{
    sHooks = hooks;
}

// Set at the end of a transfer and on refused rights. Calls that return early, for an empty list,
// unsuitable arrays or arrays without elements, leave the previous value standing.
int16_t LastTransferError()
{
    return sLastTransferError;
}

// --- the list ---

ACVCritArray::ACVCritArray(int16_t defaultTable)
    : VArray(int16_t(sizeof(TransferPair)), 5, 0), fDefaultTable(defaultTable)
{
}

// Frees just the values marked as owned; the others belong to the caller or to a variable and
// would otherwise be freed twice.
ACVCritArray::~ACVCritArray()
{
    TransferPair* pairs = Pairs();
    for (int32_t i = 0; i < GetCount(); ++i) {
        if (OwnsValue(pairs[i]))
            ClearValue(&pairs[i].arrayValue);
    }
}

// Points straight into the list's storage, so it should not be kept across an Add. The loops below
// ask for it again in each round.
TransferPair* ACVCritArray::Pairs() const
{
    return static_cast<TransferPair*>(GetDataPtr());
}

// An index out of range gives a zeroed pair, which counts as not loaded and without a variable.
TransferPair ACVCritArray::PairAt(int32_t index) const
{
    TransferPair pair{};
    if (index >= 0 && index < GetCount())
        GetAt(index, &pair);
    return pair;
}

// A table set explicitly wins, then the first pair's table, then the default. The order in which
// pairs are added can therefore decide which table's selection is used.
int16_t ACVCritArray::MainTable() const
{
    if (fExplicitTable != 0)
        return fExplicitTable;
    if (GetCount() > 0)
        return Pairs()[0].table;
    return fDefaultTable;
}

// The token becomes a variable reference through the hook. A reference whose first byte is 0
// counts as none, the same test HasVariable makes, and gives -1.
int32_t ACVCritArray::AddPair(const uint8_t* variableToken, const uint8_t* fieldToken)
{
    uint8_t reference[kTransferVariableSize] = {};
    uint8_t kind = 0;
    if (sHooks.makeVariableReference == nullptr
        || !sHooks.makeVariableReference(variableToken, reference, &kind, sHooks.context) || reference[0] == 0)
        return -1;
    return AddVariablePair(reference, kind, fieldToken);
}

// The field token is resolved against the default table. The pair stays unloaded, and its array is
// read from the variable when a transfer starts.
int32_t ACVCritArray::AddVariablePair(const uint8_t* reference, uint8_t kind, const uint8_t* fieldToken)
{
    TransferPair pair{};
    if (reference == nullptr || reference[0] == 0 || sHooks.resolveFieldToken == nullptr
        || !sHooks.resolveFieldToken(fieldToken, fDefaultTable, &pair.table, &pair.field, sHooks.context))
        return -1;
    std::memcpy(pair.variable, reference, kTransferVariableSize);
    pair.variableKind = kind;
    ResetCell(&pair.arrayValue);
    return Add(&pair);
}

// The pair is loaded from the start but does not own the value, so the caller's cell is not freed
// here. A table of 0 stands for the default table. Without a variable, the pair is passed over
// when values are stored back.
int32_t ACVCritArray::AddValuePair(const ValueCell& value, int16_t table, int16_t field)
{
    TransferPair pair{};
    pair.arrayValue = value;
    pair.table = table != 0 ? table : fDefaultTable;
    pair.field = field;
    pair.loaded = kLoadedBit;
    return Add(&pair);
}

// The cell handed out still shares its block with the list and must not be freed by the receiver.
// An undefined value gives false although it has been copied out; a bad index or an unloaded pair
// leaves the output alone.
bool ACVCritArray::GetValue(int32_t index, ValueCell* out) const
{
    if (index < 0 || index >= GetCount() || !Loaded(Pairs()[index]))
        return false;
    *out = Pairs()[index].arrayValue;
    return CellType(out) != kCellUndefined;
}

// Packs a count word and one entry per pair. The blocks are the same handles the pairs hold, not
// copies, so they are good only as long as those arrays are. Two pairs with 8-byte handles take 2
// + 2 * 14 = 30 bytes.
Handle ACVCritArray::ToPluginHandle() const
{
    const int32_t n = GetCount();
    Handle h = TbNewHandleClear(2 + n * kPluginPairSize);
    if (h == nullptr)
        return nullptr;
    HandleLockGuard lock(h);
    auto* p = reinterpret_cast<uint8_t*>(lock.Data());
    StoreI16(p, int16_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const ValueCell& cell = Pairs()[i].arrayValue;
        uint8_t* entry = p + 2 + i * kPluginPairSize;
        StoreI16(entry, CellType(&cell));
        const bool array = IsArrayCellType(CellType(&cell));
        // Values that are no arrays are listed with their type, a last index of 0 and a null
        // block, so entries still match pairs by position.
        StoreI32(entry + 2, array ? CellLong(&cell, kCellArrayLastOffset) : 0);
        Handle block = array ? CellHandle(&cell, kCellArrayBlockOffset) : nullptr;
        std::memcpy(entry + 6, &block, sizeof block);
    }
    return h;
}

// --- variables ---

void ACVCritArray::FetchVariables()
{
    for (int32_t i = 0; i < GetCount(); ++i) {
        TransferPair& pair = Pairs()[i];
        // Loaded pairs are skipped, so a later transfer with the same list works on the values it
        // already has and does not read the variables again.
        if (Loaded(pair) || !HasVariable(pair) || sHooks.readVariable == nullptr)
            continue;
        ValueCell value;
        ResetCell(&value);
        sHooks.readVariable(pair.variable, &value, sHooks.context);
        const bool interprocess = pair.variableKind == kInterprocessVariableKind;
        // Without the duplicating hook an interprocess value is shared like any other, and the
        // ownership bit set below stays clear to match.
        if (interprocess && sHooks.duplicateValue != nullptr)
            sHooks.duplicateValue(&value, &pair.arrayValue, sHooks.context);
        else
            pair.arrayValue = value;
        pair.loaded = kLoadedBit;
        SetOwnsValue(pair, interprocess && sHooks.duplicateValue != nullptr);
        // A variable with no value yet gets a starting array through the hook.
        if (CellType(&pair.arrayValue) == kCellUndefined && sHooks.initArrayValue != nullptr)
            sHooks.initArrayValue(pair.variable, &pair.arrayValue, sHooks.context);
    }
}

void ACVCritArray::StoreVariables()
{
    if (sHooks.writeVariable == nullptr)
        return;
    for (int32_t i = 0; i < GetCount(); ++i) {
        TransferPair& pair = Pairs()[i];
        if (!Loaded(pair) || !HasVariable(pair))
            continue;
        // The list holds its own copy of an interprocess value, so the variable's old blocks have
        // to be freed before the copy takes their place; nothing else would release them.
        if (pair.variableKind == kInterprocessVariableKind && sHooks.readVariable != nullptr) {
            ValueCell old;
            ResetCell(&old);
            sHooks.readVariable(pair.variable, &old, sHooks.context);
            ClearValue(&old);
        }
        // Ownership passes to the variable when the write succeeds. If it fails, the list still
        // owns the value and frees it later.
        if (sHooks.writeVariable(pair.variable, &pair.arrayValue, sHooks.context))
            SetOwnsValue(pair, false);
    }
}

void ACVCritArray::ReleaseCopies()
{
    for (int32_t i = 0; i < GetCount(); ++i) {
        TransferPair& pair = Pairs()[i];
        if (!Loaded(pair) || !HasVariable(pair) || pair.variableKind != kInterprocessVariableKind)
            continue;
        // With compiled code the variable is declared undefined through the hook; otherwise an
        // owned copy is cleared here. Either way the ownership bit is dropped, so the destructor
        // does not free the value a second time.
        if (CompiledCodeActive() && sHooks.declareUndefined != nullptr)
            sHooks.declareUndefined(pair.variable, sHooks.context);
        else if (OwnsValue(pair))
            ClearValue(&pair.arrayValue);
        SetOwnsValue(pair, false);
    }
}

void ACVCritArray::ShowLanguageError(int16_t error) const
{
    if (sHooks.showLanguageError != nullptr)
        sHooks.showLanguageError(error, sHooks.context);
    else
        DbSetLanguageError(error);
}

// --- selection to arrays ---

void ACVCritArray::BuildSelectionRequest(int32_t first, int32_t last, SelectionToArraysRequest* out)
{
    // The kind asked for comes from the loaded array if there is one, else from the declaration in
    // compiled code, else from the field's type. The reading side depends on this order to get
    // arrays that fit the variables.
    const int32_t n = GetCount();
    const bool compiled = CompiledCodeActive();
    SelectionToArraysRequest& request = *out;
    request.pairs.clear();
    request.first = first;
    request.last = last;
    request.defaultTable = fDefaultTable;
    for (int32_t i = 0; i < n; ++i) {
        const TransferPair& pair = Pairs()[i];
        int16_t kind = kByFieldType;
        int16_t stringLength = 0;
        const uint8_t type = CellType(&pair.arrayValue);
        if (Loaded(pair) && IsTransferArrayKind(type)) {
            kind = type;
            // The element size includes the length byte, so elements of 32 bytes ask for strings
            // of 31. A missing block gives 0 - 1 = -1, which is raised to 0 when the pair is
            // added.
            if (type == kCellStringArray)
                stringLength = int16_t(StringElementSize(pair.arrayValue) - 1);
        } else if (Loaded(pair) && compiled && HasVariable(pair) && sHooks.declaredArrayKind != nullptr) {
            uint8_t declared = 0;
            int16_t length = 0;
            if (sHooks.declaredArrayKind(pair.variable, &declared, &length, sHooks.context)
                && IsTransferArrayKind(declared)) {
                kind = declared;
                stringLength = declared == kCellStringArray ? length : int16_t(0);
            }
        }
        // With reused values, the kinds of the first request are repeated. The arrays it brought
        // would otherwise change a pair from "by field type" to their own kind, and later requests
        // would differ from the first.
        if (fReuseValues && fAskedKinds.size() == size_t(n)) {
            kind = fAskedKinds[size_t(i)].first;
            stringLength = fAskedKinds[size_t(i)].second;
        }
        request.pairs.push_back({pair.table, pair.field, kind, stringLength < 0 ? int16_t(0) : stringLength});
    }
    // Remembers the kinds on the first request, and again if the number of pairs has changed
    // since.
    if (fReuseValues && fAskedKinds.size() != size_t(n)) {
        fAskedKinds.clear();
        for (const ArrayTransferPair& asked : request.pairs)
            fAskedKinds.emplace_back(asked.kind, asked.stringLength);
    }
}

// Posts the next stretch's request before it is needed. It returns false until values are reused
// and one transfer has fixed the kinds; SelectionToArrays then works as usual.
bool ACVCritArray::AskSelectionAhead(int32_t first, int32_t last)
{
    // Only a list whose kinds are fixed asks now what it will ask later.
    fAheadTicket = 0;
    fAheadStatesTicket = 0;
    if (!fReuseValues || GetCount() == 0 || fAskedKinds.size() != size_t(GetCount()))
        return false;
    SelectionToArraysRequest request;
    BuildSelectionRequest(first, last, &request);
    // The selection states the transfer reads after its reply follow it,
    // in the same write.
    fAheadTicket = PostServerRequestForLater(kReqSelectionToArrays, request, /*followedBy=*/true);
    // The stretch is kept so that SelectionToArrays can tell whether the posted reply is the one
    // it wants.
    fAheadFirst = first;
    fAheadLast = last;
    fAheadStatesTicket = fAheadTicket != 0 ? PostSelectionStatesForLater() : 0;
    return fAheadTicket != 0;
}

int16_t ACVCritArray::SelectionToArrays(int32_t first, int32_t last, bool quiet)
{
    const int32_t n = GetCount();
    if (n == 0)
        return 0;
    // The variables come first, because the request takes its kinds from the arrays loaded here.
    FetchVariables();
    const bool compiled = CompiledCodeActive();
    SelectionToArraysRequest request;
    BuildSelectionRequest(first, last, &request);
    const bool swap = ServerOrderDiffers();
    // The reply asked for ahead answers when it is this stretch's and still
    // to be had; else the request goes the ordinary way.
    RequestResult answer;
    // The tickets are taken out of the list and zeroed before use, so one posted reply cannot
    // answer two transfers.
    const uint64_t ahead = fAheadTicket;
    uint64_t statesAhead = fAheadStatesTicket;
    fAheadTicket = 0;
    fAheadStatesTicket = 0;
    if (ahead == 0 || first != fAheadFirst || last != fAheadLast || !CollectPostedReply(ahead, 0, &answer)) {
        answer = SendServerRequest(kReqSelectionToArrays, request);
        statesAhead = 0;   // dropped by the exchange
    }
    int16_t err = answer.Error();
    OwnedHandle reply = answer.TakeReply();
    // An exchange without an error but also without a reply is treated as a lack of memory, so the
    // decoding below has a handle to work on.
    if (err == 0 && !reply)
        err = kErrOutOfMemory;
    if (err != 0 && !quiet)
        DbReportRuntimeError(kMessageSelectionToArrays, err);

    bool mismatch = false;
    if (err == 0) {
        ByteBuffer buffer;
        BufferInitOnHandle(&buffer, swap, reply.Get());
        // The reply holds one value per pair in request order. Each round has to consume exactly
        // one value, even when it is thrown away, or the following pairs would read from the wrong
        // place.
        for (int32_t i = 0; i < n; ++i) {
            TransferPair& pair = Pairs()[i];
            // Filling the old array in place needs a text array that the list owns and a text
            // array next in the reply. A shared array takes the ordinary path below, where a new
            // value replaces it.
            if (fReuseValues && !compiled && Loaded(pair) && OwnsValue(pair)
                && CellType(&pair.arrayValue) == kCellTextArray && NextValueType(buffer) == kCellTextArray) {
                const int16_t readErr = ReadTextArrayInto(&buffer, &pair.arrayValue);
                if (readErr != 0) {
                    err = readErr;
                    break;
                }
                continue;
            }
            ValueCell value;
            const int16_t readErr = BufferReadTypedValue(&buffer, &value);
            if (readErr != 0) {
                err = readErr;
                break;
            }
            const ValueCell& old = pair.arrayValue;
            // Compiled code fixes a variable's array type, so a value of another type, or a string
            // array of another element size, is discarded and the old array kept. The loop goes
            // on, and the mismatch is shown once after it.
            const bool declaredKind = compiled && Loaded(pair) && IsTransferArrayKind(CellType(&old));
            if (declaredKind
                && (CellType(&value) != CellType(&old)
                    || (CellType(&old) == kCellStringArray && StringElementSize(value) != StringElementSize(old)))) {
                ClearValue(&value);
                mismatch = true;
                continue;
            }
            // Frees the value being replaced when it is a variable's or the list's own. The
            // caller's original cell in a value pair is left alone, as the caller still holds it.
            if (Loaded(pair) && (HasVariable(pair) || OwnsValue(pair)))
                ClearValue(&pair.arrayValue);
            pair.arrayValue = value;
            pair.loaded = kLoadedBit;
            SetOwnsValue(pair, true);
        }
    }
    reply.Reset(nullptr);
    SyncSelectionStatesPosted(statesAhead);

    // The main table's current record is unloaded; pairs on other tables
    // bring their tables' records back through the automatic relations.
    const int16_t main = MainTable();
    uint8_t excluded[kBitField256Size];
    // Starts with every table excluded, then clears the bits of the pairs' tables. Tables on the
    // way from the main table are cleared further down, since a relation leading through an
    // excluded table would stop there.
    FillBytesFF(excluded, kBitField256Size);
    bool otherTables = false;
    for (int32_t i = 0; i < n; ++i) {
        BitFieldClear(excluded, Pairs()[i].table, kBitField256Size);
        otherTables = otherTables || Pairs()[i].table != main;
    }
    if (otherTables) {
        uint8_t reached[kBitField256Size] = {};
        MarkRelationPathTables(main, reached);
        for (int32_t i = 0; i < kBitField256Size; ++i)
            excluded[i] = uint8_t(excluded[i] & ~reached[i]);
    }
    UnloadCurrentRecord(main);
    if (otherTables) {
        DatabaseProcess& process = CurrentDatabaseProcess();
        uint8_t saved[kBitField256Size];
        std::memcpy(saved, process.excludedTables, kBitField256Size);
        // The exclusions are added to those the process already has, and the saved set is put back
        // after the load, so they last for this one call.
        OrBytes(process.excludedTables, excluded, kBitField256Size);
        // Only the relations run again; a related record that does not load has
        // been reported by the load and the transfer's own error stands.
        (void)LoadCurrentRecord(kRelationsOnly, main, /*manyToOne=*/true, /*oneToMany=*/false);
        std::memcpy(CurrentDatabaseProcess().excludedTables, saved, kBitField256Size);
    }
    if (mismatch && !quiet)
        ShowLanguageError(kErrArrayTypeMismatch);
    // Stored after a failed transfer too: the pairs then hold the values read so far and the old
    // ones for the rest, and interprocess copies still have to go back to their variables.
    StoreVariables();
    SetTransferError(err);
    return err;
}

// --- arrays to selection ---

int16_t ACVCritArray::ArraysToSelection(bool quiet, bool mode)
{
    const int32_t n = GetCount();
    if (n == 0)
        return 0;
    FetchVariables();
    const int16_t main = MainTable();
    // The arrays are checked before anything is sent. Arrays of arrays and pointer arrays lie
    // inside the kind range but cannot be transferred, hence the two extra tests.
    for (int32_t i = 0; i < n; ++i) {
        const TransferPair& pair = Pairs()[i];
        if (!Loaded(pair) || !IsTransferArrayKind(CellType(&pair.arrayValue))
            || CellType(&pair.arrayValue) == kCellArrayOfArrays || CellType(&pair.arrayValue) == kCellPointerArray) {
            if (!quiet)
                ShowLanguageError(kErrInvalidArrays);
            // The copies of interprocess variables were made by FetchVariables, so each return
            // after that point has to release them.
            ReleaseCopies();
            return kErrInvalidArrays;
        }
    }
    // The first pair's array decides how many records are meant. The last index serves as the
    // count because element 0 stands for no record: a last index of 5 means 5 records, and 0
    // leaves nothing to do.
    const int32_t elements = CellLong(&Pairs()[0].arrayValue, kCellArrayLastOffset);
    if (elements <= 0) {
        ReleaseCopies();
        return 0;
    }

    // Rights: the save group to change the selection's records, the add
    // group when records will be created.
    TableState* state = GetTableState(main);
    const VStructure* structure = DatabaseStructure();
    const TableDirectoryEntry* directory = structure != nullptr ? structure->DirectoryEntry(main) : nullptr;
    const int32_t selectionSize = state != nullptr ? state->selectionSize : 0;
    bool allowed = true;
    if (directory != nullptr) {
        if (selectionSize > 0 && !DbIsUserInGroup(directory->modifyGroup))
            allowed = false;
        // More elements than selected records means new ones: 5 elements over a selection of 3
        // change 3 records and create 2, so both groups are then required.
        if (elements > selectionSize && !DbIsUserInGroup(directory->createGroup))
            allowed = false;
    }
    if (!allowed) {
        // Quiet suppresses the report but not the language error, which is set in both cases.
        DbSetLanguageError(kErrNotAllowed);
        if (!quiet)
            DbReportErrorWithDetail(kMessageTransferRights, kErrNotAllowed, main, -1);
        ReleaseCopies();
        SetTransferError(kErrNotAllowed);
        return kErrNotAllowed;
    }

    ArraysToSelectionRequest request;
    request.header.defaultTable = fDefaultTable;
    request.header.mode = mode ? int16_t(1) : int16_t(0);
    request.arrays.resize(size_t(n));
    bool whole = true;
    // Stops at the first array that cannot be copied whole, and the request is then not sent at
    // all. Kind and string length are 0 in the pairs, as the arrays carry their own.
    for (int32_t i = 0; i < n && whole; ++i) {
        request.header.pairs.push_back({Pairs()[i].table, Pairs()[i].field, 0, 0});
        whole = TransferArrayOfCell(&Pairs()[i].arrayValue, &request.arrays[size_t(i)]);
    }
    // Arrays that do not encode are not sent: kErrOutOfMemory, as for
    // arrays that could not be taken.
    static_assert(kArraysNotEncoded == kErrOutOfMemory);
    int16_t err = whole ? SendServerRequest(kReqArraysToSelection, request).Error() : kErrOutOfMemory;
    if (err != 0 && !quiet)
        DbReportRuntimeError(kMessageArraysToSelection, err);
    if (CurrentDatabaseProcess().inTransaction) {
        const int16_t table = main;
        // The count only refreshes the transaction's tally: when it fails, the
        // last count stays and the transfer's own error is what the caller sees.
        RequestResult count = SendTableNumberRequest(kReqCountNewRecords, table, kSwapReplyLong);
        if (const uint8_t* bytes = count.ReplyBytes(4); bytes != nullptr && state != nullptr)
            state->newRecordCount = LoadI32(bytes);
    }
    // Runs whatever the outcome of the request, so the local selection state is brought up to date
    // after a failed transfer as well.
    SyncSelectionStates(main);
    ReleaseCopies();
    SetTransferError(err);
    return err;
}
