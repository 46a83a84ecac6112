/*
 * Requests go to the host engine as cleared parameter blocks, whose error, pointer and handle
 * fields are read back after the call. Framework values become variable records on the way in and
 * are rebuilt from them on the way out; what the records hold is then freed here or handed back to
 * the host. One static runner pointer is shared by the processes of a task handshake, which wait
 * by giving turns to the host. Stored expressions are read in the order they are written, and a
 * byte-swapped tag switches the stream's order and has the tokens converted.
 */
#include "db/engine/VEngineTasks.h"

#include "db/engine/VEngine.h"
#include "db/engine/VEngineDelegate.h"
#include "db/engine/VEngineValues.h"
#include "db/engine/VEngineWrappers.h"
#include "framework/core/VStream.h"
#include "framework/core/VText.h"
#include "framework/core/VValue.h"
#include "platform/toolbox/TbMemory.h"

#include <cstdarg>
#include <cstring>
#include <vector>

namespace {

// The one runner in place, shared by the processes. The constructor waits for it to become null,
// and Signal uses it to see whether its runner still exists.
VEngineTaskRunner* sRunner = nullptr;

constexpr int32_t kMethodNameMax = 80;
// The old stored form keeps one format number for both uses: 100 to 199 is a date format, 200 to
// 298 a time format, each counted from its base.
constexpr int32_t kOldFormatDateBase = 100;
constexpr int32_t kOldFormatTimeBase = 200;

void GiveTurn()
{
    // Without the engine there is nobody to give a turn to, so the wait loops test gEngine as well
    // and end instead of spinning.
    if (gEngine != nullptr)
        gEngine->CallHostRepeated(-1);
}

// The bytes left to read: no count read from the stream may ask for more.
int64_t BytesLeft(VStream& stream)
{
    // A negative position counts as nothing left, so a positive size is then refused. The
    // subtraction is done in 64 bits.
    const int32_t position = stream.GetPos();
    return position < 0 ? 0 : int64_t(stream.GetSize()) - position;
}

uint32_t Swapped(uint32_t tag)
{
    // Reverses the four bytes: 0x12345678 becomes 0x78563412. Applying it twice gives the tag
    // back, which ReadFromStream uses to restore a swapped tag.
    return (tag >> 24) | ((tag >> 8) & 0xFF00) | ((tag << 8) & 0xFF0000) | (tag << 24);
}

} // namespace

// --- VEngineTaskRunner ---

VEngineTaskRunner::VEngineTaskRunner(VTask* task)
    : runnerTask(task)
{
    // Waits for the earlier runner's destructor to clear sRunner. No turn is given between the
    // last test and the store below, so two waiting starters do not both take the place.
    while (sRunner != nullptr && gEngine != nullptr)
        GiveTurn();
    sRunner = this;
}

VEngineTaskRunner::~VEngineTaskRunner()
{
    // Clearing the pointer releases a Signal still waiting on this runner and lets the next
    // constructor go on. The test keeps a runner that is not in place from removing another one.
    if (sRunner == this)
        sRunner = nullptr;
}

VEngineTaskRunner* VEngineTaskRunner::Current()
{
    return sRunner;
}

void VEngineTaskRunner::Signal()
{
    // The flag is set first, so that the starter finds it on its next turn. The loop compares
    // sRunner before it reads runnerSignal: the starter may have destroyed this object during the
    // turn, and then its members must not be touched.
    runnerSignal = true;
    while (sRunner == this && runnerSignal && gEngine != nullptr)
        GiveTurn();
}

void VEngineTaskRunner::WaitSignal()
{
    // A signal given before the wait began counts: the engine may run the
    // new process before NewProcess returns, and clearing it here would
    // leave both processes waiting for each other.
    while (!runnerSignal && gEngine != nullptr)
        GiveTurn();
    // Taking the signal is also the answer to the other process: the loop in Signal ends once the
    // flag is false.
    runnerSignal = false;
}

// --- VEngineCallback ---

VEngineCallback::VEngineCallback(const VString& name)
{
    SetName(name);
}

void VEngineCallback::SetName(const VString& name)
{
    methodName.FromString(name);
    // Zero marks the number as not looked up; the next Run asks the host for the new name.
    methodNumber = 0;
}

void VEngineCallback::CopyFrom(const VEngineCallback& other)
{
    // The number is copied along with the name, so a copy of a callback that has already run needs
    // no lookup of its own.
    methodName.FromString(other.methodName);
    methodNumber = other.methodNumber;
}

