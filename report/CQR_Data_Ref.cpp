/*
 * Gives report columns their values from a field, a subtable's field, a variable or a formula,
 * through the engine, and saves and loads those sources as chunks. MakeReference turns a text into
 * a field source or a compiled formula, and SingleOf cuts engine answers down to one single value,
 * which the caller owns. A formula learns its type by being evaluated, so asking for its type can
 * run its code and set its variable. Each Read takes its items in the order the matching Write put
 * them, and the two must change together.
 */
#include "report/CQR_Data_Ref.h"

#include "report/ReportChunks.h"
#include "report/ReportText.h"

#include "language/runtime/CodeBlock.h"
#include "language/runtime/CodeStructureHooks.h"
#include "db/engine/VEngine.h"
#include "db/engine/VEngineValues.h"
#include "db/engine/VEngineWrappers.h"
#include "db/OrderBy.h"

#include "framework/core/HostParamBlock.h"
#include "framework/core/VMacText.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

constexpr int16_t kFieldTypeSubtable = 7;

// The engine's answer as a single value, or null. A picture is a single
// value of its own kind (the framework's pictures are not typed values).
VValueSingle* SingleOf(VValue* value)
{
    if (value != nullptr
        && (value->IsArray() || (!value->IsTypedValue() && value->GetValueKind() != kValuePicture))) {
        // The value came with ownership, so one that is refused is freed here.
        delete value;
        return nullptr;
    }
    return static_cast<VValueSingle*>(value);
}

// Each number is checked against the structure before it is used for the next lookup, and one that
// does not fit gives kRefTypeUnknown. Subfield 0 means the field itself; any other number needs a
// field of the subtable type.
int16_t FieldTypeOf(int16_t table, int16_t field, int16_t subfield)
{
    if (table < 1 || table > StructureTableCount())
        return kRefTypeUnknown;
    Handle definition = StructureTableDefinition(table);
    if (definition == nullptr || field < 1 || field > StructureFieldCount(definition))
        return kRefTypeUnknown;
    const int16_t type = StructureFieldType(definition, field);
    if (subfield == 0)
        return type;
    if (type != kFieldTypeSubtable)
        return kRefTypeUnknown;
    Handle subtable = StructureSubtableDefinition(definition, field);
    if (subtable == nullptr || subfield < 1 || subfield > StructureFieldCount(subtable))
        return kRefTypeUnknown;
    return StructureFieldType(subtable, subfield);
}

// The subtable field's name as the structure keeps it.
std::string SubfieldName(int16_t table, int16_t field, int16_t subfield)
{
    Handle definition = StructureTableDefinition(table);
    Handle subtable = definition != nullptr ? StructureSubtableDefinition(definition, field) : nullptr;
    if (subtable == nullptr || subfield < 1 || subfield > StructureFieldCount(subtable))
        return {};
    return std::to_string(subfield);
}

VMacText MacString(const std::string& mac)
{
    VMacText text;
    text.FromChars(mac.data(), 0, int32_t(mac.size()), kCharSetMacRoman);
    return text;
}

} // namespace

bool CQR_Data_Ref::IsTextualType()
{
    // For a formula this may evaluate it. kRefTypeUnknown, 5, is in neither this list nor the one
    // of IsSortable, so a variable is neither textual nor sortable.
    const int16_t t = GetValueType();
    return t == 0 || t == 1 || t == 2 || t == 8 || t == 9 || (t >= 14 && t <= 16) || t == 18 || t == 21
        || (t >= 24 && t <= 29);
}

bool CQR_Data_Ref::IsSortable()
{
    const int16_t t = GetValueType();
    return t == 0 || t == 1 || t == 4 || t == 6 || t == 8 || t == 9 || t == 11 || (t >= 14 && t <= 18) || t == 21
        || t == 22 || (t >= 24 && t <= 29) || t == 32;
}

// --- field ---

