// The abstract multi-value: the base of the list templates and of the array
// values, itself a value so that a list can stand wherever a value may. It
// may carry child lists attached to its elements (walked by element cursors,
// VItemRef) and one owned object. Destroying a multi-value frees its child
// list (the record of attachments) but never the attached children.
#pragma once

#include "framework/core/VValue.h"

#include <memory>

class VItemRef;
class VValueMultiple;
template <typename T>
class VArrayListOf;

// One attachment of a child list: the 1-based index of the parent element
// and the child. Two entries are equal when both fields are equal.
struct VChildListElement {
    int32_t index;
    VValueMultiple* child;

    bool operator==(const VChildListElement& other) const
    {
        return index == other.index && child == other.child;
    }
};

// The tag word every framework list and array carries.
constexpr int16_t kListTagDefault = -1;

class VValueMultiple : public VValue {
public:
    explicit VValueMultiple(int16_t tag = kListTagDefault);
    ~VValueMultiple() override;

    VValueMultiple(const VValueMultiple&) = delete;
    VValueMultiple& operator=(const VValueMultiple&) = delete;

    // A new cursor (NewItemRef) reset and moved with Move(position, move);
    // null when this multi-value makes no cursors. The caller owns it.
    virtual VItemRef* NewItemRefAt(int32_t position, int32_t move);
    // Own element count plus the total counts of every attached child.
    virtual int32_t GetTotalCount() const;
    virtual int32_t GetCount() const = 0;
    // A new element cursor owned by the caller; null here.
    virtual VItemRef* NewItemRef();

    // As a value: kind 0, untyped, not clonable, without order.
    VValue* Clone() const override;
    bool IsTypedValue() const override;
    int32_t GetValueKind() const override;
    int32_t CompareTo(const VValueSingle& other, int32_t options = 0, int32_t index = -1) const override;

    int16_t GetTag() const { return fTag; }
    // The attachments of children, or null when none was ever attached.
    VArrayListOf<VChildListElement>* GetChildList() const { return fChildList.get(); }
    // The child list, made on first use; null when memory runs out.
    VArrayListOf<VChildListElement>* MakeChildList();

protected:
    // Deleted with the multi-value; replaces (and deletes) an earlier one.
    void SetOwnedObject(VObject* object);
    VObject* OwnedObject() const { return fOwnedObject.get(); }

private:
    std::unique_ptr<VObject> fOwnedObject;
    std::unique_ptr<VArrayListOf<VChildListElement>> fChildList;
    int16_t fTag;
};
