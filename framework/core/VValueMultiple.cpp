/*
 * Lets a list act as a value and carry child lists on its elements. MakeChildList creates the
 * attachment record on demand, and GetTotalCount walks it recursively; the children themselves are
 * not owned. Cursors come from the virtual NewItemRef, and NewItemRefAt then positions them.
 */
#include "framework/core/VValueMultiple.h"

#include "framework/core/VArrayListOf.h"
#include "framework/core/VItemRef.h"

VValueMultiple::VValueMultiple(int16_t tag)
    : fTag(tag)
{
}

VValueMultiple::~VValueMultiple()
{
    // The child list goes before the owned object, as it always has.
    fChildList.reset();
    fOwnedObject.reset();
}

VItemRef* VValueMultiple::NewItemRefAt(int32_t position, int32_t move)
{
    VItemRef* ref = NewItemRef();
    if (ref != nullptr)
        ref->Init(position, static_cast<ItemRefMove>(move));
    return ref;
}

int32_t VValueMultiple::GetTotalCount() const
{
    int32_t total = GetCount();
    if (fChildList == nullptr)
        return total;
    int32_t entries = fChildList->GetCount();
    for (int32_t i = 1; i <= entries; ++i) {
        // A list attached to itself is skipped, as the recursion would not end. With 3 own
        // elements and one childless list of 2 attached twice, the total is 3 + 2 + 2 = 7.
        VValueMultiple* child = fChildList->GetAt(i).child;
        if (child != nullptr && child != this)
            total += child->GetTotalCount();
    }
    return total;
}

VItemRef* VValueMultiple::NewItemRef()
{
    return nullptr;
}

VValue* VValueMultiple::Clone() const
{
    return nullptr;
}

bool VValueMultiple::IsTypedValue() const
{
    return false;
}

int32_t VValueMultiple::GetValueKind() const
{
    return kValueEmpty;
}

int32_t VValueMultiple::CompareTo(const VValueSingle&, int32_t, int32_t) const
{
    return kCompareUnordered;
}

VArrayListOf<VChildListElement>* VValueMultiple::MakeChildList()
{
    if (fChildList == nullptr)
        fChildList = std::make_unique<VArrayListOf<VChildListElement>>();
    return fChildList.get();
}

void VValueMultiple::SetOwnedObject(VObject* object)
{
    // Resetting to the same pointer would delete the object and keep its address.
    if (object == fOwnedObject.get())
        return;
    fOwnedObject.reset(object);
}
