// Variable sets by process, call and kind, OK and ERROR, and the names of
// compiled code. Order of lookups: (1) the compiled table, only while
// compiled code runs, only for kinds 1 and 2 and only without an owner that
// keeps private variables; (2) for kind 0 with a locals key, the locals of
// that call; (3) the set chosen by owner and kind.
#include "language/runtime/VariableSets.h"

#include "language/runtime/ResolvedVariables.h"

#include "language/runtime/CellReset.h"
#include "language/runtime/ExpressionEvaluator.h"
#include "language/runtime/VKQVariables.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableOwner.h"

#include "process/LanguageProcess.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/HookRegistry.h"

#include <cstring>

// Decides which set of variables answers for a kind, and carries reads and writes by name to it. A
// process has a ProcessVariables with one process set and a chain of links, innermost call first;
// the interprocess set is common to the program. Sets are made when first asked for, and a call's
// link is pushed and popped by a key that references keep to reach that call's locals later. A
// delegate supplies the table and the base addresses of compiled code. Names are plain
// length-prefixed text or a five-byte encoded form, which the last functions convert between
// offsets and absolute addresses.
const unsigned char kOKVariableName[] = "\x02OK";
// The literal is split because E is a hexadecimal digit: written in one piece, the escape would
// take it in as \x05E.
const unsigned char kErrorVariableName[] = "\x05" "ERROR";

namespace {

NullVariableDelegate sNullDelegate;
// Never null, so calls through it need no test; the null delegate stands in until another is set.
VariableDelegate* sDelegate = &sNullDelegate;
// Used when neither the delegate nor a language context supplies a set of variables.
ProcessVariables sOwnVariables;
VKQVariables* sInterprocess = nullptr;

// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDelegateSlotListed = (RegisterDelegateSlot("VariableDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

// One byte for the kind code and four for the number.
constexpr uint8_t kEncodedNameLength = 5;
constexpr uint8_t kFirstPlainNameCharacter = 10;

void NotFound(ValueCell* cell)
{
    ResetCellFields(cell);
    cell->bytes[kCellPayloadOffset] = kCellUndefined;
}

bool AsksCompiledTable(VariableOwner* owner, uint8_t kind)
{
    return CompiledCodeActive() && (owner == nullptr || !owner->HasPrivateVariables())
        && (kind == kProcessVariableKind || kind == kInterprocessVariableKind);
}

void CopyName(const unsigned char* name, unsigned char* out)
{
    // The buffer needs 32 bytes: the length byte and up to 31 characters. A longer name is cut.
    const uint8_t length = name[0] > 31 ? 31 : name[0];
    out[0] = length;
    std::memcpy(out + 1, name + 1, length);
}

// Reads a process variable (compiled table first) for OK and ERROR.
void ReadProcessVariable(const unsigned char* name, ValueCell* cell)
{
    (void)GetVariableByName(nullptr, kProcessVariableKind, name, cell);   // missing: undefined
}

void WriteProcessVariable(const unsigned char* name, const ValueCell* cell)
{
    // With no owner and the process kind, AsksCompiledTable comes down to this one test. A name
    // the table does not take goes to the process's own set.
    if (CompiledCodeActive() && sDelegate->CompiledSet(name, kProcessVariableKind, cell))
        return;
    VKQVariables* set = GetVariableSet(nullptr, kProcessVariableKind);
    if (set != nullptr)
        (void)set->SetValue(name, cell);   // a failure is reported by the set
}

void StoreNumberInProcessVariable(const unsigned char* name, int32_t value)
{
    // The present value is read first, so SetValueLong puts the number into the variable's own
    // cell, or into an undefined one when the variable is missing.
    ValueCell cell;
    ReadProcessVariable(name, &cell);
    SetValueLong(value, &cell);
    WriteProcessVariable(name, &cell);
}

} // namespace

void SetVariableDelegate(VariableDelegate& delegate)
{
    // Only the address is kept, so the delegate must live until it is replaced or reset.
    sDelegate = &delegate;
}

void ResetVariableDelegate()
{
    sDelegate = &sNullDelegate;
}

// --- encoded names ---

