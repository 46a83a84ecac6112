// The form-object commands.
#include "language/commands/FormObjectCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/TableQueryCommands.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/ChoiceLists.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/StatementExecution.h"
#include "language/runtime/ValueCellText.h"

#include "framework/ui/DrawingHelpers.h"
#include "framework/util/ValueCell.h"

#include "platform/toolbox/TbFontNames.h"

#include <algorithm>
#include <cstring>

namespace {

// Runs the commands that change or measure objects on a form, such as their text, font, colours,
// position and selection. A handler first has ParseObjectArgument turn the leading argument or
// arguments into a FormObjectTarget, then reads its own arguments into a FormObjectRequest and
// sends both through Apply to the delegate in sDelegate. Results come back in a FormObjectReply
// and are written to the command's result or to variable arguments. The object takes one argument
// or two, so the handlers count their own arguments from the position the parser leaves, never
// from a fixed number.
NullFormObjectDelegate sNullDelegate;
// Starts at the null delegate and is set from references, so Apply can call through it without a
// test.
FormObjectDelegate* sDelegate = &sNullDelegate;

// The commands' numbers.
constexpr int16_t kCmdToggleButtons = 93;
// This number and those for size, style and both colour commands share CmdObjectFont, which
// chooses by the frame's command number.
constexpr int16_t kCmdSetFont = 164;
constexpr int16_t kCmdSetFontSize = 165;
constexpr int16_t kCmdSetFontStyle = 166;
constexpr int16_t kCmdRedrawObject = 174;
// Clearing and setting the marker share CmdSetButtonMarker; only the flag in the request differs.
constexpr int16_t kCmdClearButtonMarker = 192;
constexpr int16_t kCmdSetButtonMarker = 193;
constexpr int16_t kCmdFocusObject = 206;
constexpr int16_t kCmdGetTextSelection = 209;
constexpr int16_t kCmdSetTextSelection = 210;
constexpr int16_t kCmdSetObjectText = 235;
constexpr int16_t kCmdSetDisplayFormat = 236;
constexpr int16_t kCmdSetObjectFormat = 194;
constexpr int16_t kCmdBestObjectSize = 717;
constexpr int16_t kCmdSetChoiceList = 237;
constexpr int16_t kCmdSetEnterable = 238;
constexpr int16_t kCmdSetColors = 271;
constexpr int16_t kCmdSetVisible = 603;
constexpr int16_t kCmdSetRGBColors = 628;
constexpr int16_t kCmdGetObjectRect = 663;
constexpr int16_t kCmdMoveObject = 664;
constexpr int16_t kCmdSetAlignment = 706;
constexpr int16_t kCmdObjectAlignment = 707;
constexpr int16_t kCmdSetScrollBars = 843;
constexpr int16_t kCmdFocusObjectItem = 870;
constexpr int16_t kCmdScrollObjectToLine = 906;
constexpr int16_t kCmdObjectFormat = 894;

// The font number of the password font, named by "%password".
constexpr int32_t kPasswordFont = 102;
// The most a text selection's end may be.
constexpr int32_t kMaxSelectionEnd = 32000;

// The one way from the handlers to the delegate. The form context is that of the frame's own call,
// null when there is no call, and the delegate is asked even then. The target may be null too: the
// selection commands use that to name no object.
bool Apply(const CommandFrame* frame, const FormObjectTarget* target, const FormObjectRequest& request,
    FormObjectReply* reply)
{
    void* form = frame->callFrame != nullptr ? frame->callFrame->formContext : nullptr;
    return sDelegate->Apply(form, target, request, reply);
}

// A number, or a text the toolbox reads as one (a font's name for the
// font); "%password" is the password font.
int32_t NumberOrFontArgument(const CommandFrame* frame, int16_t n, bool fontName)
{
    const ValueCell* cell = ArgValue(frame, n);
    if (cell == nullptr)
        return 0;
    const uint8_t type = CellType(cell);
    // The password name is looked for in any text argument, whether or not a font is wanted. Other
    // texts are a font name when fontName is set and digits otherwise.
    if (type == kCellText || type == kCellFixedString) {
        unsigned char text[256];
        GetArgPString(frame, n, text);
        const std::string s(reinterpret_cast<const char*>(text + 1), text[0]);
        if (s == "%password")
            return kPasswordFont;
        if (fontName) {
            // Starts at 0, so a lookup that writes nothing gives font 0.
            int16_t number = 0;
            TbGetFontNumber(text, &number);
            return number;
        }
        // Reads the leading digits only: "12pt" gives 12, and "abc" gives 0.
        return int32_t(std::strtol(s.c_str(), nullptr, 10));
    }
    if (type == kCellLong64) {
        int64_t v = 0;
        std::memcpy(&v, cell->bytes + kCellValueOffset, sizeof v);
        // Held to the 32-bit range instead of wrapping: 5000000000 becomes 2147483647.
        return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    }
    return GetArgLong(frame, n);
}

// The object argument at 1, then the handler's own arguments; null when
// there is none (the error is raised).
bool TargetFirst(const CommandFrame* frame, FormObjectTarget* target, int16_t* next)
{
    *next = 1;
    // Afterwards next is 2 for a variable or field, or 3 for a star and a name.
    return ParseObjectArgument(frame, next, target);
}

// Shared by the commands that set one property or only trigger an action. The caller fixes the
// operation; this adds the arguments that operation takes and sends the request. The request is
// passed by value, so each call fills its own copy.
void SetObjectPropertyByArgs(CommandFrame* frame, FormObjectRequest request)
{
    FormObjectTarget target;
    int16_t next = 1;
    if (!TargetFirst(frame, &target, &next))
        return;
    switch (request.operation) {
    case FormObjectOperation::kSetText:
    case FormObjectOperation::kSetFormat:
    case FormObjectOperation::kSetChoiceList: {
        unsigned char text[256];
        GetArgPString(frame, next, text);
        // Taken before the name is cut below, so the request carries the full text even for a
        // choice list.
        request.text.assign(reinterpret_cast<const char*>(text + 1), text[0]);
        // A choice list goes by its number: -1 for an empty or unknown name.
        if (request.operation == FormObjectOperation::kSetChoiceList) {
            // Shortening the length byte is enough to cut the name for the lookup; the characters
            // after it are no longer counted.
            if (text[0] > kMaxChoiceListName)
                text[0] = uint8_t(kMaxChoiceListName);
            request.values[0] = text[0] == 0 ? -1 : FindChoiceListByName(text);
        }
        break;
    }
    case FormObjectOperation::kSetEnterable:
    case FormObjectOperation::kSetVisible:
        request.flag = GetArgBoolean(frame, next);
        break;
    case FormObjectOperation::kSetAlignment:
        request.values[0] = GetArgLong(frame, next);
        break;
    case FormObjectOperation::kSetScrollBars:
        request.values[0] = GetArgBoolean(frame, next) ? 1 : 0;
        // The second switch sits in its own slot, so the two scroll bars are set independently as
        // 1 or 0.
        request.values[1] = GetArgBoolean(frame, int16_t(next + 1)) ? 1 : 0;
        break;
    // Redraw, focus and toggle take nothing after the object.
    default:
        break;
    }
    FormObjectReply reply;
    (void)Apply(frame, &target, request, &reply);   // without a form nothing changes
}

// Sets the operation alone; the other members keep the defaults of FormObjectRequest.
FormObjectRequest Request(FormObjectOperation operation)
{
    FormObjectRequest request;
    request.operation = operation;
    return request;
}

// --- the handlers ---

void CmdSetObjectText(CommandFrame* frame) { SetObjectPropertyByArgs(frame, Request(FormObjectOperation::kSetText)); }
void CmdSetDisplayFormat(CommandFrame* frame)
{
    SetObjectPropertyByArgs(frame, Request(FormObjectOperation::kSetFormat));
}
// The same format, on the objects of the calling method's own form only.
void CmdSetObjectFormat(CommandFrame* frame)
{
    // Leaves before the arguments are parsed, so without a form even a bad object argument raises
    // no error here.
    if (frame->callFrame == nullptr || frame->callFrame->formContext == nullptr)
        return;
    SetObjectPropertyByArgs(frame, Request(FormObjectOperation::kSetFormat));
}
void CmdSetChoiceList(CommandFrame* frame)
{
    SetObjectPropertyByArgs(frame, Request(FormObjectOperation::kSetChoiceList));
}
void CmdSetEnterable(CommandFrame* frame)
{
    SetObjectPropertyByArgs(frame, Request(FormObjectOperation::kSetEnterable));
}
void CmdSetVisible(CommandFrame* frame) { SetObjectPropertyByArgs(frame, Request(FormObjectOperation::kSetVisible)); }
void CmdSetAlignment(CommandFrame* frame)
{
    SetObjectPropertyByArgs(frame, Request(FormObjectOperation::kSetAlignment));
}
void CmdSetScrollBars(CommandFrame* frame)
{
    SetObjectPropertyByArgs(frame, Request(FormObjectOperation::kSetScrollBars));
}
void CmdRedrawObject(CommandFrame* frame) { SetObjectPropertyByArgs(frame, Request(FormObjectOperation::kRedraw)); }
void CmdFocusObject(CommandFrame* frame) { SetObjectPropertyByArgs(frame, Request(FormObjectOperation::kFocus)); }
void CmdToggleButtons(CommandFrame* frame) { SetObjectPropertyByArgs(frame, Request(FormObjectOperation::kToggle)); }

void CmdObjectFormat(CommandFrame* frame)
{
    FormObjectTarget target;
    int16_t next = 1;
    if (!TargetFirst(frame, &target, &next))
        return;
    // The reply's text is used whatever Apply answers, so a reply nobody filled gives an empty
    // format.
    FormObjectReply reply;
    (void)Apply(frame, &target, Request(FormObjectOperation::kGetFormat), &reply);   // without a form nothing changes
    unsigned char text[256];
    // The result is a Pascal string whose length byte holds at most 255; a longer format is cut.
    text[0] = uint8_t(std::min<size_t>(reply.text.size(), 255));
    std::memcpy(text + 1, reply.text.data(), text[0]);
    SetResultString(frame, text);
}

void CmdObjectAlignment(CommandFrame* frame)
{
    FormObjectTarget target;
    int16_t next = 1;
    // Set before parsing, so a refused object argument also leaves OK at 0.
    SetOKStatus(0);
    if (!TargetFirst(frame, &target, &next))
        return;
    FormObjectReply reply;
    const bool done = Apply(frame, &target, Request(FormObjectOperation::kGetAlignment), &reply);
    // An alignment counts as found only if the request was carried out, some object matched and
    // the value is not 0. Otherwise the result and OK are both 0.
    const bool found = done && reply.matched > 0 && reply.values[0] != 0;
    SetResultLong(frame, found ? reply.values[0] : 0);
    SetOKStatus(found ? 1 : 0);
}

void CmdObjectFont(CommandFrame* frame)
{
    FormObjectTarget target;
    int16_t next = 1;
    if (!TargetFirst(frame, &target, &next))
        return;
    FormObjectRequest request;
    // The operation follows from the command number. Each case only fills the request; the error
    // test and the call to Apply after the switch serve all of them.
    switch (frame->commandNumber) {
    case kCmdSetFont:
        request.operation = FormObjectOperation::kSetFont;
        // Negative numbers become 0, while "%password" passes as 102.
        request.values[0] = std::max(0, NumberOrFontArgument(frame, next, /*fontName=*/true));
        break;
    case kCmdSetFontSize:
        request.operation = FormObjectOperation::kSetFontSize;
        request.values[0] = std::max(0, NumberOrFontArgument(frame, next, false));
        break;
    case kCmdSetFontStyle:
        request.operation = FormObjectOperation::kSetFontStyle;
        // Keeps the low byte: 257 becomes 1, and 256 becomes 0.
        request.values[0] = NumberOrFontArgument(frame, next, false) & 0xFF;
        break;
    case kCmdSetColors: {
        request.operation = FormObjectOperation::kSetColors;
        const int32_t foreIndex = GetArgLong(frame, next);
        // The background starts as the foreground's index, so one packed argument can supply both
        // colours. A single positive index gives the same colour to both.
        int32_t backIndex = foreIndex;
        (void)GetOptionalArgLong(frame, int16_t(next + 1), &backIndex);   // absent: the default stays
        // An index of 0 or below carries a pair: -(foreground + 256 x
        // background).
        auto pair = [](int32_t index, bool back) {
            if (index > 0)
                return LanguageColorToRGB(index);
            // For -1283 the code is 1283, which is 3 + 256 x 5: the foreground is index 3 and the
            // background index 5.
            const int32_t code = -index;
            return LanguageColorToRGB(back ? (code >> 8) & 0xFF : code & 0xFF);
        };
        request.values[0] = pair(foreIndex, false);
        request.values[1] = pair(backIndex, true);
        break;
    }
    default:   // the RGB colours
        request.operation = FormObjectOperation::kSetColors;
        // Only the low 24 bits count as the colour; anything in the top byte is dropped.
        request.values[0] = GetArgLong(frame, next) & 0xFFFFFF;
        request.values[1] = GetArgLong(frame, int16_t(next + 1)) & 0xFFFFFF;
        break;
    }
    // An argument that raised an error stops the command before the form's objects are touched.
    if (LastLanguageError != 0)
        return;
    FormObjectReply reply;
    (void)Apply(frame, &target, request, &reply);   // without a form nothing changes
}

void CmdSetButtonMarker(CommandFrame* frame)
{
    FormObjectTarget target;
    int16_t next = 1;
    if (!TargetFirst(frame, &target, &next))
        return;
    FormObjectRequest request = Request(FormObjectOperation::kSetMarker);
    // True for the setting command, false for the clearing one.
    request.flag = frame->commandNumber == kCmdSetButtonMarker;
    FormObjectReply reply;
    (void)Apply(frame, &target, request, &reply);   // without a form nothing changes
}

void CmdMoveObject(CommandFrame* frame)
{
    FormObjectTarget target;
    int16_t next = 1;
    if (!TargetFirst(frame, &target, &next))
        return;
    FormObjectRequest request = Request(FormObjectOperation::kMove);
    request.values[0] = GetArgLong(frame, next);
    request.values[1] = GetArgLong(frame, int16_t(next + 1));
    // The first two values are required; n now walks over the optional ones. With a variable, 10,
    // 20, 100 and a star, n starts at 4, 100 goes to slot 2, and the star at 5 ends the loop and
    // sets the flag.
    int16_t n = int16_t(next + 2);
    int32_t code = 0;
    // The optional right and bottom, then the star that makes the values
    // the new rectangle instead of moves.
    for (int32_t slot = 2; slot <= 3 && n <= frame->argumentCount; ++slot) {
        // A star ends the values only as the last argument. Stopping here leaves n on it for the
        // test after the loop.
        if (OperatorArgument(frame, n, &code) && code == kStarOperatorCode && n == frame->argumentCount)
            break;
        request.values[slot] = GetArgLong(frame, n);
        // Bit 1 says the right value was given and bit 2 the bottom one, so the delegate can tell
        // a given 0 from an absent value.
        request.values[4] |= slot == 2 ? 1 : 2;
        ++n;
    }
    // Here n is the star's position, or lies past the last argument when there is no star.
    request.flag = n <= frame->argumentCount && OperatorArgument(frame, n, &code) && code == kStarOperatorCode;
    if (LastLanguageError != 0)
        return;
    FormObjectReply reply;
    (void)Apply(frame, &target, request, &reply);   // without a form nothing changes
}

// The object, then the item to edit in it (-1 when not given).
void CmdFocusObjectAndEditItem(CommandFrame* frame)
{
    FormObjectTarget target;
    int16_t next = 1;
    if (!TargetFirst(frame, &target, &next))
        return;
    FormObjectRequest request = Request(FormObjectOperation::kFocusEditItem);
    // The item is optional, so the position is checked before the argument is read.
    request.values[0] = next <= frame->argumentCount ? GetArgLong(frame, next) : -1;
    if (LastLanguageError != 0)
        return;
    FormObjectReply reply;
    (void)Apply(frame, &target, request, &reply);   // without a form nothing changes
}

// The object, then the line (-1 when not given) and the star that scrolls
// even to a line already in view (a star alone: the current line, forced).
void CmdScrollObjectToLine(CommandFrame* frame)
{
    FormObjectTarget target;
    int16_t next = 1;
    if (!TargetFirst(frame, &target, &next))
        return;
    FormObjectRequest request = Request(FormObjectOperation::kScrollToLine);
    request.values[0] = -1;
    int32_t code = 0;
    if (next <= frame->argumentCount && OperatorArgument(frame, next, &code) && code == kStarOperatorCode) {
        request.flag = true;
    } else if (next <= frame->argumentCount) {
        request.values[0] = GetArgLong(frame, next);
        const int16_t after = int16_t(next + 1);
        request.flag = after <= frame->argumentCount && OperatorArgument(frame, after, &code)
            && code == kStarOperatorCode;
    }
    if (LastLanguageError != 0)
        return;
    FormObjectReply reply;
    (void)Apply(frame, &target, request, &reply);   // without a form nothing changes
}

void CmdObjectRect(CommandFrame* frame)
{
    FormObjectTarget target;
    int16_t next = 1;
    if (!TargetFirst(frame, &target, &next))
        return;
    FormObjectReply reply;
    (void)Apply(frame, &target, Request(FormObjectOperation::kGetRect), &reply);   // without a form nothing changes
    // Fills the four variables that follow the object in the order of the reply. The first one
    // that refuses its value stops the loop, and those before it keep what they received.
    for (int16_t i = 0; i < 4; ++i) {
        SetVarArgLong(frame, int16_t(next + i), reply.values[i]);
        if (LastLanguageError != 0)
            return;
    }
}

// Get best object size (object; width; height {; widest}): the largest
// best size of the objects the reference matches.
void CmdBestObjectSize(CommandFrame* frame)
{
    FormObjectTarget target;
    int16_t next = 1;
    if (!TargetFirst(frame, &target, &next))
        return;
    FormObjectRequest request = Request(FormObjectOperation::kBestSize);
    // After the object come the width and height variables, then the optional limit: argument 4
    // after a variable or field, argument 5 after a star and a name.
    if (frame->argumentCount >= next + 2)
        request.values[0] = GetArgLong(frame, int16_t(next + 2));
    if (LastLanguageError != 0)
        return;
    FormObjectReply reply;
    (void)Apply(frame, &target, request, &reply);   // without a form nothing changes
    // The height is written only if the width was accepted, so the first error is the one that
    // remains.
    SetVarArgLong(frame, next, reply.values[0]);
    if (LastLanguageError == 0)
        SetVarArgLong(frame, int16_t(next + 1), reply.values[1]);
}

void CmdGetTextSelection(CommandFrame* frame)
{
    FormObjectTarget target;
    int16_t next = 1;
    // Two arguments are just the start and end variables; three or more mean an object comes
    // first. Without an object, next stays 1 and the target passed on is null.
    const bool withObject = frame->argumentCount >= 3;
    if (withObject && !ParseObjectArgument(frame, &next, &target))
        return;
    FormObjectReply reply;
    // What the variables receive when the delegate leaves the selection unfilled.
    reply.values[0] = -1;
    reply.values[1] = -2;
    // Without a form nothing changes.
    (void)Apply(frame, withObject ? &target : nullptr, Request(FormObjectOperation::kGetSelection), &reply);
    SetVarArgLong(frame, next, reply.values[0]);
    if (LastLanguageError == 0)
        SetVarArgLong(frame, int16_t(next + 1), reply.values[1]);
}

void CmdSetTextSelection(CommandFrame* frame)
{
    FormObjectTarget target;
    int16_t next = 1;
    const bool withObject = frame->argumentCount >= 3;
    if (withObject) {
        if (!ParseObjectArgument(frame, &next, &target))
            return;
        // The object gets the focus first because the selection request below names no target. The
        // focus has its own reply, which is not read.
        FormObjectReply focus;
        (void)Apply(frame, &target, Request(FormObjectOperation::kFocus), &focus);   // without a form nothing changes
    }
    FormObjectRequest request = Request(FormObjectOperation::kSetSelection);
    // Positions are given from 1 and sent from 0: 3 and 5 become 2 and 4. A start of 0 or 1 gives
    // 0, and an end of 40000 is held to 32000. The end has no lower bound, so 0 becomes -1.
    request.values[0] = std::max(0, GetArgLong(frame, next) - 1);
    request.values[1] = std::min(kMaxSelectionEnd, GetArgLong(frame, int16_t(next + 1)) - 1);
    if (LastLanguageError != 0)
        return;
    FormObjectReply reply;
    (void)Apply(frame, nullptr, request, &reply);   // without a form nothing changes
}

} // namespace

