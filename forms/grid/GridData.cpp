/*
 * Ties a grid column to an array variable: cell values, row changes and the current row go
 * straight to GridVariables() under the bound name and scope. The row count and the change stamp
 * are held here and brought up to date by Refresh. The declared type decides which array
 * PrepareVariable makes and whether long integers pass as times. Stream and chunk store just the
 * name, scope and declared type, so after a read the row count has to come from Refresh.
 */
#include "forms/grid/GridData.h"

#include "framework/core/VStream.h"
#include "framework/files/IffChunks.h"

VGridVarData::VGridVarData(const VGridVarData& other)
    : VGridData()
    , fVariable(other.fVariable)
    , fDeclaredType(other.fDeclaredType)
{
    fRowCount = other.fRowCount;
}

void VGridVarData::SetVariableName(const std::u16string& name, uint8_t scope)
{
    // The first cut leaves room for a two-character prefix, which would otherwise cost a
    // full-length name its last characters. The second cut holds names without a prefix to the
    // capacity.
    fVariable = StripVariablePrefix(CutGridText(name, kGridVariableNameCapacity + 2), scope);
    fVariable.name = CutGridText(fVariable.name, kGridVariableNameCapacity);
}

uint8_t ArrayKindOfDeclaredType(uint8_t declaredType)
{
    switch (declaredType) {
    case 0:
    case 2:
        return kGridArrayText;
    case 1:
        return kGridArrayString;
    case 3:
        return kGridArrayReal;
    case 4:
        return kGridArrayDate;
    case 5:
        return kGridArrayLong;
    case 6:
        return kGridArrayPicture;
    case 7:
        return kGridArrayBoolean;
    default:
        return kGridUndefined;
    }
}

void VGridVarData::PrepareVariable()
{
    if (!fVariable.IsBound())
        return;
    GridArrayInfo info;
    GridVariables().GetArrayInfo(fVariable, &info);
    // An array that already exists is kept even when its kind differs from the declared type, so
    // its elements are not lost.
    if (info.kind != kGridUndefined)
        return;
    uint8_t kind = ArrayKindOfDeclaredType(fDeclaredType);
    if (kind != kGridUndefined)
        GridVariables().CreateArray(fVariable, kind);
}

uint8_t VGridVarData::GetArrayKind() const
{
    GridArrayInfo info;
    if (!fVariable.IsBound() || !GridVariables().GetArrayInfo(fVariable, &info))
        return kGridUndefined;
    return info.kind;
}

int32_t VGridVarData::GetElementCount() const
{
    GridArrayInfo info;
    if (!fVariable.IsBound() || !GridVariables().GetArrayInfo(fVariable, &info) || !IsGridArrayKind(info.kind))
        return 0;
    return info.count;
}

// The value is cleared first, so a caller that gets false holds a default value and not the last
// cell's.
bool VGridVarData::GetCellValue(int32_t row, GridCellValue* value) const
{
    *value = GridCellValue();
    if (!fVariable.IsBound() || row < 0)
        return false;
    if (!GridVariables().GetElement(fVariable, row, value))
        return false;
    // Long integers declared as times show as times.
    if (value->kind == 3 && fDeclaredType == 5)
        value->kind = 6;
    return true;
}

bool VGridVarData::SetCellValue(int32_t row, const GridCellValue& value)
{
    if (!fVariable.IsBound() || row < 0)
        return false;
    return GridVariables().SetElement(fVariable, row, value);
}

bool VGridVarData::InsertRows(int32_t at, int32_t count)
{
    if (!IsGridArrayKind(GetArrayKind()))
        return false;
    // A pending error, a negative position or a count below 1 gives true with nothing inserted, so
    // true alone does not prove new rows.
    if (GridVariables().ErrorPending() || at < 0 || count <= 0)
        return true;
    return GridVariables().InsertElements(fVariable, at, count);
}

bool VGridVarData::DeleteRows(int32_t at, int32_t count)
{
    if (!IsGridArrayKind(GetArrayKind()))
        return false;
    if (GridVariables().ErrorPending() || at < 0 || count <= 0)
        return true;
    return GridVariables().DeleteElements(fVariable, at, count);
}

// The results are the kind numbers of GridCellValue. A long array declared as type 5 gives 6, as
// GetCellValue does for its cells, and the two must stay in step.
int32_t VGridVarData::GetValueKind() const
{
    switch (GetArrayKind()) {
    case kGridArrayReal:
        return 5;
    case kGridArrayInteger:
        return 2;
    case kGridArrayLong:
        return fDeclaredType == 5 ? 6 : 3;
    case kGridArrayDate:
        return 7;
    case kGridArrayText:
    case kGridArrayString:
        return 8;
    case kGridArrayPicture:
        return 10;
    case kGridArrayBoolean:
        return 1;
    default:
        return 0;
    }
}