std::string CQR_Data_Field_Ref::GetText(int16_t, bool) const
{
    if (gEngine == nullptr || fTable < 1 || fTable > StructureTableCount())
        return {};
    VMacText text;
    gEngine->GetFieldReferenceText(text, fTable, fField, /*virtualNumbers=*/false);
    std::string out = MacBytesOf(text);
    if (fSubfield != 0)
        out += "'" + SubfieldName(fTable, fField, fSubfield);
    return out;
}

std::string CQR_Data_Field_Ref::GetDefaultTitle() const
{
    if (gEngine == nullptr || fTable < 1 || fTable > StructureTableCount())
        return {};
    VMacText name;
    gEngine->GetFieldName(name, fTable, fField, /*virtualNumbers=*/false);
    return MacBytesOf(name);
}

VValueSingle* CQR_Data_Field_Ref::GetValue()
{
    // A subtable's field has no single value to give here; its values come one by one from
    // GetSubrecordValue.
    if (fSubfield != 0 || gEngine == nullptr)
        return nullptr;
    return SingleOf(gEngine->GetFieldValue(fTable, fField, /*virtualNumbers=*/false));
}

void CQR_Data_Field_Ref::AddSortCriterion(int16_t table, bool ascending)
{
    // The call below names the field's table as 0 when it is the sorted one: sorting table 3 by
    // one of its own fields passes 0, by a field of table 5 passes 5.
    if (!IsSortable() || fSubfield != 0)
        return;
    ::AddSortCriterion(table, /*isField=*/true, ascending ? kSortAscending : kSortDescending, fField,
        fTable == table ? int16_t(0) : fTable, nullptr);
}

int16_t CQR_Data_Field_Ref::GetValueType()
{
    return FieldTypeOf(fTable, fField, fSubfield);
}

int32_t CQR_Data_Field_Ref::Write(ReportChunkWriter& writer) const
{
    writer.BeginChunk(ChunkId("Fild"));
    // Widening by way of int32_t keeps the sign: -1 is written as 0xFFFFFFFF, and the cast to
    // int16_t in Read makes it -1 again.
    writer.WriteLong(uint32_t(int32_t(fTable)));
    writer.WriteLong(uint32_t(int32_t(fField)));
    writer.WriteLong(uint32_t(int32_t(fSubfield)));
    writer.EndChunk();
    return 0;
}

int32_t CQR_Data_Field_Ref::Read(ReportChunkReader& reader)
{
    uint32_t values[3] = {};
    for (uint32_t& v : values)
        if (int32_t error = reader.ReadLong(&v); error != 0)
            return error;
    // All three numbers are read before a member changes, so a failed read leaves the reference as
    // it was. A refusal further down comes after the change.
    fTable = int16_t(values[0]);
    fField = int16_t(values[1]);
    fSubfield = int16_t(values[2]);
    if (fTable < 1 || fTable > StructureTableCount())
        return kReportErrBadSource;
    Handle definition = StructureTableDefinition(fTable);
    if (definition == nullptr || fField < 0 || fField > StructureFieldCount(definition))
        return kReportErrBadSource;
    return 0;
}

int32_t CQR_Data_Field_Ref::GetSubrecordCount() const
{
    if (fSubfield == 0 || gEngine == nullptr)
        return 1;
    return gEngine->CountSubrecords(fTable, fField);
}

VValueSingle* CQR_Data_Field_Ref::GetSubrecordValue(int32_t index) const
{
    if (fSubfield == 0 || gEngine == nullptr)
        return nullptr;
    return SingleOf(gEngine->GetSubfieldValue(fTable, fField, fSubfield, index, /*virtualNumbers=*/false));
}

// --- variable ---

VValueSingle* CQR_Data_Var_Ref::GetValue()
{
    if (gEngine == nullptr || fName.empty())
        return nullptr;
    return SingleOf(gEngine->EvaluateExpression(MacString(fName)));
}

int32_t CQR_Data_Var_Ref::Write(ReportChunkWriter& writer) const
{
    writer.BeginChunk(ChunkId("Var "));
    writer.WriteString(fName);
    writer.EndChunk();
    return 0;
}

