// The per-process call chain.
#include "structure/CallChain.h"

#include <cstring>
#include <memory>
#include <new>

#include "framework/core/StringLists.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/CodeLookupChanges.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"
#include "structure/CodeDescriptors.h"
#include "structure/SharedServices.h"

namespace {
// Keeps a stack of entries for the calls in progress and answers questions about them: which
// context, which locals, which descriptor. The free functions at the end test for compiled mode,
// fetch the current chain from the delegate and pass the work to AStack, which stores its entries
// in an AStackDescArray. One counter in AStack moves on each push, bind, unbind and pop, and its
// value at the bind becomes the entry's key. The locals of the top entry are read from the
// delegate, while a lower entry holds the set saved when the next call was pushed. A project
// method's descriptor can be left unmade until something reads its entry.
NullCallChainDelegate sNullDelegate;
} // namespace

// Set at compile time, so a static initialiser in another file that calls through the pointer
// finds the null delegate and not a null pointer.
constinit CallChainDelegate* gCallChainDelegate = &sNullDelegate;

namespace {

// A second name for the same pointer: what SetCallChainDelegate writes here is what the header's
// inline CurrentCallChainDelegate reads.
CallChainDelegate*& sDelegate = gCallChainDelegate;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDelegateSlotListed = (RegisterDelegateSlot("CallChainDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

bool CompiledMode()
{
    return sDelegate->CompiledMode();
}

// The first dialog state, kept while the count of lookup changes holds
// where the dialog context counts its changes (a process's flags set, the
// running process switched, the hooks set again).
bool InDialogContext()
{
    static uint64_t sKeptAt = 0;   // the count the answer was asked at; 0: none kept
    static bool sKept = false;
    const uint64_t now = CodeLookupChangeCount();
    if (now == sKeptAt)
        return sKept;
    // The count was read before this question, so a change made while it is answered leaves an
    // older count kept, and the next call asks again.
    sKept = InFirstDialogState();
    // With changes counted, an answer asked at count 7 serves until the count becomes 8. Otherwise
    // 0 is kept, which matches no later nonzero count, so the question is asked afresh.
    sKeptAt = DialogContextChangesCounted() ? now : 0;
    return sKept;
}

AStack* CurrentChain()
{
    return sDelegate->CurrentChain();
}

// Pushes onto the current chain a descriptor made by make; -1 when there is
// no chain or no memory for the descriptor (nothing is pushed then).
template <typename Make>
int32_t PushMade(Make make)
{
    if (CompiledMode())
        return 1;
    AStack* chain = CurrentChain();
    if (chain == nullptr)
        return -1;
    // Made after the chain is known to exist, since Push is what takes ownership; a descriptor
    // made earlier would have to be deleted on the way out.
    ACodeDesc* descriptor = make();
    if (descriptor == nullptr)
        return -1;
    return chain->Push(descriptor);
}

} // namespace

void SetCallChainDelegate(CallChainDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetCallChainDelegate()
{
    sDelegate = &sNullDelegate;
}

AStack* CurrentCallChain()
{
    return CurrentChain();
}

bool ReplaceCurrentCallChain(AStack* chain, AStack** previous)
{
    // Must be read before the replacement, after which the delegate would answer the new chain. On
    // failure *previous is left unwritten.
    AStack* before = CurrentChain();
    if (!sDelegate->SetCurrentChain(chain))
        return false;
    *previous = before;
    return true;
}

bool CallChainCompiledMode()
{
    return CompiledMode();
}

int32_t ValueCellStorageSize(int16_t type, int32_t declaredLength)
{
    // Types 1, 27 and 28 take 10 bytes, type 24 its declared length (nothing for a zero or
    // negative one), and other types 4.
    int32_t size = 4;
    if (type == 1 || type == 27 || type == 28)
        size = 10;
    else if (type == 24)
        size = declaredLength > 0 ? declaredLength : 0;
    // Rounds up to a multiple of 4: 10 becomes 12, a declared length of 5 becomes 8, and 0 stays
    // 0.
    return (size + 3) & ~3;
}

// --- AStackDescArray ---

AStackDescArray::AStackDescArray()
    : VArray(int16_t(sizeof(AStackEntry)), 10, 0)
    , fData(static_cast<AStackEntry*>(GetDataPtr()))
{
}

int32_t AStackDescArray::AppendGrowing()
{
    // Room is made before the count changes, so a failed Reserve leaves the array as it was.
    if (fEntryCount >= Capacity() && Reserve(1, /*withStep=*/true) < 0)
        return -1;
    // Reserve may have moved the storage, so the kept pointer is read again. Entry pointers taken
    // before an append must be fetched anew for the same reason.
    fData = static_cast<AStackEntry*>(GetDataPtr());
    SetCount(fEntryCount + 1);
    return fEntryCount++;
}

AStackDescArray::~AStackDescArray()
{
    // The base class still holds the storage while this body runs. An entry whose descriptor was
    // not made yet has a null one, which delete accepts.
    for (int32_t i = 0; i < fEntryCount; ++i) {
        AStackEntry entry;
        GetAt(i, &entry);
        delete entry.descriptor;
    }
}

// --- AStack ---

AStack::AStack(void* owner)
    : fOwner(owner)
{
}

AStack::~AStack()
{
    FreeTitle();
}

// Answers a copy: writing to it does not change the chain. It does not make a pending descriptor
// either, so a null descriptor here can mean one not made yet.
AStackEntry AStack::EntryAt(int32_t index) const
{
    AStackEntry entry = {};
    fEntries.GetAt(index, &entry);
    return entry;
}

AStackEntry* AStack::TopEntry() const
{
    const int32_t count = fEntries.EntryCount();
    if (count == 0)
        return nullptr;
    return fEntries.Entries() + (count - 1);
}

void* AStack::OwnersLocals() const
{
    return sDelegate->CurrentLocals(fOwner);
}

// The entries are read and written where they lie: a call's push, bind,
// unbind and pop touch the top entry in place and copy no entry in or out.
int32_t AStack::Push(ACodeDesc* descriptor)
{
    // Taken while the present top is still the top; it is saved there below, because from then on
    // the owner's current set belongs to the new call.
    void* locals = fEntries.EntryCount() > 0 ? OwnersLocals() : nullptr;
    const int32_t at = fEntries.AppendEntry();
    if (at < 0) {
        // Ownership passes to Push even when it fails, so callers must not delete the descriptor
        // after -1.
        delete descriptor;
        return -1;
    }
    AStackEntry* entries = fEntries.Entries();
    if (at > 0)
        entries[at - 1].locals = locals;
    // The members not listed take their defaults, made = true among them, so later reads leave
    // this descriptor in place. The key stays 0 until BindTop.
    entries[at] = AStackEntry{nullptr, 0, nullptr, descriptor, 0};
    return ++fCounter;
}

int32_t AStack::Pop()
{
    AStackEntry* top = TopEntry();
    if (top == nullptr)
        return -1;
    // Deleted before the drop, which forgets the entry without freeing what it owns.
    delete top->descriptor;
    fEntries.DropLastEntry();
    return ++fCounter;
}

void AStack::BindTop(void* methodContext)
{
    if (fEntries.EntryCount() == 0)
        return;
    // The owner's answers first: the entry is then written where it lies.
    void* locals = OwnersLocals();
    const int32_t eventContext =
        sDelegate->EventContextWord(fOwner);
    AStackEntry* top = TopEntry();
    top->methodContext = methodContext;
    // The key is the counter before this bind moves it. On a new chain Push makes the counter 1,
    // the bind stores key 1 and leaves 2, and the next push answers 3.
    top->key = fCounter;
    top->locals = locals;
    top->eventContext = eventContext;
    // An entry pushed by PushBoundProc may be bound again before anything has read it; its
    // descriptor is needed now to receive the new context's code id.
    if (!top->made)
        MakeDescriptor(top);
    if (ACodeDesc* descriptor = top->descriptor; descriptor != nullptr) {
        if (methodContext != nullptr && sDelegate->KnowsMethodContexts())
            descriptor->SetCodeId(sDelegate->MethodContextCodeId(methodContext));
        descriptor->LoadCode();
    }
    ++fCounter;
}

int32_t AStack::PushBound(ACodeDesc* descriptor, void* methodContext)
{
    // The owner's answers first, once: the entry below keeps the locals
    // current now, and the new entry binds with the same.
    void* locals = OwnersLocals();
    const int32_t eventContext =
        sDelegate->EventContextWord(fOwner);
    const int32_t at = fEntries.AppendEntry();
    if (at < 0) {
        delete descriptor;
        return -1;
    }
    if (descriptor != nullptr) {
        if (methodContext != nullptr && sDelegate->KnowsMethodContexts())
            descriptor->SetCodeId(sDelegate->MethodContextCodeId(methodContext));
        descriptor->LoadCode();
    }
    // Fetched after the append, which may have moved the entries.
    AStackEntry* entries = fEntries.Entries();
    if (at > 0)
        entries[at - 1].locals = locals;
    // The push's counter is the bind's key.
    const int32_t pushed = ++fCounter;
    // With the counter at 4, the entry gets key 5, the counter ends at 6 and the answer is 5, just
    // as Push and then BindTop would give.
    entries[at] = AStackEntry{methodContext, pushed, locals, descriptor, eventContext};
    ++fCounter;
    return pushed;
}

// Inlined into each push of a project method's call: one frame from the
// process level to the entry written where it lies.
[[gnu::always_inline]] int32_t AStack::PushBoundProcEntry(int16_t id, bool dialog, void* methodContext,
    void* locals)
{
    const int32_t eventContext =
        sDelegate->EventContextWord(fOwner);
    const int32_t at = fEntries.AppendEntry();
    if (at < 0)
        return -1;
    // AppendEntry leaves the bytes unset, so each member has to be written below; a member added
    // to AStackEntry needs its line here too.
    AStackEntry* entry = fEntries.Entries() + at;
    if (at > 0)
        entry[-1].locals = locals;
    const int32_t pushed = fCounter + 1;
    entry->methodContext = methodContext;
    entry->key = pushed;
    entry->locals = locals;
    entry->descriptor = nullptr;
    entry->eventContext = eventContext;
    entry->pendingCodeId = id;
    entry->pendingDialog = dialog;
    // Together with the null descriptor this defers the making to MakeDescriptor. If nothing reads
    // the entry, UnbindAndPop finds null and has nothing to delete.
    entry->made = false;
    fCounter = pushed + 1;
    return pushed;
}

int32_t AStack::PushBoundProc(int16_t codeId, bool dialog, void* methodContext)
{
    // As PushBound with the descriptor PushProcCall makes, whose code id
    // is the bound context's when the delegate tells it.
    void* locals = OwnersLocals();
    // The dialog's 0 gives way to the context's own id when the delegate knows it. Code id 12 in
    // the dialog state is kept as 0 without a context, but as 12 when the context answers 12.
    int16_t id = dialog ? int16_t(0) : codeId;
    if (methodContext != nullptr && sDelegate->KnowsMethodContexts())
        id = sDelegate->MethodContextCodeId(methodContext);
    return PushBoundProcEntry(id, dialog, methodContext, locals);
}

[[gnu::always_inline]] int32_t AStack::PushBoundProcKnown(int16_t codeId, bool dialog, void* methodContext, void* locals)
{
    // The same choice as in PushBoundProc without asking for the id: 12 becomes 0 only in the
    // dialog state with no known context.
    const int16_t id =
        (methodContext != nullptr && sDelegate->KnowsMethodContexts()) || !dialog ? codeId : int16_t(0);
    return PushBoundProcEntry(id, dialog, methodContext, locals);
}


void AStack::MakeDescriptor(AStackEntry* entry)
{
    // Marked first, so a read of the entry during LoadCode does not make a second descriptor, and
    // a failed allocation is not tried again: the entry then stays with a null descriptor.
    entry->made = true;
    AProcDesc* descriptor = entry->pendingDialog ? new (std::nothrow) AProcDesc(0, false)
                                                 : new (std::nothrow) AProcDesc(entry->pendingCodeId, true);
    if (descriptor != nullptr) {
        // Replaces the 0 given to the constructor in the dialog case, where a known context may
        // have supplied another id.
        descriptor->SetCodeId(entry->pendingCodeId);
        descriptor->LoadCode();
    }
    entry->descriptor = descriptor;
}

void AStack::DeleteTopDescriptor()
{
    // The chain must not be empty, as the pointer is used unchecked; UnbindAndPop tests the count
    // before calling.
    AStackEntry* top = TopEntry();
    delete top->descriptor;
    top->descriptor = nullptr;
}

void AStack::UnbindTop()
{
    AStackEntry* top = TopEntry();
    if (top == nullptr)
        return;
    // Key, locals and descriptor stay, so TopKey still answers for this call until it is popped.
    top->methodContext = nullptr;
    ++fCounter;
}

int32_t AStack::TopKey() const
{
    int32_t count = Count();
    // 0 stands for an empty chain and also for a top entry pushed but not yet bound; bound keys
    // start at 1.
    return count > 0 ? EntryAt(count - 1).key : 0;
}

bool AStack::GetFrame(int32_t index, AStackEntry* entry) const
{
    if (index < 0 || index >= Count()) {
        entry->methodContext = nullptr;
        entry->locals = nullptr;
        entry->descriptor = nullptr;
        entry->eventContext = 0;
        return false;
    }
    // Works on the stored entry, not a copy, so a descriptor made here is kept by the chain and
    // found by the next read. The caller's copy shares that pointer, which the chain still owns
    // and deletes at the pop.
    AStackEntry* stored = fEntries.Entries() + index;
    if (!stored->made)
        MakeDescriptor(stored);
    *entry = *stored;
    if (entry->descriptor != nullptr)
        entry->descriptor->Resolve();
    return true;
}

bool AStack::FindEntry(void* methodContext, AStackEntry* entry) const
{
    // Searches from the oldest call up, so a context bound twice gives the lower entry, and null
    // gives the lowest unbound one. The caller's entry is untouched when nothing matches.
    for (int32_t i = 0; i < Count(); ++i) {
        AStackEntry* stored = fEntries.Entries() + i;
        if (stored->methodContext == methodContext) {
            if (!stored->made)
                MakeDescriptor(stored);
            AStackEntry candidate = *stored;
            if (candidate.descriptor != nullptr)
                candidate.descriptor->Resolve();
            *entry = candidate;
            return true;
        }
    }
    return false;
}

void* AStack::LocalsOfEntry(void* methodContext) const
{
    int32_t count = Count();
    // The top is tested first because its saved word dates from its bind. A context at the top and
    // also lower down therefore answers with the current locals.
    if (count > 0 && EntryAt(count - 1).methodContext == methodContext)
        return sDelegate->CurrentLocals(fOwner);
    AStackEntry entry;
    return FindEntry(methodContext, &entry) ? entry.locals : nullptr;
}

void* AStack::FindLocalsByKey(int32_t key)
{
    int32_t count = Count();
    if (count == 0)
        return nullptr;
    if (EntryAt(count - 1).key == key)
        return sDelegate->CurrentLocals(fOwner);
    fEntries.Lock();
    void* found = nullptr;
    // The top was tested above, so with 3 entries this looks at 1 and then 0. A match leaves by
    // break, not return, so that Unlock is reached.
    for (int32_t i = count - 2; i >= 0; --i) {
        AStackEntry entry = EntryAt(i);
        if (entry.key == key) {
            found = entry.locals;
            break;
        }
    }
    fEntries.Unlock();
    return found;
}

void AStack::SetTitle(int16_t reason, const unsigned char* describingText)
{
    // Reason 1 yields to a title marked to be kept; another reason replaces it and clears the
    // mark.
    if (reason == kTitleReasonKeepable && fKeepTitle)
        return;
    fKeepTitle = false;
    sDelegate->SetTitleSet(fOwner, true);
    // A length byte and up to 255 characters fill at most these 256 bytes. Without a describing
    // text, reason 3 takes item 4 of the list.
    unsigned char text[256] = {};
    if (describingText != nullptr)
        std::memcpy(text, describingText, size_t(describingText[0]) + 1);
    else
        GetListString(text, kStopReasonList, int16_t(reason + 1));
    // Freed after the copy into text, so a describing text lying in the old title has already been
    // read.
    FreeTitle();
    fTitle = TbNewHandle(int32_t(text[0]) + 1);
    if (fTitle != nullptr)
        std::memcpy(*fTitle, text, size_t(text[0]) + 1);
}

void AStack::GetTitle(unsigned char* out, int32_t size) const
{
    if (size <= 0)
        return;
    // Leaves an empty string when there is no title; a size of 0 or less writes nothing at all.
    out[0] = 0;
    if (fTitle == nullptr || *fTitle == nullptr || TbGetHandleSize(fTitle) < 1)
        return;
    const auto* title = reinterpret_cast<const unsigned char*>(*fTitle);
    // The length is cut to what the handle holds, to what fits after the length byte, and to what
    // that byte can express. A 20-character title read into 16 bytes gives 15 characters, with no
    // terminating zero.
    int32_t n = title[0];
    if (n > TbGetHandleSize(fTitle) - 1)
        n = TbGetHandleSize(fTitle) - 1;
    if (n > size - 1)
        n = size - 1;
    if (n > 255)
        n = 255;
    out[0] = uint8_t(n);
    std::memcpy(out + 1, title + 1, size_t(n));
}

void AStack::FreeTitle()
{
    if (fTitle != nullptr) {
        TbDisposeHandle(fTitle);
        // Cleared so that a second call, such as the destructor's, does not dispose the handle
        // again.
        fTitle = nullptr;
    }
}

int32_t AStack::LocalsSize() const
{
    int32_t total = 0;
    // Captures nothing, as the delegate takes a plain function pointer; the total travels through
    // data. Locals of type 1 and of type 24 with length 5 add 12 + 8 = 20.
    auto visit = [](int16_t type, int32_t length, void* data) {
        *static_cast<int32_t*>(data) += ValueCellStorageSize(type, length);
    };
    // The top entry's saved word is the set current when it was bound; its
    // locals are the owner's current set, as LocalsOfEntry answers.
    for (int32_t i = 0; i < Count(); ++i) {
        AStackEntry entry = EntryAt(i);
        if (i == Count() - 1)
            entry.locals = sDelegate->CurrentLocals(fOwner);
        sDelegate->ForEachLocal(entry.methodContext, entry.locals, visit, &total);
    }
    return total;
}

void AStack::RecordFreeStack(int32_t bytes)
{
    // -1 means nothing recorded yet. Given 800, 500 and 600 in turn, 500 remains; negative values
    // are ignored.
    if (bytes >= 0 && (fLowestFreeStack < 0 || bytes < fLowestFreeStack))
        fLowestFreeStack = bytes;
}

// --- the process level ---

int32_t PushProcCall(int32_t value, bool byCodeId)
{
    if (CompiledMode())
        return 1;
    AStack* chain = CurrentChain();
    if (chain == nullptr)
        return -1;
    // The first call on an empty chain ends the protection of an earlier title, so SetTitle with
    // reason 1 can replace it.
    if (chain->Count() == 0)
        chain->SetKeepTitle(false);
    // In the first dialog state value and byCodeId are both set aside, whatever the caller passed.
    ACodeDesc* descriptor = InDialogContext() ? new (std::nothrow) AProcDesc(0, false)
                                              : new (std::nothrow) AProcDesc(value, byCodeId);
    return descriptor != nullptr ? chain->Push(descriptor) : -1;
}

int32_t PushProcCallByName(const unsigned char* name)
{
    if (CompiledMode())
        return 1;
    // Done before the descriptor is made, so the flag is cleared even when the push then fails.
    // Unlike PushProcCall, the dialog state plays no part here.
    if (AStack* chain = CurrentChain(); chain != nullptr && chain->Count() == 0)
        chain->SetKeepTitle(false);
    return PushMade([&]() -> ACodeDesc* { return new (std::nothrow) AProcDesc(name); });
}

int32_t PushFormMethodCall(VTableDef* definition, Handle formDescription)
{
    bool dialog = InDialogContext();
    return PushMade([&]() -> ACodeDesc* {
        // The typed zero selects the constructor that takes a position, as
        // PushFormMethodCallByPosition uses, and not the one that takes a Handle.
        return dialog ? new (std::nothrow) ALayoutDesc(definition, int16_t(0))
                      : new (std::nothrow) ALayoutDesc(definition, formDescription);
    });
}

int32_t PushFormMethodCallByPosition(VTableDef* definition, int16_t position)
{
    int16_t at = InDialogContext() ? int16_t(0) : position;
    return PushMade([&]() -> ACodeDesc* { return new (std::nothrow) ALayoutDesc(definition, at); });
}

int32_t PushObjectMethodCall(VTableDef* definition, Handle formDescription, const FormObjectIdentity& object)
{
    bool dialog = InDialogContext();
    return PushMade([&]() -> ACodeDesc* {
        // The form description gives way to position 0 as for a form method, but the object's
        // identity is passed on in both cases.
        return dialog ? new (std::nothrow) AScriptDynaDesc(definition, int16_t(0), object)
                      : new (std::nothrow) AScriptDynaDesc(definition, formDescription, object);
    });
}

int32_t PushObjectMethodCallByPosition(VTableDef* definition, int16_t position, const FormObjectIdentity& object)
{
    int16_t at = InDialogContext() ? int16_t(0) : position;
    return PushMade([&]() -> ACodeDesc* { return new (std::nothrow) AScriptDynaDesc(definition, at, object); });
}

int32_t PushTableCodeCall(VTableDef* definition)
{
    // Like the pushes after it down to PushExpressionCall, this neither asks for the dialog state
    // nor touches the title's keep flag.
    return PushMade([&]() -> ACodeDesc* { return new (std::nothrow) AFileFormulaDesc(definition); });
}

int32_t PushTriggerCall(VTableDef* definition)
{
    return PushMade([&]() -> ACodeDesc* { return new (std::nothrow) ATriggerDesc(definition); });
}

int32_t PushDBProcCall(int16_t index)
{
    return PushMade([&]() -> ACodeDesc* { return new (std::nothrow) ADBProcDesc(index); });
}

int32_t PushExternalCallBack(void* callBackContext)
{
    return PushMade([&]() -> ACodeDesc* { return new (std::nothrow) AExternalCallBackDesc(callBackContext); });
}

int32_t PushExpressionCall(const void* expression)
{
    return PushMade([&]() -> ACodeDesc* { return new (std::nothrow) AExpressionDesc(expression); });
}

int32_t PopCallChainEntry()
{
    // Tested again at the pop, so push and pop must run in the same mode: an entry pushed outside
    // compiled mode stays on the chain if its pop comes inside it.
    if (CompiledMode())
        return 1;
    AStack* chain = CurrentChain();
    return chain != nullptr ? chain->Pop() : -1;
}

void BindTopCall(void* methodContext)
{
    if (CompiledMode())
        return;
    if (AStack* chain = CurrentChain(); chain != nullptr)
        chain->BindTop(methodContext);
}

int32_t PushBoundProcCall(int32_t codeId, void* methodContext)
{
    if (CompiledMode())
        return 1;
    AStack* chain = CurrentChain();
    if (chain == nullptr)
        return -1;
    if (chain->Count() == 0)
        chain->SetKeepTitle(false);
    // Only the low 16 bits of codeId are kept. The answer is the counter after the push, which is
    // also the new entry's key.
    return chain->PushBoundProc(int16_t(codeId), InDialogContext(), methodContext);
}

AStack* PushBoundProcCallOnChain(int32_t codeId, void* methodContext, void* locals)
{
    if (CompiledMode())
        return nullptr;
    AStack* chain = CurrentChain();
    if (chain == nullptr)
        return nullptr;
    if (chain->Count() == 0)
        chain->SetKeepTitle(false);
    // A failed push becomes null, which PopBoundProcCall accepts, so the caller can hand the
    // answer back without testing it.
    return chain->PushBoundProcKnown(int16_t(codeId), InDialogContext(), methodContext, locals) >= 0 ? chain
                                                                                                     : nullptr;
}

void PassBoundProcCallOnChain(int32_t codeId, void* methodContext, void* locals)
{
    if (CompiledMode())
        return;
    AStack* chain = CurrentChain();
    if (chain == nullptr)
        return;
    if (chain->Count() == 0)
        chain->SetKeepTitle(false);
    // The short way moves the counter by 4 for push, bind, unbind and pop, from 10 to 14 for
    // instance, as the real pair does. If the pair cannot make room either, its push answers null
    // and the pop does nothing.
    if (!chain->PassBoundProc(locals))
        // The push must make room: the pair itself runs (the pop's number
        // is not needed).
        (void)PopBoundProcCall(PushBoundProcCallOnChain(codeId, methodContext, locals));
}

int32_t UnbindAndPopCallChainEntry()
{
    if (CompiledMode())
        return 1;
    AStack* chain = CurrentChain();
    // Moves the counter by 2, one for the unbind and one for the pop; an empty chain answers -1
    // and keeps its counter.
    return chain != nullptr ? chain->UnbindAndPop() : -1;
}

void UnbindTopCall()
{
    if (CompiledMode())
        return;
    if (AStack* chain = CurrentChain(); chain != nullptr)
        chain->UnbindTop();
}