bool VEngineCallback::Run(const VValue* const* values, int32_t count, VValue** result)
{
    // Set before the early returns, so the caller sees null for an unknown method or a failed
    // allocation.
    if (result != nullptr)
        *result = nullptr;
    // An unknown name leaves the number at 0, so the lookup is repeated on the next call; a method
    // added in the meantime is then found.
    if (methodNumber == 0) {
        HostParamBlock lookup = NewClearedHostBlock();
        HostPutPString(lookup.name, methodName, kMethodNameMax);
        CallHostEntry(kSelFindMethod, lookup);
        methodNumber = lookup.error == 0 ? lookup.param1 : 0;
        if (methodNumber == 0)
            return false;
    }
    // One record more than there are values: record 0 takes the result and value i goes to record
    // i + 1. Two values make three records. The cleared memory gives a null value a zeroed record.
    Handle records = TbNewHandleClear((count + 1) * kHostVariableSize);
    if (records == nullptr)
        return false;
    // Locked because cells is a raw address into the block, and converting the values and running
    // the method may allocate memory and move unlocked blocks.
    TbLockHandle(records);
    auto* cells = reinterpret_cast<HostVariable*>(*records);
    SetHostVariableKind(&cells[0], kVarUndefined);
    for (int32_t i = 0; i < count; ++i) {
        if (values[i] != nullptr)
            VEngine::ValueToParameter(*values[i], &cells[i + 1]);
    }
    HostParamBlock block = NewClearedHostBlock();
    block.param1 = methodNumber;
    block.param2 = count;
    block.pointer = records;
    CallHostEntry(kSelRunMethod, block);
    // The value is built with keep set, so the record still holds its data afterwards and the loop
    // below frees it once, together with the parameters.
    if (result != nullptr && block.error == 0)
        *result = VEngine::VariableToValue(&cells[0], /*keep=*/true, /*picturesAsMetafile=*/true);
    // Runs after a refused call too, since the parameters' handles were made here. The bound is
    // count inclusive because of the result record.
    for (int32_t i = 0; i <= count; ++i)
        VEngine::ClearVariableRecord(&cells[i]);
    TbUnlockHandle(records);
    TbDisposeHandle(records);
    return block.error == 0;
}

bool VEngineCallback::Call(std::initializer_list<const VValue*> values)
{
    // A null in the list keeps its place as a parameter here, unlike in CallWith, where it ends
    // the list.
    return Run(values.begin(), int32_t(values.size()), nullptr);
}

VValue* VEngineCallback::CallForResult(std::initializer_list<const VValue*> values)
{
    // Stays null when the method is unknown or the host reports an error, so the return value of
    // Run is not needed.
    VValue* result = nullptr;
    Run(values.begin(), int32_t(values.size()), &result);
    return result;
}

namespace {

std::vector<const VValue*> CollectValues(const VValue* first, va_list arguments)
{
    std::vector<const VValue*> values;
    // The list has no count, so a null pointer must close it: without one va_arg reads past the
    // arguments. A null first argument means a call without parameters.
    for (const VValue* value = first; value != nullptr; value = va_arg(arguments, const VValue*))
        values.push_back(value);
    return values;
}

} // namespace

bool VEngineCallback::CallWith(const VValue* first, ...)
{
    va_list arguments;
    va_start(arguments, first);
    // The values are gathered into a vector because Run needs them as one contiguous array with a
    // count.
    std::vector<const VValue*> values = CollectValues(first, arguments);
    va_end(arguments);
    return Run(values.data(), int32_t(values.size()), nullptr);
}

VValue* VEngineCallback::CallForResultWith(const VValue* first, ...)
{
    va_list arguments;
    va_start(arguments, first);
    std::vector<const VValue*> values = CollectValues(first, arguments);
    va_end(arguments);
    VValue* result = nullptr;
    Run(values.data(), int32_t(values.size()), &result);
    return result;
}

// --- VEngineObject ---

VEngineObject::VEngineObject() = default;

