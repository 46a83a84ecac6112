// The host-call wrappers: one small routine per operation of the engine,
// each with a block of its own on its stack (other processes may run while
// a call waits, so nothing is read back from anywhere but that block).
#include "db/engine/VEngineWrappers.h"

#include "db/engine/VEngine.h"
#include "db/engine/VEngineTips.h"
#include "framework/core/VStr.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>
#include <memory>

namespace {

// Texts put into or read from shortText are held to this length, and so are the selection and
// field names sent to the engine. A longer text is cut, not refused.
constexpr int32_t kShortTextMax = 80;
constexpr int32_t kNameMax = 255;
// One length byte and up to 31 characters, which is why HostGetListName reads an entry with a
// limit of kListEntryBytes - 1.
constexpr int32_t kListEntryBytes = 32;
// These three markers are sent as 32-bit parameters, so that one selector can tell which form of a
// request is meant. The URL and spelling markers go in param1, the path marker in param2.
constexpr uint32_t kUrlMarker = FourCC("URL ");
constexpr uint32_t kPathMarker = FourCC("PATH");
constexpr uint32_t kSpellMarker = FourCC("USID");
constexpr UniChar kFolderSeparator = '/';
// The length told to the engine. GetStructureFolder makes its buffer one byte larger, so that a
// path filling all 260 still ends in a zero.
constexpr int32_t kPathBufferSize = 260;

// The error is the engine's own field in the block and separate from the call's return value.
// Result fields of the block mean something only after this test, because on failure they may
// still hold what was sent.
bool Ok(const HostParamBlock& block)
{
    return block.error == 0;
}

// The caller may have set other fields of the block before this call, as HostSetOption does with
// param1, and reads the answer from the same block afterwards.
void PutNameAndCall(int16_t selector, HostParamBlock& block, const VString& name, int32_t max)
{
    HostPutPString(block.name, name, max);
    CallHostEntry(selector, block);
}

// The block of a structure call on a table (and field) with the marker.
HostParamBlock StructureBlock(int16_t table, int16_t field, bool virtualNumbers)
{
    HostParamBlock block = NewClearedHostBlock();
    block.table = table;
    block.field = field;
    block.param4 = HostNumberingMarker(virtualNumbers);
    return block;
}

// One call answers all the properties of a field: the name in name, the type in param1, the
// indexed state in param3 and flag bits in param4. The callers test the error and pick out their
// part.
HostParamBlock FieldProperties(int16_t table, int16_t field, bool virtualNumbers)
{
    // param4 goes in as the numbering marker and comes back as flag bits. Callers must therefore
    // check the error before they test a bit, or they could be testing the marker.
    HostParamBlock block = StructureBlock(table, field, virtualNumbers);
    CallHostEntry(kSelFieldProperties, block);
    return block;
}

// The text of an untyped call answering a Pascal string in name.
void NameAnswer(int16_t selector, VValueSingle& out)
{
    HostParamBlock block = NewClearedHostBlock();
    CallHostEntry(selector, block);
    if (Ok(block))
        HostSetValueFromPString(out, block.name, kNameMax);
    else
        out.Clear();
}

// For operations without arguments. Only the engine's return value reaches the caller; the block
// and the error in it are gone when this returns.
int32_t PlainCall(int16_t selector)
{
    HostParamBlock block = NewClearedHostBlock();
    return CallHostEntry(selector, block);
}

// For operations that need only a table number, which is passed on unchecked. As with PlainCall,
// the block's error is not reported.
int32_t TableCall(int16_t selector, int16_t table)
{
    HostParamBlock block = NewClearedHostBlock();
    block.table = table;
    return CallHostEntry(selector, block);
}

// Process 0 stands for the current one and is replaced by its number before the call. Without an
// engine object there is no one to ask, so 0 is sent as it is.
int32_t ProcessCall(int16_t selector, int32_t process)
{
    HostParamBlock block = NewClearedHostBlock();
    block.param1 = process != 0 || gEngine == nullptr ? process : gEngine->CurrentProcess();
    return CallHostEntry(selector, block);
}

// A handle holding a copy of the bytes; null when memory is short.
Handle HandleWithBytes(const void* data, int32_t length)
{
    // A negative length gives null like a failed allocation, while length 0 gives a real, empty
    // handle. Callers dispose the result only when it is not null.
    if (length < 0)
        return nullptr;
    Handle h = TbNewHandle(length);
    if (h != nullptr && length > 0 && data != nullptr)
        std::memcpy(*h, data, size_t(length));
    return h;
}

// The numbering conversion: only when the application has its own
// presentation of the structure are the numbers sent through selector.
bool ConvertNumbers(int16_t selector, int16_t* table, int16_t* field)
{
    // The first call only asks whether a presentation exists. If it does not, the numbers are left
    // alone and the answer is true, since they need no conversion; if the question itself fails,
    // the answer is false and the numbers are also unchanged.
    HostParamBlock block = NewClearedHostBlock();
    CallHostEntry(kSelPresentationDefined, block);
    if (block.error != 0 || block.param1 == 0)
        return block.error == 0;
    // A fresh block is used, so that nothing answered to the question above is sent along as an
    // argument of the conversion.
    HostParamBlock convert = NewClearedHostBlock();
    convert.table = *table;
    if (field != nullptr)
        convert.field = *field;
    // The numbers are written back before the error is looked at, so after a false result from
    // this point the caller's variables hold whatever the block held. The field is sent and stored
    // only when the caller passed one.
    CallHostEntry(selector, convert);
    *table = convert.table;
    if (field != nullptr)
        *field = convert.field;
    return Ok(convert);
}

} // namespace

// --- the block and its texts ---

HostParamBlock NewClearedHostBlock()
{
    // Wrappers set only the fields their operation uses and leave the rest to this clearing. It
    // also fixes what an unanswered call yields: an untouched result field reads as 0 or null,
    // which many wrappers return directly.
    HostParamBlock block;
    std::memset(&block, 0, sizeof block);
    return block;
}

// The way into the engine for the free functions here. The selector picks the operation, and
// arguments and answers share the one block, so a field may be overwritten by the call.
int32_t CallHostEntry(int16_t selector, HostParamBlock& block)
{
    // Without an entry point the call fails in the block and answers 0. Every field except error
    // keeps what the caller put there, so a wrapper that returns an argument field without a check
    // gives back its own input.
    if (gHostEntryPoint == nullptr) {
        block.error = kHostErrUnknownSelector;
        return 0;
    }
    return gHostEntryPoint(selector, &block);
}

// Writes a length byte and the Mac Roman characters, without a closing zero. The output must have
// room for max + 1 bytes. With a max of 80, a text of 100 characters is stored as length 80 and
// its first 80 bytes.
void HostPutPString(unsigned char* out, const VString& text, int32_t max)
{
    char bytes[kNameMax + 2];
    text.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
    size_t length = strnlen(bytes, kNameMax);
    // The length byte cannot express more than 255, so a larger max is brought down to it before
    // it is applied.
    if (max > kNameMax)
        max = kNameMax;
    if (length > size_t(max))
        length = size_t(max);
    out[0] = uint8_t(length);
    std::memcpy(out + 1, bytes, length);
}

// The value is first turned into text of at most 255 characters, then cut to max, so a long text
// value crosses only in part.
void HostPutValueText(unsigned char* out, const VValueSingle& value, int32_t max)
{
    VStr<255> text;
    value.GetText(text, nullptr, -1);
    HostPutPString(out, text, max);
}

