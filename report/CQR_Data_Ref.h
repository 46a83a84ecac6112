// Where a report column takes its values: a field (or a subtable's field)
// of a table, a variable by name, or a formula kept as tokenized code. The
// values come from the engine bridge (fields, variables and evaluation);
// each new value belongs to the caller. A formula's name ("C" and its
// number) is also the process variable that receives each value it gives.
// Layer: the quick report.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <string>

class ReportChunkWriter;
class ReportChunkReader;
class VValueSingle;

// The type answered when it cannot be told.
constexpr int16_t kRefTypeUnknown = 5;
constexpr int16_t kReportErrBadSource = -7;

class CQR_Data_Ref {
public:
    virtual ~CQR_Data_Ref() = default;

    virtual std::string GetDefaultTitle() const { return {}; }
    virtual std::string GetText(int16_t table, bool names) const = 0;
    virtual VValueSingle* GetValue() = 0;
    virtual void AddSortCriterion(int16_t table, bool ascending) = 0;
    virtual int16_t GetValueType() = 0;
    virtual int32_t Write(ReportChunkWriter& writer) const = 0;
    virtual int32_t Read(ReportChunkReader& reader) = 0;
    virtual int16_t GetTable() const { return 0; }
    bool IsTextualType();
    virtual bool IsOtherTable(int16_t /*table*/) const { return false; }
    bool IsSortable();
    virtual int16_t GetFormulaNumber() const { return 0; }
    virtual void SetFormulaNumber(int16_t /*number*/) {}
    virtual int32_t GetSubrecordCount() const { return 1; }
    virtual VValueSingle* GetSubrecordValue(int32_t /*index*/) const { return nullptr; }
    virtual bool HasSubrecords() const { return false; }
};

class CQR_Data_Field_Ref : public CQR_Data_Ref {
public:
    CQR_Data_Field_Ref(int16_t table = -1, int16_t field = -1, int16_t subfield = 0)
        : fTable(table), fField(field), fSubfield(subfield)
    {
    }
    std::string GetDefaultTitle() const override;
    std::string GetText(int16_t table, bool names) const override;
    VValueSingle* GetValue() override;
    void AddSortCriterion(int16_t table, bool ascending) override;
    int16_t GetValueType() override;
    int32_t Write(ReportChunkWriter& writer) const override;
    int32_t Read(ReportChunkReader& reader) override;
    int16_t GetTable() const override { return fTable; }
    bool IsOtherTable(int16_t table) const override { return fTable != table; }
    int32_t GetSubrecordCount() const override;
    VValueSingle* GetSubrecordValue(int32_t index) const override;
    bool HasSubrecords() const override { return fSubfield != 0; }
    int16_t Field() const { return fField; }
    int16_t Subfield() const { return fSubfield; }

private:
    int16_t fTable;
    int16_t fField;
    int16_t fSubfield;
};

class CQR_Data_Var_Ref : public CQR_Data_Ref {
public:
    explicit CQR_Data_Var_Ref(const std::string& name = {}) : fName(name.substr(0, 63)) {}
    std::string GetText(int16_t, bool) const override { return fName; }
    VValueSingle* GetValue() override;
    void AddSortCriterion(int16_t, bool) override {}
    int16_t GetValueType() override { return kRefTypeUnknown; }
    int32_t Write(ReportChunkWriter& writer) const override;
    int32_t Read(ReportChunkReader& reader) override;

private:
    std::string fName;
};

class CQR_Data_Formula_Ref : public CQR_Data_Ref {
public:
    // Takes a copy of the code (null: an empty reference for reading).
    CQR_Data_Formula_Ref(Handle code = nullptr, int16_t number = -1);
    ~CQR_Data_Formula_Ref() override;
    CQR_Data_Formula_Ref(const CQR_Data_Formula_Ref&) = delete;
    CQR_Data_Formula_Ref& operator=(const CQR_Data_Formula_Ref&) = delete;

    std::string GetText(int16_t table, bool names) const override;
    VValueSingle* GetValue() override;
    void AddSortCriterion(int16_t table, bool ascending) override;
    int16_t GetValueType() override;
    int32_t Write(ReportChunkWriter& writer) const override;
    int32_t Read(ReportChunkReader& reader) override;
    bool IsOtherTable(int16_t) const override { return true; }
    int16_t GetFormulaNumber() const override { return fNumber; }
    void SetFormulaNumber(int16_t number) override;
    const std::string& Name() const { return fName; }
    // The formula's text as it was given (kept beside the code for showing).
    void SetSourceText(const std::string& text) { fSourceText = text; }

private:
    // Evaluates the code once; null when the evaluation fails.
    VValueSingle* Evaluate();

    Handle fCode = nullptr;
    std::string fName;
    int16_t fNumber = -1;
    uint8_t fCachedType = 127;
    std::string fSourceText;
};

// The source a column gets from a text: a lone field reference of the
// report's table (or another's) gives a field source, a variable name a
// variable source, anything else that the engine tokenizes a formula,
// numbered number (or the document's next when 0 or below; *highest is
// raised then). Null when the text makes no source.
CQR_Data_Ref* MakeReference(const std::string& text, int16_t table, int16_t number, int16_t* highest);