int32_t CQR_Data_Var_Ref::Read(ReportChunkReader& reader)
{
    std::string name;
    const int32_t error = reader.ReadString(&name);
    if (error == 0)
        fName = name.substr(0, 63);
    return error;
}

// --- formula ---

CQR_Data_Formula_Ref::CQR_Data_Formula_Ref(Handle code, int16_t number)
{
    if (code != nullptr) {
        fCode = code;
        // TbHandToHand puts a copy in place of the handle it is given. When it fails, fCode may
        // still hold the caller's handle and must be cleared, or the destructor would free it.
        if (TbHandToHand(&fCode) != 0)
            fCode = nullptr;
    }
    if (number > 0)
        SetFormulaNumber(number);
}

CQR_Data_Formula_Ref::~CQR_Data_Formula_Ref()
{
    if (fCode != nullptr)
        TbDisposeHandle(fCode);
}

void CQR_Data_Formula_Ref::SetFormulaNumber(int16_t number)
{
    fNumber = number;
    fName = "C" + std::to_string(number);
}

std::string CQR_Data_Formula_Ref::GetText(int16_t, bool names) const
{
    if (names || fSourceText.empty())
        return fName;
    return fSourceText;
}

VValueSingle* CQR_Data_Formula_Ref::Evaluate()
{
    if (fCode == nullptr || gEngine == nullptr)
        return nullptr;
    // The record starts zeroed and marked undefined, and the evaluation reaches it through its
    // address in the block, so it must outlive the call.
    HostVariable record;
    std::memset(&record, 0, sizeof record);
    SetHostVariableKind(&record, kVarUndefined);
    HostParamBlock block = NewClearedHostBlock();
    block.pointer = fCode;
    // The result record's address travels in dataHandle's slot.
    block.dataHandle = reinterpret_cast<Handle>(&record);
    CallHostEntry(kSelEvaluateFormula, block);
    if (block.error != 0)
        return nullptr;
    // The value is made before the record's cell is released, since it is built from that cell.
    VValueSingle* value = SingleOf(VEngine::ValueFromCell(&record, /*keep=*/true, /*picturesAsMetafile=*/false));
    (void)gEngine->ReleaseValueCell(&record);   // a refused release was cleared there
    if (value != nullptr && !fName.empty())
        (void)gEngine->SetVariable(*value, MacString(fName), 0, /*replace=*/true);   // the formula's name keeps its value
    return value;
}

VValueSingle* CQR_Data_Formula_Ref::GetValue()
{
    return Evaluate();
}

int16_t CQR_Data_Formula_Ref::GetValueType()
{
    // 127 marks a type not learned yet. The first call evaluates the formula and keeps the answer;
    // a failed evaluation keeps nothing, so the next call tries again, whereas a value of a kind
    // not listed is kept as unknown.
    if (fCachedType == 127) {
        VValueSingle* value = Evaluate();
        if (value == nullptr)
            return kRefTypeUnknown;
        // The value kinds answered by the engine, as the value types of
        // fields: texts 2, reals 1, longs 9, times 11, dates 4, booleans 6.
        switch (value->GetValueKind()) {
        case kValueString: fCachedType = 2; break;
        case kValueReal: fCachedType = 1; break;
        case kValueWord: fCachedType = 8; break;
        case kValueLong: fCachedType = 9; break;
        case kValueTime: fCachedType = 11; break;
        case kValueDate: fCachedType = 4; break;
        case kValueBoolean: fCachedType = 6; break;
        case kValuePicture: fCachedType = 3; break;
        default: fCachedType = uint8_t(kRefTypeUnknown); break;
        }
        delete value;
    }
    return fCachedType;
}

void CQR_Data_Formula_Ref::AddSortCriterion(int16_t table, bool ascending)
{
    // A formula that gives a text has type 2, which IsSortable refuses, so that type is let
    // through here.
    if (fCode == nullptr || (!IsSortable() && GetValueType() != 2))
        return;
    Handle copy = fCode;
    if (TbHandToHand(&copy) != 0)
        return;
    ::AddSortCriterion(table, /*isField=*/false, ascending ? kSortAscending : kSortDescending, 0, 0, copy);
}

