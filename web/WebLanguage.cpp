/*
 * Connects web requests and page tags with the language: it checks callers, runs methods,
 * evaluates expressions and assigns posted values to variables. A text is turned into tokens,
 * evaluated into a ValueCell and turned back into text; methods get their parameters in a block of
 * cells whose first one is $0. LastLanguageError is shared with the language, so most helpers zero
 * it before a run, read it at once and zero it again. A message raised on the way waits per
 * process until WebMethodErrorText takes it. WebLanguageTagHost offers all this to the page tags
 * and keeps the tokens of expressions it has seen.
 */
#include "web/WebLanguage.h"

#include "web/WebContextSessions.h"
#include "web/WebHelpers.h"
#include "web/WebPictures.h"
#include "web/WebServer.h"

#include "db/TableState.h"
#include "language/runtime/CodeBlock.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/DatabaseMethodCalls.h"
#include "language/runtime/ExpressionEvaluator.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/MethodNameTables.h"
#include "language/runtime/PictureValues.h"
#include "language/runtime/Tokenizer.h"
#include "language/runtime/ValueCellText.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableReferences.h"
#include "language/commands/CommandFrame.h"
#include "framework/util/ValueCell.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"
#include "framework/core/Dates.h"
#include "framework/core/VValue.h"
#include "structure/WebPictureNumbers.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "process/ProcessScheduler.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

constexpr int16_t kErrFileNotFound = -43;
constexpr int16_t kErrNoMemory = -108;
// With the length byte in front, a name of this size just fills the 32-byte buffers used for
// lookups.
constexpr size_t kMaxMethodName = 31;
// Keeps the length within the int16_t the tokenizer takes, whose largest value is 32767.
constexpr size_t kMaxExpression = 32000;

// Writes the length byte and the characters, so "abc" becomes 3, a, b, c. out needs limit + 1
// bytes and limit may be at most 255; no closing zero is added.
void ToPascal(const std::string& text, size_t limit, unsigned char* out)
{
    const size_t length = std::min(text.size(), limit);
    out[0] = uint8_t(length);
    std::memcpy(out + 1, text.data(), length);
}

// A text cell of the characters, cut to what a cell holds.
void SetTextCell(ValueCell* cell, const std::string& text)
{
    // Reset, not cleared: a value the cell already held would not be released, so the cell must
    // hold none. When memory runs out it stays in this reset state.
    ResetCell(cell);
    const size_t length = std::min(text.size(), kWebMaxCellText);
    Handle handle = TbNewHandle(int32_t(length));
    if (handle == nullptr)
        return;
    if (length > 0)
        std::memcpy(*handle, text.data(), length);
    // From here on the handle belongs to the cell, and whoever owns the cell releases it with
    // ClearValue.
    SetCellType(cell, kCellText);
    SetCellWord(cell, kCellTextLengthOffset, int16_t(length));
    SetCellHandle(cell, kCellTextHandleOffset, handle);
}


bool IsLoopArrayType(uint8_t type)
{
    // The first test is a range over the type constants, so it depends on their numeric order: a
    // type numbered between the two ends counts as a loop array too.
    return (type >= kCellRealArray && type <= kCellTextArray) || type == kCellPointerArray
        || type == kCellStringArray || type == kCellBooleanArray || type == kCellLong64Array
        || type == kCellBlobArray;
}

