// Where a grid column takes its cell values: VGridData, the abstract
// source (a row count and row operations), and VGridVarData, the only kind,
// a one-dimensional language array named by scope and name and reached
// through the grid's variable delegate (GridVariables.h). The grid view's
// own row arrays (selection, row styles and colours) are VGridVarData too.
#pragma once

#include "forms/grid/GridBytes.h"
#include "forms/grid/GridVariables.h"
#include "framework/core/VObject.h"

constexpr int32_t kGridDataChunk = FourCC("GVDT");

// The longest variable name.
constexpr size_t kGridVariableNameCapacity = 31;

class VGridData : public VObject {
public:
    virtual bool IsVariableSource() const { return false; }
    virtual bool GetCellValue(int32_t row, GridCellValue* value) const = 0;
    virtual bool SetCellValue(int32_t row, const GridCellValue& value) = 0;
    virtual bool InsertRows(int32_t at, int32_t count) = 0;
    virtual bool DeleteRows(int32_t at, int32_t count) = 0;
    virtual int32_t GetRowCount() const { return fRowCount; }
    // The value kind of the elements, which the cell drawing and the cell
    // editors go by; it names the types a value-cell type would, so no
    // second answer in value-cell types is kept.
    virtual int32_t GetValueKind() const = 0;
    // Reads the row count again; true when it changed. A new change stamp
    // with the same count answers false: the rows stay laid out, and every
    // drawing reads the values anew.
    virtual bool Refresh() = 0;
    virtual void SetCurrentRow(int32_t, bool) {}
    virtual int32_t GetCurrentRow() const { return -1; }
    virtual int32_t WriteChunk(GridChunkOutput& out) const = 0;
    virtual int32_t ReadChunk(const std::vector<uint8_t>& data, bool otherOrder) = 0;
    virtual VGridData* Clone() const = 0;

protected:
    int32_t fRowCount = 0;
    int32_t fStamp = -1;
};

class VGridVarData : public VGridData {
public:
    VGridVarData() = default;
    // The name's scope prefix decides the scope when scope is 10.
    VGridVarData(const std::u16string& name, uint8_t scope) { SetVariableName(name, scope); }
    VGridVarData(const VGridVarData& other);
    VGridVarData& operator=(const VGridVarData&) = delete;

    void SetVariableName(const std::u16string& name, uint8_t scope);
    // The name, with "<>" before it for an interprocess variable.
    std::u16string GetVariableName() const { return VariableNameWithPrefix(fVariable); }
    const GridVariableName& Variable() const { return fVariable; }
    uint8_t Scope() const { return fVariable.scope; }
    uint8_t DeclaredType() const { return fDeclaredType; }
    void SetDeclaredType(uint8_t type) { fDeclaredType = type; }
    // Makes an undefined variable an empty array of the declared type.
    void PrepareVariable();

    bool IsVariableSource() const override { return true; }
    bool GetCellValue(int32_t row, GridCellValue* value) const override;
    bool SetCellValue(int32_t row, const GridCellValue& value) override;
    bool InsertRows(int32_t at, int32_t count) override;
    bool DeleteRows(int32_t at, int32_t count) override;
    int32_t GetValueKind() const override;
    bool Refresh() override;
    void SetCurrentRow(int32_t row, bool refresh) override;
    int32_t GetCurrentRow() const override;
    VGridData* Clone() const override { return new VGridVarData(*this); }

    // The array's kind (kGridUndefined when it cannot be read) and count.
    uint8_t GetArrayKind() const;
    int32_t GetElementCount() const;
    bool IsDefined() const { return GetArrayKind() != kGridUndefined; }
    // Resizing also changes the array's kind when asked (the variable
    // delegate's ResizeArray), so no separate kind change is kept.
    bool Resize(int32_t count);
    bool GetBoolElement(int32_t index) const;
    bool SetBoolElement(int32_t index, bool on);
    int32_t GetLongElement(int32_t index) const;
    bool SetLongElement(int32_t index, int32_t value);

    [[nodiscard]] int16_t ReadFromStream(VStream& stream, int32_t tag) override;
    [[nodiscard]] int16_t WriteToStream(VStream& stream, int32_t tag) const override;
    int32_t WriteChunk(GridChunkOutput& out) const override;
    int32_t ReadChunk(const std::vector<uint8_t>& data, bool otherOrder) override;

    bool IsEqual(const VGridVarData& other) const
    {
        return fVariable.scope == other.fVariable.scope && fVariable.name == other.fVariable.name
            && fDeclaredType == other.fDeclaredType;
    }

private:
    GridVariableName fVariable;
    uint8_t fDeclaredType = 1;
};

// The array kind a declared type makes: 0 and 2 text, 1 string, 3 real,
// 4 date, 5 long (times), 6 picture, 7 boolean; kGridUndefined above 7.
uint8_t ArrayKindOfDeclaredType(uint8_t declaredType);