void HostSetValueFromPString(VValueSingle& out, const unsigned char* text, int32_t max)
{
    // The length is limited in a copy, which leaves the caller's bytes untouched; these may be a
    // field of the block or an entry in a list. With a max of 80 and a length byte of 200, 80
    // characters are copied and the copy's length byte says 80.
    unsigned char copy[256];
    const uint8_t length = uint8_t(text[0] > max ? max : text[0]);
    copy[0] = length;
    std::memcpy(copy + 1, text + 1, length);
    VStr<255> string;
    string.FromMacPString(copy);
    out.FromVString(string);
}

// --- structure ---

int16_t HostCountTables(bool virtualNumbers)
{
    // Table and field are 0 because the question concerns the whole structure; only the numbering
    // marker matters. A failed call gives 0, which cannot be told from a structure without tables.
    HostParamBlock block = StructureBlock(0, 0, virtualNumbers);
    CallHostEntry(kSelCountTables, block);
    return Ok(block) ? int16_t(block.param1 & 0xFFFF) : 0;
}

int16_t VEngine::CountFields(int16_t table, bool virtualNumbers) const
{
    HostParamBlock block = StructureBlock(table, 0, virtualNumbers);
    CallHost(kSelCountFields, block);
    return Ok(block) ? int16_t(block.param1 & 0xFFFF) : 0;
}

void VEngine::GetTableName(VValueSingle& out, int16_t table, bool virtualNumbers) const
{
    HostParamBlock block = StructureBlock(table, 0, virtualNumbers);
    CallHost(kSelTableProperties, block);
    if (Ok(block))
        HostSetValueFromPString(out, block.name, kNameMax);
    else
        out.Clear();
}

// The same call that gives the table's name gives its visibility in param3. A table the engine
// reports an error for counts as not visible.
bool VEngine::IsTableVisible(int16_t table, bool virtualNumbers) const
{
    HostParamBlock block = StructureBlock(table, 0, virtualNumbers);
    CallHost(kSelTableProperties, block);
    return Ok(block) && block.param3 != 0;
}

int16_t HostGetFieldType(int16_t table, int16_t field, bool virtualNumbers)
{
    // Number 0 names no table or field, so it is answered without a call. The same -1 reports a
    // failure from the engine.
    if (table == 0 || field == 0)
        return -1;
    HostParamBlock block = FieldProperties(table, field, virtualNumbers);
    return Ok(block) ? int16_t(block.param1 & 0xFFFF) : -1;
}

void VEngine::GetFieldName(VValueSingle& out, int16_t table, int16_t field, bool virtualNumbers) const
{
    HostParamBlock block = FieldProperties(table, field, virtualNumbers);
    if (Ok(block))
        HostSetValueFromPString(out, block.name, kNameMax);
    else
        out.Clear();
}

bool VEngine::IsFieldIndexed(int16_t table, int16_t field, bool virtualNumbers) const
{
    HostParamBlock block = FieldProperties(table, field, virtualNumbers);
    return Ok(block) && block.param3 != 0;
}

// Bit 8 of the flags means hidden, so the test is for a clear bit: flags of 256 give false and
// flags of 1024 give true. A failed call gives false, so a field that cannot be looked up is not
// shown as visible.
bool VEngine::IsFieldVisible(int16_t table, int16_t field, bool virtualNumbers) const
{
    HostParamBlock block = FieldProperties(table, field, virtualNumbers);
    return Ok(block) && (block.param4 & (1 << 8)) == 0;
}

// Unlike bit 8 in IsFieldVisible, bits 10 and 11 are reported as they stand: true when set. Flags
// of 3072 make both this and GetFieldFlag11 true.
bool VEngine::GetFieldFlag10(int16_t table, int16_t field, bool virtualNumbers) const
{
    HostParamBlock block = FieldProperties(table, field, virtualNumbers);
    return Ok(block) && (block.param4 & (1 << 10)) != 0;
}

bool VEngine::GetFieldFlag11(int16_t table, int16_t field, bool virtualNumbers) const
{
    HostParamBlock block = FieldProperties(table, field, virtualNumbers);
    return Ok(block) && (block.param4 & (1 << 11)) != 0;
}

// Builds a reference such as [People]Name from two calls, one for the table's name and one for the
// field's. If either fails the output is cleared, so no half reference is ever left in it.
void VEngine::GetFieldReferenceText(VString& out, int16_t table, int16_t field, bool virtualNumbers) const
{
    HostParamBlock block = StructureBlock(table, 0, virtualNumbers);
    CallHost(kSelTableProperties, block);
    if (!Ok(block)) {
        out.ClearChars(false);
        return;
    }
    VStr<255> text;
    text.FromCString("[", 0);
    // The table name has to be taken now, because the same block is used again for the field and
    // its name is overwritten.
    text.AppendPString(block.name, 0);
    block = StructureBlock(table, field, virtualNumbers);
    CallHost(kSelFieldProperties, block);
    if (!Ok(block)) {
        out.ClearChars(false);
        return;
    }
    text.AppendChar(']', 0);
    text.AppendPString(block.name, 0);
    out.FromString(text);
}

// The reverse of GetFieldReferenceText. Both numbers are set to 0 first, so a caller that ignores
// the result, as TableFromName does, still sees 0 for a name that was not found.
bool VEngine::FieldFromName(const VString& name, int16_t* table, int16_t* field, bool virtualNumbers) const
{
    *table = 0;
    *field = 0;
    HostParamBlock block = StructureBlock(0, 0, virtualNumbers);
    HostPutPString(block.name, name, kShortTextMax);
    CallHost(kSelFieldFromName, block);
    if (!Ok(block))
        return false;
    *table = block.table;
    *field = block.field;
    return true;
}

// The engine has one lookup for names, so the table name is sent through FieldFromName as a
// bracketed reference. The field number that comes back is dropped and table 0 means not found.
int16_t VEngine::TableFromName(const VString& name, bool virtualNumbers) const
{
    VStr<255> reference;
    reference.FromCString("[", 0);
    reference.CopyChars(name);
    reference.AppendChar(']', 0);
    int16_t table = 0;
    int16_t field = 0;
    FieldFromName(reference, &table, &field, virtualNumbers);
    return table;
}

// The numbers are taken as real ones, never virtual; a caller holding virtual numbers converts
// them first with VirtualToRealField.
int32_t VEngine::CountSubrecords(int16_t table, int16_t subtableField) const
{
    HostParamBlock block = StructureBlock(table, subtableField, false);
    CallHost(kSelCountSubrecords, block);
    return Ok(block) ? block.param1 : 0;
}

// A table is converted without a field: the null tells ConvertNumbers to leave the field out of
// both the request and the answer. The number is changed in place.
bool VEngine::VirtualToRealTable(int16_t* table) const
{
    return ConvertNumbers(kSelVirtualToRealTable, table, nullptr);
}

bool VEngine::RealToVirtualTable(int16_t* table) const
{
    return ConvertNumbers(kSelRealToVirtualTable, table, nullptr);
}

bool VEngine::VirtualToRealField(int16_t* table, int16_t* field) const
{
    return ConvertNumbers(kSelVirtualToRealField, table, field);
}

bool VEngine::RealToVirtualField(int16_t* table, int16_t* field) const
{
    return ConvertNumbers(kSelRealToVirtualField, table, field);
}