// The cell's characters for text types, its text form for the others.
std::string CellText(const ValueCell* cell)
{
    const uint8_t type = CellType(cell);
    // Text goes through a handle because it can be longer than 255 characters; the other types fit
    // the length-byte buffer below.
    if (type == kCellText) {
        OwnedHandle characters = ValueToTextHandle(cell);
        if (characters.Get() == nullptr)
            return std::string();
        return std::string(reinterpret_cast<const char*>(*characters.Get()),
            size_t(TbGetHandleSize(characters.Get())));
    }
    // Zero-filled, so a conversion that writes nothing gives an empty text. For an array it is the
    // current element that is converted, which is what WebLanguageTagHost::Value shows.
    unsigned char text[256] = {};
    if (type == kCellString || type == kCellFixedString)
        (void)ValueToPString(cell, text);   // an empty text when it holds none
    else if (IsArrayCellType(type))
        ValueToText(cell, kCurrentElementText, text, sizeof text, 0);
    else
        ValueToText(cell, kWholeValueText, text, sizeof text, 0);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Evaluates the expression into the cell (the caller clears it); the
// language's error, or -1 when the text does not read as an expression.
OwnedHandle TokensOf(const std::string& expression)
{
    // An empty or overlong text gives an empty holder, which EvaluateTokens reports as -1.
    if (expression.empty() || expression.size() > kMaxExpression)
        return OwnedHandle();
    return TokenizeTextForTable(nullptr, expression.data(), int16_t(expression.size()));
}

// A name that resolves to nothing followed by "(" calls a method that does
// not exist. The language reads such a name as a process variable and the
// value in parentheses after it as the expression's, so that "unknown(5)"
// would read 5: a page shows the unknown name's error instead.
bool CallsUnknownName(Handle tokens)
{
    // The token pointers lead into the handle's memory, so it is locked for the length of the
    // walk.
    HandleLockGuard lock(tokens);
    int16_t position = 0;
    uint8_t previous = TokEnd;
    for (;;) {
        const uint8_t* token = nullptr;
        const int16_t before = position;
        NextTokenInPlace(tokens, &token, &position);
        // A position that did not advance ends the walk as well; without that test the loop could
        // go round forever on the same token.
        if (token == nullptr || token[0] == TokEnd || position == before)
            return false;
        // Only the token directly before the parenthesis counts: "a+(b)" has an operator there and
        // passes.
        if (token[0] == TokOpenParen && (previous == TokProcessVar || previous == TokInterprocessVar))
            return true;
        previous = token[0];
    }
}

int16_t EvaluateTokens(Handle tokens, ValueCell* cell)
{
    // Comes before every return, so that callers can clear the cell whatever the outcome.
    ResetCell(cell);
    if (tokens == nullptr)
        return -1;
    if (CallsUnknownName(tokens))
        return kErrUnknownName;
    // An error left by earlier code would otherwise be read as this expression's, and one left
    // here as that of whatever runs next.
    LastLanguageError = 0;
    EvaluateFormula(nullptr, nullptr, tokens, 0, cell, 0, 0, nullptr, -1, nullptr, nullptr);
    const int16_t error = LastLanguageError;
    LastLanguageError = 0;
    return error;
}

// Runs one statement; true when it left no error.
bool RunStatement(const std::string& statement)
{
    OwnedHandle tokens = TokenizeTextForTable(nullptr, statement.data(), int16_t(statement.size()));
    if (tokens.Get() == nullptr)
        return false;
    ValueCell result;
    ResetCell(&result);
    LastLanguageError = 0;
    EvaluateFormula(nullptr, nullptr, tokens.Get(), 1, &result, 0, 0, nullptr, -1, nullptr, nullptr);
    // Read before the result is cleared and before the shared error goes back to 0.
    const bool ran = LastLanguageError == 0;
    LastLanguageError = 0;
    ClearValue(&result);
    return ran;
}

// The message of a language error, as the error texts of a call give it.
std::string ErrorMessage(int16_t error)
{
    // Positive errors are item numbers of the language's text list. Others have no text of their
    // own and show their number: -43 reads "error -43" when the list has no item.
    if (error > 0)
        return WebListItem(kLanguageErrorList, error, "the method ended with an error");
    return WebListItem(kErrorCodeList, 1, "error ") + std::to_string(error);
}

// A copy of the fields needed from a method's table entry, so no pointer into the table is held
// while methods run.
struct MethodEntry {
    int16_t codeId = 0;
    int16_t group = 0;
    uint8_t flags = 0;
};

bool FindMethod(const std::string& name, MethodEntry* method)
{
    if (name.empty() || MethodTable == nullptr)
        return false;
    unsigned char pascal[32];
    ToPascal(name, kMaxMethodName, pascal);
    // The answer is an entry number counted from 1. A name longer than 31 characters is looked up
    // by its first 31.
    const int16_t entry = LookupMethodNumber(MethodTable, MethodTableCount, pascal, false);
    // Besides the number's range, the table's real size is checked, so the reads below stay inside
    // it. Entry 3 starts at 2 * kMethodEntrySize.
    if (entry < 1 || entry > MethodTableCount
        || TbGetHandleSize(MethodTable) < int32_t(entry) * kMethodEntrySize)
        return false;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*MethodTable) + (entry - 1) * kMethodEntrySize;
    // Copied byte by byte, as the offset in the packed entry need not suit a 16-bit read.
    std::memcpy(&method->codeId, bytes + kMethodEntryIdOffset, 2);
    std::memcpy(&method->group, bytes + kMethodEntryGroupOffset, 2);
    method->flags = bytes[kMethodEntryFlagsOffset];
    return true;
}

// Runs the method with the cells ($0 and count parameters); the language
// error it left (-1000, an aborted method, reads as 0).
int16_t RunMethod(const MethodEntry& method, Handle cells, int16_t count)
{
    // Called with null cells and -1 when the method gets no parameters. The code loaded here is
    // released below on the same path, and the push and pop of the call frame it in the same way.
    int16_t lineCount = 0;
    Handle lines = LoadMethodCode(method.codeId, &lineCount);
    if (lines == nullptr)
        return kErrFileNotFound;
    ProcessLanguageState* state = CurrentProcessState();
    void* savedObject = state != nullptr ? state->currentObject : nullptr;
    // The method belongs to no object, so the current one is put aside during the run and put back
    // afterwards.
    if (state != nullptr)
        state->currentObject = nullptr;
    LastLanguageError = 0;
    const int16_t pushed = PushMethodCall(method.codeId);
    RunMethodOrFormula(lines, lineCount, count, cells, method.codeId);
    PopMethodCall(pushed);
    // The process state is asked for again, since the pointer taken before the run may no longer
    // be the right one.
    if ((state = CurrentProcessState()) != nullptr)
        state->currentObject = savedObject;
    ReleaseMethodCode(method.codeId, lines, lineCount);
    int16_t error = LastLanguageError;
    LastLanguageError = 0;
    if (error == kLanguageAbort)
        error = 0;
    return error;
}