// Keeps the address alone, so the delegate has to live until it is replaced or reset.
void SetFormObjectDelegate(FormObjectDelegate& delegate)
{
    sDelegate = &delegate;
}

// Later requests go to the null delegate; the handlers still parse their arguments and may raise
// errors.
void ResetFormObjectDelegate()
{
    sDelegate = &sNullDelegate;
}

// Tries a star with a name, then a variable, then a field. On success the position moves past what
// was used; on failure an error is raised, the position stays and the target keeps its defaults.
bool ParseObjectArgument(const CommandFrame* frame, int16_t* position, FormObjectTarget* target)
{
    *target = FormObjectTarget{};
    const int16_t n = *position;
    const uint8_t* record = ArgRecord(frame, n);
    if (record == nullptr) {
        RaiseCommandError(kErrArgNotAVariable);
        return false;
    }
    int32_t code = 0;
    if (OperatorArgument(frame, n, &code) && code == kStarOperatorCode) {
        // By name: the next argument, cut to 31 characters.
        unsigned char name[256];
        // A star as the last argument has no name after it.
        if (n + 1 > frame->argumentCount) {
            RaiseCommandError(kErrArgNotAVariable);
            return false;
        }
        GetArgPString(frame, int16_t(n + 1), name);
        target->kind = FormObjectTarget::Kind::kName;
        // A name of 40 characters keeps its first 31; the length byte is cut before the copy, so
        // the copy follows the shortened length.
        target->name[0] = std::min<uint8_t>(name[0], 31);
        std::memcpy(target->name + 1, name + 1, target->name[0]);
        *position = int16_t(n + 2);
        return true;
    }
    if (IsReferenceArg(record) && record[kArgTokenKindOffset] == kTargetVariable) {
        target->kind = FormObjectTarget::Kind::kVariable;
        const uint8_t length = std::min<uint8_t>(record[kArgVariableNameOffset], 31);
        target->name[0] = length;
        std::memcpy(target->name + 1, record + kArgVariableNameOffset + 1, length);
        // Scope 2 is an interprocess variable, 1 any other kind.
        target->scope = record[kArgVariableKindOffset] == kArgInterprocessVariable ? 2 : 1;
        *position = int16_t(n + 1);
        return true;
    }
    int16_t table = 0;
    int16_t field = 0;
    // Reached only when the argument is neither a star nor a variable reference.
    if (FieldArgument(frame, n, &table, &field)) {
        target->kind = FormObjectTarget::Kind::kField;
        target->table = table;
        target->field = field;
        *position = int16_t(n + 1);
        return true;
    }
    RaiseCommandError(kErrArgNotAVariable);
    return false;
}

