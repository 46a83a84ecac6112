#include "report/CGenValueArray.h"

#include "framework/core/VValue.h"

void CGenValueArray::AppendValue(VValueSingle* value)
{
    VObject* object = value;
    if (Append(&object) < 0)
        delete value;
}

VValueSingle* CGenValueArray::ValueAt(int32_t index) const
{
    return static_cast<VValueSingle*>(ObjectAt(index));
}