// A name a post may assign: letters, digits, "_" and blanks, at most 31
// characters, with "<>" first for an interprocess variable.
bool IsPlainVariableName(const std::string& name, uint8_t* kind, std::string* bare)
{
    std::string rest = name;
    *kind = kProcessVariableKind;
    if (rest.rfind("<>", 0) == 0) {
        *kind = kInterprocessVariableKind;
        rest.erase(0, 2);
    }
    // The length is tested after "<>" has gone, so an interprocess name may have 33 characters in
    // all; callers cut at 33 for this reason.
    if (rest.empty() || rest.size() > kMaxMethodName || rest[0] == ' ' || (rest[0] >= '0' && rest[0] <= '9'))
        return false;
    // Letters outside ASCII are refused too. On failure bare is left as it was, though kind is
    // already set.
    for (const char c : rest) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
            || c == ' ';
        if (!plain)
            return false;
    }
    *bare = rest;
    return true;
}

// "[Table]Field": the table's and the field's numbers; false for any
// other text.
bool FieldOfExpression(const std::string& expression, int16_t* table, int16_t* field)
{
    const VStructure* structure = DatabaseStructure();
    // For "[People]Name" the bracket is at 7, giving the table "People" and the field "Name".
    const size_t close = expression.find(']');
    if (structure == nullptr || expression.empty() || expression[0] != '[' || close == std::string::npos)
        return false;
    const std::string tableName = expression.substr(1, close - 1);
    const std::string fieldName = expression.substr(close + 1);
    // Names are stored with a length byte in front; they are compared without regard to case.
    const auto named = [](const unsigned char name[32], const std::string& text) {
        return EqualsNoCase(std::string(reinterpret_cast<const char*>(name + 1), name[0]), text);
    };
    for (int16_t t = 1; t <= structure->CountTables(); ++t) {
        unsigned char name[32] = {};
        structure->TableName(t, name);
        if (!named(name, tableName))
            continue;
        const VTableDef* definition = structure->TableDef(t);
        for (int16_t f = 1; definition != nullptr && f <= definition->CountFields(); ++f) {
            definition->FieldName(f, name);
            if (named(name, fieldName)) {
                *table = t;
                *field = f;
                return true;
            }
        }
        // The first table of that name decides: when it lacks the field, no later table is tried.
        return false;
    }
    return false;
}

// The image tag of a picture a page's tag shows. In a session: a field's
// picture by its table, field and record, anything else as a variable
// named by the expression's first 31 characters ("KQVar." for a plain
// process variable, "KQVar-" for any other item). Without a session the
// image-field link of a field, which names the record; nothing for other
// items, which no link of such a request could show.
std::string PictureTagOf(const std::string& expression)
{
    std::string reference;
    const bool session = WebRunningSessionReference(&reference);
    WebImageTagSession place;
    if (session) {
        // The reference is two numbers with a dot between: "12.5" gives session 12 and sequence 5.
        // Without a dot the sequence is 0.
        const size_t dot = reference.find('.');
        place.contextSession = std::atoi(reference.substr(0, dot).c_str());
        place.sequenceNumber = dot == std::string::npos ? 0 : std::atoi(reference.c_str() + dot + 1);
        // A page of the web folder has no BASE: its pictures name the
        // session, as its rewritten links do.
        place.cookies = false;
    }
    int16_t table = 0;
    int16_t field = 0;
    if (FieldOfExpression(expression, &table, &field)) {
        std::string record;
        // The tag needs the record's number, so "[People]Photo" evaluates "Record
        // number([People])", which goes by the table's current record. If that fails, no tag is
        // written.
        if (!WebEvaluateText("Record number(" + expression.substr(0, expression.find(']') + 1) + ")", &record))
            return std::string();
        const int32_t number = std::atoi(record.c_str());
        if (!session)
            return MakeFieldImageTag(table, field, number, NextPictureNumber(nullptr));
        return MakeContextFieldImageTag(table, field, number, NextPictureNumber(nullptr), place);
    }
    if (!session)
        return std::string();
    uint8_t kind = kProcessVariableKind;
    std::string bare;
    // An interprocess variable is not plain in this sense: its name passes the check, but its kind
    // sends it to the other form of the tag.
    const bool plain = IsPlainVariableName(expression, &kind, &bare) && kind == kProcessVariableKind;
    return MakeVariableImageTag(expression.substr(0, kMaxMethodName), !plain, NextPictureNumber(nullptr), place);
}

