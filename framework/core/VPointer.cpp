/*
 * Keeps a pointer record as raw bytes with its type word beside it, and copies both without
 * interpreting them. Only GetPointerKind looks inside, to tell what the record designates.
 */
#include "framework/core/VPointer.h"

#include "framework/core/RawMemory.h"
#include "framework/core/VMemoryMgr.h"

#include <cstring>

namespace {

int16_t ReadWord(const uint8_t* p)
{
    // Copying the bytes avoids any demand on the alignment of p.
    int16_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

} // namespace

VPointer::VPointer()
{
    Reset();
    SetNullFlag(false);
}

VPointer::VPointer(const void* source)
    : VPointer()
{
    if (source == nullptr)
        return;
    MoveBlock(source, fRecord, kPointerRecordSize);
    MoveBlock(static_cast<const uint8_t*>(source) + kPointerRecordSize, &fType, sizeof fType);
}

VPointer::VPointer(const VPointer& other)
    : VValueSingle()
    , fType(other.fType)
{
    MoveBlock(other.fRecord, fRecord, kPointerRecordSize);
    // The null state is not taken over: a copy of a null pointer value is not null.
    SetNullFlag(false);
}

VValue* VPointer::Clone() const
{
    return new VPointer(*this);
}

bool VPointer::IsTypedValue() const
{
    return false;
}

int32_t VPointer::GetValueKind() const
{
    return kValuePointer;
}

int32_t VPointer::CompareTo(const VValueSingle&, int32_t, int32_t) const
{
    return kCompareUnordered;
}

int32_t VPointer::GetPointerKind() const
{
    if (fRecord[0] != 0)
        return kPointerVariable;
    int16_t field = ReadWord(fRecord + kPointerFieldOffset);
    int16_t table = ReadWord(fRecord + kPointerTableOffset);
    // With a first byte of 0, table 3 and field 2 give kPointerField, table 3 and field 0 give
    // kPointerTable, and field 2 without a table gives kPointerNone.
    if (table != 0)
        return field != 0 ? kPointerField : kPointerTable;
    return kPointerNone;
}

void VPointer::Reset()
{
    FillBlock(fRecord, kPointerRecordSize, 0);
    fType = 0;
}

VKQPointer::~VKQPointer() = default;

Handle VPointer::NewRecordHandle() const
{
    if (gMemoryMgr == nullptr)
        return nullptr;
    return gMemoryMgr->NewHandleFromData(fRecord, kPointerRecordSize);
}