// All three outputs are set in every case, to 0 when the call fails, so they need no setting
// beforehand. The related numbers are cut to 16 bits, while list keeps its full 32.
bool VEngine::GetFieldRelation(int16_t table, int16_t field, bool virtualNumbers, int16_t* relatedTable,
    int16_t* relatedField, int32_t* list) const
{
    HostParamBlock block = StructureBlock(table, field, virtualNumbers);
    CallHost(kSelFieldRelation, block);
    const bool ok = Ok(block);
    *relatedTable = ok ? int16_t(block.param1 & 0xFFFF) : 0;
    *relatedField = ok ? int16_t(block.param2 & 0xFFFF) : 0;
    *list = ok ? block.param3 : 0;
    return ok;
}

// --- records and selections ---

int32_t VEngine::CreateRecord(int16_t table) const
{
    return TableCall(kSelCreateRecord, table);
}

int32_t VEngine::SaveRecord(int16_t table) const
{
    return TableCall(kSelSaveRecord, table);
}

// The two switches go to the engine as separate bytes and their order matters: switch1 is
// many-to-one, switch2 one-to-many. PreviousRecord and HostGotoSelectedRecord use the same order.
int32_t VEngine::NextRecord(int16_t table, bool manyToOne, bool oneToMany) const
{
    HostParamBlock block = NewClearedHostBlock();
    block.table = table;
    block.switch1 = manyToOne;
    block.switch2 = oneToMany;
    return CallHost(kSelNextRecord, block);
}

int32_t VEngine::PreviousRecord(int16_t table, bool manyToOne, bool oneToMany) const
{
    HostParamBlock block = NewClearedHostBlock();
    block.table = table;
    block.switch1 = manyToOne;
    block.switch2 = oneToMany;
    return CallHost(kSelPreviousRecord, block);
}

int16_t HostGotoSelectedRecord(int16_t table, int32_t position, bool manyToOne, bool oneToMany)
{
    HostParamBlock block = NewClearedHostBlock();
    block.table = table;
    // Callers count positions from 1 and the engine from 0, so position 1 is sent as 0.
    // HostSelectedRecordPosition makes the opposite step.
    block.position = position - 1;
    block.switch1 = manyToOne;
    block.switch2 = oneToMany;
    CallHostEntry(kSelGotoSelectedRecord, block);
    return block.error;
}

int32_t VEngine::RecordsInSelection(int16_t table) const
{
    HostParamBlock block = NewClearedHostBlock();
    block.table = table;
    CallHost(kSelRecordsInSelection, block);
    return Ok(block) ? block.param1 : 0;
}

// The engine's count from 0 becomes one from 1, which leaves 0 free to mean no position. An answer
// of 0 is returned as 1, a failed call as 0.
int32_t HostSelectedRecordPosition(int16_t table)
{
    HostParamBlock block = NewClearedHostBlock();
    block.table = table;
    CallHostEntry(kSelSelectedRecordPosition, block);
    return Ok(block) ? block.param1 + 1 : 0;
}

// The number comes back in position, not param1. Failure is -1 here, so that record number 0 keeps
// its own meaning.
int32_t HostCurrentRecordNumber(int16_t table)
{
    HostParamBlock block = NewClearedHostBlock();
    block.table = table;
    CallHostEntry(kSelCurrentRecordNumber, block);
    return Ok(block) ? block.position : -1;
}

int32_t HostRelateOne(int16_t table)
{
    return TableCall(kSelRelateOne, table);
}

int32_t HostRelateMany(int16_t table)
{
    return TableCall(kSelRelateMany, table);
}

int32_t HostSortSelection(int16_t table)
{
    return TableCall(kSelSortSelection, table);
}

int32_t HostQuerySelection(int16_t table)
{
    return TableCall(kSelQuerySelection, table);
}

// The answer is the switch byte as the call left it, without a look at the error. Since the block
// starts cleared, a call that sets nothing gives 0.
uint8_t VEngine::JoinSelection(int16_t table, int16_t field) const
{
    HostParamBlock block = StructureBlock(table, field, false);
    CallHost(kSelJoinSelection, block);
    return block.switch1;
}

int32_t VEngine::RelateSelection(int16_t table, int16_t field) const
{
    HostParamBlock block = StructureBlock(table, field, false);
    return CallHost(kSelRelateSelection, block);
}

int32_t HostCopyNamedSelection(int16_t table, const VString& name)
{
    HostParamBlock block = NewClearedHostBlock();
    block.table = table;
    // Copy and cut share one selector and differ only in this switch: 1 for copy, 0 for cut.
    // HostCutNamedSelection sets the 0 explicitly to keep the pair readable.
    block.switch1 = 1;
    HostPutPString(block.name, name, kShortTextMax);
    return CallHostEntry(kSelNamedSelectionCopy, block);
}

int32_t HostCutNamedSelection(int16_t table, const VString& name)
{
    HostParamBlock block = NewClearedHostBlock();
    block.table = table;
    block.switch1 = 0;
    HostPutPString(block.name, name, kShortTextMax);
    return CallHostEntry(kSelNamedSelectionCopy, block);
}

int32_t HostUseNamedSelection(const VString& name)
{
    HostParamBlock block = NewClearedHostBlock();
    HostPutPString(block.name, name, kShortTextMax);
    return CallHostEntry(kSelUseNamedSelection, block);
}

int32_t HostClearNamedSelection(const VString& name)
{
    HostParamBlock block = NewClearedHostBlock();
    HostPutPString(block.name, name, kShortTextMax);
    return CallHostEntry(kSelClearNamedSelection, block);
}

// --- variables ---

int32_t StripVariablePrefix(unsigned char* out, const VString& name, int32_t kind)
{
    unsigned char full[256];
    HostPutPString(full, name, kNameMax);
    int32_t skip = 0;
    int32_t scope = kind;
    // Only this kind asks for the prefix to be read. For any other kind the caller already knows
    // the scope, so kind comes back unchanged and the name is copied with its first characters
    // intact.
    if (kind == kVariableKindName) {
        scope = kVariableScopeProcess;
        // 0xD7 is the lozenge in Mac Roman, the one-character form of the interprocess prefix. The
        // length is tested before each character, so an empty name never has its stale bytes read
        // as a prefix.
        if (full[0] >= 1 && full[1] == 0xD7) {
            skip = 1;
            scope = kVariableScopeInterprocess;
        } else if (full[0] >= 2 && full[1] == '<' && full[2] == '>') {
            skip = 2;
            scope = kVariableScopeInterprocess;
        } else if (full[0] >= 1 && full[1] == '$') {
            skip = 1;
            scope = kVariableScopeLocal;
        }
    }
    out[0] = uint8_t(full[0] - skip);
    std::memmove(out + 1, full + 1 + skip, out[0]);
    return scope;
}

int32_t VEngine::GotoVariableObject(const VString& name, int32_t kind) const
{
    HostParamBlock block = NewClearedHostBlock();
    const int32_t scope = StripVariablePrefix(block.name, name, kind);
    // Only process and interprocess variables are looked for. For any other scope no call is made
    // and the scope number itself is the result, so a caller must tell it apart from an answer of
    // the engine.
    if (scope != kVariableScopeProcess && scope != kVariableScopeInterprocess)
        return scope;
    block.param1 = scope == kVariableScopeInterprocess ? 1 : 0;
    return CallHost(kSelGotoVariableObject, block);
}