VEngineObject::VEngineObject(const VString& formula)
{
    // The source text is ours and is freed after the call; the tokens come back in dataHandle and
    // belong to this object. On an error they stay null and the text stays empty.
    Handle text = VEngine::MakeTextHandle(formula, kCharSetMacRoman);
    if (text != nullptr) {
        HostParamBlock block = NewClearedHostBlock();
        block.pointer = text;
        CallHostEntry(kSelTokenizeFormula, block);
        TbDisposeHandle(text);
        if (block.error == 0)
            formulaTokens = block.dataHandle;
    }
    RefreshText();
}

VEngineObject::VEngineObject(int16_t table, int16_t field, bool virtualNumbers)
    : objTable(table)
    , objField(field)
{
    // Converts both numbers in place, so the members hold real numbers from here on; RefreshText
    // and Evaluate count on that.
    if (virtualNumbers && gEngine != nullptr)
        gEngine->VirtualToRealField(&objTable, &objField);
    RefreshText();
}

VEngineObject::VEngineObject(Handle tokens, bool convert)
    : formulaTokens(tokens)
{
    // The conversion is asked for on the handle itself, which stays the one this object owns and
    // disposes of.
    if (convert && tokens != nullptr) {
        HostParamBlock block = NewClearedHostBlock();
        block.pointer = tokens;
        CallHostEntry(kSelConvertTokens, block);
    }
    RefreshText();
}

VEngineObject::~VEngineObject()
{
    if (formulaTokens != nullptr)
        TbDisposeHandle(formulaTokens);
}

void VEngineObject::ClearAll()
{
    // Puts the object back to its newly made state, freeing the tokens. ReadFromStream calls it
    // first, so a read that fails early leaves an empty object and not the former expression.
    objTable = objField = 0;
    objText.ClearChars(false);
    if (formulaTokens != nullptr)
        TbDisposeHandle(formulaTokens);
    formulaTokens = nullptr;
    displayFormat.ClearChars(false);
    timeFormat = dateFormat = 0;
}

void VEngineObject::SetDisplayFormat(const VString& format)
{
    displayFormat.FromString(format);
}

void VEngineObject::RefreshText()
{
    objText.ClearChars(false);
    if (gEngine == nullptr)
        return;
    // A field reference goes before a formula when both are set, the same order as in Evaluate.
    // The numbers are converted in copies, since the members must stay real; if that fails, the
    // text stays empty.
    if (objTable > 0 && objField > 0) {
        int16_t table = objTable;
        int16_t field = objField;
        if (gEngine->RealToVirtualField(&table, &field))
            gEngine->GetFieldReferenceText(objText, table, field, /*virtualNumbers=*/true);
        return;
    }
    if (formulaTokens == nullptr)
        return;
    HostParamBlock block = NewClearedHostBlock();
    block.pointer = formulaTokens;
    CallHostEntry(kSelFormulaText, block);
    Handle text = block.dataHandle;
    if (block.error == 0 && text != nullptr) {
        // The handle's size is the text's length, as the text carries no terminator. The handle
        // comes from the host's answer and is freed here.
        objText.FromChars(*text, 0, TbGetHandleSize(text), kCharSetMacRoman);
        TbDisposeHandle(text);
    }
}

VValue* VEngineObject::Evaluate(bool keep)
{
    if (gEngine == nullptr)
        return nullptr;
    VValue* value = nullptr;
    if (objTable > 0 && objField > 0) {
        value = gEngine->GetFieldValue(objTable, objField, /*virtualNumbers=*/false);
    } else if (formulaTokens != nullptr) {
        HostVariable record;
        // Cleared and marked undefined, so the conversion below does not meet stray bytes as a
        // kind or a handle if the host writes nothing.
        std::memset(&record, 0, sizeof record);
        SetHostVariableKind(&record, kVarUndefined);
        HostParamBlock block = NewClearedHostBlock();
        block.pointer = formulaTokens;
        // The result record's address travels in dataHandle's slot.
        block.dataHandle = reinterpret_cast<Handle>(&record);
        CallHostEntry(kSelEvaluateFormula, block);
        if (block.error != 0)
            return nullptr;
        // The value is built before the record is released, because the release takes away the
        // data it is built from.
        value = VEngine::VariableToValue(&record, keep, /*picturesAsMetafile=*/true);
        (void)gEngine->ReleaseValueCell(&record);   // a refused release was cleared here
    }
    // Arrays and untyped values cannot take a display format and go back as they are; the cast
    // below depends on this test.
    if (value == nullptr || !value->IsTypedValue() || value->IsArray())
        return value;
    auto* single = static_cast<VValueSingle*>(value);
    const int32_t kind = value->GetValueKind();
    if (displayFormat.GetLength() == 0)
        return value;
    VText text;
    if (kind == kValueBoolean) {
        // A Boolean format has the form "true part;false part". With "Yes;No" the separator is at
        // 4: true keeps 3 characters from 1, "Yes", and false keeps 6 - 4 = 2 from 5, "No".
        // Without a separator the whole format stands for true and false gives an empty text.
        const int32_t separator = displayFormat.FindUniChar(';', 1, /*backwards=*/false);
        text.FromString(displayFormat);
        if (single->GetBoolean(-1)) {
            if (separator > 0)
                text.KeepRange(1, separator - 1);
        } else if (separator > 0) {
            text.KeepRange(separator + 1, displayFormat.GetLength() - separator);
        } else {
            text.ClearChars(false);
        }
    } else {
        single->GetText(text, &displayFormat, -1);
    }
    // The text is complete by now, so the raw value can go; the caller gets a text whatever the
    // value's kind was.
    delete value;
    return new VText(text);
}

