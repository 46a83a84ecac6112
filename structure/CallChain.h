// The per-process call chain: one entry per active call (project method,
// form or object method, table code, trigger, database method, external
// call-back, expression), each owning its code descriptor. The language
// runtime pushes an entry before it runs code and pops it afterwards and
// binds the running method's context to the top entry; the debugger reads
// the chain to show the stack, to find a frame's local variables and to
// evaluate in a frame. Nothing is pushed or popped while compiled code runs.
#pragma once

#include <cstdint>

#include "framework/core/VArray.h"
#include "platform/toolbox/TbTypes.h"

class ACodeDesc;
class VTableDef;
struct FormObjectIdentity;

// One active call.
struct AStackEntry {
    void* methodContext;        // the running method's execution record, null until bound
    int32_t key;                // the change counter's value when bound
    void* locals;               // below the top: the local set current when the next call was pushed
    ACodeDesc* descriptor;      // owned by the entry
    int32_t eventContext;       // the process's event-context word when bound
    // A project method's call pushed by PushBoundProcCall makes its
    // descriptor when the entry is first read (GetFrame, FindEntry): most
    // calls return before anything looks. While made is false the
    // descriptor is null and these say what it will be.
    int16_t pendingCodeId = 0;  // the code id the descriptor will hold
    bool pendingDialog = false; // pushed in the first dialog state
    bool made = true;
};

// The debugger's reasons for stopping (titles from STR# 870, reason + 1).
constexpr int16_t kTitleReasonKeepable = 1;
constexpr int16_t kTitleReasonBreakPoint = 3;
constexpr int16_t kTitleReasonCatch = 4;
constexpr int16_t kStopReasonList = 870;

// What the chain needs of the language runtime and the process: the
// owner's current local-variable set and event-context word, its title-set
// flag and second debugger flag, a method context's code id, and the
// storage of local variables; at the process level the current process's
// chain and compiled mode (the process's own-dialog state comes from
// SharedServices.h). The null one has no locals, every word 0, every flag
// clear and no chain.
class CallChainDelegate {
public:
    virtual ~CallChainDelegate() = default;
    virtual void* CurrentLocals(void* owner) = 0;
    virtual int32_t EventContextWord(void* owner) = 0;
    virtual void SetTitleSet(void* owner, bool set) = 0;
    virtual bool TitleSet(void* owner) = 0;
    virtual bool DebuggerFlag(void* owner) = 0;
    virtual void SetDebuggerFlag(void* owner, bool set) = 0;
    // Whether MethodContextCodeId answers: a bound context's code id is
    // then the context's own.
    virtual bool KnowsMethodContexts() = 0;
    virtual int16_t MethodContextCodeId(void* methodContext) = 0;
    // Calls visit(type, declared length) for each local of a method context
    // and each variable of a saved set.
    virtual void ForEachLocal(void* methodContext, void* locals,
        void (*visit)(int16_t type, int32_t length, void* data), void* data) = 0;
    // The current process's chain.
    virtual class AStack* CurrentChain() = 0;
    // Gives the current process another chain (the caller keeps both);
    // false when the process level cannot.
    virtual bool SetCurrentChain(class AStack* chain) = 0;
    // Compiled code runs: the chain is left alone.
    virtual bool CompiledMode() = 0;
};
class NullCallChainDelegate : public CallChainDelegate {
public:
    void* CurrentLocals(void*) override { return nullptr; }
    int32_t EventContextWord(void*) override { return 0; }
    void SetTitleSet(void*, bool) override {}
    bool TitleSet(void*) override { return false; }
    bool DebuggerFlag(void*) override { return false; }
    void SetDebuggerFlag(void*, bool) override {}
    bool KnowsMethodContexts() override { return false; }
    int16_t MethodContextCodeId(void*) override { return 0; }
    void ForEachLocal(void*, void*, void (*)(int16_t, int32_t, void*), void*) override {}
    class AStack* CurrentChain() override { return nullptr; }
    bool SetCurrentChain(class AStack*) override { return false; }
    bool CompiledMode() override { return false; }
};
// The delegate must outlive its use; Reset returns to the null one.
void SetCallChainDelegate(CallChainDelegate& delegate);
void ResetCallChainDelegate();
// The delegate in place, read in line by every call a method makes.
extern CallChainDelegate* gCallChainDelegate;
inline CallChainDelegate& CurrentCallChainDelegate()
{
    return *gCallChainDelegate;
}