// Turns a colour index of the language into a 24-bit RGB value, from the palette when it reaches
// far enough, else from the classic colours.
int32_t LanguageColorToRGB(int32_t index)
{
    // An index with bit 15 set, such as 32768, or a negative one counts as 0.
    if ((index & 0x8000) != 0 || index < 0)
        index = 0;
    // Larger indexes share the last entry: 200 becomes 63. The next test makes index 1 the same as
    // 0.
    index = std::min(index, 63);
    if (index == 1)
        index = 0;
    // The language's grid of eight columns of eight rows over the palette.
    const int32_t entry = (index / 8) * 8 + index % 8;
    // The palette is used only if it reports more entries than the one wanted, so no entry past
    // its end is read.
    if (GetPaletteResource() > entry)
        return int32_t(PaletteEntryToLong(entry) & 0xFFFFFF);
    int32_t fore = 0;
    // The remainder keeps the index below the number of classic colours. Only the foreground is
    // wanted, so no place is given for the other colour.
    ColorIndexToRGB(int16_t(entry % kColorIndexClassicCount), 0, &fore, nullptr);
    return fore & 0xFFFFFF;
}

// Connects each number to its handler. Where one handler appears under several numbers, it reads
// the command number from the frame, so a new number for it needs a matching branch there as well.
void RegisterFormObjectCommands()
{
    const struct {
        int16_t number;
        CommandHandler handler;
    } table[] = {
        {kCmdToggleButtons, CmdToggleButtons},
        {kCmdSetFont, CmdObjectFont},
        {kCmdSetFontSize, CmdObjectFont},
        {kCmdSetFontStyle, CmdObjectFont},
        {kCmdRedrawObject, CmdRedrawObject},
        {kCmdClearButtonMarker, CmdSetButtonMarker},
        {kCmdSetButtonMarker, CmdSetButtonMarker},
        {kCmdFocusObject, CmdFocusObject},
        {kCmdGetTextSelection, CmdGetTextSelection},
        {kCmdSetTextSelection, CmdSetTextSelection},
        {kCmdSetObjectText, CmdSetObjectText},
        {kCmdSetDisplayFormat, CmdSetDisplayFormat},
        {kCmdSetObjectFormat, CmdSetObjectFormat},
        {kCmdBestObjectSize, CmdBestObjectSize},
        {kCmdSetChoiceList, CmdSetChoiceList},
        {kCmdSetEnterable, CmdSetEnterable},
        {kCmdSetColors, CmdObjectFont},
        {kCmdSetVisible, CmdSetVisible},
        {kCmdSetRGBColors, CmdObjectFont},
        {kCmdGetObjectRect, CmdObjectRect},
        {kCmdMoveObject, CmdMoveObject},
        {kCmdSetAlignment, CmdSetAlignment},
        {kCmdObjectAlignment, CmdObjectAlignment},
        {kCmdSetScrollBars, CmdSetScrollBars},
        {kCmdFocusObjectItem, CmdFocusObjectAndEditItem},
        {kCmdScrollObjectToLine, CmdScrollObjectToLine},
        {kCmdObjectFormat, CmdObjectFormat},
    };
    for (const auto& entry : table)
        RegisterCommand(entry.number, entry.handler);
}