// The process or interprocess variable of a plain name, read into the
// cell as its own storage (not to be cleared); false when the name is no
// plain name or the read failed.
bool ReadPlainVariable(const std::string& name, ValueCell* cell)
{
    uint8_t kind = 0;
    std::string bare;
    // Done first, so callers that look at the type after a failure find a reset cell.
    ResetCell(cell);
    if (!IsPlainVariableName(name, &kind, &bare))
        return false;
    unsigned char pascal[32];
    ToPascal(bare, kMaxMethodName, pascal);
    VarRef reference;
    MakeVarRef(pascal, kind, kNoIndex, 0, &reference);
    LastLanguageError = 0;
    ReadVarRef(&reference, cell);
    const int16_t error = LastLanguageError;
    LastLanguageError = 0;
    return error == 0;
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    // The second search always finds something, because the first has already met a character that
    // is no blank.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

std::string WebListItem(int16_t list, int16_t item, const char* fallback)
{
    unsigned char text[256] = {};
    TbGetIndString(text, list, item);
    // An item that is missing and one that is empty look the same here; both give the fallback.
    if (text[0] == 0)
        return fallback;
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

bool WebRunDatabaseMethod(int16_t kind, const WebDatabaseMethodArgs& args, bool initialResult, bool* result)
{
    // Leaves result untouched when the method does not exist, so the caller's own starting value
    // stands.
    if (!HasDatabaseMethod(kind))
        return false;
    constexpr int16_t kCount = 6;
    OwnedHandle cells(TbNewHandle((kCount + 1) * kValueCellSize));
    if (!cells)
        return false;
    auto* cell = reinterpret_cast<ValueCell*>(*cells.Get());
    // Cell 0 is $0, set in advance as a Boolean: a method that does not assign it answers
    // initialResult.
    ResetCell(&cell[0]);
    SetCellType(&cell[0], kCellBoolean);
    cell[0].bytes[kCellValueOffset] = initialResult ? 1 : 0;
    // The order is the order of the method's parameters, $1 to $6.
    const std::string* texts[kCount] = {&args.url, &args.header, &args.browserAddress, &args.serverAddress,
        &args.user, &args.password};
    for (int16_t i = 0; i < kCount; ++i)
        SetTextCell(&cell[i + 1], *texts[i]);
    int16_t error = 0;
    const bool ran = RunDatabaseMethod(kind, cells.Get(), kCount, &error);
    // Taken again through the handle, as its block may have moved while the method ran.
    cell = reinterpret_cast<ValueCell*>(*cells.Get());
    // The method may have put another type into $0; a number then counts as true unless it is 0.
    if (result != nullptr)
        *result = CellType(&cell[0]) == kCellBoolean ? cell[0].bytes[kCellValueOffset] != 0 : CellNumberValue(&cell[0]) != 0;
    for (int16_t i = 0; i <= kCount; ++i)
        ClearValue(&cell[i]);
    return ran;
}

namespace {

constexpr size_t kMaxWebMessage = 255;
// The pending message of each process that serves the web.
std::map<int16_t, std::string> sWebMessages;

} // namespace

void WebKeepMessage(const std::string& message)
{
    // Kept under the process's number, so processes do not see each other's messages. A newer
    // message replaces an older one, and 255 characters are kept.
    sWebMessages[CurrentProcessNumber()] = message.substr(0, kMaxWebMessage);
}

bool WebTakeMessage(std::string* message)
{
    const auto found = sWebMessages.find(CurrentProcessNumber());
    if (found == sWebMessages.end())
        return false;
    *message = std::move(found->second);
    // Taken once only: a second call finds nothing, and the message does not turn up again at a
    // later error.
    sWebMessages.erase(found);
    return true;
}

void WebForgetMessage(int16_t process)
{
    sWebMessages.erase(process);
}

// The checks build on each other. With passwords on, a named user must first pass the login; a
// call without a user is refused unless an authentication method exists to judge it. That method,
// if there is one, has the last word and accepts when it leaves $0 alone. With passwords off it is
// the only check and gets neither user nor password.
bool WebAuthenticateCall(const WebCaller& caller, const std::string& url)
{
    // A message left by an earlier call is not this one's.
    WebForgetMessage(CurrentProcessNumber());
    const bool hasMethod = HasDatabaseMethod(kWebAuthenticationMethodKind);
    WebDatabaseMethodArgs args;
    args.url = url;
    if (caller.passwordsOn) {
        if (caller.user.empty() && !hasMethod)
            return false;
        args.user = caller.user.substr(0, 255);
        args.password = caller.password.substr(0, 255);
        if (!caller.user.empty()) {
            // The login compares at most 31 characters of each, while the method can receive up to
            // 255.
            if (!CurrentWebAuthenticationDelegate().LoginPasses(caller.user.substr(0, 31), caller.password.substr(0, 31)))
                return false;
            args.password.clear();   // the method never sees a password that passed
        }
    }
    if (!hasMethod)
        return true;
    bool accepted = true;
    (void)WebRunDatabaseMethod(kWebAuthenticationMethodKind, args, true, &accepted);   // it exists: it ran
    return accepted;
}

// Joins the error's own text with the message raised on the way. A positive error gives "text  (
// raised )"; for 0 or a negative one only "  ( raised )" remains, as a bare number would add
// nothing to it.
std::string WebMethodErrorText(int16_t languageError)
{
    std::string message = ErrorMessage(languageError);
    // The message the method's error raised, shown once.
    if (std::string raised; WebTakeMessage(&raised) && !raised.empty())
        message = (languageError > 0 ? message : std::string()) + "  ( " + raised + " )";
    return message;
}

int16_t WebCallMethod(const std::string& text, const WebCaller& caller, bool fromUrl, std::string* result,
    bool withArguments, int16_t* languageErrorOut)
{
    if (result != nullptr)
        result->clear();
    // The name: the second "/"-separated segment before any "?".
    const std::string head = text.substr(0, text.find('?'));
    // The search starts after a leading slash, so "/call/Show/12?x=1" and "call/Show/12?x=1" name
    // the same method. In the first form this slash is at 5 and the next at 10, which gives the
    // name "Show" and the parameter "/12?x=1".
    const size_t first = head.empty() ? std::string::npos : head.find('/', head[0] == '/' ? 1 : 0);
    int16_t status = 0;
    int16_t error = 0;
    int16_t languageError = 0;
    MethodEntry method;
    std::string name;
    size_t nameEnd = std::string::npos;
    if (first != std::string::npos) {
        nameEnd = head.find('/', first + 1);
        if (nameEnd == std::string::npos)
            nameEnd = head.size();
        name = head.substr(first + 1, nameEnd - first - 1);
        // Decoded after the split, so an encoded slash stays part of the name and does not end it.
        // The parameter is passed on undecoded.
        if (fromUrl)
            name = PercentDecode(name);
        name = name.substr(0, 80).substr(0, kMaxMethodName);
    }
    // The caller is checked before the name is looked up, so a refused caller does not learn
    // whether the method exists. From here 5 means refused and 4 means no callable method; both
    // only choose the message below.
    if (!WebAuthenticateCall(caller, text)) {
        status = 5;
    } else if (nameEnd == std::string::npos || !FindMethod(name, &method)
        || (method.flags & kMethodFlagCallableFromWeb) == 0) {
        status = 4;
        error = kErrFileNotFound;
    } else if (method.group != 0 && !UserInGroup(method.group)) {
        status = 5;
        error = kErrFileNotFound;
    } else if (!withArguments) {
        // No cells are made, so there is no $0 and a result that was asked for stays empty unless
        // the run fails.
        languageError = RunMethod(method, nullptr, -1);
    } else {
        Handle cells = TbNewHandle(2 * kValueCellSize);
        if (cells == nullptr) {
            error = kErrNoMemory;
        } else {
            auto* cell = reinterpret_cast<ValueCell*>(*cells);
            ResetCell(&cell[0]);
            // $0 is given an empty text only when the caller wants a result; otherwise it stays a
            // reset cell.
            if (result != nullptr)
                SetTextCell(&cell[0], std::string());
            // Everything from the end of the name on, including the "?" part: this is $1.
            SetTextCell(&cell[1], text.substr(nameEnd));
            languageError = RunMethod(method, cells, 1);
            cell = reinterpret_cast<ValueCell*>(*cells);
            if (result != nullptr && languageError == 0)
                *result = CellText(&cell[0]);
            // The values are released before the block: disposing of the handle frees the cells,
            // not the handles they hold.
            ClearValue(&cell[0]);
            ClearValue(&cell[1]);
            TbDisposeHandle(cells);
        }
    }
    // The language's error travels here, apart from the returned error, which tells of a missing
    // method, a group the user is not in or lack of memory.
    if (languageErrorOut != nullptr)
        *languageErrorOut = languageError;
    // Overwrites whatever the method returned, so a failed call shows its text and message in
    // place of a result.
    if (result != nullptr && (languageError != 0 || status != 0)) {
        std::string message;
        if (languageError != 0)
            message = WebMethodErrorText(languageError);
        else if (status == 4)
            message = WebListItem(kLanguageErrorList, 21, "no such method");
        else
            message = WebListItem(kErrorCodeList, 31, "access refused");
        *result = "<!--" + text + "--> : " + message;
    }
    return error;
}

// Applies the tests of WebCallMethod without running the named method, and takes the name as it
// stands, with no decoding. The caller check comes first, so the database's authentication method
// may run even when the named method turns out not to exist.
bool WebMethodCallable(const std::string& url, const WebCaller& caller)
{
    const std::string head = url.substr(0, url.find('?'));
    const size_t first = head.empty() ? std::string::npos : head.find('/', head[0] == '/' ? 1 : 0);
    if (first == std::string::npos)
        return false;
    size_t end = head.find('/', first + 1);
    if (end == std::string::npos)
        end = head.size();
    const std::string name = head.substr(first + 1, end - first - 1).substr(0, 80).substr(0, kMaxMethodName);
    MethodEntry method;
    return WebAuthenticateCall(caller) && FindMethod(name, &method) && (method.flags & kMethodFlagCallableFromWeb) != 0
        && (method.group == 0 || UserInGroup(method.group));
}

bool WebVariablePicture(const std::string& name, std::string* pict)
{
    // 33 characters are 31 of the name and the "<>" of an interprocess variable. The cell shows
    // the variable's own storage and is therefore not cleared.
    pict->clear();
    ValueCell current;
    if (!ReadPlainVariable(name.substr(0, 33), &current) || CellType(&current) != kCellPicture)
        return false;
    Handle data = CellHandle(&current, kCellDataHandleOffset);
    if (data == nullptr || *data == nullptr)
        return false;
    // The picture without the language's placement trailer.
    const int32_t size = std::min(CellLong(&current, kCellDataSizeOffset), TbGetHandleSize(data));
    // A value no longer than the trailer holds no picture data.
    if (size <= kPictureTrailerSize)
        return false;
    pict->assign(reinterpret_cast<const char*>(*data), size_t(size - kPictureTrailerSize));
    return true;
}

bool WebVariableLong(const std::string& name, int32_t* value)
{
    *value = 0;
    ValueCell current;
    // A variable that does not exist yet is told apart from one holding 0: both leave value at 0,
    // but only the second returns true.
    if (!ReadPlainVariable(name.substr(0, 33), &current) || CellType(&current) == kCellUndefined)
        return false;
    *value = ValueToLong(&current);
    // A value that does not convert may leave an error, which is not to reach the code that runs
    // next.
    LastLanguageError = 0;
    return true;
}

void AssignPostedProcessVariable(const std::string& given, const std::string& value)
{
    std::string name = given;
    // A form's image button posts names such as "map.x", which no variable can have; the value
    // goes to "map_x".
    std::replace(name.begin(), name.end(), '.', '_');
    uint8_t kind = kProcessVariableKind;
    std::string bare;
    if (!IsPlainVariableName(name.substr(0, 33), &kind, &bare))
        return;
    unsigned char pascal[32];
    ToPascal(bare, kMaxMethodName, pascal);
    VarRef reference;
    MakeVarRef(pascal, kind, kNoIndex, 0, &reference);
    ValueCell current;
    ResetCell(&current);
    ReadVarRef(&reference, &current);   // the variable's own storage: not cleared here
    LastLanguageError = 0;
    const std::string text = value.substr(0, kWebMaxCellText);
    // Dates and times are read from the first 80 characters, as the
    // language reads them from a text.
    unsigned char shortText[256];
    ToPascal(text.substr(0, 80), 255, shortText);
    // The variable keeps the type it has, and the posted text is converted to it. A variable not
    // yet defined becomes a text.
    switch (CellType(&current)) {
    case kCellDate: {
        VDateRecord date{0, 0, 0};
        TextToDate(shortText, &date);
        WriteVarRefDate(&reference, date.day, date.month, date.year);
        break;
    }
    case kCellTime: {
        int32_t seconds = 0;
        TextToTime(shortText, &seconds);
        WriteVarRefTime(&reference, seconds);
        break;
    }
    case kCellReal:
        // Conversion stops at the first character that does not fit: "12abc" gives 12 and a text
        // without a number gives 0.
        WriteVarRefReal(&reference, std::strtod(text.c_str(), nullptr));
        break;
    case kCellInteger:
    case kCellLongint:
        // Read as a whole number in base 10, so "3.7" gives 3.
        WriteVarRefNumber(&reference, double(std::strtol(text.c_str(), nullptr, 10)));
        break;
    case kCellBoolean:
        // True for "true" and "on" in any case and for "1"; every other text, the empty one
        // included, gives False.
        WriteVarRefBool(&reference, (EqualsNoCase(text, "true") || EqualsNoCase(text, "on") || text == "1") ? 1 : 0);
        break;
    case kCellString:
    case kCellFixedString: {
        unsigned char string[256];
        // Cut to 255 characters, the most a length byte can tell.
        ToPascal(text, 255, string);
        WriteVarRefString(&reference, string);
        break;
    }
    case kCellText:
    case kCellUndefined: {
        Handle characters = TbNewHandle(int32_t(text.size()));
        if (characters != nullptr) {
            if (!text.empty())
                std::memcpy(*characters, text.data(), text.size());
            WriteVarRefTextHandle(&reference, characters);
            TbDisposeHandle(characters);
        }
        break;
    }
    default:
        break;   // pictures and arrays are not set from a post
    }
    LastLanguageError = 0;
}

void WebBindPostedVariable(const std::string& name, const std::string& value)
{
    // OK is the language's status and is not assigned like a variable. Any text that is not empty
    // sets it to 1, even "0".
    if (EqualsNoCase(name, "OK")) {
        SetOKStatus(value.empty() ? 0 : 1);
        return;
    }
    AssignPostedProcessVariable(name, value);
}

bool WebEvaluateText(const std::string& expression, std::string* text)
{
    OwnedHandle tokens = TokensOf(expression);
    ValueCell cell;
    // The holder keeps the tokens alive through the evaluation. On an error text keeps what it
    // had, and the cell is cleared either way.
    const int16_t error = EvaluateTokens(tokens.Get(), &cell);
    if (error == 0)
        *text = CellText(&cell);
    ClearValue(&cell);
    return error == 0;
}

bool WebRunStatement(const std::string& statement)
{
    return RunStatement(statement);
}

// Existence and group decide. WebCallMethod and WebMethodCallable also ask for
// kMethodFlagCallableFromWeb, which is not looked at here.
bool WebPlainMethodAllowed(const std::string& name)
{
    MethodEntry method;
    return FindMethod(name.substr(0, kMaxMethodName), &method) && (method.group == 0 || UserInGroup(method.group));
}

int16_t WebRunPlainMethod(const std::string& name)
{
    MethodEntry method;
    // A missing or refused method answers 0 just like one that ran without error;
    // WebPlainMethodAllowed tells them apart beforehand.
    if (!FindMethod(name.substr(0, kMaxMethodName), &method))
        return 0;
    if (method.group != 0 && !UserInGroup(method.group))
        return 0;
    return RunMethod(method, nullptr, -1);
}

void WebRunFormEventMethod(int16_t methodId, int16_t table, uint8_t event)
{
    if (methodId == 0)
        return;
    int16_t lineCount = 0;
    Handle lines = LoadMethodCode(methodId, &lineCount);
    if (lines == nullptr)
        return;
    // The form's method is no object's: the current object is put aside.
    ProcessLanguageState* state = CurrentProcessState();
    void* savedObject = state != nullptr ? state->currentObject : nullptr;
    if (state != nullptr)
        state->currentObject = nullptr;
    // Runs with the form's table and event as context, which RunMethod cannot pass; hence the
    // separate load, run and release.
    RunMethodWithContext(lines, lineCount, nullptr, nullptr, table, event, nullptr, 0, nullptr, methodId);
    if ((state = CurrentProcessState()) != nullptr)
        state->currentObject = savedObject;
    ReleaseMethodCode(methodId, lines, lineCount);
    // An aborted method is no error. Any other error stays in LastLanguageError, where RunMethod
    // would return it and reset it.
    if (LastLanguageError == kLanguageAbort)
        LastLanguageError = 0;
}

void RunCompilerWebMethod()
{
    (void)WebRunPlainMethod("COMPILER_WEB");   // its errors are the application's
}

WebLanguageTagHost::WebLanguageTagHost(const WebCaller& caller, Includer includer)
    : fCaller(caller), fIncluder(std::move(includer))
{
}

// A loop evaluates the same expressions on each turn, so their tokens are kept by the expression's
// text. Texts that could not be read are kept too, as empty holders, and give -1 again without a
// new attempt. Once 1024 are held, further ones are tokenized each time. The caller clears the
// cell.
int16_t WebLanguageTagHost::Evaluate(const std::string& expression, ValueCell* cell)
{
    constexpr size_t kKeptExpressions = 1024;
    const auto found = fTokens.find(expression);
    if (found != fTokens.end())
        return EvaluateTokens(found->second.Get(), cell);
    OwnedHandle tokens = TokensOf(expression);
    const int16_t error = EvaluateTokens(tokens.Get(), cell);
    if (fTokens.size() < kKeptExpressions)
        fTokens.emplace(expression, std::move(tokens));
    return error;
}

bool WebLanguageTagHost::Value(const std::string& expression, const std::string& format, std::string* text, bool* raw)
{
    *raw = false;
    // A process variable holding an array: the number of its current element.
    ValueCell variable;
    // Tested before the evaluation and only without a format. This cell is the variable's own
    // storage, so this path returns without clearing it.
    if (format.empty() && ReadPlainVariable(expression, &variable) && IsArrayCellType(CellType(&variable))) {
        *text = CellText(&variable);
        return true;
    }
    ValueCell cell;
    std::string evaluated = expression;
    // A format goes through the language's own conversion.
    if (!format.empty() && format.find('"') == std::string::npos)
        evaluated = "String((" + expression + ");\"" + format + "\")";
    const int16_t error = Evaluate(evaluated, &cell);
    // An undefined value counts as a failure even without an error, and is then worded as error
    // -1.
    if (error != 0 || CellType(&cell) == kCellUndefined) {
        ClearValue(&cell);
        *text = error == -1 ? WebListItem(kLanguageErrorList, 59, "the expression cannot be read")
                            : ErrorMessage(error == 0 ? int16_t(-1) : error);
        return false;
    }
    // Here the text is markup and raw is set to say so; the branch for all other types leaves it
    // false.
    if (CellType(&cell) == kCellPicture) {
        // In a session: the picture's link, of the field or of the plain
        // variable the tag names; elsewhere nothing.
        *text = PictureTagOf(Trim(expression));
        *raw = true;
    } else {
        *text = CellText(&cell);
    }
    ClearValue(&cell);
    return true;
}

// Three answers: 1, 0 and -1 for no usable condition. A value that is not Boolean is -1 too, so a
// number does not serve as a condition.
int WebLanguageTagHost::WebEvalIfCondition(const std::string& expression)
{
    ValueCell cell;
    const int16_t error = Evaluate(expression, &cell);
    int answer = -1;
    if (error == 0 && CellType(&cell) == kCellBoolean)
        answer = cell.bytes[kCellValueOffset] != 0 ? 1 : 0;
    ClearValue(&cell);
    return answer;
}

bool WebLanguageTagHost::Action(const std::string& tagText, std::string* result)
{
    (void)WebCallMethod(tagText, fCaller, false, result);   // a failure writes its error text
    return !result->empty();
}

bool WebLanguageTagHost::Include(const std::string& name, const WebPageContext& context, std::string* page)
{
    // An empty includer counts as a page that was not found.
    return fIncluder && fIncluder(name, context, page);
}

// One turn of a loop tag; n = 0 asks whether the loop starts at all. The argument is tried as a
// table, then as a method, then as an array, so a method hides an array of the same name. False
// with error 0 is the normal end. Otherwise 1 stands for an unusable argument, 2 for a failed
// record count, 3 for no array, 5 for a refused method or a record that could not be selected, and
// 6 for an error in the method.
bool WebLanguageTagHost::WebLoopStep(const std::string& given, int32_t n, WebLoopTurn* turn)
{
    const std::string argument = Trim(given);
    turn->error = 1;
    turn->table = -1;
    turn->saved = false;
    if (argument.empty() || argument.size() > 255)
        return false;
    // A table: its current selection.
    if (argument.front() == '[' && argument.back() == ']' && argument.find(']') == argument.size() - 1) {
        ValueCell count;
        if (Evaluate("Records in selection(" + argument + ")", &count) != 0) {
            ClearValue(&count);
            turn->error = 2;
            return false;
        }
        const double records = CellNumberValue(&count);
        ClearValue(&count);
        turn->error = 0;
        // Only answers whether there is anything to show; no record is selected yet.
        if (n == 0)
            return records > 0;
        if (double(n) > records)
            return false;
        if (!RunStatement("Go to selected record(" + argument + ";" + std::to_string(n) + ")")) {
            turn->error = 5;
            return false;
        }
        // Remembered for WebLoopRestoreTable. The 0 put into the turn marks that a record was
        // selected; it is no table number.
        fLoopTable = argument;
        turn->table = 0;
        return true;
    }
    // A project method: turns while it answers True.
    MethodEntry method;
    if (FindMethod(argument, &method)) {
        // Callers are checked once at the start of the loop, the group below on each turn.
        if (n == 0 && !WebAuthenticateCall(fCaller)) {
            turn->error = 5;
            return false;
        }
        if (method.group != 0 && !UserInGroup(method.group)) {
            turn->error = 5;
            return false;
        }
        Handle cells = TbNewHandle(2 * kValueCellSize);
        if (cells == nullptr)
            return false;
        auto* cell = reinterpret_cast<ValueCell*>(*cells);
        ResetCell(&cell[0]);
        SetCellType(&cell[0], kCellBoolean);
        // $0 starts as False, so a method that does not set it ends the loop instead of running it
        // on. $1 is the number of the turn.
        cell[0].bytes[kCellValueOffset] = 0;
        ResetCell(&cell[1]);
        SetCellType(&cell[1], kCellLongint);
        SetCellLong(&cell[1], kCellValueOffset, n);
        const int16_t error = RunMethod(method, cells, 1);
        cell = reinterpret_cast<ValueCell*>(*cells);
        // Only a Boolean True goes on; an error or another type of answer ends the loop.
        const bool answer = error == 0 && CellType(&cell[0]) == kCellBoolean && cell[0].bytes[kCellValueOffset] != 0;
        ClearValue(&cell[0]);
        ClearValue(&cell[1]);
        TbDisposeHandle(cells);
        turn->error = error != 0 ? 6 : 0;
        return answer;
    }
    // An array variable: its elements in turn.
    uint8_t kind = 0;
    std::string bare;
    if (!IsPlainVariableName(argument, &kind, &bare)) {
        turn->error = 1;
        return false;
    }
    ValueCell value;   // the variable's own storage: not cleared here
    // Pictures, single values and array types outside IsLoopArrayType are refused here.
    if (!ReadPlainVariable(argument, &value) || !IsLoopArrayType(CellType(&value))) {
        turn->error = 3;
        return false;
    }
    const int32_t size = CellLong(&value, kCellArrayLastOffset);
    turn->error = 0;
    // With 3 elements, turns 1 to 3 go on and turn 4 ends the loop with error 0.
    if (n > size)
        return false;
    // Assigning a number to an array sets its current element, so "names:=2" makes the tags of
    // this turn work on element 2.
    return RunStatement(argument + ":=" + std::to_string(n));
}

void WebLanguageTagHost::WebLoopRestoreTable(const WebLoopTurn& turn)
{
    // Does nothing for turns over methods and arrays, whose table stays at -1.
    if (turn.table >= 0 && !fLoopTable.empty())
        (void)RunStatement("Unload record(" + fLoopTable + ")");   // nothing to unload is no fault
}

std::string WebLanguageTagHost::Message(int16_t list, int16_t item, const char* fallback)
{
    return WebListItem(list, item, fallback);
}