bool VGridVarData::Refresh()
{
    GridArrayInfo info;
    if (!fVariable.IsBound() || !GridVariables().GetArrayInfo(fVariable, &info))
        info = GridArrayInfo();
    // A stamp of -1 cannot prove that nothing changed, so the count is taken again and true
    // returned each time. With other stamps true means a new row count: going from stamp 7 to 8
    // with 10 rows before and after gives false.
    if (info.stamp == fStamp && info.stamp != -1)
        return false;
    fStamp = info.stamp;
    int32_t count = IsGridArrayKind(info.kind) ? info.count : 0;
    bool changed = count != fRowCount;
    fRowCount = count;
    return changed || info.stamp == -1;
}

void VGridVarData::SetCurrentRow(int32_t row, bool refresh)
{
    // Row 0 is accepted as well as 1 to the element count; other rows are ignored, but a wanted
    // refresh still runs.
    if (row >= 0 && row <= GetElementCount())
        GridVariables().SetCurrentElement(fVariable, row);
    if (refresh)
        Refresh();
}

int32_t VGridVarData::GetCurrentRow() const
{
    GridArrayInfo info;
    if (!fVariable.IsBound() || !GridVariables().GetArrayInfo(fVariable, &info))
        return -1;
    return info.current;
}

bool VGridVarData::Resize(int32_t count)
{
    if (!fVariable.IsBound() || count < 0)
        return false;
    return GridVariables().ResizeArray(fVariable, GetArrayKind(), count);
}

bool VGridVarData::GetBoolElement(int32_t index) const
{
    GridCellValue v;
    if (GetArrayKind() != kGridArrayBoolean || !GridVariables().GetElement(fVariable, index, &v))
        return false;
    return v.boolean;
}

bool VGridVarData::SetBoolElement(int32_t index, bool on)
{
    if (GetArrayKind() != kGridArrayBoolean)
        return false;
    GridCellValue v;
    v.kind = 1;
    v.boolean = on;
    return GridVariables().SetElement(fVariable, index, v);
}

int32_t VGridVarData::GetLongElement(int32_t index) const
{
    GridCellValue v;
    // The 0 stands for a failed read as well as for a stored 0, and an array of another kind
    // counts as failed.
    if (GetArrayKind() != kGridArrayLong || !GridVariables().GetElement(fVariable, index, &v))
        return 0;
    return int32_t(v.number);
}

bool VGridVarData::SetLongElement(int32_t index, int32_t value)
{
    if (GetArrayKind() != kGridArrayLong)
        return false;
    GridCellValue v;
    v.kind = 3;
    v.number = value;
    return GridVariables().SetElement(fVariable, index, v);
}

int16_t VGridVarData::WriteToStream(VStream& stream, int32_t) const
{
    stream.PutLong(kGridDataChunk);
    PutGridString(stream, fVariable.name);
    stream.PutByte(fVariable.scope);
    return stream.PutByte(fDeclaredType);
}

int16_t VGridVarData::ReadFromStream(VStream& stream, int32_t)
{
    int32_t tag = 0;
    int16_t err = stream.GetLong(&tag);
    if (err != 0)
        return err;
    if (tag != kGridDataChunk)
        return kGridErrBadData;
    std::u16string name;
    err = GetGridString(stream, &name, kGridVariableNameCapacity);
    uint8_t scope = 0;
    uint8_t type = 0;
    stream.GetUByte(&scope);
    err = stream.GetUByte(&type);
    if (err != 0)
        return err;
    // The members are assigned only here, so each error returned above leaves the old binding
    // whole.
    fVariable.name = name;
    fVariable.scope = scope;
    fDeclaredType = type;
    return 0;
}

int32_t VGridVarData::WriteChunk(GridChunkOutput& out) const
{
    GridChunkData d(out.ReversesNumbers());
    d.Text(fVariable.name);
    d.Byte(fVariable.scope);
    d.Byte(fDeclaredType);
    return out.PutChunk(kGridDataChunk, d.Data());
}

int32_t VGridVarData::ReadChunk(const std::vector<uint8_t>& data, bool otherOrder)
{
    GridChunkCursor c(data, otherOrder);
    std::u16string name;
    uint8_t scope = 0;
    if (!c.Text(&name, kGridVariableNameCapacity) || !c.Byte(&scope))
        return kIffShortChunk;
    fVariable.name = name;
    // Only process and interprocess variables are bound by a stored grid.
    fVariable.scope = scope == 1 || scope == 2 ? scope : 1;
    uint8_t type = 0;
    // A chunk that ends after the scope is still accepted and keeps the present declared type. A
    // type above 7 becomes 0, which makes a text array.
    if (c.Byte(&type))
        fDeclaredType = type > 7 ? 0 : type;
    return kIffOkay;
}