bool DecodeVariableName(const unsigned char* name, EncodedVariableName* out)
{
    // The first character tells the forms apart: a plain five-letter name such as Total starts
    // with 84, well above the limit of 10. On false, out is not written.
    if (name == nullptr || name[0] != kEncodedNameLength || name[1] >= kFirstPlainNameCharacter)
        return false;
    out->kindCode = name[1];
    // Copied bytewise because the number starts at offset 2 of the name and need not be aligned.
    std::memcpy(&out->number, name + 2, sizeof out->number);
    return true;
}

void EncodeVariableName(const EncodedVariableName& encoded, unsigned char* name)
{
    // The buffer needs six bytes. The number is written in the machine's own byte order, which is
    // how DecodeVariableName reads it.
    name[0] = kEncodedNameLength;
    name[1] = encoded.kindCode;
    std::memcpy(name + 2, &encoded.number, sizeof encoded.number);
}

// --- sets ---

ProcessVariables* CurrentProcessVariables()
{
    // The delegate's answer comes first, then the running language context, then the set kept for
    // code outside both.
    ProcessVariables* variables = sDelegate->RunningProcessVariables();
    if (variables != nullptr)
        return variables;
    // A language process keeps its set in its context, made on first use
    // and released with the context.
    taskuser* context = CurrentLanguageContext();
    if (context == nullptr)
        return &sOwnVariables;
    if (context->variables == nullptr) {
        context->variables = new ProcessVariables();
        // The context gets the release function together with the pointer, since it is what frees
        // the set when the context goes. It captures nothing and receives the set as its argument.
        context->releaseVariables = [](void* owned) {
            auto* set = static_cast<ProcessVariables*>(owned);
            ReleaseProcessVariables(set);
            delete set;
        };
    }
    return static_cast<ProcessVariables*>(context->variables);
}

void ReleaseProcessVariables(ProcessVariables* variables)
{
    // The sets current for the process's calls go.
    MoveVariableSetEpoch();
    while (variables->locals != nullptr) {
        LocalVariablesLink* link = variables->locals;
        // The link leaves the chain before its set is released, so the chain never contains a link
        // that is being freed.
        variables->locals = link->outer;
        // A call that named no local has no set.
        if (link->set != nullptr)
            link->set->Release();
        delete link;
    }
    if (variables->processSet != nullptr)
        variables->processSet->Release();
    variables->processSet = nullptr;
    // Released only through the function stored with it. Both fields are then cleared, so
    // releasing the same variables again finds nothing left to free.
    if (variables->layerState != nullptr && variables->releaseLayerState != nullptr)
        variables->releaseLayerState(variables->layerState);
    variables->layerState = nullptr;
    variables->releaseLayerState = nullptr;
}

VKQVariables* InterprocessVariables()
{
    if (sInterprocess == nullptr)
        sInterprocess = new VKQVariables();
    return sInterprocess;
}

void ReleaseInterprocessVariables()
{
    MoveVariableSetEpoch();
    if (sInterprocess != nullptr)
        sInterprocess->Release();
    // The next call of InterprocessVariables starts with a new, empty set.
    sInterprocess = nullptr;
}