int16_t VEngineObject::ReadFromStream(VStream& stream, int32_t tag)
{
    ClearAll();
    uint32_t objectTag = 0;
    if (stream.GetULong(&objectTag) != 0)
        return stream.GetError();
    bool switched = false;
    // A tag that reads backwards was written in the other byte order. The stream is switched at
    // once, so that the numbers after the tag come out right.
    if (objectTag == Swapped(kEngineObjectTag) || objectTag == Swapped(kEngineObjectOldTag)) {
        objectTag = Swapped(objectTag);
        int16_t streamOrder = 0;
        int16_t hostOrder = 0;
        stream.GetByteOrder(&streamOrder, &hostOrder);
        stream.SetByteOrder(streamOrder == 1 ? 2 : 1, hostOrder);
        switched = true;
    }
    if (objectTag != kEngineObjectTag && objectTag != kEngineObjectOldTag)
        return stream.GetError() != 0 ? stream.GetError() : kStreamErrUnsupported;
    int16_t table = 0;
    int16_t field = 0;
    (void)stream.GetWord(&table);   // A short stream sets its error, which is checked once the header is read.
    (void)stream.GetWord(&field);   // see the stream's error below
    objTable = table;
    objField = field;
    if (objectTag == kEngineObjectTag) {
        (void)stream.GetUByte(&dateFormat);   // see the stream's error below
        (void)stream.GetUByte(&timeFormat);   // see the stream's error below
    } else {
        // The old form has one word where the new one has two bytes. 105 gives date format 5 and
        // 203 gives time format 3; a number outside both ranges leaves both at 0.
        int16_t format = 0;
        (void)stream.GetWord(&format);   // see the stream's error below
        if (format >= kOldFormatDateBase && format < kOldFormatTimeBase)
            dateFormat = uint8_t(format - kOldFormatDateBase);
        else if (format >= kOldFormatTimeBase && format < kOldFormatTimeBase + 99)
            timeFormat = uint8_t(format - kOldFormatTimeBase);
    }
    // An empty stored format and one too long to keep (skipped) leave the
    // stream in step; any other refusal does not.
    const int16_t formatErr = displayFormat.ReadFromStream(stream, 0);
    if (formatErr != 0 && formatErr != kStringErrStoredEmpty && formatErr != kStringErrTooLong)
        return stream.GetError() != 0 ? stream.GetError() : kStreamErrEnd;
    int32_t size = 0;
    (void)stream.GetLong(&size);   // see the stream's error below
    // Checked before the allocation: a damaged size could otherwise ask for a huge handle or read
    // past the end.
    if (stream.GetError() == 0 && (size < 0 || size > BytesLeft(stream)))
        return kStreamErrEnd;
    if (stream.GetError() == 0 && size > 0) {
        Handle tokens = TbNewHandle(size);
        if (tokens == nullptr)
            return kStreamErrMemory;
        uint32_t count = uint32_t(size);
        // A short read counts as a failure even when the stream reports no error. The handle
        // becomes a member only after this, so it is freed here.
        if (stream.GetData(*tokens, &count) != 0 || count != uint32_t(size)) {
            TbDisposeHandle(tokens);
            return stream.GetError() != 0 ? stream.GetError() : kStreamErrEnd;
        }
        formulaTokens = tokens;
        // Tokens hold binary numbers that the stream cannot swap, as it reads them as plain bytes;
        // the host converts them.
        if (switched) {
            HostParamBlock block = NewClearedHostBlock();
            block.pointer = tokens;
            CallHostEntry(kSelConvertTokens, block);
        }
    }
    RefreshText();
    return stream.GetError();
}

