// The three call paths. Rules they share:
//  1. Arguments are built before anything is called; a language error while
//     building them stops the call, and what was built is released.
//  2. The caller's frame is CurrentMethodFrame again after every call.
//  3. A command's argument walk evaluates each argument once: the value is
//     kept while the alternatives of one syntax element test it, and the
//     position goes back to the argument's start before it is tried as a
//     reference or an operator.
#include "language/runtime/CodeCalls.h"

#include "language/runtime/CellReset.h"
#include "language/runtime/CodeBlock.h"
#include "language/runtime/CommandDispatch.h"
#include "language/runtime/CommandSyntax.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/DeveloperToolsHooks.h"
#include "language/runtime/ExpressionEvaluator.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/LinePlans.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/MethodNameTables.h"
#include "language/runtime/StatementExecution.h"
#include "language/runtime/StatementInterpreter.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VariableSets.h"

#include "structure/CallChain.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/RealNumbers.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>

int32_t ProjectMethodCalls = 0;
bool ProjectCallRanInPlace = false;

namespace {

// The operator code of "*", also the star argument.
constexpr uint8_t kStarOperator = 3;

NullCodeCallDelegate sNullDelegate;
CodeCallDelegate* sDelegate = &sNullDelegate;
// Whether the delegate runs internal dialogs' code: asked at every method
// lookup, so its answer is kept from when the delegate was handed in.
bool sDialogCode = false;

// Each routine of the delegate is listed with the program's delegate slots.
constexpr CodeCallDelegate::Slot kSlots[] = {CodeCallDelegate::Slot::kFindPluginCommand,
    CodeCallDelegate::Slot::kInvokePluginCommand, CodeCallDelegate::Slot::kRunningDialogCode,
    CodeCallDelegate::Slot::kFindNamedMethodCode, CodeCallDelegate::Slot::kPushNamedMethodCall};
constexpr const char* kSlotNames[] = {"CodeCallDelegate.findPluginCommand", "CodeCallDelegate.invokePluginCommand",
    "CodeCallDelegate.runningDialogCode", "CodeCallDelegate.findNamedMethodCode",
    "CodeCallDelegate.pushNamedMethodCall"};
const bool kSlotsListed = RegisterDelegateSlots(kSlotNames, kSlots,
    [](const void* slot) { return sDelegate->Fills(*static_cast<const CodeCallDelegate::Slot*>(slot)); });

int16_t Word(const uint8_t* at)
{
    int16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void PutWord(uint8_t* at, int16_t value)
{
    std::memcpy(at, &value, sizeof value);
}

void PutLong(uint8_t* at, int32_t value)
{
    std::memcpy(at, &value, sizeof value);
}

uint8_t PeekKind(EvalContext* context)
{
    const uint8_t* token = nullptr;
    PeekEvalToken(context, &token);
    return token[0];
}

void Consume(EvalContext* context)
{
    const uint8_t* token = nullptr;
    NextEvalToken(context, &token);
}

// Makes the caller's frame current again when a call returns.
class CallerFrameGuard {
public:
    explicit CallerFrameGuard(MethodFrame* frame) : fFrame(frame) {}
    ~CallerFrameGuard() { CurrentMethodFrame = fFrame; }
    CallerFrameGuard(const CallerFrameGuard&) = delete;
    CallerFrameGuard& operator=(const CallerFrameGuard&) = delete;

private:
    MethodFrame* fFrame;
};

// --- the argument list ---

// What an entry of the argument list owns.
constexpr uint8_t kEntryNotOwned = 0;   // the code, the position and 0 of the rest of the line
constexpr uint8_t kEntryValue = 1;      // a value cell
constexpr uint8_t kEntryReference = 2;  // a reference record

// Argument blocks kept for the next call: every argument of a command call
// needs one, and a loop of calls would otherwise make and release them each
// time. They are the walk's own memory, outside the relocatable blocks of
// the program's heap; a value block is filled before it is read, a
// reference block is cleared. Only so many are kept.
class SpareBlocks {
public:
    explicit SpareBlocks(size_t size) : fSize(size) {}
    ~SpareBlocks()
    {
        for (int32_t i = 0; i < fCount; ++i)
            delete[] fBlocks[i];
    }
    SpareBlocks(const SpareBlocks&) = delete;
    SpareBlocks& operator=(const SpareBlocks&) = delete;

    // A block of the size; null when memory is short.
    uint8_t* Take(bool clear)
    {
        uint8_t* block = fCount > 0 ? fBlocks[--fCount] : new (std::nothrow) uint8_t[fSize];
        if (block != nullptr && clear)
            std::memset(block, 0, fSize);
        return block;
    }
    void Give(uint8_t* block)
    {
        if (block == nullptr)
            return;
        if (fCount < kKept) {
            fBlocks[fCount++] = block;
            return;
        }
        delete[] block;
    }

private:
    static constexpr int32_t kKept = 64;
    size_t fSize;
    uint8_t* fBlocks[kKept] = {};
    int32_t fCount = 0;
};

SpareBlocks& SpareValues()
{
    static SpareBlocks spares{sizeof(ValueCell)};
    return spares;
}

SpareBlocks& SpareReferences()
{
    static SpareBlocks spares{size_t(kReferenceArgumentSize)};
    return spares;
}

// Appends an entry; false with a runtime error when memory is short (what
// the entry owns then stays the caller's).
bool AppendEntry(CommandWalk* walk, void* address, uint8_t form)
{
    if (walk->count == walk->room) {
        // The list grows by doubling, out of place once the room in the
        // walk is used.
        if (walk->room == INT16_MAX) {
            ReportRuntimeError(kMessageValueNotCopied, kTbMemFullErr);
            return false;
        }
        const int32_t room = std::min<int32_t>(2 * int32_t(walk->room), INT16_MAX);
        auto* addresses = new (std::nothrow) void*[size_t(room)];
        auto* forms = new (std::nothrow) uint8_t[size_t(room)];
        if (addresses == nullptr || forms == nullptr) {
            delete[] addresses;
            delete[] forms;
            ReportRuntimeError(kMessageValueNotCopied, kTbMemFullErr);
            return false;
        }
        std::memcpy(addresses, walk->addresses, sizeof(void*) * size_t(walk->count));
        std::memcpy(forms, walk->forms, size_t(walk->count));
        if (walk->addresses != walk->addressesInPlace) {
            delete[] walk->addresses;
            delete[] walk->forms;
        }
        walk->addresses = addresses;
        walk->forms = forms;
        walk->room = int16_t(room);
    }
    walk->addresses[walk->count] = address;
    walk->forms[walk->count] = form;
    ++walk->count;
    return true;
}

bool AppendValue(CommandWalk* walk, ValueCell* value)
{
    uint8_t* block = SpareValues().Take(/*clear=*/false);
    if (block == nullptr) {
        ReportRuntimeError(kMessageValueNotCopied, kTbMemFullErr);
        ClearValue(value);
        return false;
    }
    std::memcpy(block, value, sizeof(ValueCell));
    reinterpret_cast<ValueCell*>(block)->bytes[kCellArgumentKindOffset] = kValueArgument;
    ResetCell(value);
    if (AppendEntry(walk, block, kEntryValue))
        return true;
    ClearValue(reinterpret_cast<ValueCell*>(block));
    SpareValues().Give(block);
    return false;
}

bool AppendReference(CommandWalk* walk, const ArgumentTarget& target)
{
    uint8_t* bytes = SpareReferences().Take(/*clear=*/true);
    if (bytes == nullptr) {
        ReportRuntimeError(kMessageValueNotCopied, kTbMemFullErr);
        return false;
    }
    bytes[0] = target.recordType;
    bytes[1] = kReferenceArgument;
    std::memcpy(bytes + kReferenceNameOffset, target.reference, sizeof target.reference);
    PutLong(bytes + kReferenceIndexOffset, target.elementIndex);
    bytes[kReferenceKindOffset] = target.variableKind;
    PutLong(bytes + kReferenceLevelOffset, target.callLevel);
    if (AppendEntry(walk, bytes, kEntryReference))
        return true;
    SpareReferences().Give(bytes);
    return false;
}

void ReleaseArguments(CommandWalk* walk)
{
    for (int32_t i = 0; i < walk->count; ++i) {
        auto* block = static_cast<uint8_t*>(walk->addresses[i]);
        switch (walk->forms[i]) {
        case kEntryValue:
            // A handler may have taken the value over and said so in its
            // kind byte.
            if (block[kCellArgumentKindOffset] == kValueArgument)
                ClearValue(reinterpret_cast<ValueCell*>(block));
            SpareValues().Give(block);
            break;
        case kEntryReference:
            SpareReferences().Give(block);
            break;
        default:
            break;
        }
    }
    walk->count = 0;
    walk->restOfLineEntries = 0;
    if (walk->addresses != walk->addressesInPlace) {
        delete[] walk->addresses;
        delete[] walk->forms;
        walk->addresses = walk->addressesInPlace;
        walk->forms = walk->formsInPlace;
        walk->room = CommandWalk::kArgumentsInPlace;
    }
}

// Records how an argument that is no value ended: a following ";" or ")"
// is consumed.
void ConsumeArgumentEnd(CommandWalk* walk)
{
    walk->moreFollow = false;
    walk->closed = false;
    const uint8_t kind = PeekKind(walk->context);
    if (kind == TokSemicolon) {
        Consume(walk->context);
        walk->moreFollow = true;
    } else if (kind == TokCloseParen) {
        Consume(walk->context);
        walk->closed = true;
    }
}

// The argument has been used: the next one starts here.
void NextArgument(CommandWalk* walk)
{
    if (walk->haveValue)
        ClearValue(walk->value);
    walk->haveValue = false;
    walk->start = walk->context->position;
    walk->triedCount = 0;
}

// --- accepting values ---

bool IsNumberType(uint8_t type)
{
    return type == kCellReal || type == kCellLongint || type == kCellLong64;
}

void MakeReal(ValueCell* cell, double value)
{
    ClearValue(cell);
    ResetCell(cell);
    SetCellType(cell, kCellReal);
    SetCellReal(cell, kCellValueOffset, value);
}

// Whether the value fits the code, converted in the copy as the code asks.
bool AcceptValue(uint8_t code, ValueCell* copy)
{
    const uint8_t type = CellType(copy);
    switch (code) {
    case 1:
        if (type == kCellTime)
            MakeReal(copy, double(CellLong(copy, kCellValueOffset)));
        return IsNumberType(CellType(copy));
    case 2:
        if (type == kCellLongint || type == kCellTime)
            MakeReal(copy, double(CellLong(copy, kCellValueOffset)));
        else if (type == kCellLong64)
            MakeReal(copy, 0.0);
        return CellType(copy) == kCellReal;
    case 3:
        return type == kCellText || type == kCellFixedString;
    case 4:
        if (type == kCellFixedString) {
            unsigned char string[256];
            // The cell is a fixed string, which always converts.
            (void)ValueToPString(copy, string);
            ResetCell(copy);
            PStringToTextValue(string, copy);
        }
        return CellType(copy) == kCellText;
    case 5:
        return type == kCellDate;
    case 6:
        return type == kCellBoolean;
    case 7:
        return type == kCellTime;
    case 8:
        return type == kCellPointer;
    case 9:
        return true;
    case 10:
        return type != kCellUndefined;
    default:
        return false;
    }
}

bool ReferenceFits(uint8_t code, const ArgumentTarget& target)
{
    const bool variable = target.recordType == kTargetVariable;
    const bool fieldOrTable = target.recordType == kTargetField;
    const int16_t field = Word(target.reference);
    const int16_t table = Word(target.reference + 2);
    switch (code) {
    case 11:
    case 19:
        return variable;
    case 12:
        return fieldOrTable && field != 0;
    case 13:
    case 18:
        return variable || (fieldOrTable && field != 0);
    case 14:
        return fieldOrTable && table != 0;
    case 15:
        return fieldOrTable && table != 0 && field == 0;
    case 17:
        // Any object: the variable, field and table commands share it.
        return variable || fieldOrTable;
    default:
        return false;
    }
}

// The operator each code from 20 accepts.
bool OperatorFits(uint8_t code, uint8_t op)
{
    switch (code) {
    case 20:
        return op == kStarOperator;
    case 21:
        return op == 5;   // ">"
    case 22:
        return op == 4;   // "<"
    case 23:
        return op == 12;  // ">="
    case 24:
        return op == 11;  // "<="
    case 25:
        return op == 7;   // "#"
    case 26:
        return op == 8;   // "&"
    case 27:
        return op == 9;   // "|"
    case 28:
        return op == 6;   // "="
    case 29:
        return op == 13;  // "±"
    case 30:
        return op == 5 || op == 4;
    default:
        return false;
    }
}

bool MatchValue(uint8_t code, CommandWalk* walk)
{
    EvalContext* context = walk->context;
    if (!walk->haveValue) {
        context->position = walk->start;
        EvaluateExpression(walk->value, context);
        walk->haveValue = true;
        walk->afterValue = context->position;
        walk->valueEndedBySemicolon = context->endedBySemicolon != 0;
        walk->valueEndedByCloseParen = context->endedByCloseParen != 0;
        if (LastLanguageError != 0)
            return false;
    }
    context->position = walk->afterValue;
    ValueCell copy;
    ResetCell(&copy);
    DuplicateValue(walk->value, &copy);
    if (!AcceptValue(code, &copy)) {
        ClearValue(&copy);
        return false;
    }
    walk->moreFollow = walk->valueEndedBySemicolon;
    walk->closed = walk->valueEndedByCloseParen;
    if (!AppendValue(walk, &copy))
        return false;
    NextArgument(walk);
    return true;
}

bool MatchOperator(uint8_t code, CommandWalk* walk);

bool MatchReference(uint8_t code, CommandWalk* walk)
{
    EvalContext* context = walk->context;
    context->position = walk->start;
    // The star is no reference: it is left for an alternative that takes
    // it ("V'|*'") instead of failing as a missing variable.
    const uint8_t* token = nullptr;
    PeekEvalToken(context, &token);
    if (token[0] == TokOperator && token[2] == kStarOperator) {
        if (code != 17)
            return false;
        // A form object named instead of referred to: the star, then the
        // object's name as a text, both taken for this one argument.
        if (!MatchOperator(20, walk))
            return false;
        return walk->moreFollow && MatchValue(3, walk);
    }
    const int32_t callsBefore = ProjectMethodCalls;
    ArgumentTarget target;
    ParseArgumentTarget(context, &target, nullptr);
    if (ProjectMethodCalls != callsBefore)
        walk->methodCalledInReference = 1;
    if (LastLanguageError != 0)
        return false;
    if (ReferenceFits(code, target)) {
        if (!AppendReference(walk, target))
            return false;
        ConsumeArgumentEnd(walk);
        NextArgument(walk);
        return true;
    }
    context->position = walk->start;
    if ((code == 18 || code == 19) && PeekKind(context) == TokParameter && !CompiledCodeActive())
        return MatchValue(9, walk);
    return false;
}

bool MatchParameter(CommandWalk* walk)
{
    EvalContext* context = walk->context;
    context->position = walk->start;
    const uint8_t* token = nullptr;
    PeekEvalToken(context, &token);
    if (token[0] != TokParameter)
        return false;
    if (CompiledCodeActive()) {
        RaiseEvalError(context, kErrNotAvailable);
        return false;
    }
    ArgumentTarget target;
    target.recordType = kParameterReference;
    std::memcpy(target.reference, token + 2, 2);
    Consume(context);
    if (!AppendReference(walk, target))
        return false;
    ConsumeArgumentEnd(walk);
    NextArgument(walk);
    return true;
}

bool MatchOperator(uint8_t code, CommandWalk* walk)
{
    EvalContext* context = walk->context;
    context->position = walk->start;
    const uint8_t* token = nullptr;
    PeekEvalToken(context, &token);
    if (token[0] != TokOperator || !OperatorFits(code, token[2]))
        return false;
    // The operator arrives as a reference record of token kind 0 with the
    // operator's code at byte 2, never as a number: a Longint 3 a method
    // passes must not be taken for the star.
    ArgumentTarget op;
    op.recordType = TokOperator;
    op.reference[0] = token[2];
    Consume(context);
    if (!AppendReference(walk, op))
        return false;
    ConsumeArgumentEnd(walk);
    NextArgument(walk);
    return true;
}

bool MatchRestOfLine(CommandWalk* walk)
{
    EvalContext* context = walk->context;
    context->position = walk->start;
    // Three entries that are no blocks of the walk: the code, the
    // position and 0.
    void* const entries[3] = {context->code, reinterpret_cast<void*>(intptr_t(context->position)), nullptr};
    for (void* entry : entries) {
        if (!AppendEntry(walk, entry, kEntryNotOwned))
            return false;
        ++walk->restOfLineEntries;
    }
    walk->complete = true;
    walk->closed = true;
    // The rest of the line belongs to the command, which reads it itself.
    context->position = int16_t(CodeBlockLength(context->code));
    return true;
}

// --- the walk ---

struct Element {
    uint8_t type;
    int16_t alternative;
    bool apostrophe;
    uint8_t link;
    bool required;
    int16_t next;
    int16_t loopBack;
};

Element ElementAt(const uint8_t* table, int16_t n)
{
    const uint8_t* at = table + kSyntaxTableHeader + (n - 1) * kSyntaxElementSize;
    return Element{at[kSyntaxTypeOffset], Word(at + kSyntaxAlternativeOffset), at[kSyntaxApostropheOffset] != 0,
        at[kSyntaxLinkOffset], at[kSyntaxRequiredOffset] != 0, Word(at + kSyntaxNextOffset),
        Word(at + kSyntaxLoopBackOffset)};
}

// The last element of the chain of alternatives that starts at element
// (element itself when it has none, or when the chain leaves the table or
// runs longer than it).
Element LastAlternative(const uint8_t* table, int16_t elements, const Element& element)
{
    Element last = element;
    for (int16_t steps = 0; last.alternative >= 1 && last.alternative <= elements && steps < elements; ++steps)
        last = ElementAt(table, last.alternative);
    return last.alternative == -1 ? last : element;
}

// Walks the elements from 1; false when the walk failed.
bool WalkArguments(const uint8_t* table, int16_t elements, CommandWalk* walk)
{
    int16_t current = 1;
    // Moves that match nothing cannot outnumber the elements unless the
    // table's links run in a circle; such a table ends the walk.
    int32_t movesWithoutMatch = 0;
    while (current >= 1 && current <= elements && LastLanguageError == 0 && !walk->complete) {
        const Element element = ElementAt(table, current);
        walk->element = current;
        const bool wasArgument = element.type != kSyntaxNothingMore;
        if (++movesWithoutMatch > elements) {
            RaiseExpectedError(walk, element.type);
            return false;
        }
        if (MatchCommandArgument(element.type, element.required, walk)) {
            movesWithoutMatch = 0;
            // An alternative of the last element of a repeatable group
            // continues as that element does: the group starts again. The
            // builder gives only the chain's last element the group's link,
            // so an earlier alternative (">" of ">'|<'") would otherwise
            // leave the group after its first match.
            const Element last = element.link == 0 ? LastAlternative(table, elements, element) : element;
            const Element continued = element.link == 0 && (element.next == -1 || last.link == 2 || last.link == 3)
                ? last
                : element;
            int16_t next = continued.next;
            if (element.link == 1 && element.next == -1)
                next = current;
            else if (continued.link == 2 || continued.link == 3)
                next = continued.loopBack;
            if (wasArgument && element.required && !walk->moreFollow && !walk->closed) {
                RaiseEvalError(walk->context, next == -1 ? kErrLastArgumentNotEnded : kErrArgumentNotEnded);
                return false;
            }
            current = next;
            continue;
        }
        if (LastLanguageError != 0)
            return false;
        if (element.alternative != -1) {
            current = element.alternative;
            continue;
        }
        int16_t next = element.next;
        if (element.link == 3)
            next = int16_t(current + 1);
        else if (element.apostrophe ? element.link == 2 : element.link == 1)
            next = element.loopBack;
        else if (!element.apostrophe && element.link == 0) {
            RaiseExpectedError(walk, element.type);
            return false;
        }
        if (element.apostrophe && next == -1 && !walk->closed) {
            RaiseExpectedError(walk, element.type);
            return false;
        }
        current = next;
    }
    if (LastLanguageError != 0)
        return false;
    // Arguments the syntax has no element for are refused rather than left
    // for the expression around the call to misread.
    if (!walk->closed && !walk->complete) {
        RaiseEvalError(walk->context, kErrLastArgumentNotEnded);
        return false;
    }
    return true;
}

// Holds one more use of a syntax table for the length of a call.
class SyntaxUseGuard {
public:
    explicit SyntaxUseGuard(uint8_t* table) : fTable(table) { PutWord(fTable + 2, int16_t(Word(fTable + 2) + 1)); }
    ~SyntaxUseGuard() { PutWord(fTable + 2, int16_t(Word(fTable + 2) - 1)); }
    SyntaxUseGuard(const SyntaxUseGuard&) = delete;
    SyntaxUseGuard& operator=(const SyntaxUseGuard&) = delete;

private:
    uint8_t* fTable;
};

// --- project methods ---

// A method called by name, kept between calls while the structure hooks
// count the changes of method code (LoadedCodeChangeCount): its id, its
// group and its code, so that the next call by the same name neither looks
// the name up nor loads the code. What is kept holds while that count, the
// method list's change count and the method table (its handle and size)
// hold. The entry holds one use of the code and hands it back when it
// goes; a call holds the entry it runs, so code replaced meanwhile stays
// with the calls still running it. The uses are counted without atomic
// operations: every process runs on the one thread that runs the language.
struct KeptMethod {
    int16_t id = 0;
    int16_t group = 0;
    int16_t lineCount = 0;
    int32_t uses = 0;   // the table's own, and one per call running it
    Handle code = nullptr;
    std::shared_ptr<KeptLineChecks> checks;   // what its calls checked of its lines

    KeptMethod() = default;
    KeptMethod(const KeptMethod&) = delete;
    KeptMethod& operator=(const KeptMethod&) = delete;
    ~KeptMethod()
    {
        if (code != nullptr)
            ReleaseMethodCode(id, code, lineCount);
    }
};

void HoldKeptMethod(KeptMethod* method)
{
    ++method->uses;
}

void DropKeptMethod(KeptMethod* method)
{
    if (method != nullptr && --method->uses == 0)
        delete method;
}

struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

struct KeptMethods {
    // Each entry holds one use of its method.
    std::unordered_map<std::string, KeptMethod*, NameHash, std::equal_to<>> byName;
    // The name last found, by the address of its bytes (a call's token) and
    // the bytes themselves: its entry without hashing the name again.
    const unsigned char* recentName = nullptr;
    unsigned char recentBytes[256] = {};
    KeptMethod* recent = nullptr;
    // Moves whenever an entry leaves the table: a call site's method
    // (CalledMethodSite) is the table's while the generation it was found
    // under holds.
    uint64_t generation = 1;
    uint64_t codeCount = 0;
    uint64_t listCount = 0;
    Handle table = nullptr;
    int16_t tableCount = 0;
};

// Never destroyed: what it holds goes back through hooks that may be gone
// when the program ends. Made before main runs: each call asks for it.
KeptMethods* const sKept = new KeptMethods;

KeptMethods& Kept()
{
    return *sKept;
}

std::string_view NameKey(const unsigned char* name)
{
    return std::string_view(reinterpret_cast<const char*>(name + 1), name[0]);
}

// The kept methods under the code count, emptied first when anything they
// depend on moved.
KeptMethods& KeptUnder(uint64_t codeCount)
{
    KeptMethods& kept = Kept();
    if (kept.codeCount != codeCount || kept.listCount != MethodListChangeCount() || kept.table != MethodTable
        || kept.tableCount != MethodTableCount) {
        // Taken out first: giving code back may call out.
        auto gone = std::move(kept.byName);
        kept.byName.clear();
        kept.recent = nullptr;
        kept.recentName = nullptr;
        ++kept.generation;
        kept.codeCount = codeCount;
        kept.listCount = MethodListChangeCount();
        kept.table = MethodTable;
        kept.tableCount = MethodTableCount;
        for (auto& [name, method] : gone)
            DropKeptMethod(method);
        gone.clear();
        // The hooks may have moved the counts while code went back.
        if (kept.codeCount != LoadedCodeChangeCount() || kept.listCount != MethodListChangeCount())
            return KeptUnder(LoadedCodeChangeCount());
    }
    return kept;
}

// The method's code, found in an internal dialog's methods or in the
// method list; false (with the error raised) when it may not run. A kept
// method found holds one use of it until the found method goes.
struct FoundMethod {
    Handle code = nullptr;
    int16_t lineCount = 0;
    int16_t id = 0;
    bool cached = false;
    bool named = false;
    KeptMethod* kept = nullptr;   // the kept method the code is of

    FoundMethod() = default;
    FoundMethod(const FoundMethod&) = delete;
    FoundMethod& operator=(const FoundMethod&) = delete;
    ~FoundMethod() { DropKeptMethod(kept); }
    [[gnu::always_inline]] void Keep(KeptMethod* method)
    {
        HoldKeptMethod(method);
        DropKeptMethod(kept);
        kept = method;
    }
    void Forget()
    {
        DropKeptMethod(kept);
        kept = nullptr;
    }
};

// Whether the kept methods are still those of the method code, the method
// list and the table as they now stand.
inline bool KeptMethodsStand(const KeptMethods& kept, uint64_t codeCount, uint64_t listCount)
{
    return kept.codeCount == codeCount && kept.listCount == listCount && kept.table == MethodTable
        && kept.tableCount == MethodTableCount;
}

bool FindProjectMethod(EvalContext* context, const unsigned char* name, FoundMethod* found,
    CalledMethodSite* site = nullptr)
{
    if (sDialogCode && sDelegate->RunningDialogCode()) {
        found->named = true;
        if (sDelegate->Fills(CodeCallDelegate::Slot::kFindNamedMethodCode))
            found->code = sDelegate->FindNamedMethodCode(name, &found->lineCount, &found->id, &found->cached);
        if (found->code == nullptr) {
            RaiseEvalError(context, kErrUnknownMethod);
            return false;
        }
        return true;
    }
    int16_t group = 0;
    const uint64_t codeCount = name != nullptr ? LoadedCodeChangeCount() : 0;
    const uint64_t listCount = MethodListChangeCount();
    const Handle table = MethodTable;
    const int16_t tableCount = MethodTableCount;
    if (codeCount != 0) {
        // The table as it stands when nothing it depends on moved (the
        // common case, without a call), else emptied first.
        KeptMethods& table = Kept();
        KeptMethods& kept = KeptMethodsStand(table, codeCount, listCount) ? table : KeptUnder(codeCount);
        if (site != nullptr && site->method != nullptr && site->generation == kept.generation)
            found->Keep(static_cast<KeptMethod*>(site->method));
        else if (kept.recent != nullptr && kept.recentName == name
            && std::memcmp(kept.recentBytes, name, size_t(name[0]) + 1) == 0)
            found->Keep(kept.recent);
        else if (auto at = kept.byName.find(NameKey(name)); at != kept.byName.end()) {
            found->Keep(at->second);
            kept.recentName = name;
            std::memcpy(kept.recentBytes, name, size_t(name[0]) + 1);
            kept.recent = at->second;
        }
        if (site != nullptr) {
            site->method = found->kept;
            site->generation = kept.generation;
        }
    }
    if (found->kept != nullptr) {
        found->id = found->kept->id;
        group = found->kept->group;
    } else if (!FindMethodByName(name, &found->id, &group)) {
        RaiseEvalError(context, kErrUnknownMethod);
        return false;
    }
    // Rights are asked on every call: they are not the structure's.
    if (group != 0 && !UserInGroup(group)) {
        found->Forget();
        ReportRuntimeError(kMessageMethodNotAllowed, kMethodNotAllowedCode);
        return false;
    }
    if (found->id == 0)
        return false;
    if (found->kept != nullptr) {
        found->code = found->kept->code;
        found->lineCount = found->kept->lineCount;
        found->cached = true;
        return true;
    }
    found->code = LoadMethodCode(found->id, &found->lineCount);
    // Kept when nothing moved while it loaded (a load may wait for the
    // server, and other processes run meanwhile).
    if (codeCount != 0 && found->code != nullptr && LoadedCodeChangeCount() == codeCount
        && MethodListChangeCount() == listCount && MethodTable == table && MethodTableCount == tableCount) {
        auto* method = new KeptMethod;
        method->id = found->id;
        method->group = group;
        method->lineCount = found->lineCount;
        method->code = found->code;
        method->checks = NewKeptLineChecks(found->lineCount);
        found->Keep(method);
        found->cached = true;
        KeptMethods& kept = KeptUnder(codeCount);
        HoldKeptMethod(method);
        auto [at, added] = kept.byName.try_emplace(std::string(NameKey(name)), method);
        if (!added) {
            // Another entry of the name leaves the table.
            KeptMethod* replaced = at->second;
            at->second = method;
            if (kept.recent == replaced) {
                kept.recent = nullptr;
                kept.recentName = nullptr;
            }
            ++kept.generation;
            DropKeptMethod(replaced);
        }
        if (site != nullptr) {
            site->method = method;
            site->generation = kept.generation;
        }
    }
    return true;
}

// FindProjectMethod's answer from the call site alone, for the common
// call: the site's method while no layer tells of internal dialogs' code
// (the lookup asks it), the kept methods are those the site found it among
// (then it is theirs, alive) and stand under the counts they were kept
// under, and the method asks for no group (rights are asked on every call,
// by the lookup). False, nothing found, when the lookup must answer.
inline bool FoundAtSite(const CalledMethodSite* site, FoundMethod* found)
{
    if (site == nullptr || site->method == nullptr || sDialogCode)
        return false;
    const KeptMethods& kept = Kept();
    if (site->generation != kept.generation || kept.codeCount == 0
        || !KeptMethodsStand(kept, LoadedCodeChangeCount(), MethodListChangeCount()))
        return false;
    auto* method = static_cast<KeptMethod*>(site->method);
    if (method->group != 0)
        return false;
    found->Keep(method);
    found->id = method->id;
    found->code = method->code;
    found->lineCount = method->lineCount;
    found->cached = true;
    return true;
}

void ReleaseFoundMethod(const FoundMethod& found)
{
    if (found.code == nullptr || found.cached)
        return;
    if (found.named) {
        Handle code = found.code;
        int16_t count = found.lineCount;
        DisposeHandleArray(&code, &count);
    } else
        ReleaseMethodCode(found.id, found.code, found.lineCount);
}

// The parameter cells of a call: cell 0 the result, then the arguments in
// parentheses; null with the error left when they could not be built.
Handle BuildParameters(EvalContext* context, int16_t* count)
{
    *count = 0;
    Handle cells = TbNewHandleClear(int32_t(sizeof(ValueCell)));
    if (cells == nullptr) {
        ReportRuntimeError(kMessageValueNotCopied, TbMemError());
        return nullptr;
    }
    ResetCell(reinterpret_cast<ValueCell*>(*cells));
    if (PeekKind(context) != TokOpenParen)
        return cells;
    Consume(context);
    for (;;) {
        ValueCell argument;
        ResetCell(&argument);
        EvaluateExpression(&argument, context);
        if (LastLanguageError != 0) {
            ClearValue(&argument);
            break;
        }
        if (CompiledCodeActive())
            NormalizePointerArg(&argument);
        const int32_t size = (*count + 2) * int32_t(sizeof(ValueCell));
        if (*count >= INT16_MAX - 1 || SetHandleSizeKeepErr(cells, size) != 0) {
            ClearValue(&argument);
            ReportRuntimeError(kMessageValueNotCopied, LastToolboxError);
            break;
        }
        ++*count;
        ValueCell* cell = reinterpret_cast<ValueCell*>(*cells) + *count;
        std::memcpy(cell, &argument, sizeof argument);
        cell->bytes[kCellArgumentKindOffset] = kValueArgument;
        if (context->endedBySemicolon == 0)
            break;
    }
    return cells;
}

// Blocks of parameter cells of calls that have returned, kept for the
// next calls of as many arguments: a call in a loop allocates none. A block
// is kept only in the state a new one has (unlocked, not purgeable).
constexpr int32_t kSpareParameterBlocks = 8;
constexpr int32_t kMostSpareCells = 5;
struct SpareParameterBlocks {
    Handle blocks[kSpareParameterBlocks] = {};
    int32_t sizes[kSpareParameterBlocks] = {};   // each block's size as it was kept
    int32_t count = 0;
    int8_t freshState = 0;
    bool stateKnown = false;
};
SpareParameterBlocks sSpareParameters;

// A block of exactly cellCount cells, whose cells the caller writes;
// null when memory is short.
Handle NewParameterBlock(int32_t cellCount)
{
    const int32_t size = cellCount * int32_t(sizeof(ValueCell));
    // Most often the block the last call gave back.
    if (const int32_t top = sSpareParameters.count - 1; top >= 0 && sSpareParameters.sizes[top] == size) {
        sSpareParameters.count = top;
        return sSpareParameters.blocks[top];
    }
    for (int32_t i = sSpareParameters.count - 2; i >= 0; --i) {
        if (sSpareParameters.sizes[i] == size) {
            Handle block = sSpareParameters.blocks[i];
            --sSpareParameters.count;
            sSpareParameters.blocks[i] = sSpareParameters.blocks[sSpareParameters.count];
            sSpareParameters.sizes[i] = sSpareParameters.sizes[sSpareParameters.count];
            return block;
        }
    }
    Handle block = TbNewHandleClear(size);
    if (block != nullptr && !sSpareParameters.stateKnown) {
        sSpareParameters.freshState = TbGetHandleState(block);
        sSpareParameters.stateKnown = true;
    }
    return block;
}

// spare: the block came from NewParameterBlock and may be kept for the
// next calls (a block built by BuildParameters goes back to the heap).
void ReleaseParameters(Handle cells, int16_t count, int16_t from, bool spare = false)
{
    if (cells == nullptr)
        return;
    for (int16_t i = from; i <= count; ++i)
        ClearValue(reinterpret_cast<ValueCell*>(*cells) + i);
    if (spare && sSpareParameters.stateKnown && sSpareParameters.count < kSpareParameterBlocks
        && *cells != nullptr) {
        const int32_t size = TbGetHandleSize(cells);
        if (size <= kMostSpareCells * int32_t(sizeof(ValueCell)) && TbGetHandleState(cells) == sSpareParameters.freshState) {
            sSpareParameters.sizes[sSpareParameters.count] = size;
            sSpareParameters.blocks[sSpareParameters.count++] = cells;
            return;
        }
    }
    TbDisposeHandle(cells);
}

// ReleaseParameters for the block NewParameterBlock made for a call of
// count arguments that ran in place (or went to no call), its first filled
// argument cells written: kept for the next calls without asking the heap
// its size or state. Its size is the one it was made with (nothing resizes
// a call's cells), its state the one a new block has (a spare one was kept
// only so; what locks the cells while the method runs, a HandleLockGuard,
// puts the state back).
[[gnu::always_inline]] inline void ReleaseCallParameters(Handle cells, int16_t count, int16_t filled)
{
    for (int16_t i = 1; i <= filled; ++i)
        ClearValue(reinterpret_cast<ValueCell*>(*cells) + i);
    const int32_t size = (int32_t(count) + 1) * int32_t(sizeof(ValueCell));
    if (sSpareParameters.stateKnown && sSpareParameters.count < kSpareParameterBlocks
        && size <= kMostSpareCells * int32_t(sizeof(ValueCell))) {
        sSpareParameters.sizes[sSpareParameters.count] = size;
        sSpareParameters.blocks[sSpareParameters.count++] = cells;
        return;
    }
    TbDisposeHandle(cells);
}

// --- plug-in commands ---

// Argument kinds of plug-in commands.
constexpr uint8_t kPluginShort = 1;
constexpr uint8_t kPluginLong = 2;
constexpr uint8_t kPluginReal = 3;
constexpr uint8_t kPluginString = 4;
constexpr uint8_t kPluginText = 5;
constexpr uint8_t kPluginDate = 6;
constexpr uint8_t kPluginPicture = 9;
constexpr uint8_t kPluginValueCell = 10;
constexpr uint8_t kPluginPointer = 11;
constexpr uint8_t kPluginLong64 = 12;
constexpr uint8_t kPluginExtended = 13;
constexpr uint8_t kPluginReal2 = 14;
constexpr uint8_t kPluginArray = 15;
constexpr uint8_t kPluginBlob = 16;
constexpr uint8_t kPluginTime = 17;

uint8_t PluginKind(uint8_t kind)
{
    switch (kind) {
    case 18:
        return kPluginReal2;
    case 19:
        return kPluginArray;
    case 20:
        return kPluginShort;
    default:
        return kind;
    }
}

// One argument's buffer, large enough for every kind; all zero when made.
struct PluginBuffer {
    union {
        int16_t shortValue;
        int32_t longValue;
        double realValue;
        long double extendedValue;
        int64_t long64Value;
        unsigned char string[256];
        uint8_t pointerTarget[kPointerTargetSize];
        struct {
            Handle handle;
            int32_t length;
        } data;
        ValueCell cell;
    };
    uint8_t kind;
    bool byReference;
    unsigned char name[32];
    uint8_t variableKind;
};

double NumberAsReal(const ValueCell* value)
{
    switch (CellType(value)) {
    case kCellReal:
        return CellReal(value, kCellValueOffset);
    case kCellLongint:
    case kCellTime:
        return double(CellLong(value, kCellValueOffset));
    default:
        return 0.0;
    }
}

// Fills the buffer from the value by the argument kind; the value keeps
// what it owns (handles are copied where the plug-in receives its own).
void FillBuffer(PluginBuffer* buffer, const ValueCell* value)
{
    const uint8_t type = CellType(value);
    switch (buffer->kind) {
    case kPluginShort:
        if (type == kCellBoolean)
            buffer->shortValue = value->bytes[kCellValueOffset] != 0 ? 1 : 0;
        else if (type == kCellReal || type == kCellLongint)
            buffer->shortValue = int16_t(ValueToLong(value));
        break;
    case kPluginLong:
        if (type == kCellReal || type == kCellLongint)
            buffer->longValue = ValueToLong(value);
        else if (type == kCellTime)
            buffer->longValue = CellLong(value, kCellValueOffset);
        break;
    case kPluginReal:
    case kPluginReal2:
        buffer->realValue = NumberAsReal(value);
        break;
    case kPluginExtended:
        buffer->extendedValue = NumberAsReal(value);
        break;
    case kPluginString:
        if (type == kCellText || type == kCellFixedString)
            // The type was checked just above.
            (void)ValueToPString(value, buffer->string);
        break;
    case kPluginText: {
        OwnedHandle copy = ValueToTextHandle(value);
        if (copy.Get() == nullptr)
            copy.Reset(TbNewHandle(0));
        buffer->data.length = copy.Get() != nullptr ? TbGetHandleSize(copy.Get()) : 0;
        buffer->data.handle = copy.Release();
        break;
    }
    case kPluginDate:
        if (type == kCellDate)
            std::memcpy(buffer->string, value->bytes + kCellDateOffset, 6);
        break;
    case kPluginPicture:
        if (type == kCellPicture)
            buffer->data.handle = CellHandle(value, kCellDataHandleOffset);
        break;
    case kPluginBlob:
        if (type == kCellBlob)
            buffer->data.handle = CellHandle(value, kCellDataHandleOffset);
        break;
    case kPluginPointer: {
        Handle record = type == kCellPointer ? CellHandle(value, kCellPointerHandleOffset) : nullptr;
        if (record != nullptr && TbGetHandleSize(record) >= kPointerTargetSize)
            std::memcpy(buffer->pointerTarget, *record, kPointerTargetSize);
        else
            PutLong(buffer->pointerTarget + kPointerTargetIndexOffset, -1);
        break;
    }
    case kPluginLong64:
        if (type == kCellLong64)
            std::memcpy(&buffer->long64Value, value->bytes + kCellValueOffset, 8);
        break;
    case kPluginTime:
        if (type == kCellTime)
            buffer->longValue = CellLong(value, kCellValueOffset);
        break;
    case kPluginValueCell:
    case kPluginArray:
        DuplicateValue(value, &buffer->cell);
        break;
    default:
        break;
    }
}

// The empty buffer of a missing argument.
void EmptyBuffer(PluginBuffer* buffer)
{
    if (buffer->kind == kPluginText) {
        buffer->data.handle = TbNewHandle(0);
        buffer->data.length = 0;
    } else if (buffer->kind == kPluginPointer) {
        PutLong(buffer->pointerTarget + kPointerTargetIndexOffset, -1);
    } else if (buffer->kind == kPluginValueCell || buffer->kind == kPluginArray) {
        ResetCell(&buffer->cell);
    }
}

// The buffer as a value, by kind (the result's kinds, or an argument's on
// the way back). Handles handed to the value are copies.
void BufferToValue(const PluginBuffer* buffer, uint8_t kind, ValueCell* value)
{
    ResetCell(value);
    switch (kind) {
    case kPluginShort:
        SetCellType(value, kCellReal);
        SetCellReal(value, kCellValueOffset, double(buffer->shortValue));
        break;
    case kPluginLong:
        SetCellType(value, kCellReal);
        SetCellReal(value, kCellValueOffset, double(buffer->longValue));
        break;
    case kPluginReal:
    case kPluginReal2:
        SetCellType(value, kCellReal);
        SetCellReal(value, kCellValueOffset, buffer->realValue);
        break;
    case kPluginExtended:
        SetCellType(value, kCellReal);
        SetCellReal(value, kCellValueOffset, double(buffer->extendedValue));
        break;
    case kPluginString:
        PStringToTextValue(buffer->string, value);
        break;
    case kPluginText: {
        unsigned char string[256] = {};
        Handle text = buffer->data.handle;
        if (text != nullptr) {
            const int32_t length = std::min<int32_t>({buffer->data.length, TbGetHandleSize(text), 255});
            string[0] = uint8_t(std::max<int32_t>(length, 0));
            std::memcpy(string + 1, *text, string[0]);
        }
        PStringToTextValue(string, value);
        break;
    }
    case kPluginDate:
        SetCellType(value, kCellDate);
        std::memcpy(value->bytes + kCellDateOffset, buffer->string, 6);
        break;
    case kPluginPicture:
    case kPluginBlob: {
        Handle copy = nullptr;
        if (buffer->data.handle != nullptr)
            CloneHandlePlain(buffer->data.handle, &copy);
        SetCellType(value, kind == kPluginPicture ? kCellPicture : kCellBlob);
        SetCellLong(value, kCellDataSizeOffset, copy != nullptr ? TbGetHandleSize(copy) : 0);
        SetCellHandle(value, kCellDataHandleOffset, copy);
        break;
    }
    case kPluginPointer: {
        Handle record = TbNewHandleClear(kPointerTargetSize);
        if (record != nullptr) {
            std::memcpy(*record, buffer->pointerTarget, kPointerTargetSize);
            SetCellType(value, kCellPointer);
            SetCellHandle(value, kCellPointerHandleOffset, record);
        }
        break;
    }
    case kPluginLong64:
        SetCellType(value, kCellLong64);
        std::memcpy(value->bytes + kCellValueOffset, &buffer->long64Value, 8);
        break;
    case kPluginTime:
        SetCellType(value, kCellTime);
        SetCellLong(value, kCellValueOffset, buffer->longValue);
        break;
    case kPluginValueCell:
    case kPluginArray:
        DuplicateValue(&buffer->cell, value);
        break;
    default:
        break;
    }
}

void ReleaseBuffer(PluginBuffer* buffer)
{
    if ((buffer->kind == kPluginText || buffer->kind == kPluginPicture || buffer->kind == kPluginBlob)
        && buffer->data.handle != nullptr)
        TbDisposeHandle(buffer->data.handle);
    else if (buffer->kind == kPluginValueCell || buffer->kind == kPluginArray)
        ClearValue(&buffer->cell);
}

bool IsVariableToken(uint8_t kind)
{
    return kind == TokProcessVar || kind == TokLocalVar || kind == TokInterprocessVar;
}

// Reads the arguments into the buffers: a plain variable followed by ";"
// or ")" is passed by reference.
void ReadPluginArguments(EvalContext* context, const PluginCommandEntry& entry, PluginBuffer* buffers)
{
    if (PeekKind(context) != TokOpenParen)
        return;
    Consume(context);
    for (int16_t i = 0; i < entry.argumentCount && LastLanguageError == 0; ++i) {
        PluginBuffer* buffer = &buffers[i];
        const int16_t start = context->position;
        const uint8_t* token = nullptr;
        NextEvalToken(context, &token);
        const uint8_t kind = token[0];
        if (IsVariableToken(kind)) {
            unsigned char name[32];
            const int32_t length = std::min<int32_t>(token[2], kMaxTokenName);
            name[0] = uint8_t(length);
            std::memcpy(name + 1, token + 3, size_t(length));
            const uint8_t after = PeekKind(context);
            if (after == TokSemicolon || after == TokCloseParen) {
                buffer->byReference = true;
                std::memcpy(buffer->name, name, sizeof name);
                buffer->variableKind = kind == TokLocalVar ? kLocalVariable
                    : kind == TokInterprocessVar           ? kInterprocessVariable
                                                           : kProcessVariable;
            }
        }
        context->position = start;
        ValueCell value;
        ResetCell(&value);
        EvaluateExpression(&value, context);
        if (LastLanguageError == 0)
            FillBuffer(buffer, &value);
        // A picture or BLOB reaches the plug-in as the buffer's own block:
        // the evaluated value, cleared below, lets go of it.
        if ((buffer->kind == kPluginPicture || buffer->kind == kPluginBlob) && buffer->data.handle != nullptr)
            SetCellHandle(&value, kCellDataHandleOffset, nullptr);
        // An array named as an argument goes whole, as its variable holds it
        // (evaluated, the name gives one of its elements).
        if (LastLanguageError == 0 && buffer->kind == kPluginArray && buffer->byReference
            && !IsArrayCellType(CellType(&buffer->cell))) {
            ValueCell array;
            if (GetVariableByName(nullptr, buffer->variableKind, buffer->name, &array)
                && IsArrayCellType(CellType(&array))) {
                ClearValue(&buffer->cell);
                DuplicateValue(&array, &buffer->cell);
            }
        }
        const bool more = context->endedBySemicolon != 0;
        ClearValue(&value);
        if (!more)
            break;
    }
}

// An array the plug-in was given whole comes back whole: the variable
// takes the array as the plug-in left it (an assignment would only set its
// current element). False when the variable or the value is no array; the
// value is the variable's own afterwards.
bool ReplaceArrayVariable(uint8_t kind, const unsigned char* name, ValueCell* value)
{
    if (!IsArrayCellType(CellType(value)))
        return false;
    ValueCell current;
    bool fixedType = false;
    GetVariableOfLevel(kind, 0, name, &fixedType, &current);
    if (!IsArrayCellType(CellType(&current)))
        return false;
    SetVariableOfLevel(kind, 0, value, name);
    ResetCellFields(value);
    ClearValue(&current);
    return true;
}

void RunPluginCommand(const uint8_t* token, EvalContext* context, ValueCell* result, bool asStatement)
{
    PluginCommandEntry entry;
    if (!sDelegate->Fills(CodeCallDelegate::Slot::kFindPluginCommand) || !sDelegate->FindPluginCommand(token, &entry)) {
        RaiseEvalError(context, kErrUnknownPluginCommand);
        return;
    }
    if (!asStatement && entry.resultKind == 0) {
        RaiseEvalError(context, kErrPluginProcedureInExpression);
        return;
    }
    if (asStatement && entry.resultKind != 0) {
        RaiseEvalError(context, kErrPluginFunctionAsStatement);
        return;
    }
    const int16_t count = int16_t(std::clamp<int32_t>(entry.argumentCount, 0, kMaxPluginArguments));
    entry.argumentCount = count;
    // The buffers (the result's last) live in one block, not on the
    // process's stack.
    OwnedHandle block(TbNewHandleClear(int32_t((count + 1) * sizeof(PluginBuffer))));
    if (block.Get() == nullptr) {
        ReportRuntimeError(kMessageValueNotCopied, TbMemError());
        return;
    }
    HandleLockGuard lock(block.Get());
    PluginBuffer* buffers = reinterpret_cast<PluginBuffer*>(*block.Get());
    void* addresses[kMaxPluginArguments];
    for (int16_t i = 0; i <= count; ++i) {
        buffers[i].kind = i < count ? PluginKind(entry.argumentKinds[i]) : PluginKind(entry.resultKind);
        EmptyBuffer(&buffers[i]);
        if (i < count)
            addresses[i] = &buffers[i];
    }
    ReadPluginArguments(context, entry, buffers);
    if (LastLanguageError == 0) {
        CallerFrameGuard frame(context->frame);
        ServiceDebugWindowIfOpen();
        InvokePluginCommand(&entry, addresses, &buffers[count]);
    }
    if (LastLanguageError == 0 && result != nullptr)
        BufferToValue(&buffers[count], buffers[count].kind, result);
    for (int16_t i = 0; i < count; ++i) {
        if (buffers[i].byReference && LastLanguageError == 0) {
            ValueCell back;
            BufferToValue(&buffers[i], buffers[i].kind, &back);
            if (!ReplaceArrayVariable(buffers[i].variableKind, buffers[i].name, &back))
                AssignToVariable(buffers[i].variableKind, buffers[i].name, 0, &back, context);
            ClearValue(&back);
        }
        ReleaseBuffer(&buffers[i]);
    }
    ReleaseBuffer(&buffers[count]);
}

} // namespace

void SetCodeCallDelegate(CodeCallDelegate& delegate)
{
    sDelegate = &delegate;
    sDialogCode = delegate.Fills(CodeCallDelegate::Slot::kRunningDialogCode);
}

void ResetCodeCallDelegate()
{
    sDelegate = &sNullDelegate;
    sDialogCode = false;
}

int16_t PushNamedMethodCall(const unsigned char* name)
{
    if (CompiledCodeActive() || CallChainCompiledMode())
        return kCallNotPushed;
    if (sDelegate->Fills(CodeCallDelegate::Slot::kPushNamedMethodCall)) {
        sDelegate->PushNamedMethodCall(name);
        NoteCallAwaitingFrame();
        return kCallPushedByHook;
    }
    if (PushProcCallByName(name) < 0)
        return kCallNotPushed;
    NoteCallAwaitingFrame();
    return kCallPushedOnChain;
}

void InvokePluginCommand(const PluginCommandEntry* entry, void** buffers, void* result)
{
    if (sDelegate->Fills(CodeCallDelegate::Slot::kInvokePluginCommand))
        sDelegate->InvokePluginCommand(entry, buffers, result);
}

// --- built-in commands ---

bool MatchCommandArgument(uint8_t typeCode, bool required, CommandWalk* walk)
{
    (void)required;
    if (walk->closed)
        return false;
    if (walk->triedCount < int16_t(sizeof walk->tried))
        walk->tried[walk->triedCount++] = typeCode;
    if (typeCode == kSyntaxNothingMore) {
        if (walk->element == 1)
            return false;
        walk->complete = true;
        return true;
    }
    if (typeCode <= 10)
        return MatchValue(typeCode, walk);
    if (typeCode == 16)
        return MatchParameter(walk);
    if (typeCode <= 19)
        return MatchReference(typeCode, walk);
    if (typeCode <= 30)
        return MatchOperator(typeCode, walk);
    if (typeCode == kSyntaxRestOfLine)
        return MatchRestOfLine(walk);
    return false;
}

void RaiseExpectedError(CommandWalk* walk, uint8_t typeCode)
{
    if (walk->triedCount == 0 && walk->triedCount < int16_t(sizeof walk->tried))
        walk->tried[walk->triedCount++] = typeCode;
    ShowRuntimeErrorAlert(kErrArgumentNotExpected, 0, walk->context->code, walk->context->errorPosition,
        walk->tried, walk->triedCount);
}

CommandWalk::~CommandWalk()
{
    ReleaseArguments(this);
}

void CallCommand(int16_t command, ValueCell* result, MethodFrame* frame, EvalContext* context)
{
    int32_t size = 0;
    uint8_t* table = LoadedCommandSyntax(command, &size);
    if (table == nullptr || size < kSyntaxTableHeader)
        return;
    CallerFrameGuard callerFrame(context->frame);
    SyntaxUseGuard use(table);
    const int16_t elements =
        int16_t(std::clamp<int32_t>(Word(table), 0, (size - kSyntaxTableHeader) / kSyntaxElementSize));
    ValueCell kept;
    ResetCell(&kept);
    CommandWalk walk;
    walk.context = context;
    walk.command = command;
    walk.value = &kept;
    bool failed = false;
    if (elements > 0) {
        if (PeekKind(context) == TokOpenParen) {
            Consume(context);
            // An empty list is closed at once: only elements that may be
            // left out pass.
            if (PeekKind(context) == TokCloseParen) {
                Consume(context);
                walk.closed = true;
            }
            walk.start = context->position;
            failed = !WalkArguments(table, elements, &walk);
        } else if (ElementAt(table, 1).type != kSyntaxNothingMore) {
            RaiseEvalError(context, kErrCommandNeedsArguments);
            failed = true;
        }
    }
    if (walk.haveValue)
        ClearValue(&kept);
    if (!failed && LastLanguageError == 0) {
        CurrentMethodFrame = frame;
        DispatchCommandAt(command, result, walk.addresses, walk.count);
    }
    ReleaseArguments(&walk);
}

void CallCommandInExpression(EvalContext* context, int16_t command, ValueCell* result)
{
    ClearValue(result);
    ResetCell(result);
    CallCommand(command, result, context->frame, context);
}

void ExecuteCommandStatement(EvalContext* context, int16_t command)
{
    ValueCell scratch;
    ResetCell(&scratch);
    SetCellType(&scratch, kCellInteger);
    CallCommand(command, &scratch, context->frame, context);
    ClearValue(&scratch);
}

// --- project methods ---

namespace {

// Runs a found method with its parameter cells (cell 0 the result) and
// moves the result out; the cells and the method's code are released.
// spare: the cells' block came from NewParameterBlock.
void RunFoundMethod(EvalContext* context, const unsigned char* name, const FoundMethod& found, Handle cells,
    int16_t count, ValueCell* result, bool spare)
{
    ProcessLanguageState* state = CurrentProcessState();
    void* savedObject = state->currentObject;
    state->currentObject = nullptr;
    const int16_t pushed = found.named ? PushNamedMethodCall(name) : PushMethodCall(found.id);
    {
        CallerFrameGuard callerFrame(context->frame);
        MethodFrame* frame = context->frame;
        if (frame != nullptr && frame->formContext != nullptr)
            RunFormEventMethod(found.code, found.lineCount, frame->formContext, frame->eventCode, count, cells,
                found.id);
        else {
            // The kept code's lines stay as they are: its calls keep what
            // they checked of them.
            if (found.kept != nullptr)
                OfferKeptLineChecks(found.code, found.kept->checks.get());
            RunMethodWithContext(found.code, found.lineCount, context->tablePath, context->recordContext,
                context->tableNumber, context->eventCode, context->entryContext, count, cells, found.id);
            OfferKeptLineChecks(nullptr, nullptr);
        }
    }
    PopMethodCall(pushed);
    CurrentProcessState()->currentObject = savedObject;
    ++ProjectMethodCalls;
    // The result moves out of cell 0; the arguments are released.
    ValueCell* first = reinterpret_cast<ValueCell*>(*cells);
    CopyCellFields(result, first);
    result->bytes[kCellArgumentKindOffset] = 0;
    ResetCellFields(first);
    ReleaseParameters(cells, count, 1, spare);
    ReleaseFoundMethod(found);
}

} // namespace

void CallProjectMethod(EvalContext* context, const unsigned char* name, ValueCell* result)
{
    ClearValue(result);
    ResetCell(result);
    FoundMethod found;
    if (!FindProjectMethod(context, name, &found))
        return;
    int16_t count = 0;
    Handle cells = BuildParameters(context, &count);
    if (cells == nullptr || LastLanguageError != 0) {
        ReleaseParameters(cells, count, 0);
        ReleaseFoundMethod(found);
        return;
    }
    RunFoundMethod(context, name, found, cells, count, result, /*spare=*/false);
}

Handle TakeCallParameters(int16_t count)
{
    return NewParameterBlock(int32_t(count) + 1);
}

void GiveBackCallParameters(Handle cells, int16_t count, int16_t filled)
{
    ReleaseCallParameters(cells, count, filled);
}

void CallProjectMethodWithCells(EvalContext* context, const unsigned char* name, Handle cells, int16_t count,
    ValueCell* result, CalledMethodSite* site, const CallLineFound* line)
{
    ClearValue(result);
    ResetCellFields(result);
    ProjectCallRanInPlace = false;
    FoundMethod found;
    if (!FoundAtSite(site, &found) && !FindProjectMethod(context, name, &found, site)) {
        ReleaseCallParameters(cells, count, count);
        return;
    }
    // The result's cell is made undefined, the arguments' cells hold what
    // the caller wrote.
    ResetCellFields(reinterpret_cast<ValueCell*>(*cells));
    // A kept method called by its id from code that runs outside a form:
    // in one step, when nothing asks for the ordinary way.
    MethodFrame* frame = context->frame;
    if (found.kept != nullptr && !found.named && (frame == nullptr || frame->formContext == nullptr)) {
        if (RunProjectMethodInPlace(frame, context->tablePath, context->recordContext, context->tableNumber,
                context->eventCode, context->entryContext, found.code, found.lineCount, count, cells, found.id,
                found.kept->checks.get(), line)) {
            ++ProjectMethodCalls;
            ValueCell* first = reinterpret_cast<ValueCell*>(*cells);
            CopyCellFields(result, first);
            result->bytes[kCellArgumentKindOffset] = 0;
            ResetCellFields(first);
            ReleaseCallParameters(cells, count, count);
            // Set last: the calls the method made have set it for theirs.
            ProjectCallRanInPlace = true;
            return;
        }
    }
    RunFoundMethod(context, name, found, cells, count, result, /*spare=*/true);
    ProjectCallRanInPlace = false;
}

void KeepMethodCall(const CalledMethodSite* site, int16_t count, KeptMethodCall* call)
{
    call->method = nullptr;
    call->master = nullptr;
    call->foundEpoch = 0;
    if (site == nullptr || site->method == nullptr || sDialogCode || count < 0
        || count >= KeptMethodCall::kMostCells)
        return;
    const KeptMethods& kept = Kept();
    if (site->generation != kept.generation || kept.codeCount == 0
        || !KeptMethodsStand(kept, LoadedCodeChangeCount(), MethodListChangeCount()))
        return;
    const auto* method = static_cast<const KeptMethod*>(site->method);
    if (method->group != 0 || method->code == nullptr)
        return;
    call->method = site->method;
    call->generation = site->generation;
    call->count = count;
    call->id = method->id;
    call->lineCount = method->lineCount;
    call->code = method->code;
    call->checks = method->checks.get();
    call->master = call->cells;
    for (ValueCell& cell : call->cells)
        ResetCellFields(&cell);
}

bool MethodCallStands(const KeptMethodCall* call)
{
    if (call->method == nullptr || sDialogCode)
        return false;
    const KeptMethods& kept = Kept();
    return call->generation == kept.generation && kept.codeCount != 0
        && KeptMethodsStand(kept, LoadedCodeChangeCount(), MethodListChangeCount());
}

// --- plug-in commands ---

void CallPluginCommand(const uint8_t* token, EvalContext* context, ValueCell* result)
{
    ClearValue(result);
    ResetCell(result);
    RunPluginCommand(token, context, result, /*asStatement=*/false);
}

void ExecutePluginStatement(const uint8_t* token, EvalContext* context)
{
    RunPluginCommand(token, context, nullptr, /*asStatement=*/true);
}

void NormalizePointerArg(ValueCell* cell)
{
    // Compiled variables are resolved by the compiled-code runtime, which
    // this library does not hold yet: the pointer stays by name.
    (void)cell;
}