int32_t HostSetSharedPointer(void* pointer)
{
    HostParamBlock block = NewClearedHostBlock();
    block.pointer = pointer;
    return CallHostEntry(kSelSetSharedPointer, block);
}

// The error is not consulted: null means either that nothing was stored or that the call was not
// answered.
void* HostGetSharedPointer()
{
    HostParamBlock block = NewClearedHostBlock();
    CallHostEntry(kSelGetSharedPointer, block);
    return block.pointer;
}

// --- processes, windows, events ---

int32_t VEngine::GetFormContextValue() const
{
    HostParamBlock block = NewClearedHostBlock();
    CallHost(kSelFormContextValue, block);
    return block.param1;
}

int32_t HostFrontWindowProcess(int32_t documentsOnly)
{
    HostParamBlock block = NewClearedHostBlock();
    // This shares its selector with HostWindowProcess. Here the window pointer stays null and
    // param2 carries the choice, which is on only for exactly 1; any other value of documentsOnly
    // counts as off.
    block.param2 = documentsOnly == 1 ? 1 : 0;
    CallHostEntry(kSelWindowProcess, block);
    return Ok(block) ? block.param1 : 0;
}

int32_t HostWindowProcess(void* window)
{
    HostParamBlock block = NewClearedHostBlock();
    block.pointer = window;
    CallHostEntry(kSelWindowProcess, block);
    return Ok(block) ? block.param1 : 0;
}

void VEngine::SetWindowFlag(void* window, uint8_t flag) const
{
    HostParamBlock block = NewClearedHostBlock();
    block.pointer = window;
    block.switch1 = flag;
    CallHost(kSelSetWindowFlag, block);
}

uint8_t HostGetWindowFlag(void* window)
{
    HostParamBlock block = NewClearedHostBlock();
    block.pointer = window;
    CallHostEntry(kSelGetWindowFlag, block);
    return Ok(block) ? block.switch1 : 0;
}

bool VEngine::IsKeyWindow(void* window) const
{
    HostParamBlock block = NewClearedHostBlock();
    block.pointer = window;
    CallHost(kSelIsKeyWindow, block);
    return Ok(block) && block.switch1 != 0;
}

void VEngine::ActivateWindow(void* window) const
{
    HostParamBlock block = NewClearedHostBlock();
    block.pointer = window;
    CallHost(kSelActivateWindow, block);
}

int32_t VEngine::EndCurrentProcess() const
{
    return PlainCall(kSelEndCurrentProcess);
}

int32_t VEngine::ActivateProcessWindows(int32_t process) const
{
    return ProcessCall(kSelActivateProcessWindows, process);
}

int32_t VEngine::SuspendEventTraps() const
{
    return PlainCall(kSelSuspendEventTraps);
}

int32_t VEngine::RestoreEventTraps() const
{
    return PlainCall(kSelRestoreEventTraps);
}

int32_t VEngine::RemoveEventHooks() const
{
    return PlainCall(kSelRemoveEventHooks);
}

int32_t VEngine::InstallEventHooks() const
{
    return PlainCall(kSelInstallEventHooks);
}

// The process number is sent as given; 0 is not replaced by the current process as it is in
// ProcessCall. The event is passed by address, so it must stay valid until the call returns.
// PostEventToProcess differs only in its selector.
int32_t HostPostEvent(void* event, int32_t process)
{
    HostParamBlock block = NewClearedHostBlock();
    block.pointer = event;
    block.param1 = process;
    return CallHostEntry(kSelPostEvent, block);
}

int32_t VEngine::PostEventToProcess(void* event, int32_t process) const
{
    HostParamBlock block = NewClearedHostBlock();
    block.pointer = event;
    block.param1 = process;
    return CallHost(kSelPostEventToProcess, block);
}

void* VEngine::GetCurrentProcessObject() const
{
    HostParamBlock block = NewClearedHostBlock();
    CallHost(kSelCurrentProcessObject, block);
    return Ok(block) ? block.pointer : nullptr;
}

int16_t VEngine::GetActiveProcess() const
{
    HostParamBlock block = NewClearedHostBlock();
    CallHost(kSelActiveProcess, block);
    return Ok(block) ? int16_t(block.param1 & 0xFFFF) : 0;
}

// The size goes out in param1 and the answer comes back in param2, so an unanswered call gives 0
// and not the size that was asked for.
int32_t HostCheckStack(int32_t bytesNeeded)
{
    HostParamBlock block = NewClearedHostBlock();
    block.param1 = bytesNeeded;
    CallHostEntry(kSelCheckStack, block);
    return block.param2;
}

// Failure is -1, which keeps 0 usable as an answer of the engine.
int32_t VEngine::GetInterfaceLook() const
{
    HostParamBlock block = NewClearedHostBlock();
    CallHost(kSelInterfaceLook, block);
    return Ok(block) ? block.param1 : -1;
}

void VEngine::GetAppToolbarState(uint8_t* shown, int16_t* height) const
{
    HostParamBlock block = NewClearedHostBlock();
    CallHost(kHostSelectorAppToolbarState, block);
    // The flag is the first parameter's low byte, the height its second.
    *shown = Ok(block) ? uint8_t(block.param1 & 0xFF) : uint8_t(0);
    *height = Ok(block) ? int16_t(block.param2) : int16_t(0);
}

int16_t VEngine::CurrentUserNumber() const
{
    HostParamBlock block = NewClearedHostBlock();
    CallHost(kSelCurrentUserNumber, block);
    return Ok(block) ? int16_t(block.param1 & 0xFFFF) : 0;
}

// The caller owns the returned string and must delete it. The result is never null: when the
// engine gives no name, NameAnswer clears the string and an empty one is returned.
VString* VEngine::GetCurrentUserName() const
{
    auto name = std::make_unique<VStr<255>>();
    NameAnswer(kSelCurrentUserName, *name);
    return name.release();
}

int32_t VEngine::GetInstanceHandle() const
{
    HostParamBlock block = NewClearedHostBlock();
    CallHost(kSelInstanceHandle, block);
    return block.param1;
}

int32_t HostGetEngineWord()
{
    HostParamBlock block = NewClearedHostBlock();
    CallHostEntry(kSelEngineWord, block);
    return block.param4;
}

int16_t HostGetTaskWord()
{
    HostParamBlock block = NewClearedHostBlock();
    CallHostEntry(kSelTaskWord, block);
    return block.table;
}

bool HostGetEngineFlag()
{
    HostParamBlock block = NewClearedHostBlock();
    CallHostEntry(kSelEngineFlag, block);
    return block.param1 != 0;
}

void VEngine::SetEditCommandState(int32_t flags, const VString& text, const VString& text2) const
{
    HostParamBlock block = NewClearedHostBlock();
    block.param1 = flags;
    // The two texts have different limits: the first may have 255 characters, the second only 80,
    // because it travels in the shorter field.
    HostPutPString(block.name, text, kNameMax);
    HostPutPString(block.shortText, text2, kShortTextMax);
    CallHost(kSelEditCommandState, block);
}

int16_t VEngine::ShowTip(const VString& text, const VFrame* frame, const VPoint* point) const
{
    return HostShowTip(text, frame, point);
}