int16_t VEngineObject::WriteToStream(VStream& stream, int32_t tag) const
{
    // The new tag is written even for an object read from the old form. Field order and widths
    // must match ReadFromStream.
    stream.PutLong(int32_t(kEngineObjectTag));
    stream.PutWord(objTable);
    stream.PutWord(objField);
    stream.PutByte(dateFormat);
    stream.PutByte(timeFormat);
    if (stream.GetError() == 0)
        (void)displayFormat.WriteToStream(stream, 0);   // the stream keeps the error for the caller
    const int32_t size = formulaTokens != nullptr ? TbGetHandleSize(formulaTokens) : 0;
    // A size is written even without tokens: the reader expects it and takes 0 as no formula.
    stream.PutLong(size);
    if (size > 0)
        stream.PutData(*formulaTokens, uint32_t(size));
    return stream.GetError();
}

int32_t VEngine::ReleaseValueCell(HostVariable* record) const
{
    if (record == nullptr)
        return 0;
    // The host is asked to free the data first. If it refuses, the record is cleared here, so the
    // data is not left behind.
    HostParamBlock release = NewClearedHostBlock();
    release.pointer = record;
    const int32_t answer = CallHostEntry(kSelReleaseFormulaResult, release);
    if (release.error != 0)
        ClearVariableRecord(record);
    return answer;
}

VValue* VEngine::ValueFromCell(HostVariable* record, bool keep, bool picturesAsMetafile)
{
    return VariableToValue(record, keep, picturesAsMetafile);
}

VValue* VEngine::EvaluateExpression(const VString& expression) const
{
    // An undefined, zeroed record can be released even when the host fails before writing to it.
    HostVariable record;
    std::memset(&record, 0, sizeof record);
    SetHostVariableKind(&record, kVarUndefined);
    Handle text = MakeTextHandle(expression, kCharSetMacRoman);
    if (text == nullptr)
        return nullptr;
    HostParamBlock block = NewClearedHostBlock();
    block.pointer = text;
    // The result record's address travels in dataHandle's slot.
    block.dataHandle = reinterpret_cast<Handle>(&record);
    CallHost(kSelEvaluateText, block);
    TbDisposeHandle(text);
    if (block.error != 0) {
        (void)ReleaseValueCell(&record);   // whatever the failed evaluation left goes
        return nullptr;
    }
    VValue* value = ValueFromCell(&record, /*keep=*/true, /*picturesAsMetafile=*/true);
    // Null is kept for a failed evaluation. One that worked but gave nothing to convert, such as
    // an empty blob, returns an empty value marked null instead.
    if (value == nullptr) {
        auto* empty = new VEmpty();
        empty->SetNull(true);
        value = empty;
    }
    (void)ReleaseValueCell(&record);   // a refused release was cleared here
    return value;
}

int32_t VEngine::EvaluateBracedFormula(VString& text, bool remove) const
{
    // Positions count from 1 and 0 means not found. The closing brace is looked for from the
    // opening one on, so an earlier one is ignored. Without a pair the answer is -1 and the text
    // is untouched.
    const int32_t open = text.FindUniChar('{', 1, /*backwards=*/false);
    const int32_t close = open > 0 ? text.FindUniChar('}', open, /*backwards=*/false) : 0;
    if (open == 0 || close == 0)
        return -1;
    VStr<255> formula;
    formula.FromString(text);
    // For "A{1+2}B" open is 2 and close is 6: 3 characters from 3 give "1+2", and the removal
    // below takes 5 from 2, leaving "AB".
    formula.KeepRange(open + 1, close - open - 1);
    int32_t result = 0;
    if (VValue* value = EvaluateExpression(formula)) {
        // An array result and a failed evaluation both count as 0; -1 as a sign is thus shared
        // with a formula whose value is -1.
        result = value->IsArray() ? 0 : static_cast<VValueSingle*>(value)->GetLong(-1);
        delete value;
    }
    // The braced part itself is taken out, wherever it stands.
    if (remove)
        text.Remove(open, close - open + 1);
    return result;
}

// --- VEngineReport ---