namespace {

// Links and empty local sets of calls that have returned, kept for the
// next calls: most calls of a loop make no local variable. A set is kept
// only when nothing else holds it and it holds nothing, renewed (a new
// stamp) as it is kept.
constexpr int32_t kSpareLocals = 16;
// Two stacks: the count is the next free slot, the entry kept last is taken first, and slots at or
// above the count are leftovers not to be used.
struct SpareLocals {
    LocalVariablesLink* links[kSpareLocals] = {};
    int32_t linkCount = 0;
    VKQVariables* sets[kSpareLocals] = {};
    int32_t setCount = 0;
};
SpareLocals sSpareLocals;

LocalVariablesLink* NewLocalsLink()
{
    if (sSpareLocals.linkCount == 0)
        return new LocalVariablesLink;
    // A spare link still has the key and the outer pointer of its former call; the assignment
    // below wipes them before the link is used again.
    LocalVariablesLink* link = sSpareLocals.links[--sSpareLocals.linkCount];
    *link = LocalVariablesLink{};
    return link;
}

VKQVariables* NewLocalSet()
{
    // A spare was renewed when it was kept, and nothing has held it since.
    if (sSpareLocals.setCount > 0)
        return sSpareLocals.sets[--sSpareLocals.setCount];
    return new VKQVariables();
}

void ReleaseLocalsLink(LocalVariablesLink* link)
{
    if (link->set != nullptr) {
        // A reference count of 1 means that only this link holds the set. RenewEmpty stands last
        // because it changes the set, so it runs only when the other conditions already allow
        // keeping it.
        if (link->set->RefCount() == 1 && link->set->CountVariables() == 0 && sSpareLocals.setCount < kSpareLocals
            && link->set->RenewEmpty())
            sSpareLocals.sets[sSpareLocals.setCount++] = link->set;
        else
            link->set->Release();
        // The pool or the release has taken the set; a link kept with the pointer would give it a
        // second user.
        link->set = nullptr;
    }
    if (sSpareLocals.linkCount < kSpareLocals)
        sSpareLocals.links[sSpareLocals.linkCount++] = link;
    else
        delete link;
}

// The link's set, made when first asked for: a call whose lines name no
// local never makes one.
VKQVariables* SetOfLink(LocalVariablesLink* link)
{
    // A borrowed link never gets a set of its own, so the answer for it can be null.
    if (link->set == nullptr && !link->borrowed)
        link->set = NewLocalSet();
    return link->set;
}

} // namespace

int32_t PushLocalVariables()
{
    MoveStatementEpochForCall();
    ProcessVariables* variables = CurrentProcessVariables();
    auto* link = NewLocalsLink();
    // Keys stay positive: 0 means no call.
    if (variables->nextLocalsKey <= 0)
        variables->nextLocalsKey = 1;
    // The key, not the link's address, identifies the call, because links are used again. A
    // reference carries it as localsOwner.
    link->key = variables->nextLocalsKey++;
    link->outer = variables->locals;
    variables->locals = link;
    return link->key;
}

void PopLocalVariables(int32_t key)
{
    ProcessVariables* variables = CurrentProcessVariables();
    // The call's own set on top, as a call that returns leaves it: the
    // caller's sets are current again (a set kept or released on the way
    // moves the epoch itself).
    if (LocalVariablesLink* top = variables->locals; top != nullptr && top->key == key) {
        MoveStatementEpochForCall();
        variables->locals = top->outer;
        ReleaseLocalsLink(top);
        return;
    }
    MoveStatementEpoch();
    // The key is looked for before anything is popped, so an unknown key, such as one already
    // popped, leaves the chain alone.
    bool held = false;
    for (LocalVariablesLink* link = variables->locals; link != nullptr && !held; link = link->outer)
        held = link->key == key;
    // Calls above the wanted one go with it: with keys 7, 6 and 5 from the top, popping 6 releases
    // 7 and 6 and leaves 5 current.
    while (held && variables->locals != nullptr) {
        LocalVariablesLink* link = variables->locals;
        variables->locals = link->outer;
        // Compared before the release, after which the link may be deleted or back in the pool.
        const bool last = link->key == key;
        ReleaseLocalsLink(link);
        if (last)
            break;
    }
}

VKQVariables* CurrentLocalVariables()
{
    // Asking is enough to create the set. Null means that no call is running or that a borrowed
    // link has none.
    LocalVariablesLink* link = CurrentProcessVariables()->locals;
    return link != nullptr ? SetOfLink(link) : nullptr;
}

VKQVariables* FindLocalsByKey(int32_t key)
{
    for (LocalVariablesLink* link = CurrentProcessVariables()->locals; link != nullptr; link = link->outer)
        if (link->key == key)
            return SetOfLink(link);
    // Null tells the caller that the call has returned, unless its link is a borrowed one without
    // a set.
    return nullptr;
}

int32_t CurrentLocalsKey()
{
    LocalVariablesLink* link = CurrentProcessVariables()->locals;
    return link != nullptr ? link->key : 0;
}

VKQVariables* GetVariableSet(VariableOwner* owner, uint8_t kind)
{
    // The owner's answer is final: a null from it does not fall back to the process's sets.
    if (owner != nullptr)
        return owner->VariablesOfKind(kind);
    switch (kind) {
    case kLocalVariableKind:
        return CurrentLocalVariables();
    case kProcessVariableKind: {
        ProcessVariables* variables = CurrentProcessVariables();
        if (variables->processSet == nullptr)
            variables->processSet = new VKQVariables();
        return variables->processSet;
    }
    case kInterprocessVariableKind:
        return InterprocessVariables();
    default:
        return nullptr;
    }
}

