/*
 * Every removal comes down to DeleteAt, which takes out one element and deletes its object, so the
 * ownership rule is carried out in one place. The calls that add by copying are refused.
 */
#include "framework/core/VObjectArray.h"

VObjectArray::VObjectArray(int16_t growStep)
    : VArray(int16_t(sizeof(VObject*)), growStep, /*flags=*/0)
{
}

VObjectArray::VObjectArray(int16_t growStep, NoStorageYet none)
    : VArray(int16_t(sizeof(VObject*)), growStep, /*flags=*/0, none)
{
}

VObjectArray::~VObjectArray()
{
    // While a destructor runs, virtual calls stop at this class, so a subclass's DeleteAt is not
    // used here.
    if (GetCount() > 0)
        DeleteRange(0, GetCount());
}

int32_t VObjectArray::CopyFrom(const VArray&)
{
    return 0;
}

int32_t VObjectArray::Add(const void*)
{
    return -1;
}

void VObjectArray::DeleteAt(int32_t index)
{
    if (index < 0 || index >= GetCount())
        return;
    VObject* object = ObjectAt(index);
    // The element goes first, so that the object's destructor finds the
    // array consistent.
    VArray::DeleteRange(index, 1);
    delete object;
}

void VObjectArray::DeleteRange(int32_t first, int32_t n)
{
    if (first < 0 || first >= GetCount() || n <= 0)
        return;
    if (n > GetCount() - first)
        n = GetCount() - first;
    // The index stays at first because later elements move down: first 2 and n 3 delete index 2
    // three times.
    for (int32_t i = 0; i < n; ++i)
        DeleteAt(first);
}

void VObjectArray::DeleteLast()
{
    if (GetCount() > 0)
        DeleteAt(GetCount() - 1);
}

void VObjectArray::RemoveAll()
{
    if (GetCount() > 0)
        DeleteRange(0, GetCount());
}

VObject* VObjectArray::ObjectAt(int32_t index) const
{
    VObject* object = nullptr;
    GetAt(index, &object);
    return object;
}
