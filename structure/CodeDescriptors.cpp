// Code descriptors.
#include "structure/CodeDescriptors.h"

#include <cstring>
#include <new>
#include <vector>

#include "framework/core/StringLists.h"
#include "framework/core/VStreamVIT.h"
#include "framework/files/PseudoResManager.h"
#include "platform/toolbox/HookRegistry.h"
#include "structure/FormLoader.h"
#include "structure/FormObjects.h"
#include "structure/MethodCode.h"
#include "structure/Modules.h"
#include "structure/OpenStructure.h"
#include "structure/StructureArrays.h"
#include "structure/StructureWalkers.h"

#include "protocol/StructureFormat.h"
#include "protocol/VFormList.h"
#include "protocol/VTableDef.h"

namespace {

NullCodeDescDelegate sNullDelegate;
// Constant initialization puts the null delegate in place before any dynamic initializer runs, so
// the lambda below and code called at start-up find a usable pointer, and a delegate set early is
// not overwritten later.
constinit CodeDescDelegate* sDelegate = &sNullDelegate;

// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDelegateSlotListed = (RegisterDelegateSlot("CodeDescDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

const VStructure* Structure()
{
    return OpenStructure();
}

// Copies a Pascal string, cut to at most max characters.
void CopyName(const unsigned char* source, unsigned char* out, int32_t max)
{
    // A null source counts as an empty string, and the n > 0 test below keeps it from being
    // dereferenced. out needs max + 1 bytes: a 40-character source with max 31 gives length byte
    // 31 and 31 characters.
    int32_t n = source != nullptr ? source[0] : 0;
    if (n > max)
        n = max;
    out[0] = uint8_t(n);
    if (n > 0)
        std::memcpy(out + 1, source + 1, size_t(n));
}

// Appends one Pascal string to another and drops what does not fit in 255 characters. out must be
// a 256-byte buffer holding a valid length byte. With 250 characters in out and 10 in text, room
// is 5, so 5 are copied and the length becomes 255.
void Append(unsigned char* out, const unsigned char* text)
{
    int32_t room = 255 - out[0];
    int32_t n = text[0] < room ? text[0] : room;
    std::memcpy(out + 1 + out[0], text + 1, size_t(n));
    out[0] = uint8_t(out[0] + n);
}

void AppendListItem(unsigned char* out, int16_t list, int16_t item)
{
    unsigned char text[256];
    GetListString(text, list, item);
    Append(out, text);
}

// Shortens a finished name by lowering its length byte; the characters behind it stay in the
// buffer. The GetName methods build the name at full length and cut it last, so their out buffer
// must hold the uncut name, not just maxLength characters.
void CutTo(unsigned char* name, int16_t maxLength)
{
    // A negative limit gives an empty name; without this the cast to uint8_t would turn it into a
    // large length.
    if (maxLength < 0)
        maxLength = 0;
    if (name[0] > maxLength)
        name[0] = uint8_t(maxLength);
}

const uint8_t* ProjectMethods(int32_t* count)
{
    *count = 0;
    // count was zeroed first, so a delegate that leaves it alone yields an empty table. Callers
    // still test the pointer for null before indexing.
    return sDelegate->ProjectMethodTable(count);
}

// Goes through memcpy because the packed entries give no promise of two-byte alignment.
int16_t LoadI16(const uint8_t* p)
{
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Gives the delegate the first say on the name, then falls back to the structure's name for the
// table that owns the definition. out ends up empty when there is no definition, or when neither
// source gives a name.
void TableDisplayName(const VTableDef* definition, unsigned char* out)
{
    out[0] = 0;
    if (definition == nullptr)
        return;
    if (sDelegate->TableDisplayName(definition, out))
        return;
    // Cleared again because a delegate that declined may have written to out before returning
    // false.
    out[0] = 0;
    if (const VStructure* structure = Structure(); structure != nullptr) {
        if (const VTableDef* owner = FindOwnerTableDef(structure, definition); owner != nullptr)
            structure->TableName(owner->TableNumber(), out);
    }
}

// The form's id, code id and name at the position of the table's form list;
// false (id 0, name "??") when there is none.
bool FormAtPosition(const VTableDef* definition, int16_t position, int16_t* formId, int16_t* codeId,
    unsigned char* name)
{
    // Positions count from 1. On failure *codeId is left as the caller had it, so a caller must
    // give it a value beforehand; formId and name are set either way. name needs 32 bytes.
    const VFormList* forms = definition != nullptr ? definition->Forms() : nullptr;
    if (position < 1 || forms == nullptr || position > forms->CountForms()) {
        *formId = 0;
        CopyName(reinterpret_cast<const unsigned char*>("\002??"), name, 31);
        return false;
    }
    *formId = forms->FormId(position);
    *codeId = forms->FormCodeId(position);
    unsigned char full[32];
    forms->FormName(position, full);
    CopyName(full, name, 31);
    return true;
}

// Returns 0 for a form that is not registered, for a null handle and when the delegate has no
// registry. The Resolve methods treat form id 0 as "no form" and fail on it.
int16_t RegisteredFormId(Handle formDescription)
{
    AHandleRegistrator* registry = sDelegate->FormRegistry();
    int16_t id = 0;
    if (registry == nullptr || formDescription == nullptr || !registry->FindId(formDescription, &id))
        return 0;
    return id;
}

int16_t WriteTableRef(VStreamVIT& stream, const VTableDef* definition)
{
    int16_t err = 0;
    // After the first error the remaining words are skipped, so the stream's first error is the
    // one returned.
    for (int16_t word : TableRefWords(Structure(), definition, 0)) {
        if (err == 0)
            err = stream.PutWord(word);
    }
    return err;
}

// Reads a table reference: -1 for a path length outside 0..5; the
// definition stays null when the reference leads nowhere.
int16_t ReadTableRef(VStreamVIT& stream, VTableDef** definition)
{
    *definition = nullptr;
    int16_t table = 0;
    // Table number 0 is a complete reference to no table: no field, length or path words are read
    // after it, and the result is 0 with a null definition.
    if (int16_t err = stream.GetWord(&table); err != 0 || table == 0)
        return err;
    int16_t field = 0, length = 0;
    if (int16_t err = stream.GetWord(&field); err != 0)
        return err;
    if (int16_t err = stream.GetWord(&length); err != 0)
        return err;
    // Checked before the loop, because path has exactly kMaxRelationDepth slots and the length
    // comes straight from the stream.
    if (length < 0 || length > kMaxRelationDepth)
        return -1;
    int16_t path[kMaxRelationDepth] = {};
    for (int16_t i = 0; i < length; ++i) {
        if (int16_t err = stream.GetWord(&path[i]); err != 0)
            return err;
    }
    *definition = ResolveTableRefPath(Structure(), table, path, length);
    return 0;
}

// Copies through the class's copy constructor, and gives a null pointer when memory runs out
// instead of throwing. For AProcDesc the new expression picks up the class's own operator new, so
// clones also draw on the spare blocks.
template <typename T>
std::unique_ptr<ACodeDesc> CloneOf(const T& descriptor)
{
    return std::unique_ptr<ACodeDesc>(new (std::nothrow) T(descriptor));
}

} // namespace

// Keeps just the address, so the delegate must stay alive until another one is set or
// ResetCodeDescDelegate is called.
void SetCodeDescDelegate(CodeDescDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetCodeDescDelegate()
{
    sDelegate = &sNullDelegate;
}

CodeDescDelegate& CurrentCodeDescDelegate()
{
    return *sDelegate;
}

// --- ACodeDesc ---

bool ACodeDesc::Equals(ACodeDesc& other)
{
    // Both sides are resolved first because some descriptors, such as ALayoutDesc and
    // ATriggerDesc, get their code id only in Resolve. The results are ignored: the comparison
    // then rests on kind and code id alone, not on names or tables.
    Resolve();
    other.Resolve();
    return fKind == other.fKind && fCodeId == other.fCodeId;
}

// Only notes that the code is wanted; CodeHandle fetches it on first use. Code id 0 means there is
// no code and nothing is fetched. Where Resolve supplies the id, as in ATriggerDesc, it has to run
// before this call, or the id may still be 0 here.
void ACodeDesc::LoadCode()
{
    fCode = nullptr;
    fCodeWanted = fCodeId != 0;
}

Handle ACodeDesc::CodeHandle() const
{
    if (fCodeWanted) {
        // Cleared before the fetch, so the resource is asked for once per LoadCode: a null result
        // is kept and returned again until LoadCode is called anew.
        fCodeWanted = false;
        fCode = PseudoGetResource(kMethodCodeType, fCodeId, false);
    }
    return fCode;
}

bool ACodeDesc::NameIfHidden(unsigned char* out, int16_t maxLength, bool skipHiddenCheck)
{
    (void)maxLength;
    out[0] = 0;
    if (!Resolve())
        return false;
    if (!skipHiddenCheck) {
        ModuleMgr* modules = sDelegate->ModuleManager();
        // Without a module manager nothing counts as hidden. Resolve has run by now, so the check
        // uses the final code id.
        if (modules != nullptr && !modules->IsObjectShown(kMethodCodeType, fCodeId)) {
            GetListString(out, kHiddenCodeList, 1);
            return false;
        }
    }
    return true;
}

// Writes the two words that open a stored descriptor, code id and then kind; derived Write methods
// add their own data behind them.
int16_t ACodeDesc::WriteBase(VStreamVIT& stream) const
{
    int16_t err = stream.PutWord(fCodeId);
    return err != 0 ? err : stream.PutWord(int16_t(fKind));
}

int16_t ACodeDesc::ReadBase(VStreamVIT& stream)
{
    // The stored kind is read to move past its word and then dropped: fKind stays as the
    // constructor set it, so the stream must hold a descriptor of this class.
    int16_t kind = 0;
    int16_t err = stream.GetWord(&fCodeId);
    if (err == 0)
        err = stream.GetWord(&kind);
    return err;
}

int16_t ACodeDesc::Read(VStreamVIT& stream)
{
    return ReadBase(stream);
}

int16_t ACodeDesc::Write(VStreamVIT& stream) const
{
    return WriteBase(stream);
}

// The untyped pointer has to be a VStreamVIT, as the cast cannot check it. A null stream gives -1.
int32_t ACodeDesc::ReadFromToolStream(void* stream, void*)
{
    return stream != nullptr ? Read(*static_cast<VStreamVIT*>(stream)) : -1;
}

int32_t ACodeDesc::WriteToToolStream(void* stream) const
{
    return stream != nullptr ? Write(*static_cast<VStreamVIT*>(stream)) : -1;
}

// --- AProcDesc ---

namespace {

// Blocks of method descriptors that were deleted, for the next ones (the
// language runs on one thread). None are kept under the address checker,
// so that it still sees a descriptor used after its deletion.
#if defined(__SANITIZE_ADDRESS__)
constexpr int32_t kSpareProcDescs = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int32_t kSpareProcDescs = 0;
#else
constexpr int32_t kSpareProcDescs = 32;
#endif
#else
constexpr int32_t kSpareProcDescs = 32;
#endif
// A last-in, first-out stack of raw blocks whose objects have already been destroyed. The array
// keeps one element even when the limit is 0, since C++ has no zero-length arrays.
struct SpareProcDescs {
    void* blocks[kSpareProcDescs > 0 ? kSpareProcDescs : 1] = {};
    int32_t count = 0;
};
SpareProcDescs sSpareProcDescs;

} // namespace

void* AProcDesc::operator new(size_t size)
{
    // The size test matters because a derived class inherits this operator: a larger object must
    // not get a block of AProcDesc size. An empty stack falls through to the global allocator.
    if (size == sizeof(AProcDesc) && sSpareProcDescs.count > 0)
        return sSpareProcDescs.blocks[--sSpareProcDescs.count];
    return ::operator new(size);
}

void* AProcDesc::operator new(size_t size, const std::nothrow_t&) noexcept
{
    if (size == sizeof(AProcDesc) && sSpareProcDescs.count > 0)
        return sSpareProcDescs.blocks[--sSpareProcDescs.count];
    return ::operator new(size, std::nothrow);
}

void AProcDesc::operator delete(void* block, size_t size) noexcept
{
    if (block == nullptr)
        return;
    // Keeps a block only when it has the exact size that operator new hands out again and the
    // stack has room. With a limit of 0 this is never true, and each block goes back to the global
    // allocator.
    if (size == sizeof(AProcDesc) && sSpareProcDescs.count < kSpareProcDescs) {
        sSpareProcDescs.blocks[sSpareProcDescs.count++] = block;
        return;
    }
    ::operator delete(block);
}

AProcDesc::AProcDesc()
    : ACodeDesc(kCodeDescProc)
{
}

// value has two meanings. With byCodeId it is a method's code id, and the name waits for Resolve.
// Otherwise it is a method number counted from 1, and name and code id are copied from the project
// table at once, so later changes to the table do not reach this descriptor.
AProcDesc::AProcDesc(int32_t value, bool byCodeId)
    : ACodeDesc(kCodeDescProc)
{
    if (byCodeId) {
        fCodeId = int16_t(value);
        return;
    }
    fResolved = true;
    int32_t count = 0;
    const uint8_t* methods = ProjectMethods(&count);
    if (value >= 1 && methods != nullptr && value <= count) {
        // Number 3 reads the entry that starts 2 * kProjectMethodEntrySize bytes in. An entry
        // begins with the name as a Pascal string; the code id sits at kProjectMethodCodeId.
        const uint8_t* entry = methods + int64_t(value - 1) * kProjectMethodEntrySize;
        CopyName(entry, fName, 31);
        fCodeId = LoadI16(entry + kProjectMethodCodeId);
    } else {
        CopyName(reinterpret_cast<const unsigned char*>("\002??"), fName, 31);
    }
}

// Takes the name as given and does not look for the method: being marked as resolved, the
// descriptor never searches the table, and its code id keeps the base class's initial value.
AProcDesc::AProcDesc(const unsigned char* methodName)
    : ACodeDesc(kCodeDescProc)
    , fResolved(true)
{
    CopyName(methodName, fName, 31);
}

AProcDesc::AProcDesc(const AProcDesc& other)
    : ACodeDesc(other)
    , fResolved(other.fResolved)
{
    // An unresolved original has no name worth copying; the copy carries the code id and looks the
    // name up itself.
    if (other.fResolved)
        CopyName(other.fName, fName, 31);
}

// Finds the name by a linear search for the code id. A failure is not remembered, so the next call
// searches again and succeeds once the method is in the table.
bool AProcDesc::Resolve()
{
    if (fResolved)
        return true;
    int32_t count = 0;
    const uint8_t* methods = ProjectMethods(&count);
    for (int32_t i = 0; methods != nullptr && i < count; ++i) {
        const uint8_t* entry = methods + int64_t(i) * kProjectMethodEntrySize;
        if (LoadI16(entry + kProjectMethodCodeId) == fCodeId) {
            CopyName(entry, fName, 31);
            fResolved = true;
            return true;
        }
    }
    return false;
}

void AProcDesc::GetName(unsigned char* out, int16_t maxLength, bool skipHiddenCheck)
{
    if (!NameIfHidden(out, maxLength, skipHiddenCheck)) {
        CutTo(out, maxLength);
        return;
    }
    CopyName(fName, out, 255);
    CutTo(out, maxLength);
}

std::unique_ptr<ACodeDesc> AProcDesc::Clone() const
{
    return CloneOf(*this);
}

int16_t AProcDesc::Read(VStreamVIT& stream)
{
    // Only the code id and kind are stored, so the old name must be forgotten here; otherwise the
    // descriptor would show it for the new code id. The next Resolve looks up the right one.
    fResolved = false;
    fName[0] = 0;
    return ReadBase(stream);
}

// --- AScriptDynaDesc ---

AScriptDynaDesc::AScriptDynaDesc()
    : ACodeDesc(kCodeDescScriptDyna)
{
}

void AScriptDynaDesc::TakeObject(const FormObjectIdentity& object)
{
    // Only objects of these three kinds keep their method's code id. For other kinds it becomes 0,
    // which LoadCode and the finders treat as no code.
    fCodeId = (object.kind == 1 || object.kind == 9 || object.kind == 22) ? object.methodCodeId : 0;
    CopyName(object.name, fObjectName, kObjectNameCapacity);
}

AScriptDynaDesc::AScriptDynaDesc(VTableDef* definition, int16_t formPosition, const FormObjectIdentity& object)
    : ACodeDesc(kCodeDescScriptDyna)
    , fTable(definition)
    , fResolved(true)
{
    // FormAtPosition reports the code id of the form's own method, which is not the object's.
    // TakeObject sets fCodeId from the object below.
    int16_t ignoredCodeId = 0;
    FormAtPosition(definition, formPosition, &fFormId, &ignoredCodeId, fFormName);
    if (object.originTable != 0) {
        fOriginTable = object.originTable;
        fOriginFormId = object.originFormId;
    }
    TakeObject(object);
}

// Identifies the form by its handle, so only its id is known here. The form's name is left for
// Resolve, which fails if the handle was not registered and the id is 0.
AScriptDynaDesc::AScriptDynaDesc(VTableDef* definition, Handle formDescription, const FormObjectIdentity& object)
    : ACodeDesc(kCodeDescScriptDyna)
    , fTable(definition)
    , fFormId(RegisteredFormId(formDescription))
{
    if (object.originTable != 0) {
        fOriginTable = object.originTable;
        fOriginFormId = object.originFormId;
    }
    TakeObject(object);
}

// The caller supplies every part, so nothing is looked up and Resolve succeeds at once with the
// names as given.
AScriptDynaDesc::AScriptDynaDesc(VTableDef* definition, int16_t formId, int16_t codeId,
    const unsigned char* formName, const unsigned char* objectName)
    : ACodeDesc(kCodeDescScriptDyna)
    , fTable(definition)
    , fFormId(formId)
    , fResolved(true)
{
    fCodeId = codeId;
    CopyName(formName, fFormName, 31);
    CopyName(objectName, fObjectName, kObjectNameCapacity);
}

AScriptDynaDesc::AScriptDynaDesc(const AScriptDynaDesc& other)
    : ACodeDesc(other)
    , fTable(other.fTable)
    , fFormId(other.fFormId)
    , fResolved(other.fResolved)
{
    if (other.fResolved)
        CopyName(other.fFormName, fFormName, 31);
    CopyName(other.fObjectName, fObjectName, kObjectNameCapacity);
}

// Fetches just the form's name, from the table's form entry with this id. The code id is left
// alone, because it belongs to the object and not to the form.
bool AScriptDynaDesc::Resolve()
{
    if (fResolved)
        return true;
    if (fFormId == 0 || fTable == nullptr)
        return false;
    const uint8_t* entry = nullptr;
    if (FindFormEntryById(fTable, fFormId, &entry) < 1 || entry == nullptr)
        return false;
    CopyName(entry + kFormEntryName, fFormName, 31);
    fResolved = true;
    return true;
}

// Joins table, form and object names with a separator from the string list. An object with an
// origin table is named after that table and its origin form instead of the form it was reached
// through.
void AScriptDynaDesc::GetName(unsigned char* out, int16_t maxLength, bool skipHiddenCheck)
{
    if (!NameIfHidden(out, maxLength, skipHiddenCheck)) {
        CutTo(out, maxLength);
        return;
    }
    const VStructure* structure = Structure();
    if (fOriginTable != 0) {
        // Zeroed so that it reads as an empty name when there is no structure to ask.
        unsigned char tableName[32] = {};
        if (structure != nullptr)
            structure->TableName(fOriginTable, tableName);
        AppendListItem(out, kBracketList, 2);
        Append(out, tableName);
        AppendListItem(out, kBracketList, 3);
        VTableDef* origin = structure != nullptr ? structure->TableDef(fOriginTable) : nullptr;
        const uint8_t* entry = nullptr;
        // The form and object names are added only if the origin form is found; otherwise the name
        // ends after the table part.
        if (origin != nullptr && FindFormEntryById(origin, fOriginFormId, &entry) >= 1 && entry != nullptr) {
            unsigned char formName[32];
            CopyName(entry + kFormEntryName, formName, 31);
            AppendListItem(out, kCodeNameList, 3);
            Append(out, formName);
            AppendListItem(out, kCodeNameList, 3);
            Append(out, fObjectName);
        }
        CutTo(out, maxLength);
        return;
    }
    unsigned char tableName[256];
    TableDisplayName(fTable, tableName);
    Append(out, tableName);
    AppendListItem(out, kCodeNameList, 3);
    Append(out, fFormName);
    AppendListItem(out, kCodeNameList, 3);
    Append(out, fObjectName);
    CutTo(out, maxLength);
}

std::unique_ptr<ACodeDesc> AScriptDynaDesc::Clone() const
{
    return CloneOf(*this);
}

// Reads in the order Write puts them: base words, table reference, form id, object name. The
// form's name is not stored, so the resolved mark is dropped and Resolve fetches it from the table
// again.
int16_t AScriptDynaDesc::Read(VStreamVIT& stream)
{
    fResolved = false;
    fFormName[0] = 0;
    int16_t err = ReadBase(stream);
    if (err == 0)
        err = ReadTableRef(stream, &fTable);
    if (err == 0)
        err = stream.GetWord(&fFormId);
    if (err == 0)
        err = stream.GetPString(fObjectName, kObjectNameCapacity);
    return err;
}

int16_t AScriptDynaDesc::Write(VStreamVIT& stream) const
{
    int16_t err = WriteBase(stream);
    if (err == 0)
        err = WriteTableRef(stream, fTable);
    if (err == 0)
        err = stream.PutWord(fFormId);
    if (err == 0)
        err = stream.PutPString(fObjectName);
    return err;
}

// --- ALayoutDesc ---

ALayoutDesc::ALayoutDesc()
    : ACodeDesc(kCodeDescLayout)
{
}

ALayoutDesc::ALayoutDesc(VTableDef* definition, int16_t formPosition)
    : ACodeDesc(kCodeDescLayout)
    , fTable(definition)
    , fResolved(true)
{
    FormAtPosition(definition, formPosition, &fFormId, &fCodeId, fFormName);
}

// Only the form id is known from the handle; Resolve supplies both the name and the code id, so
// the code id should not be relied on before it has run.
ALayoutDesc::ALayoutDesc(VTableDef* definition, Handle formDescription)
    : ACodeDesc(kCodeDescLayout)
    , fFormId(RegisteredFormId(formDescription))
    , fTable(definition)
{
}

ALayoutDesc::ALayoutDesc(const ALayoutDesc& other)
    : ACodeDesc(other)
    , fFormId(other.fFormId)
    , fTable(other.fTable)
    , fResolved(other.fResolved)
{
    if (other.fResolved)
        CopyName(other.fFormName, fFormName, 31);
}

bool ALayoutDesc::Resolve()
{
    if (fResolved)
        return true;
    if (fFormId == 0 || fTable == nullptr)
        return false;
    const uint8_t* entry = nullptr;
    if (FindFormEntryById(fTable, fFormId, &entry) < 1 || entry == nullptr)
        return false;
    CopyName(entry + kFormEntryName, fFormName, 31);
    // Taken from the table's entry, so after Read the current code id replaces the one that was
    // stored in the stream.
    fCodeId = LoadI16(entry + kFormEntryCodeId);
    fResolved = true;
    return true;
}

void ALayoutDesc::GetName(unsigned char* out, int16_t maxLength, bool skipHiddenCheck)
{
    if (!NameIfHidden(out, maxLength, skipHiddenCheck)) {
        CutTo(out, maxLength);
        return;
    }
    unsigned char tableName[256];
    TableDisplayName(fTable, tableName);
    Append(out, tableName);
    AppendListItem(out, kCodeNameList, 3);
    Append(out, fFormName);
    CutTo(out, maxLength);
}

std::unique_ptr<ACodeDesc> ALayoutDesc::Clone() const
{
    return CloneOf(*this);
}

// Reads base words, table reference and form id, in step with Write. Clearing fResolved makes the
// next Resolve fetch name and code id for the newly read form.
int16_t ALayoutDesc::Read(VStreamVIT& stream)
{
    fResolved = false;
    fFormName[0] = 0;
    int16_t err = ReadBase(stream);
    if (err == 0)
        err = ReadTableRef(stream, &fTable);
    if (err == 0)
        err = stream.GetWord(&fFormId);
    return err;
}

int16_t ALayoutDesc::Write(VStreamVIT& stream) const
{
    int16_t err = WriteBase(stream);
    if (err == 0)
        err = WriteTableRef(stream, fTable);
    if (err == 0)
        err = stream.PutWord(fFormId);
    return err;
}

// --- AFileFormulaDesc ---

AFileFormulaDesc::AFileFormulaDesc()
    : ACodeDesc(kCodeDescFileFormula)
{
}

AFileFormulaDesc::AFileFormulaDesc(VTableDef* definition)
    : ACodeDesc(kCodeDescFileFormula)
    , fTable(definition)
{
    // The code id is captured once, at construction; ATriggerDesc instead asks the table for it at
    // each Resolve.
    fCodeId = definition != nullptr ? definition->CodeId() : 0;
}

AFileFormulaDesc::AFileFormulaDesc(const AFileFormulaDesc& other)
    : ACodeDesc(other)
    , fTable(other.fTable)
{
}

void AFileFormulaDesc::GetName(unsigned char* out, int16_t maxLength, bool skipHiddenCheck)
{
    if (!NameIfHidden(out, maxLength, skipHiddenCheck)) {
        CutTo(out, maxLength);
        return;
    }
    // Needs no Append, because TableDisplayName starts the string itself.
    TableDisplayName(fTable, out);
    CutTo(out, maxLength);
}

std::unique_ptr<ACodeDesc> AFileFormulaDesc::Clone() const
{
    return CloneOf(*this);
}

int16_t AFileFormulaDesc::Read(VStreamVIT& stream)
{
    int16_t err = ReadBase(stream);
    return err != 0 ? err : ReadTableRef(stream, &fTable);
}

int16_t AFileFormulaDesc::Write(VStreamVIT& stream) const
{
    int16_t err = WriteBase(stream);
    return err != 0 ? err : WriteTableRef(stream, fTable);
}

// --- ADBProcDesc ---

ADBProcDesc::ADBProcDesc()
    : ACodeDesc(kCodeDescDBProc)
{
}

ADBProcDesc::ADBProcDesc(int16_t index)
    : ACodeDesc(kCodeDescDBProc)
    , fIndex(index)
{
}

ADBProcDesc::ADBProcDesc(const ADBProcDesc& other)
    : ACodeDesc(other)
    , fIndex(other.fIndex)
{
}

// Looks the code id up afresh on each call, so it follows changes to the delegate's table. fIndex
// counts from 1: index 1 reads table[0]. It returns true even when there is no such method, in
// which case the code id is 0.
bool ADBProcDesc::Resolve()
{
    const int16_t* table = sDelegate->DatabaseMethods();
    fCodeId = table != nullptr && fIndex >= 1 && fIndex <= kDatabaseMethodCount ? table[fIndex - 1] : 0;
    // A method that does not exist is stored as -1.
    if (fCodeId < 0)
        fCodeId = 0;
    return true;
}

void ADBProcDesc::GetName(unsigned char* out, int16_t maxLength, bool)
{
    // The name depends on the index alone, so it needs neither Resolve nor the hidden check. The
    // list is one ahead of the index: method 1 takes item 2.
    GetListString(out, kDatabaseMethodNames, int16_t(fIndex + 1));
    CutTo(out, maxLength);
}

std::unique_ptr<ACodeDesc> ADBProcDesc::Clone() const
{
    return CloneOf(*this);
}

int16_t ADBProcDesc::Read(VStreamVIT& stream)
{
    int16_t err = ReadBase(stream);
    return err != 0 ? err : stream.GetWord(&fIndex);
}

int16_t ADBProcDesc::Write(VStreamVIT& stream) const
{
    int16_t err = WriteBase(stream);
    return err != 0 ? err : stream.PutWord(fIndex);
}

// --- AExternalCallBackDesc ---

AExternalCallBackDesc::AExternalCallBackDesc()
    : ACodeDesc(kCodeDescExternalCallBack)
{
}

AExternalCallBackDesc::AExternalCallBackDesc(void* callBackContext)
    : ACodeDesc(kCodeDescExternalCallBack)
    , fCallBack(callBackContext)
{
}

AExternalCallBackDesc::AExternalCallBackDesc(const AExternalCallBackDesc& other)
    : ACodeDesc(other)
    , fCallBack(other.fCallBack)
{
}

// Uses one fixed text from the string list, the same item as AExpressionDesc, and ignores the
// hidden check.
void AExternalCallBackDesc::GetName(unsigned char* out, int16_t maxLength, bool)
{
    GetListString(out, kCodeNameList, 50);
    CutTo(out, maxLength);
}

std::unique_ptr<ACodeDesc> AExternalCallBackDesc::Clone() const
{
    return CloneOf(*this);
}

// The callback pointer means nothing outside this process, so nothing is stored or read.
// NewCodeDescriptor has no case for this kind, and ReadCodeDescWithKind therefore rejects it with
// -1.
int16_t AExternalCallBackDesc::Read(VStreamVIT&)
{
    return 0;
}

int16_t AExternalCallBackDesc::Write(VStreamVIT&) const
{
    return 0;
}

// --- ATriggerDesc ---

ATriggerDesc::ATriggerDesc()
    : ACodeDesc(kCodeDescTrigger)
{
}

ATriggerDesc::ATriggerDesc(VTableDef* definition)
    : ACodeDesc(kCodeDescTrigger)
    , fTable(definition)
{
}

ATriggerDesc::ATriggerDesc(const ATriggerDesc& other)
    : ACodeDesc(other)
    , fTable(other.fTable)
{
}

// Asks the table on each call, so a changed trigger method is picked up. Without a table the code
// id is 0, and the result is still true.
bool ATriggerDesc::Resolve()
{
    fCodeId = fTable != nullptr ? fTable->CodeId() : 0;
    return true;
}

void ATriggerDesc::GetName(unsigned char* out, int16_t maxLength, bool skipHiddenCheck)
{
    if (!NameIfHidden(out, maxLength, skipHiddenCheck)) {
        CutTo(out, maxLength);
        return;
    }
    // GetListString starts out with the fixed text, and the table's name is appended behind it.
    GetListString(out, kCodeNameList, 52);
    unsigned char tableName[256];
    TableDisplayName(fTable, tableName);
    Append(out, tableName);
    CutTo(out, maxLength);
}

std::unique_ptr<ACodeDesc> ATriggerDesc::Clone() const
{
    return CloneOf(*this);
}

// fTable is replaced after the base words; the code id read with them lasts only until Resolve
// takes the table's current one.
int16_t ATriggerDesc::Read(VStreamVIT& stream)
{
    int16_t err = ReadBase(stream);
    return err != 0 ? err : ReadTableRef(stream, &fTable);
}

int16_t ATriggerDesc::Write(VStreamVIT& stream) const
{
    int16_t err = WriteBase(stream);
    return err != 0 ? err : WriteTableRef(stream, fTable);
}

// --- AExpressionDesc ---

AExpressionDesc::AExpressionDesc()
    : ACodeDesc(kCodeDescExpression)
{
}

AExpressionDesc::AExpressionDesc(const void* expression)
    : ACodeDesc(kCodeDescExpression)
    , fExpression(expression)
{
}

AExpressionDesc::AExpressionDesc(const AExpressionDesc& other)
    : ACodeDesc(other)
    , fExpression(other.fExpression)
{
}

void AExpressionDesc::GetName(unsigned char* out, int16_t maxLength, bool)
{
    GetListString(out, kCodeNameList, 50);
    CutTo(out, maxLength);
}

std::unique_ptr<ACodeDesc> AExpressionDesc::Clone() const
{
    return CloneOf(*this);
}

// Like AExternalCallBackDesc, this holds only a pointer into memory and has no stored form.
int16_t AExpressionDesc::Read(VStreamVIT&)
{
    return 0;
}

int16_t AExpressionDesc::Write(VStreamVIT&) const
{
    return 0;
}

// --- streaming with the kind ---

int16_t WriteCodeDescWithKind(VStreamVIT& stream, const ACodeDesc& descriptor)
{
    // The kind leads so that the reader can pick the class before reading the rest. WriteBase
    // writes it again, so a database method is stored as four words: kind, code id, kind, index.
    int16_t err = stream.PutWord(int16_t(descriptor.Kind()));
    return err != 0 ? err : descriptor.Write(stream);
}

// Makes an empty descriptor ready for Read. Only kinds that can be stored have a case; others give
// null, as does running out of memory. A new storable kind needs a case here.
std::unique_ptr<ACodeDesc> NewCodeDescriptor(int32_t kind)
{
    switch (kind) {
    case kCodeDescProc: return std::unique_ptr<ACodeDesc>(new (std::nothrow) AProcDesc());
    case kCodeDescScriptDyna: return std::unique_ptr<ACodeDesc>(new (std::nothrow) AScriptDynaDesc());
    case kCodeDescLayout: return std::unique_ptr<ACodeDesc>(new (std::nothrow) ALayoutDesc());
    case kCodeDescFileFormula: return std::unique_ptr<ACodeDesc>(new (std::nothrow) AFileFormulaDesc());
    case kCodeDescDBProc: return std::unique_ptr<ACodeDesc>(new (std::nothrow) ADBProcDesc());
    case kCodeDescTrigger: return std::unique_ptr<ACodeDesc>(new (std::nothrow) ATriggerDesc());
    default: return nullptr;
    }
}

int16_t ReadCodeDescWithKind(VStreamVIT& stream, std::unique_ptr<ACodeDesc>* out)
{
    // Cleared first and set only after a full read, so the caller gets null on each error path and
    // never a half-read descriptor.
    out->reset();
    int16_t kind = 0;
    if (int16_t err = stream.GetWord(&kind); err != 0)
        return err;
    std::unique_ptr<ACodeDesc> descriptor = NewCodeDescriptor(kind);
    // A kind without a stored form is an error, not the stream's 0: the
    // descriptor's own bytes follow the kind unread, and a caller that went
    // on would take them for what comes after.
    if (descriptor == nullptr)
        return -1;
    int16_t err = descriptor->Read(stream);
    if (err == 0)
        *out = std::move(descriptor);
    return err;
}

std::unique_ptr<ACodeDesc> FindTableCodeDescriptor(VTableDef* table, int16_t codeId)
{
    // Code id 0 stands for no method, so it must not be searched for: it would match the first
    // form without one.
    if (table == nullptr || codeId == 0)
        return nullptr;
    // The table's own method is compared before those of its forms, and an id equal to both yields
    // the table's descriptor.
    if (table->CodeId() == codeId)
        return std::make_unique<AFileFormulaDesc>(table);
    const VFormList* forms = table->Forms();
    for (int16_t position = 1; forms != nullptr && position <= forms->CountForms(); ++position)
        if (forms->FormCodeId(position) == codeId)
            return std::make_unique<ALayoutDesc>(table, position);
    return nullptr;
}

namespace {

// The first field or active object of the chain (a group's members
// included) whose method has the code id.
const FormObject* FindObjectWithMethod(const FormObject* chain, int16_t codeId, int32_t depth)
{
    // Searches depth first: an object, then its members, then the next in the chain. The depth
    // test bounds the recursion for deeply nested groups; a chain at exactly kMaxFormGroupDepth is
    // still searched.
    for (const FormObject* object = chain; object != nullptr && depth <= kMaxFormGroupDepth;
         object = object->next) {
        const bool withMethod = object->kind == FormObjectKind::kField || object->kind == FormObjectKind::kActive;
        if (withMethod && GetObjectCodeId(object) == codeId)
            return object;
        if (const FormObject* member = FindObjectWithMethod(object->members, codeId, depth + 1))
            return member;
    }
    return nullptr;
}

} // namespace

// Loads the table's forms one after another until an object with the method turns up, which makes
// it far costlier than FindTableCodeDescriptor. A form that fails to load is skipped and the
// search goes on.
std::unique_ptr<ACodeDesc> FindObjectCodeDescriptor(VTableDef* table, int16_t codeId)
{
    const VFormList* forms = table != nullptr ? table->Forms() : nullptr;
    if (forms == nullptr || codeId == 0)
        return nullptr;
    for (int16_t position = 1; position <= forms->CountForms(); ++position) {
        if (LoadFormResource(forms->FormId(position), nullptr, false, nullptr) != 0)
            continue;
        FormObject* form = TakeLastLoadedForm();
        if (form == nullptr || form->form == nullptr)
            continue;
        const FormObject* object = nullptr;
        for (const FormPageChain& page : form->form->pages) {
            object = FindObjectWithMethod(page.first, codeId, 0);
            if (object != nullptr)
                break;
        }
        std::unique_ptr<ACodeDesc> found;
        if (object != nullptr) {
            FormObjectIdentity identity;
            // Must be set along with the code id, since TakeObject keeps methodCodeId only for
            // certain kinds.
            identity.kind = uint8_t(object->kind);
            identity.methodCodeId = codeId;
            identity.originTable = object->originTable;
            identity.originFormId = object->originFormId;
            GetObjectName(table, object, identity.name, kObjectNameCapacity);
            found = std::make_unique<AScriptDynaDesc>(table, position, identity);
        }
        // Comes after the descriptor is built because object points into this chain. The
        // descriptor holds its own copy of the name, so it outlives the form. This also releases
        // forms without a match before the next one is loaded.
        DisposeFormChain(&form);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

// With a table, searches that table, its forms and then the objects on them, cheapest first, and
// never the project methods. Without one, searches only the project methods.
std::unique_ptr<ACodeDesc> FindCodeDescriptor(int16_t codeId, VTableDef* table)
{
    if (table != nullptr) {
        if (std::unique_ptr<ACodeDesc> found = FindTableCodeDescriptor(table, codeId))
            return found;
        return FindObjectCodeDescriptor(table, codeId);
    }
    int32_t count = 0;
    const uint8_t* methods = ProjectMethods(&count);
    for (int32_t number = 1; methods != nullptr && number <= count; ++number)
        if (LoadI16(methods + int64_t(number - 1) * kProjectMethodEntrySize + kProjectMethodCodeId) == codeId)
            return std::make_unique<AProcDesc>(number, false);
    return nullptr;
}