// --- lookup by owner, kind and name ---

bool GetVariableByName(VariableOwner* owner, uint8_t kind, const unsigned char* name, ValueCell* cell,
    uint8_t* fixedType, uint8_t* marker, int32_t* counter)
{
    // The cell is made undefined before any test, so a false return for an empty name or a missing
    // set still leaves a valid cell.
    NotFound(cell);
    if (marker != nullptr)
        *marker = 0;
    if (name == nullptr || name[0] == 0)
        return false;
    if (AsksCompiledTable(owner, kind) && sDelegate->CompiledGet(name, kind, cell)) {
        // A value from the compiled table is reported as having a fixed type; the marker stays 0
        // and the counter is not touched.
        if (fixedType != nullptr)
            *fixedType = 1;
        return true;
    }
    VKQVariables* set = GetVariableSet(owner, kind);
    return set != nullptr && set->GetValue(name, cell, fixedType, marker, counter);
}

bool SetVariableByName(VariableOwner* owner, uint8_t kind, const unsigned char* name, const ValueCell* cell,
    int16_t marker, const int32_t* counter)
{
    if (name == nullptr || name[0] == 0)
        return false;
    // When the table does not take the name, the write goes on to the ordinary set below.
    if (AsksCompiledTable(owner, kind) && sDelegate->CompiledSet(name, kind, cell))
        return true;
    VKQVariables* set = GetVariableSet(owner, kind);
    return set != nullptr && set->SetValue(name, cell, marker, counter);
}

bool AssignVariableByRef(VariableOwner* owner, uint8_t kind, const VarRef& reference, const ValueCell* cell,
    bool lenient, bool force, int16_t marker, const int32_t* counter)
{
    if (reference.name[0] == 0)
        return false;
    if (AsksCompiledTable(owner, kind) && sDelegate->CompiledAssign(reference.name, kind, cell, lenient))
        return true;
    VKQVariables* set = nullptr;
    // A reference made in one call may be used while another is on top, so its key selects the
    // locals and not the current call. A key of 0 means the current call; a call that has returned
    // gives null, and the assignment answers false.
    if (kind == kLocalVariableKind && reference.localsOwner != 0 && owner == nullptr)
        set = FindLocalsByKey(reference.localsOwner);
    else
        set = GetVariableSet(owner, kind);
    return set != nullptr && set->AssignValue(reference.name, cell, lenient, force, marker, counter);
}

bool GetVarRefValue(uint8_t kind, const unsigned char* name, ValueCell* cell, int32_t localsOwner)
{
    ProcessVariables* variables = CurrentProcessVariables();
    if (name == nullptr || name[0] == 0) {
        NotFound(cell);
        variables->fixedTypeFlag = 0;
        return false;
    }
    uint8_t fixedType = 0;
    bool found = false;
    if (kind != kLocalVariableKind || localsOwner == 0) {
        found = GetVariableByName(nullptr, kind, name, cell, &fixedType);
    } else if (VKQVariables* set = FindLocalsByKey(localsOwner)) {
        found = set->GetValue(name, cell, &fixedType);
    } else {
        // The call has returned: nothing to read, reported as found.
        NotFound(cell);
        // The fixed-type flag and the true result belong to this case only; a name missing from a
        // live set comes back false.
        fixedType = 1;
        found = true;
    }
    // This state field is the only way the fixed type leaves the function.
    variables->fixedTypeFlag = fixedType;
    return found;
}

bool SetVarRefValue(uint8_t kind, const unsigned char* name, ValueCell* cell, int32_t localsOwner)
{
    ProcessVariables* variables = CurrentProcessVariables();
    if (name == nullptr || name[0] == 0) {
        variables->fixedTypeFlag = 0;
        return false;
    }
    if (kind != kLocalVariableKind || localsOwner == 0)
        return SetVariableByName(nullptr, kind, name, cell);
    if (VKQVariables* set = FindLocalsByKey(localsOwner))
        return set->SetValue(name, cell);
    // A whole write hands its cell over, and with the call gone no set can take it, so its blocks
    // are released here.
    ClearValue(cell);
    return false;
}