int32_t CQR_Data_Formula_Ref::Write(ReportChunkWriter& writer) const
{
    writer.BeginChunk(ChunkId("Frml"));
    // The length goes first, as Read needs it to know how many bytes of code follow; 0 stands for
    // no code, which Read refuses. The source text is not written, so a new reference read from a
    // file shows its name instead.
    const int32_t size = fCode != nullptr ? TbGetHandleSize(fCode) : 0;
    writer.WriteLong(uint32_t(size));
    if (size > 0)
        writer.WriteRaw(reinterpret_cast<const uint8_t*>(*fCode), size_t(size));
    writer.WriteWord(uint16_t(fNumber));
    writer.EndChunk();
    return 0;
}

int32_t CQR_Data_Formula_Ref::Read(ReportChunkReader& reader)
{
    uint32_t length = 0;
    int32_t error = reader.ReadLong(&length);
    if (error != 0)
        return error;
    std::vector<uint8_t> code;
    if ((error = reader.ReadRaw(&code, length)) != 0)
        return error;
    // Code from a machine of the other order would need the code's own
    // byte-order description, which is not built: such a formula is
    // refused as code that does not validate.
    if (reader.OtherOrder() || code.empty())
        return kReportErrBadSource;
    Handle h = TbNewHandle(int32_t(code.size()));
    if (h == nullptr)
        return kReportErrBadSource;
    std::memcpy(*h, code.data(), code.size());
    // Code from a file runs only once it has checked out against the
    // structure, with the first table as the default one.
    Handle firstTable = StructureTableCount() >= 1 ? StructureTableDefinition(1) : nullptr;
    if (firstTable == nullptr || CheckCodeBlock(firstTable, h) != 0) {
        TbDisposeHandle(h);
        return kReportErrBadSource;
    }
    // The old code goes only now that the new has passed, so a refused chunk leaves the reference
    // unchanged.
    if (fCode != nullptr)
        TbDisposeHandle(fCode);
    fCode = h;
    uint16_t number = 0;
    // The number is optional: a chunk that ends after the code keeps the number the reference had.
    if (reader.Remaining() >= 2 && reader.ReadWord(&number) == 0)
        SetFormulaNumber(int16_t(number));
    // The kept type belonged to the old code; 127 makes the next GetValueType learn it anew.
    fCachedType = 127;
    return 0;
}

// --- making a reference ---

CQR_Data_Ref* MakeReference(const std::string& text, int16_t table, int16_t number, int16_t* highest)
{
    if (text.empty() || gEngine == nullptr)
        return nullptr;
    VMacText source = MacString(text);
    int16_t fieldTable = 0;
    int16_t field = 0;
    // Only a text that starts with a bracket is tried as a field. The engine's own spelling of
    // that field must then equal it byte for byte, or the text is compiled as a formula.
    if (text.front() == '[' && gEngine->FieldFromName(source, &fieldTable, &field, /*virtualNumbers=*/false)
        && field > 0) {
        // A lone field gives a field source only when the text is nothing
        // more than its reference.
        VMacText shown;
        gEngine->GetFieldReferenceText(shown, fieldTable, field, false);
        if (MacBytesOf(shown) == text)
            return new CQR_Data_Field_Ref(fieldTable == 0 ? table : fieldTable, field, 0);
    }
    Handle code = gEngine->CompileFormula(source, table);
    if (code == nullptr)
        return nullptr;
    // A given number is kept, so a changed formula goes on setting the same variable. Otherwise
    // the next one is taken: with *highest at 4 the formula becomes 5 and *highest 5. This comes
    // after the compile, so a text that fails uses up no number.
    if (number <= 0) {
        number = int16_t(*highest + 1);
        *highest = number;
    }
    auto* formula = new CQR_Data_Formula_Ref(code, number);
    TbDisposeHandle(code);
    formula->SetSourceText(text);
    (void)formula->GetValueType();   // learns its type at once
    return formula;
}
