// Object references and form references.
#include "forms/runtime/VFormObjectRef.h"

#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"

#include "language/runtime/VariableSets.h"

#include "structure/FormObjects.h"

#include "framework/util/PStr.h"
#include "framework/util/TextCompare.h"

#include <algorithm>
#include <cstring>

namespace {

void CopyName(unsigned char out[32], const unsigned char* name)
{
    out[0] = 0;
    if (name == nullptr)
        return;
    out[0] = std::min<uint8_t>(name[0], 31);
    std::memcpy(out + 1, name + 1, out[0]);
}

uint8_t BlockByte(const FormObject& o, int32_t offset)
{
    return offset >= 0 && size_t(offset) < o.block.size() ? o.block[size_t(offset)] : 0;
}

int16_t BlockWord(const FormObject& o, int32_t offset)
{
    if (offset < 0 || size_t(offset) + 2 > o.block.size())
        return 0;
    int16_t v = 0;
    std::memcpy(&v, o.block.data() + offset, 2);
    return v;
}

// An active object's variable name (Pascal).
void ActiveVariableName(const FormObject& o, unsigned char out[32])
{
    out[0] = 0;
    if (o.kind != FormObjectKind::kActive)
        return;
    const uint8_t length = std::min<uint8_t>(BlockByte(o, kActiveName), uint8_t(kActiveNameMax));
    out[0] = length;
    for (uint8_t i = 0; i < length; ++i)
        out[1 + i] = BlockByte(o, kActiveName + 1 + i);
}

} // namespace

// --- VKQPointer ---

VKQPointer VKQPointer::Field(int16_t table, int16_t field)
{
    VKQPointer p;
    p.fKind = Kind::kField;
    p.fScope = 1;
    p.fTable = table;
    p.fField = field;
    return p;
}

VKQPointer VKQPointer::Variable(const unsigned char* name, uint8_t scope)
{
    VKQPointer p;
    p.fKind = Kind::kVariable;
    p.fScope = scope == 2 ? 2 : 1;
    CopyName(p.fName, name);
    p.fElement = -1;
    return p;
}

VKQPointer VKQPointer::FromObject(const VFormObject* object)
{
    if (object == nullptr || object->Description() == nullptr)
        return {};
    const FormObject& o = *object->Description();
    if (o.kind == FormObjectKind::kField) {
        const uint8_t index = BlockByte(o, kFieldObjectTable);
        const int16_t table = index == 0 ? object->Context()->TableNumber() : int16_t(index);
        return Field(table, BlockWord(o, kFieldObjectNumber));
    }
    if (o.kind == FormObjectKind::kActive) {
        unsigned char name[32];
        const uint8_t scope = ActiveObjectVariable(o, name);
        return scope != 0 ? Variable(name, scope) : VKQPointer{};
    }
    if (o.kind == FormObjectKind::kListGrid) {
        // A list box shows the array of its selected rows, the variable
        // its name names.
        if (o.name[0] == 0)
            return {};
        const bool interprocess = o.name[0] >= 2 && o.name[1] == '<' && o.name[2] == '>';
        return Variable(o.name, interprocess ? 2 : 1);
    }
    return {};
}

bool VKQPointer::SameTarget(const VKQPointer& other) const
{
    if (fKind != other.fKind || fKind == Kind::kNone)
        return false;
    if (fKind == Kind::kField)
        return fTable == other.fTable && fField == other.fField && fLevelCount == other.fLevelCount
            && std::equal(fLevels, fLevels + fLevelCount, other.fLevels);
    return fScope == other.fScope && CompareVariableNames(fName, other.fName) == 0;
}

void GetFormObjectPointer(const VFormObject* object, uint8_t record[kFormObjectPointerSize])
{
    std::memset(record, 0, size_t(kFormObjectPointerSize));
    const VKQPointer pointer = VKQPointer::FromObject(object);
    switch (pointer.GetKind()) {
    case VKQPointer::Kind::kField: {
        const int16_t numbers[3] = {pointer.FieldNumber(), pointer.Table(), 0};
        std::memcpy(record + 2, numbers, sizeof numbers);
        break;
    }
    case VKQPointer::Kind::kVariable: {
        record[0] = 1;
        record[1] = pointer.Scope();
        const unsigned char* name = pointer.VariableName();
        std::memcpy(record + 2, name, size_t(std::min<uint8_t>(name[0], 31)) + 1);
        record[2] = std::min<uint8_t>(name[0], 31);
        const int32_t element = pointer.Element();
        std::memcpy(record + 34, &element, sizeof element);
        break;
    }
    case VKQPointer::Kind::kNone:
        break;
    }
}

// --- VFormObjectRef ---

VFormObjectRef* VFormObjectRef::ByName(const unsigned char* name)
{
    auto* ref = new VFormObjectRef;
    CopyName(ref->fName, name);
    return ref;
}

VFormObjectRef* VFormObjectRef::ByPointer(const VKQPointer& pointer)
{
    auto* ref = new VFormObjectRef;
    ref->fPointer = std::make_unique<VKQPointer>(pointer);
    return ref;
}

void VFormObjectRef::Release()
{
    if (--fCount <= 0)
        delete this;
}

void VFormObjectRef::GetName(unsigned char out[32]) const
{
    CopyName(out, fName);
}

bool VFormObjectRef::IsVariable() const
{
    return fPointer != nullptr && fPointer->GetKind() == VKQPointer::Kind::kVariable;
}

bool VFormObjectRef::IsField() const
{
    return fPointer != nullptr && fPointer->GetKind() == VKQPointer::Kind::kField;
}

void VFormObjectRef::GetVariableName(unsigned char out[32]) const
{
    out[0] = 0;
    if (IsVariable())
        CopyName(out, fPointer->VariableName());
}

uint8_t VFormObjectRef::GetVariableScope() const
{
    return IsVariable() ? fPointer->Scope() : uint8_t(255);
}

void VFormObjectRef::GetFieldNumbers(int16_t* field, int16_t* table) const
{
    *field = IsField() ? fPointer->FieldNumber() : int16_t(0);
    *table = IsField() ? fPointer->Table() : int16_t(0);
}

bool VFormObjectRef::Matches(const VFormObject& object) const
{
    if (HasName()) {
        unsigned char name[32];
        FormObjectName(object.Description(), name);
        return name[0] != 0 && CompareNameOrRef(name, fName) == 0;
    }
    if (fPointer == nullptr)
        return false;
    return fPointer->SameTarget(VKQPointer::FromObject(&object));
}

bool VFormObject::MatchesReference(const VFormObjectRef& reference) const
{
    return reference.Matches(*this);
}

uint8_t ActiveObjectVariable(const FormObject& o, unsigned char name[32])
{
    unsigned char full[256] = {};
    ActiveVariableName(o, full);
    NormalizeInterprocessPrefix(full);   // the lozenge reads as "<>"
    const bool interprocess = full[0] >= 2 && full[1] == '<' && full[2] == '>';
    const size_t skip = interprocess ? 2 : 0;
    const size_t length = std::min<size_t>(full[0] - std::min<size_t>(full[0], skip), 31);
    name[0] = uint8_t(length);
    std::memcpy(name + 1, full + 1 + skip, length);
    if (length == 0)
        return 0;
    return interprocess ? 2 : 1;
}

void FormObjectName(const FormObject* description, unsigned char out[32])
{
    out[0] = 0;
    if (description == nullptr)
        return;
    if (description->name[0] != 0) {
        CopyName(out, description->name);
        return;
    }
    ActiveVariableName(*description, out);
}