int16_t HostWaitNextEvent(int16_t mask, void* event, int32_t sleepTicks)
{
    HostParamBlock block = NewClearedHostBlock();
    // The mask is widened as an unsigned number. A mask of -1, meaning all 16 bits, is sent as
    // 65535; widened with its sign it would set the upper 16 bits too. GetNextEvent does the same.
    block.param1 = uint16_t(mask);
    block.pointer = event;
    block.param2 = sleepTicks;
    CallHostEntry(kSelWaitNextEvent, block);
    // The result is taken from param4, while GetNextEvent finds its own in switch1; the two
    // selectors do not answer alike.
    return int16_t(block.param4 & 0xFFFF);
}

bool VEngine::GetNextEvent(int16_t mask, void* event) const
{
    HostParamBlock block = NewClearedHostBlock();
    block.param1 = uint16_t(mask);
    block.pointer = event;
    CallHost(kSelGetNextEvent, block);
    return block.switch1 != 0;
}

int16_t HostIntlEventPoll()
{
    unsigned char event[16] = {};
    HostParamBlock block = NewClearedHostBlock();
    block.pointer = event;
    CallHostEntry(kSelIntlEventPoll, block);
    // Input methods have no events of their own on this system: the record
    // the engine hands on is a null event, which is never one of them.
    return 0;
}

// True means the lock was taken by this call and so has to be released. The result and
// alreadyOwner are never both true. If both are false, which happens only without waiting, another
// process holds the lock.
bool VEngine::AcquirePrintLock(bool wait, bool* alreadyOwner) const
{
    // The number is read before the call because the engine answers with the owner's process
    // number, and only a comparison with the running one shows whose lock it is.
    const int32_t running = CurrentProcess();
    HostParamBlock block = NewClearedHostBlock();
    if (wait) {
        // In the waiting form, an answer equal to the running process means it had the lock before
        // this call. Then the result is false, so that an inner user does not release what an
        // outer one still needs.
        CallHost(kSelAcquirePrintLock, block);
        *alreadyOwner = block.param1 == running;
        return block.param1 != running;
    }
    CallHost(kSelTryPrintLock, block);
    // The trying form answers 0 when the lock was free and is now taken; any other number is the
    // process that holds it, possibly the running one.
    if (block.param1 == 0) {
        *alreadyOwner = false;
        return true;
    }
    *alreadyOwner = block.param1 == running;
    return false;
}

int32_t VEngine::ReleasePrintLock() const
{
    return PlainCall(kSelReleasePrintLock);
}

// --- files, folders, resources ---

void VEngine::GetProgramPath(VValueSingle& out) const
{
    NameAnswer(kSelProgramPath, out);
}

void VEngine::GetDatabasePath(VValueSingle& out) const
{
    NameAnswer(kSelDatabasePath, out);
}

void VEngine::GetDatabaseFolderName(VValueSingle& out) const
{
    VStr<255> path;
    NameAnswer(UsesProgramFolder() ? kSelProgramPath : kSelDatabasePath, path);
    // Searches backwards from the end for the last separator. In /Data/Shop.db that is position 6,
    // so the first 6 characters are kept and the result is /Data/ with its closing separator.
    const int32_t last = path.FindUniChar(kFolderSeparator, path.GetLength(), /*backwards=*/true);
    path.KeepRange(1, last);
    out.FromVString(path);
}

// Positions count from 1 and 0 means not found, so a separator as the very first character also
// gives true.
bool VEngine::PathHasFolder(const VString& path)
{
    return path.FindUniChar(kFolderSeparator, 1, /*backwards=*/false) != 0;
}

bool VEngine::GetStructureFolder(VValueSingle& out) const
{
    char path[kPathBufferSize + 1] = {};
    HostParamBlock block = NewClearedHostBlock();
    block.param2 = int32_t(kPathMarker);
    // The buffer's address travels in pointer: param3 cannot hold it.
    block.pointer = path;
    block.param4 = kPathBufferSize;
    CallHost(kSelStructureFolder, block);
    // An empty path counts as a failure even without an error. In both cases out keeps its former
    // value, unlike in the wrappers built on NameAnswer, which clear it.
    if (block.error != 0 || path[0] == 0)
        return false;
    VStr<255> text;
    text.FromMacCString(path);
    out.FromVString(text);
    return true;
}

void HostGetLocalFolderPath(VValueSingle& out)
{
    NameAnswer(kSelLocalFolderPath, out);
}

void* HostGetFolder(int32_t kind, uint8_t flag)
{
    HostParamBlock block = NewClearedHostBlock();
    block.param1 = kind;
    block.param2 = flag;
    CallHostEntry(kSelGetFolder, block);
    return Ok(block) ? block.pointer : nullptr;
}

// cookie is both argument and answer: its value is sent in param3 and replaced by what comes back.
// All four outputs are written whether or not the call succeeded, so they must point to real
// variables.
void* VEngine::GetSpellCheckerLibrary(int32_t* cookie, int32_t* library, int16_t* handle, int32_t* word) const
{
    HostParamBlock block = NewClearedHostBlock();
    block.param1 = int32_t(kSpellMarker);
    block.param3 = *cookie;
    CallHost(kSelSpellChecker, block);
    *library = block.param1;
    *handle = int16_t(block.param2 & 0xFFFF);
    *cookie = block.param3;
    *word = block.param4;
    return block.pointer;
}

void* HostGetDragDropProperties(int32_t object)
{
    HostParamBlock block = NewClearedHostBlock();
    block.param1 = object;
    CallHostEntry(kSelGetDragDrop, block);
    return block.pointer;
}

int32_t HostSetDragDropProperties(int32_t object, void* properties)
{
    HostParamBlock block = NewClearedHostBlock();
    block.param1 = object;
    block.pointer = properties;
    return CallHostEntry(kSelSetDragDrop, block);
}

// The same field carries the properties in and the answer out. If the engine leaves it alone, the
// caller gets back the pointer it passed.
void* HostFormDragDropProperties(void* properties)
{
    HostParamBlock block = NewClearedHostBlock();
    block.pointer = properties;
    CallHostEntry(kSelFormDragDrop, block);
    return block.pointer;
}

// Fills the caller's handle with a block read by name, trying the plain name first and then the
// name with its extension. The engine's answer is a handle of its own, which is copied and
// disposed here; out remains the caller's.
bool HostReadServerBlock(Handle out, const VString& name, uint32_t extension, int32_t flag)
{
    HostParamBlock block = NewClearedHostBlock();
    HostPutPString(block.name, name, kNameMax);
    block.param3 = int32_t(extension);
    block.param4 = flag;
    CallHostEntry(kSelReadServerBlock, block);
    // A failed first try may still have left a handle, which is disposed before the block is
    // reused, as its address would otherwise be lost.
    if (block.error != 0) {
        if (block.pointer != nullptr)
            TbDisposeHandle(static_cast<Handle>(block.pointer));
        // Once more with the extension's characters after a dot.
        VStr<255> withExtension;
        withExtension.CopyChars(name);
        withExtension.AppendChar('.', 0);
        // Takes the four characters from the highest byte down and stops at a zero byte. The code
        // 0x54585400 adds T, X and T, so the name Notes becomes Notes.TXT.
        for (int32_t shift = 24; shift >= 0; shift -= 8) {
            const char c = char((extension >> shift) & 0xFF);
            if (c == 0)
                break;
            withExtension.AppendChar(c, 0);
        }
        // The block is cleared again so that the old error and the pointer disposed above cannot
        // be taken for the answer of the second try.
        block = NewClearedHostBlock();
        HostPutPString(block.name, withExtension, kNameMax);
        block.param3 = int32_t(extension);
        block.param4 = flag;
        CallHostEntry(kSelReadServerBlock, block);
    }
    Handle answer = static_cast<Handle>(block.pointer);
    bool ok = false;
    if (block.error == 0 && answer != nullptr && out != nullptr) {
        const int32_t size = TbGetHandleSize(answer);
        TbSetHandleSize(out, size);
        // Both the memory error and the real size are checked, because copying into a handle that
        // did not grow would write past its end. An empty block is a success and leaves out with
        // size 0.
        ok = TbMemError() == 0 && TbGetHandleSize(out) == size;
        if (ok && size > 0)
            std::memcpy(*out, *answer, size_t(size));
    }
    if (answer != nullptr)
        TbDisposeHandle(answer);
    return ok;
}

