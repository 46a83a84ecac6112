/*
 * Gives an array of object pointers ownership of what they point to. Copying clones every non-null
 * element through DuplicateElements, and the destructor deletes them through DisposeElements.
 * Searching, comparing and sorting return fixed answers without looking at the elements.
 */
#include "framework/core/VArrayImage.h"

VArrayImage::VArrayImage(int32_t count)
    : VArrayValue(int32_t(sizeof(VObject*)), count)
{
}

VArrayImage::VArrayImage(const VArrayImage& source)
    : VArrayValue(source)
{
    // Must follow the base copy, which brings over the source's pointers; without the clones both
    // arrays would delete the same pictures.
    DuplicateElements();
}

VArrayImage::~VArrayImage()
{
    DisposeElements(1, GetCount());
}

VValue* VArrayImage::Clone() const
{
    return new VArrayImage(*this);
}

bool VArrayImage::IsTypedValue() const
{
    return false;
}

int32_t VArrayImage::GetElementKind() const
{
    return kValuePicture;
}

int32_t VArrayImage::FindValue(const VValueSingle&, int32_t, bool, int32_t) const
{
    return -1;
}

int32_t VArrayImage::CompareElements(int32_t, int32_t) const
{
    return kCompareUnordered;
}

void VArrayImage::Sort(bool)
{
}

void VArrayImage::DuplicateElements()
{
    int32_t count = GetCount();
    for (int32_t i = 1; i <= count; ++i) {
        auto* picture = static_cast<VValue*>(PointerAt(i));
        if (picture != nullptr)
            SetPointerAt(i, picture->Clone());
    }
}

void VArrayImage::DisposeElements(int32_t first, int32_t count)
{
    // Computed before first is clipped, so a range starting too low loses elements instead of
    // sliding up: first 0 with count 3 gives last 2 and disposes elements 1 and 2.
    int32_t last = first + count - 1;
    if (first < 1)
        first = 1;
    if (last > GetCount())
        last = GetCount();
    for (int32_t i = first; i <= last; ++i) {
        VObject* picture = PointerAt(i);
        // Emptied before the delete, so the slot does not hold a dangling pointer while the
        // destructor runs.
        SetPointerAt(i, nullptr);
        delete picture;
    }
}

int32_t VArrayImage::CompareTo(const VValueSingle&, int32_t, int32_t) const
{
    return kCompareUnordered;
}

void VArrayImage::FromValue(const VValue& source, int32_t index)
{
    if (!ResolveIndex(index))
        return;
    SetImageElement(source.GetValueKind() == kValuePicture ? source.Clone() : nullptr, index);
}

void VArrayImage::CopyToSingle(VValueSingle& target, int32_t index) const
{
    if (const VValue* picture = GetImageElement(index))
        target.FromValue(*picture, -1);
    else
        target.Clear();
}