// The entries of a chain; deletes every entry's descriptor when destroyed.
class AStackDescArray final : public VArray {
public:
    AStackDescArray();
    ~AStackDescArray() override;
    // One more entry at the end, its bytes left for the caller to write
    // (the storage grows by the grow step); its index, or -1 when no room
    // could be made (nothing changed).
    int32_t AppendEntry()
    {
        if (fEntryCount < Capacity()) {
            SetCount(fEntryCount + 1);
            return fEntryCount++;
        }
        return AppendGrowing();
    }
    // Drops the last entry (its descriptor is the caller's to delete).
    void DropLastEntry()
    {
        if (fEntryCount > 0)
            SetCount(--fEntryCount);
    }
    // Whether AppendEntry finds room without making more.
    bool HasRoom() const { return fEntryCount < Capacity(); }
    // GetCount's answer without a call: the chain's entries change only
    // through AppendEntry and DropLastEntry.
    int32_t EntryCount() const { return fEntryCount; }
    // The entries where they lie (null before the first), valid until the
    // array grows.
    AStackEntry* Entries() const { return fData; }

private:
    int32_t AppendGrowing();

    int32_t fEntryCount = 0;
    // The storage's bytes as GetDataPtr answers them, kept: they move only
    // when AppendGrowing makes room.
    AStackEntry* fData = nullptr;
};

class AStack : public VObject {
public:
    explicit AStack(void* owner);
    ~AStack() override;
    AStack(const AStack&) = delete;
    AStack& operator=(const AStack&) = delete;

    int32_t Push(ACodeDesc* descriptor);
    int32_t Pop();
    void BindTop(void* methodContext);
    void UnbindTop();
    // Push followed by BindTop, and UnbindTop followed by Pop, each in one
    // step: the entries, their keys and the change counter end as the two
    // calls leave them.
    int32_t PushBound(ACodeDesc* descriptor, void* methodContext);
    // PushBound of a project method's call by code id whose descriptor is
    // made when the entry is first read (as PushProcCall would have made
    // it: in the first dialog state, the dialog's own kind); -1 when no
    // room could be made.
    int32_t PushBoundProc(int16_t codeId, bool dialog, void* methodContext);
    // Inline (below): the pop that ends each call pushed bound.
    int32_t UnbindAndPop();
    // What PushBoundProc followed at once by UnbindAndPop leave, without
    // the entry: false, nothing changed, when the push would have to make
    // room for it.
    bool PassBoundProc(void* locals);
    int32_t TopKey() const;
    bool GetFrame(int32_t index, AStackEntry* entry) const;
    bool FindEntry(void* methodContext, AStackEntry* entry) const;
    void* LocalsOfEntry(void* methodContext) const;
    void* FindLocalsByKey(int32_t key);
    // A describing object's text (at most 255 characters) or, without one,
    // STR# 870 item (reason + 1).
    void SetTitle(int16_t reason, const unsigned char* describingText);
    void GetTitle(unsigned char* out, int32_t size) const;
    void FreeTitle();
    void SetKeepTitle(bool keep) { fKeepTitle = keep; }
    bool KeepTitle() const { return fKeepTitle; }
    int32_t LocalsSize() const;

    int32_t Count() const { return fEntries.EntryCount(); }
    // The process context the chain belongs to.
    void* Owner() const { return fOwner; }
    int32_t ChangeCounter() const { return fCounter; }
    int32_t LowestFreeStack() const { return fLowestFreeStack; }
    // Records a free-stack value of 0 or more when it is lower than the one
    // recorded.
    void RecordFreeStack(int32_t bytes);

private:
    AStackEntry EntryAt(int32_t index) const;
    // The top entry where it lies (null on an empty chain), valid until the
    // chain grows.
    AStackEntry* TopEntry() const;
    // The owner's current local set, as the hooks answer it.
    void* OwnersLocals() const;
    // Makes the descriptor of an entry pushed by PushBoundProc, where the
    // entry lies.
    static void MakeDescriptor(AStackEntry* entry);
    // Deletes the top entry's descriptor (UnbindAndPop).
    void DeleteTopDescriptor();
    // PushBoundProc's entry, given the code id it keeps and the locals.
    inline int32_t PushBoundProcEntry(int16_t id, bool dialog, void* methodContext, void* locals);
    // PushBoundProc where the caller knows what two hooks would answer: the
    // owner's current local set (locals) and, when the code-id hook is set,
    // the method context's code id (codeId itself). Both are inlined into
    // PushBoundProcCallOnChain, whose push is one frame.
    inline int32_t PushBoundProcKnown(int16_t codeId, bool dialog, void* methodContext, void* locals);
    friend AStack* PushBoundProcCallOnChain(int32_t codeId, void* methodContext, void* locals);