bool HostWriteServerBlock(Handle data, const VString& name, uint32_t extension, int32_t argument)
{
    if (data == nullptr)
        return false;
    HostParamBlock block = NewClearedHostBlock();
    HostPutPString(block.name, name, kNameMax);
    // The engine gets the address of the bytes and not the handle, so the block must not move
    // while the call waits. The lock is released whatever the outcome, and the handle stays the
    // caller's.
    TbLockHandle(data);
    block.pointer = *data;
    block.param2 = TbGetHandleSize(data);
    block.param3 = int32_t(extension);
    block.param4 = argument;
    CallHostEntry(kSelWriteServerBlock, block);
    TbUnlockHandle(data);
    return Ok(block);
}

bool HostServerItemExists(const VString& name)
{
    HostParamBlock block = NewClearedHostBlock();
    PutNameAndCall(kSelServerItemExists, block, name, kNameMax);
    // The answer is param1 alone. A call that fails without setting it gives false, the same as a
    // missing item.
    return block.param1 != 0;
}

// --- texts, dialogs, formulas ---

void HostFormatTime(int32_t time, int32_t format, VValueSingle& out)
{
    HostParamBlock block = NewClearedHostBlock();
    block.param1 = kHostRequestTime;
    block.param2 = format;
    block.longValue = time;
    CallHostEntry(kHostSelectorFormatValue, block);
    if (Ok(block))
        HostSetValueFromPString(out, block.shortText, kShortTextMax);
}

// Gives 0 for a match and otherwise 1 or -1. A first text containing the wildcard character is
// sent in the second place, and the sign is then turned round so that the answer still refers to
// the caller's order.
int32_t HostCompareText(const unsigned char* a, int32_t lengthA, const unsigned char* b, int32_t lengthB)
{
    // The length is tested first so that an empty text, whose address may be null, is never
    // searched.
    const bool swapped = lengthA > 0 && std::memchr(a, kHostWildcardChar, size_t(lengthA)) != nullptr;
    HostParamBlock block = NewClearedHostBlock();
    // Texts travel by address in pointer (first) and dataHandle's slot
    // (second): the 32-bit params carry only their lengths here.
    block.pointer = const_cast<unsigned char*>(swapped ? b : a);
    block.dataHandle = reinterpret_cast<Handle>(const_cast<unsigned char*>(swapped ? a : b));
    block.param3 = swapped ? lengthB : lengthA;
    block.param4 = swapped ? lengthA : lengthB;
    CallHostEntry(kSelCompareText, block);
    if (block.param1 == 0)
        return 0;
    // Any answer other than 0 and 1 is treated as the opposite of 1. With the texts swapped, an
    // engine answer of 1 becomes -1 for the caller.
    if (block.param1 == 1)
        return swapped ? -1 : 1;
    return swapped ? 1 : -1;
}

namespace {

// A block carrying the text as a text record (dataLength, dataHandle);
// false for an empty text or when memory is short. The handle is the
// caller's to dispose.
bool PutTextRecord(HostParamBlock& block, const VString& text)
{
    if (text.GetLength() == 0)
        return false;
    Handle h = VEngine::MakeTextHandle(text, kCharSetMacRoman);
    if (h == nullptr)
        return false;
    block.dataHandle = h;
    block.dataLength = TbGetHandleSize(h);
    return true;
}

} // namespace

int32_t HostDrawTextInRect(const VString& text, int32_t left, int32_t top, int32_t right, int32_t bottom,
    int16_t mode)
{
    HostParamBlock block = NewClearedHostBlock();
    // Nothing has been allocated when this fails, so returning at once is enough. An empty text
    // needs no drawing and gives 0 without a call.
    if (!PutTextRecord(block, text))
        return 0;
    block.param1 = left;
    block.param2 = top;
    block.param3 = right;
    block.param4 = bottom;
    block.wordValue = mode;
    const int32_t answer = CallHostEntry(kSelDrawText, block);
    TbDisposeHandle(block.dataHandle);
    return answer;
}

int16_t HostMeasureText(const VString& text, int16_t* first, int16_t* second, int16_t width)
{
    *first = 0;
    *second = 0;
    HostParamBlock block = NewClearedHostBlock();
    if (!PutTextRecord(block, text))
        return 0;
    // The handle is kept aside because the block belongs to the call and its fields may come back
    // changed; what is disposed must be the handle made here.
    Handle record = block.dataHandle;
    block.param1 = width;
    CallHostEntry(kSelMeasureText, block);
    TbDisposeHandle(record);
    *first = block.table;
    *second = block.field;
    return int16_t(block.position & 0xFFFF);
}

// The answer lies in memory the engine points to and is copied out at once. The output needs room
// for 184 bytes and is not touched when the result is false.
bool HostAreaRequest(uint32_t kind, void* shape, int32_t a, int32_t b, int32_t c, int32_t mode,
    unsigned char* result184)
{
    HostParamBlock block = NewClearedHostBlock();
    block.param1 = int32_t(kind);
    block.dataHandle = static_cast<Handle>(shape);
    block.param2 = a;
    block.param3 = b;
    block.param4 = c;
    block.longValue = mode;
    CallHostEntry(kSelAreaRequest, block);
    if (block.error != 0 || block.pointer == nullptr)
        return false;
    std::memcpy(result184, block.pointer, 184);
    return true;
}

bool VEngine::AskForText(const VString& message, VValueSingle& value, const VString& okLabel,
    const VString& cancelLabel, bool initialValue) const
{
    // Four Pascal strings in slots of 256 bytes, laid end to end: message, value, and the two
    // button labels. Their order and size are what the engine expects at the address, so neither
    // may change alone. Clearing them makes an unused initial value an empty string.
    unsigned char strings[4][256] = {};
    HostPutPString(strings[0], message, kNameMax);
    if (initialValue)
        HostPutValueText(strings[1], value, kNameMax);
    HostPutPString(strings[2], okLabel, kNameMax);
    HostPutPString(strings[3], cancelLabel, kNameMax);
    HostParamBlock block = NewClearedHostBlock();
    // The four strings travel as one record whose address is in pointer.
    block.pointer = strings;
    CallHost(kSelAskForText, block);
    if (block.error != 0 || block.param1 == 0)
        return false;
    // The second slot serves in both directions: the initial value goes in and the entered text
    // comes out, here cut to 80 characters. When the dialog is not confirmed, value keeps what it
    // had.
    HostSetValueFromPString(value, strings[1], kShortTextMax);
    return true;
}