// --- OK and ERROR ---

void UpdateOKVariable()
{
    StoreNumberInProcessVariable(kOKVariableName, CurrentProcessVariables()->okStatus);
}

void SetErrorVariable(int32_t value)
{
    StoreNumberInProcessVariable(kErrorVariableName, value);
}

// --- names of compiled code ---

void MakePointerToVariable(const unsigned char* name, unsigned char* out, bool flag)
{
    if (!CompiledCodeActive()) {
        CopyName(name, out);
        return;
    }
    EncodedVariableName encoded;
    // A first byte above 7 is a plain name, whose address the delegate supplies.
    if (name[0] > 0 && name[1] > 7) {
        encoded.kindCode = kEncodedAbsoluteAddress;
        encoded.number =
            sDelegate->CompiledAddress(name, flag ? kCompiledAddressSelectorFlagged : kCompiledAddressSelector);
        EncodeVariableName(encoded, out);
        return;
    }
    if (DecodeVariableName(name, &encoded)
        && (encoded.kindCode == kEncodedInterprocessOffset || encoded.kindCode == kEncodedProcessOffset)) {
        const int32_t base = sDelegate->CompiledBase(encoded.kindCode);
        // Offset plus base gives the absolute address: 32 with a base of 4096 becomes 4128.
        // Unsigned arithmetic makes an overflow wrap, where signed addition would be undefined.
        encoded.number = int32_t(uint32_t(encoded.number) + uint32_t(base));
        encoded.kindCode = kEncodedAbsoluteAddress;
        EncodeVariableName(encoded, out);
        return;
    }
    // Empty names and other encoded forms, absolute addresses among them, are copied unchanged
    // with their length byte.
    std::memcpy(out, name, size_t(name[0]) + 1);
}

void RelativizeCompiledRef(VarRef* reference)
{
    EncodedVariableName encoded;
    if (!CompiledCodeActive() || !DecodeVariableName(reference->name, &encoded)
        || encoded.kindCode != kEncodedAbsoluteAddress)
        return;
    // An absolute address does not say which area it lies in, so the reference's kind decides. The
    // code must be set first, because the base is asked for by it.
    encoded.kindCode =
        reference->kind == kInterprocessVariableKind ? kEncodedInterprocessOffset : kEncodedProcessOffset;
    const int32_t base = sDelegate->CompiledBase(encoded.kindCode);
    // The reverse of the sum in MakePointerToVariable: 4128 with a base of 4096 gives 32 again.
    // The name is rewritten in place.
    encoded.number = int32_t(uint32_t(encoded.number) - uint32_t(base));
    EncodeVariableName(encoded, reference->name);
}

uint8_t CompiledRefKind(const VarRef& reference)
{
    if (!CompiledCodeActive())
        return reference.kind;
    const bool encodedName = reference.name[0] > 0 && reference.name[1] < kFirstPlainNameCharacter;
    // Only process references and encoded names go on from here; a plain name of another kind
    // keeps its kind.
    if (reference.kind != kProcessVariableKind && !encodedName)
        return reference.kind;
    if (reference.name[0] != kEncodedNameLength)
        return kInterprocessVariableKind;
    switch (reference.name[1]) {
    // The address alone does not tell the kind, so the reference's own is used.
    case kEncodedAbsoluteAddress:
        return reference.kind;
    case kEncodedProcessOffset:
        return kProcessVariableKind;
    default:
        return kInterprocessVariableKind;
    }
}

int16_t CompareVariableNames(const unsigned char* a, const unsigned char* b)
{
    // Room for the length byte and the longest possible 255 characters.
    unsigned char first[256];
    unsigned char second[256];
    // Both names are brought to one form first, so under compiled code an offset and the absolute
    // address of the same variable compare equal. Otherwise both are cut to 31 characters, and
    // names that differ only beyond that are equal.
    MakePointerToVariable(a, first, false);
    MakePointerToVariable(b, second, false);
    // Letter case counts, and the result says only equal (0) or different (1), so it cannot be
    // used for sorting.
    if (first[0] == second[0] && std::memcmp(first + 1, second + 1, first[0]) == 0)
        return 0;
    return 1;
}