    AStackDescArray fEntries;
    int32_t fCounter = 0;
    Handle fTitle = nullptr;
    void* fOwner;
    int32_t fLowestFreeStack = -1;
    bool fKeepTitle = false;
};

// The storage one value takes among a method's locals.
int32_t ValueCellStorageSize(int16_t type, int32_t declaredLength);

// The current process's chain; null without one.
AStack* CurrentCallChain();
// Gives the current process another chain and answers the one it had;
// false (nothing changed) when the process's chain cannot be replaced.
bool ReplaceCurrentCallChain(AStack* chain, AStack** previous);
// Whether the code now running is natively compiled (nothing is pushed).
bool CallChainCompiledMode();

// The current process's chain, as the language runtime calls it; nothing
// while compiled code runs (the answers are then CompiledModeEntry's).
int32_t PushProcCall(int32_t value, bool byCodeId);
int32_t PushProcCallByName(const unsigned char* name);
int32_t PushFormMethodCall(VTableDef* definition, Handle formDescription);
int32_t PushFormMethodCallByPosition(VTableDef* definition, int16_t position);
int32_t PushObjectMethodCall(VTableDef* definition, Handle formDescription, const FormObjectIdentity& object);
int32_t PushObjectMethodCallByPosition(VTableDef* definition, int16_t position, const FormObjectIdentity& object);
int32_t PushTableCodeCall(VTableDef* definition);
int32_t PushTriggerCall(VTableDef* definition);
int32_t PushDBProcCall(int16_t index);
int32_t PushExternalCallBack(void* callBackContext);
int32_t PushExpressionCall(const void* expression);
int32_t PopCallChainEntry();
void BindTopCall(void* methodContext);
void UnbindTopCall();
// A project method's call by code id whose method context exists already:
// PushProcCall and BindTopCall in one (the answer is PushProcCall's), and
// at its end UnbindTopCall and PopCallChainEntry in one.
int32_t PushBoundProcCall(int32_t codeId, void* methodContext);
int32_t UnbindAndPopCallChainEntry();
// PushBoundProcCall answering the chain the entry went on, null when
// nothing was pushed (no chain, no room, or compiled code running), for a
// caller that knows what two of the hooks would answer: the current local
// set of the running process (locals) and the code id of methodContext
// (codeId itself). The call's end is PopBoundProcCall on that chain, which
// takes the entry back without asking the hooks for the chain again (the
// process's chain is the same when its call returns: a chain put in its
// place meanwhile is put back first).
AStack* PushBoundProcCallOnChain(int32_t codeId, void* methodContext, void* locals);
int32_t PopBoundProcCall(AStack* chain);
// PushBoundProcCallOnChain followed by PopBoundProcCall on the chain it
// answers, for a call that nothing looks at while it runs (no turn of the
// scheduler, no hook, no debugger inside): the chain is left as the two
// leave it (its change counter, the local set saved in the entry below,
// the title's keep flag) without the entry being made.
void PassBoundProcCallOnChain(int32_t codeId, void* methodContext, void* locals);

inline int32_t AStack::UnbindAndPop()
{
    const int32_t count = fEntries.EntryCount();
    if (count == 0)
        return -1;
    // The unbind's and the pop's moves of the counter.
    fCounter += 2;
    if (fEntries.Entries()[count - 1].descriptor != nullptr)
        DeleteTopDescriptor();
    fEntries.DropLastEntry();
    return fCounter;
}

inline bool AStack::PassBoundProc(void* locals)
{
    if (!fEntries.HasRoom())
        return false;
    const int32_t count = fEntries.EntryCount();
    if (count > 0)
        fEntries.Entries()[count - 1].locals = locals;
    // The push's and the pop's moves of the counter.
    fCounter += 4;
    return true;
}

inline int32_t PopBoundProcCall(AStack* chain)
{
    return chain != nullptr ? chain->UnbindAndPop() : -1;
}