int32_t VEngine::ShowMessage(const VString& text) const
{
    // The text travels in the block's own name field: the host reads no
    // address it cannot check.
    HostParamBlock block = NewClearedHostBlock();
    HostPutPString(block.name, text, kNameMax);
    return CallHost(kSelShowMessage, block);
}

bool VEngine::AskOkCancel(const VString& text) const
{
    HostParamBlock block = NewClearedHostBlock();
    HostPutPString(block.name, text, kNameMax);
    CallHost(kSelAskOkCancel, block);
    return block.param2 == 1;
}

void HostOpenDocumentOrURL(const VString& text, bool isURL, int32_t flag)
{
    HostParamBlock block = NewClearedHostBlock();
    Handle h = VEngine::MakeTextHandle(text, kCharSetMacRoman);
    if (h == nullptr)
        return;
    block.pointer = h;
    // Without the marker the text is opened as a document, and flag has no effect. For a URL, any
    // flag other than 0 is sent as 1.
    if (isURL) {
        block.param1 = int32_t(kUrlMarker);
        block.param2 = flag != 0 ? 1 : 0;
    }
    CallHostEntry(kSelOpenDocument, block);
    TbDisposeHandle(h);
}

// The picture goes in and the result comes back through the same field, so a call that changes
// nothing returns the picture that was passed.
void* HostEditPicture(void* picture, int32_t kind, const VString& title)
{
    HostParamBlock block = NewClearedHostBlock();
    block.pointer = picture;
    block.param4 = kind;
    HostPutPString(block.name, title, kNameMax);
    CallHostEntry(kSelEditPicture, block);
    return block.pointer;
}

int32_t HostSetNextWindowKind(int16_t code)
{
    HostParamBlock block = NewClearedHostBlock();
    block.param1 = code;
    return CallHostEntry(kSelNextWindowKind, block);
}

int32_t HostExecuteCode(int32_t context, int16_t value, const void* data, int32_t length)
{
    HostParamBlock block = NewClearedHostBlock();
    block.param1 = context;
    block.param2 = value;
    // longValue is sent as 5 and read again as the result. If the engine does not set it, 5 is
    // what the caller gets.
    block.longValue = 5;
    // The code is passed as a handle to a copy, so the caller's bytes cannot be changed. When
    // memory is short, the call is still made, with a null pointer.
    Handle h = HandleWithBytes(data, length);
    block.pointer = h;
    CallHostEntry(kSelExecuteCode, block);
    if (h != nullptr)
        TbDisposeHandle(h);
    return block.longValue;
}

void HostExecuteCodeToText(int32_t context, int16_t value, const void* data, int32_t length,
    VValueSingle& out)
{
    HostParamBlock block = NewClearedHostBlock();
    block.param1 = context;
    block.param2 = value;
    Handle h = HandleWithBytes(data, length);
    block.pointer = h;
    CallHostEntry(kSelExecuteCodeToText, block);
    if (h != nullptr)
        TbDisposeHandle(h);
    // Taken without a look at the error: since the block started cleared, a call that writes no
    // text gives an empty value.
    HostSetValueFromPString(out, block.shortText, kShortTextMax);
}

void HostExecuteCodeToLongText(int32_t context, int16_t value, const void* data, int32_t length,
    VValueSingle& out)
{
    out.Clear();
    HostParamBlock block = NewClearedHostBlock();
    block.param1 = context;
    block.param2 = value;
    Handle h = HandleWithBytes(data, length);
    block.pointer = h;
    CallHostEntry(kSelExecuteCodeToText, block);
    if (h != nullptr)
        TbDisposeHandle(h);
    // The answer is a record whose text, a Pascal string, starts 30 bytes in.
    if (block.error == 0 && block.dataHandle != nullptr)
        HostSetValueFromPString(out, reinterpret_cast<const unsigned char*>(block.dataHandle) + 30, kNameMax);
}

// The engine returns all names as one handle of 32-byte entries, the first group followed by the
// second. Index 1 and up selects from the first, -11 and down from the second. With 5 names in the
// first group, -12 means entry 5 + 2 = 7.
void HostGetListName(int32_t index, VValueSingle& out)
{
    HostParamBlock block = NewClearedHostBlock();
    CallHostEntry(kSelGetListNames, block);
    Handle names = static_cast<Handle>(block.pointer);
    // Entries count from 1, so 0 stays the sign that no name matches. The indexes from -10 to 0
    // belong to neither group and end there.
    int32_t entry = 0;
    if (block.error == 0 && names != nullptr) {
        if (index >= 1 && index <= block.param1)
            entry = index;
        else if (index <= -11 && block.param2 >= -index - 10)
            entry = block.param1 + (-index - 10);
    }
    // The handle must reach to the end of the entry, whatever counts the engine gave. Entry 7
    // starts at byte 192 and needs a size of at least 224.
    if (entry > 0 && TbGetHandleSize(names) >= entry * kListEntryBytes) {
        HostSetValueFromPString(out, reinterpret_cast<unsigned char*>(*names) + (entry - 1) * kListEntryBytes,
            kListEntryBytes - 1);
    } else {
        VStr<15> unknown;
        unknown.FromCString("Unknow", 0);
        out.FromVString(unknown);
    }
    if (names != nullptr)
        TbDisposeHandle(names);
}

void HostGetPrintRecordText(VValueSingle& out)
{
    NameAnswer(kSelGetPrintRecordText, out);
}

int32_t HostSetPrintRecordText(const VString& text)
{
    HostParamBlock block = NewClearedHostBlock();
    HostPutPString(block.name, text, kNameMax);
    return CallHostEntry(kSelSetPrintRecordText, block);
}

// The scope prefix is stripped before the call and sent as a switch instead. It is not put back
// here, so on success name holds just what the engine answered; on failure it is unchanged.
bool HostTranslateName(VString& name, int32_t kind)
{
    HostParamBlock block = NewClearedHostBlock();
    const int32_t scope = StripVariablePrefix(block.name, name, kind);
    block.switch1 = scope == kVariableScopeInterprocess ? 1 : 0;
    // Shortening the length byte is enough to cut the name to 31 characters, as the bytes after it
    // are no longer counted.
    if (block.name[0] > 31)
        block.name[0] = 31;
    CallHostEntry(kSelTranslateName, block);
    if (!Ok(block))
        return false;
    name.FromMacPString(block.name);
    return true;
}

// Works in two calls: the first checks the formula, the second turns it into tokens. Null is
// returned for a formula that is refused, for a failed call and when memory is short. A result
// that is not null is not disposed here and passes to the caller.
Handle VEngine::CompileFormula(VValueSingle& text, int16_t table) const
{
    VStr<255> formula;
    text.GetText(formula, nullptr, -1);
    Handle h = VEngine::MakeTextHandle(formula, kCharSetMacRoman);
    if (h == nullptr)
        return nullptr;
    HostParamBlock block = NewClearedHostBlock();
    block.table = table;
    block.pointer = h;
    CallHost(kSelCheckFormula, block);
    if (block.error != 0 || block.param1 == 0) {
        TbDisposeHandle(h);
        return nullptr;
    }
    VStr<255> normalised;
    // The text is read back from the handle because the check may have rewritten it. The caller's
    // value is replaced even if the second call then fails.
    normalised.FromChars(*h, 0, TbGetHandleSize(h), kCharSetMacRoman);
    text.FromVString(normalised);
    // Emptied so that the result can only come from the second call. The table and the text handle
    // remain in the block and serve as its arguments.
    block.dataHandle = nullptr;
    CallHost(kSelTokenizeFormula, block);
    TbDisposeHandle(h);
    // The tokenized formula travels in dataHandle: param1 cannot hold it.
    return block.error == 0 ? block.dataHandle : nullptr;
}