VEngineReport::~VEngineReport()
{
    if (reportHandle == nullptr)
        return;
    HostParamBlock block = NewClearedHostBlock();
    block.table = reportTable;
    block.pointer = reportHandle;
    CallHostEntry(kSelReportDispose, block);
}

bool VEngineReport::Create()
{
    HostParamBlock block = NewClearedHostBlock();
    block.table = reportTable;
    block.pointer = reportHandle;
    CallHostEntry(kSelReportCreate, block);
    // The host hands the report back in the same pointer field. A null answer keeps the former
    // handle and reports failure.
    if (block.pointer != nullptr)
        reportHandle = block.pointer;
    return block.pointer != nullptr;
}

void VEngineReport::SetColumn(int16_t table, int16_t field, uint8_t first, uint8_t second)
{
    // The first column makes the report when there is none yet, so Create need not have been
    // called.
    if (reportHandle == nullptr) {
        HostParamBlock create = NewClearedHostBlock();
        create.table = reportTable;
        CallHostEntry(kSelReportNew, create);
        reportHandle = create.pointer;
    }
    HostParamBlock block = NewClearedHostBlock();
    block.table = table;
    block.field = field;
    block.switch1 = first;
    block.switch2 = second;
    block.pointer = reportHandle;
    CallHostEntry(kSelReportColumn, block);
    // The handle is taken back after the call, since the host may answer with another one.
    reportHandle = block.pointer;
}

bool VEngineReport::GetText(VValueSingle& out)
{
    HostParamBlock block = NewClearedHostBlock();
    block.table = reportTable;
    block.pointer = reportHandle;
    CallHostEntry(kSelReportText, block);
    Handle text = block.dataHandle;
    if (block.error != 0 || text == nullptr)
        return false;
    VText value;
    value.FromChars(*text, 0, TbGetHandleSize(text), kCharSetMacRoman);
    out.FromVString(value);
    TbDisposeHandle(text);
    return true;
}

bool VEngineReport::Load(void* source, int32_t object)
{
    // The old report goes first and the member is cleared, so a failed load leaves no report
    // rather than a disposed one.
    if (reportHandle != nullptr) {
        HostParamBlock dispose = NewClearedHostBlock();
        dispose.table = reportTable;
        dispose.pointer = reportHandle;
        CallHostEntry(kSelReportDispose, dispose);
        reportHandle = nullptr;
    }
    HostParamBlock block = NewClearedHostBlock();
    block.table = reportTable;
    block.pointer = source;
    block.param1 = object;
    CallHostEntry(kSelReportLoad, block);
    reportHandle = block.error == 0 ? block.pointer : nullptr;
    return block.error == 0;
}

void VEngineReport::AreaCommand(void* dialog, uint32_t command, int32_t data, int32_t argument,
    const VString* title)
{
    HostParamBlock block = NewClearedHostBlock();
    block.pointer = reportHandle;
    block.dataHandle = static_cast<Handle>(dialog);
    // The command code tells the host how to read param3 and param4; the small methods below
    // differ in what they put there.
    block.param1 = int32_t(command);
    block.param3 = data;
    block.param4 = argument;
    if (title != nullptr)
        HostPutPString(block.name, *title, 255);
    CallHostEntry(kSelReportArea, block);
}

void VEngineReport::ShowArea(void* dialog, bool show)
{
    AreaCommand(dialog, show ? FourCC("SHOW") : FourCC("HIDE"), 0, 0, nullptr);
}

void VEngineReport::SetAreaState(void* dialog, int32_t data, int32_t state)
{
    // The state goes out as a single bit: 0 becomes 1, 3 becomes 8 and 4 becomes 16. Numbers
    // outside 0 to 4 are ignored.
    if (state < 0 || state > 4)
        return;
    AreaCommand(dialog, FourCC("STAT"), data, 1 << state, nullptr);
}

void VEngineReport::SetAreaTitle(int32_t area, int32_t part, const VString& title)
{
    AreaCommand(nullptr, FourCC("TITL"), area, part, &title);
}

void VEngineReport::SetAreaReport(void* dialog, bool flag)
{
    AreaCommand(dialog, FourCC("REPT"), flag ? 1 : 0, 0, nullptr);
}

// --- the expression object's dialog ---

int32_t HostEditEngineObject(VEngineObject* object)
{
    if (object == nullptr)
        return 0;
    return EngineDelegate().EditObject(object);
}