int32_t VEngine::CompressBlock(int32_t method, int32_t a, int32_t b, int32_t c, int32_t d) const
{
    HostParamBlock block = NewClearedHostBlock();
    block.switch1 = 1;
    // The method number is widened to pointer size before the cast, as it travels in the pointer
    // field. ExpandBlock sends the same arguments to the same selector, with only switch1 set to
    // 0.
    block.pointer = reinterpret_cast<void*>(intptr_t(method));
    block.param1 = a;
    block.param2 = b;
    block.param3 = c;
    block.param4 = d;
    CallHost(kSelCompress, block);
    return block.longValue;
}

int32_t VEngine::ExpandBlock(int32_t method, int32_t a, int32_t b, int32_t c, int32_t d) const
{
    HostParamBlock block = NewClearedHostBlock();
    block.switch1 = 0;
    block.pointer = reinterpret_cast<void*>(intptr_t(method));
    block.param1 = a;
    block.param2 = b;
    block.param3 = c;
    block.param4 = d;
    CallHost(kSelCompress, block);
    return block.longValue;
}

bool VEngine::CanAccessData() const
{
    HostParamBlock block = NewClearedHostBlock();
    // Starts at a value other than 2, so a call that leaves the field alone is read as no access.
    block.param1 = -1;
    CallHost(kSelCanAccessData, block);
    return block.param1 == 2;
}

void* VEngine::GetKeyboardSettings() const
{
    HostParamBlock block = NewClearedHostBlock();
    CallHost(kSelGetKeyboardSettings, block);
    return Ok(block) ? block.pointer : nullptr;
}

int16_t VEngine::SaveKeyboardSettings(void* settings) const
{
    HostParamBlock block = NewClearedHostBlock();
    block.pointer = settings;
    CallHost(kSelSaveKeyboardSettings, block);
    return block.error;
}

// Both results are given: the error as the return value and the record through out, which is null
// on failure. A record obtained here goes back through DisposeKeyboardSettingsRecord.
int16_t VEngine::GetKeyboardSettingsRecord(Handle* out) const
{
    HostParamBlock block = NewClearedHostBlock();
    CallHost(kSelKeyboardSettingsRecord, block);
    *out = block.error == 0 ? static_cast<Handle>(block.pointer) : nullptr;
    return block.error;
}

int16_t VEngine::DisposeKeyboardSettingsRecord(Handle record) const
{
    HostParamBlock block = NewClearedHostBlock();
    block.pointer = record;
    CallHost(kSelDisposeKeyboardRecord, block);
    return block.error;
}

// The three bytes are widened without a sign, so 255 arrives as 255. The result is the block's
// error, whereas BackupQuery returns the call's own answer.
int16_t VEngine::BackupCommand(int32_t marker, uint8_t a, uint8_t b, uint8_t c) const
{
    HostParamBlock block = NewClearedHostBlock();
    block.param1 = marker;
    block.param2 = a;
    block.param3 = b;
    block.param4 = c;
    CallHost(kSelBackupCommand, block);
    return block.error;
}

int32_t VEngine::BackupQuery(int32_t marker) const
{
    HostParamBlock block = NewClearedHostBlock();
    block.param1 = marker;
    return CallHost(kSelBackupQuery, block);
}

// --- operations the engine does not carry out ---

int16_t HostRunPlugInValue(const unsigned char* valueRecord24)
{
    HostParamBlock block = NewClearedHostBlock();
    block.pointer = const_cast<unsigned char*>(valueRecord24);
    CallHostEntry(kSelRunPlugInValue, block);
    return block.error;
}

int16_t HostCall107()
{
    HostParamBlock block = NewClearedHostBlock();
    CallHostEntry(kSelCall107, block);
    return block.error;
}

int16_t HostCall108()
{
    HostParamBlock block = NewClearedHostBlock();
    CallHostEntry(kSelCall108, block);
    return block.error;
}

bool HostGetFileSpec(unsigned char* out36)
{
    HostParamBlock block = NewClearedHostBlock();
    CallHostEntry(kSelFileSpec, block);
    Handle record = static_cast<Handle>(block.pointer);
    // A record shorter than 36 bytes is refused, as the copy below would read past its end. The
    // output is untouched when the result is false.
    if (block.error != 0 || record == nullptr || TbGetHandleSize(record) < 36)
        return false;
    std::memcpy(out36, *record, 36);
    return true;
}

void HostGetFileName(VValueSingle& out)
{
    NameAnswer(kSelFileSpec, out);
}

bool HostGetDocumentFile(char* path512)
{
    HostParamBlock block = NewClearedHostBlock();
    // The marker sets this request apart from HostGetFileSpec and HostGetFileName, which use the
    // same selector with param2 at 0. The path is written straight into the caller's buffer.
    block.param2 = int32_t(FourCC("MMMM"));
    block.pointer = path512;
    // Emptied before the call, so the caller finds an empty string if the engine writes nothing.
    path512[0] = 0;
    CallHostEntry(kSelFileSpec, block);
    return Ok(block);
}

int16_t HostSetOption(const VString& text)
{
    HostParamBlock block = NewClearedHostBlock();
    block.param1 = -1;
    PutNameAndCall(kSelSetOption, block, text, kNameMax);
    return block.error;
}

int16_t HostSetOption2(const VString& text)
{
    HostParamBlock block = NewClearedHostBlock();
    block.param1 = -1;
    PutNameAndCall(kSelSetOption2, block, text, kNameMax);
    return block.error;
}

int32_t HostCall181(void* argument)
{
    HostParamBlock block = NewClearedHostBlock();
    block.pointer = argument;
    return CallHostEntry(kSelCall181, block);
}

int32_t HostCall344(int16_t table, int16_t field, void* pointer, bool virtualNumbers)
{
    HostParamBlock block = StructureBlock(table, field, virtualNumbers);
    block.pointer = pointer;
    CallHostEntry(kSelCall344, block);
    return block.longValue;
}

// The reverse direction of HostCall344: a number goes in through longValue, and table, field and
// pointer come out. All three are stored without an error test and are 0 or null if the call is
// not answered.
void HostCall345(int32_t argument, bool virtualNumbers, int16_t* table, int16_t* field, void** pointer)
{
    HostParamBlock block = StructureBlock(0, 0, virtualNumbers);
    block.longValue = argument;
    CallHostEntry(kSelCall345, block);
    *table = block.table;
    *field = block.field;
    *pointer = block.pointer;
}

// The compared parts together cover bytes 4 to 23 without a gap, so both records must have 24
// bytes. The first 4 bytes are left out: two records that differ only there count as equal.
bool HostEqualValueRecords(const unsigned char* a, const unsigned char* b)
{
    auto same = [&](int32_t offset, int32_t width) { return std::memcmp(a + offset, b + offset, width) == 0; };
    return same(4, 4) && same(14, 4) && same(20, 4) && same(10, 2) && same(12, 2) && same(18, 2) && same(8, 1)
        && same(9, 1);
}
