/*
 * Carries a numbered chart command from the caller's selector, argument array and result cell to a
 * handler in kTable and turns the handler's code into error state. A table row holds either a
 * global handler, which is called at once, or an area handler, which runs only after InvokeCommand
 * has selected a live area, checked the listed arguments and set a drawing port. The code that
 * comes back goes to gChart->lastError, then to the calling process's entry in gChart->errorTable,
 * and last to the error method. Selector 13 bypasses this path, because reading the last error
 * must not overwrite it.
 */
#include "chart/module/ChartCommands.h"

#include "chart/commands/ChartAreaOptions.h"
#include "chart/commands/ChartCreationCommands.h"
#include "chart/commands/ChartAxisCommands.h"
#include "chart/commands/ChartCommandSupport.h"
#include "chart/commands/ChartDocumentCommands.h"
#include "chart/commands/ChartDrawingCommands.h"
#include "chart/commands/ChartFieldCommands.h"
#include "chart/commands/ChartMenuState.h"
#include "chart/commands/ChartObjectCommands.h"
#include "chart/commands/ChartPartCommands.h"
#include "chart/dialogs/ChartCreationDialog.h"
#include "chart/dialogs/ChartPageSetup.h"
#include "chart/dialogs/ChartDialogs.h"
#include "chart/dialogs/ChartPrinting.h"
#include "chart/host/ChartHostCalls.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartEntry.h"
#include "chart/module/ChartGlobals.h"
#include "chart/module/ChartMemory.h"
#include "chart/module/ChartUtilities.h"
#include "chart/objects/ChartFileLinkCommands.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace plotwell {

namespace {

constexpr int16_t kSelectorMenuCommand = 19;
// The error table is one packed block: a 32-bit count, then entries of a 32-bit process key
// followed by a 16-bit code. Entry 2 therefore starts at byte 4 + 2 * 6 = 16. Keys and codes go in
// and out through memcpy, since entries of 6 bytes do not keep the keys aligned.
constexpr int32_t kErrorEntrySize = 6;
constexpr int32_t kErrorTableHeader = 4;
// As an area reference in args[0], this picks the area DefaultArea() returns instead of one looked
// up by number.
constexpr int32_t kDefaultAreaReference = -1;
// What a query answers when it cannot (no area).
constexpr int32_t kNoAnswer = -32000;
// Selectors whose result cell receives kNoAnswer when InvokeCommand turns the command away. For
// the others InvokeCommand leaves the result cell as the caller had it.
constexpr int16_t kQueries[] = { 17, 23, 88, 92 };
// The arguments each area command reads (the area reference first).
struct Arity {
    int16_t selector;
    // Counts args[0], so { 15, 2 } means that the reference and args[1] must both be present.
    int16_t count;
};
// A handler that reads args without testing them depends on its row here. Selectors with no row
// are passed unchecked, so their handlers have to test their own arguments. Raise the count when a
// listed handler starts to read one more argument.
constexpr Arity kArities[] = { { 2, 2 }, { 3, 3 }, { 15, 2 }, { 17, 1 }, { 18, 2 }, { 19, 2 }, { 23, 2 }, { 24, 3 },
    { 25, 3 }, { 27, 6 }, { 56, 3 }, { 57, 4 } };

// True when the first arity.count pointers are non-null, or when the selector has no row. Only the
// pointers are tested, not the values behind them.
bool HasArguments(int16_t selector, void** args)
{
    for (const Arity& arity : kArities) {
        if (arity.selector != selector)
            continue;
        for (int16_t i = 0; i < arity.count; ++i) {
            // The array itself is tested inside the loop, so a null args fails for a listed
            // selector and still passes for an unlisted one.
            if (args == nullptr || args[i] == nullptr)
                return false;
        }
    }
    return true;
}

// --- the handlers built so far ---

// 10: a new offscreen area; the result cell receives its reference.
int16_t CmdNewOffscreenArea(ChartArea*, int32_t* result, void**)
{
    Handle area = nullptr;
    const int16_t err = NewOffscreenArea(&area);
    // On failure the caller gets 0 as the reference beside the error code, so the handle is not
    // dereferenced unless the call succeeded.
    if (result != nullptr)
        *result = err == 0 ? AreaOf(area)->reference : 0;
    return err;
}

// 11: the argument is the variable holding the reference, cleared when the
// area goes.
int16_t CmdDeleteOffscreenArea(ChartArea*, int32_t*, void** args)
{
    // This is a global handler, so neither the area lookup nor HasArguments has run and it must
    // test args itself. It also needs the variable's address, not just the value, to clear it at
    // the end.
    auto* variable = args != nullptr ? static_cast<int32_t*>(args[0]) : nullptr;
    if (variable == nullptr)
        return kChartErrNoArea;
    // The reference goes straight to the lookup; the -1 shorthand of InvokeCommand is not
    // translated here.
    Handle area = LiveAreaOfReference(*variable);
    if (area == nullptr)
        return kChartErrNoArea;
    // An area that is not offscreen is left alone: the command reports success and the caller's
    // variable keeps its reference.
    if (AreaOf(area)->offscreen == 0)
        return 0;
    // Must happen before the handle is disposed, or later commands given -1 would work on a freed
    // area.
    if (area == gChart->defaultArea)
        gChart->defaultArea = nullptr;
    // The contents are reached through the area's record, so they go while the handle is still
    // valid; the handle itself is unlocked and disposed after them.
    DisposeAreaContents(area);
    ChartUnlockHandle(area);
    ChartDisposeHandle(area);
    *variable = 0;
    return 0;
}

// 14: the method called when a command fails (31 characters).
int16_t CmdSetErrorMethod(ChartArea*, int32_t*, void** args)
{
    const auto* name = args != nullptr ? static_cast<const unsigned char*>(args[0]) : nullptr;
    CopyPString(name != nullptr ? name : reinterpret_cast<const unsigned char*>(""), gChart->errorMethod, 31);
    return 0;
}

// 15: the user actions that call the event method.
int16_t CmdSetEventMask(ChartArea* area, int32_t*, void** args)
{
    if (args[1] == nullptr)
        return 0;
    // The signed argument is kept as 32 unsigned bits, so an action in the top bit arrives as a
    // negative number and is stored unchanged.
    area->actionMask = uint32_t(*static_cast<const int32_t*>(args[1]));
    return 0;
}

// 16: the method called after the user's actions in areas (31 characters).
int16_t CmdSetEventMethod(ChartArea*, int32_t*, void** args)
{
    const auto* name = args != nullptr ? static_cast<const unsigned char*>(args[0]) : nullptr;
    CopyPString(name != nullptr ? name : reinterpret_cast<const unsigned char*>(""), gChart->eventMethod, 31);
    return 0;
}

// 17: the area's last user action as a bit.
int16_t CmdGetLastEvent(ChartArea* area, int32_t* result, void**)
{
    // Action n becomes bit n - 1: action 1 gives 1, action 3 gives 4 and action 32 gives the sign
    // bit, a negative result. No action, or one above 32, gives 0, which also keeps the shift
    // within the 32 bits of the value.
    if (result != nullptr)
        *result = area->lastAction == 0 || area->lastAction > 32 ? 0 : int32_t(1u << (area->lastAction - 1));
    return 0;
}

// 18: the method that receives the area's menu commands (31 characters).
int16_t CmdSetMenuMethod(ChartArea* area, int32_t*, void** args)
{
    // args[1] is read without a test because selector 18 has an arity of 2, so HasArguments has
    // already refused a null there.
    const auto* name = static_cast<const unsigned char*>(args[1]);
    CopyPString(name != nullptr ? name : reinterpret_cast<const unsigned char*>(""), area->menuMethod, 31);
    return 0;
}

// In a row exactly one of the two handlers is set, and its position decides how it is called:
// first for global, second for area. An area handler put in the first position would receive the
// default area, possibly null, in place of the one the caller named.
struct TableEntry {
    int16_t selector;
    ChartCommandRoute route;
};

// One line per selector; the handlers of the other selectors arrive with
// the document, chart and object commands.
constexpr TableEntry kTable[] = {
    { 2, { nullptr, &CmdOpenDocument } },
    { 3, { nullptr, &CmdSaveDocument } },
    { 4, { nullptr, &CmdNewDocument } },
    { 5, { nullptr, &CmdLoadFromField } },
    { 6, { &CmdCopyArea, nullptr } },
    { 7, { nullptr, &CmdLoadFromHandle } },
    { 8, { nullptr, &CmdSaveToField } },
    { 9, { nullptr, &CmdSaveToHandle } },
    { 10, { &CmdNewOffscreenArea, nullptr } },
    { 11, { &CmdDeleteOffscreenArea, nullptr } },
    { 12, { nullptr, &CmdGetPageRect } },
    { 14, { &CmdSetErrorMethod, nullptr } },
    { 15, { nullptr, &CmdSetEventMask } },
    { 16, { &CmdSetEventMethod, nullptr } },
    { 17, { nullptr, &CmdGetLastEvent } },
    { 18, { nullptr, &CmdSetMenuMethod } },
    { 19, { nullptr, &CmdDoMenuCommand } },
    { 20, { nullptr, &CmdGetMenuCommandState } },
    { 21, { nullptr, &CmdSetMenuRestriction } },
    { 22, { nullptr, &CmdSetMenuCommandEnabled } },
    { 23, { nullptr, &CmdGetViewOption } },
    { 24, { nullptr, &CmdSetViewOption } },
    { 25, { nullptr, &CmdSetAreaModes } },
    { 26, { nullptr, &CmdChartFromFields } },
    { 27, { nullptr, &CmdChartFromArrays } },
    { 28, { nullptr, &CmdChartFromCrossTab } },
    { 29, { nullptr, &CmdRefreshChartData } },
    { 30, { nullptr, &CmdGetAxisLabels } },
    { 31, { nullptr, &CmdSetAxisLabels } },
    { 32, { nullptr, &CmdSetGridShown } },
    { 33, { nullptr, &CmdGetAxisLine } },
    { 34, { nullptr, &CmdSetAxisLine } },
    { 35, { nullptr, &CmdSetPartPen } },
    { 36, { nullptr, &CmdSetPartFill } },
    { 37, { nullptr, &CmdSetPartFont } },
    { 38, { nullptr, &CmdGetLegend } },
    { 39, { nullptr, &CmdSetLegend } },
    { 40, { nullptr, &CmdGetValueScale } },
    { 41, { nullptr, &CmdSetValueScale } },
    { 42, { nullptr, &CmdGetValueDateScale } },
    { 43, { nullptr, &CmdSetValueDateScale } },
    { 44, { nullptr, &CmdGetAxisTitle } },
    { 45, { nullptr, &CmdSetAxisTitle } },
    { 46, { nullptr, &CmdGetChartOffsets } },
    { 47, { nullptr, &CmdSetChartOffsets } },
    { 48, { nullptr, &CmdGetViewAngles } },
    { 49, { nullptr, &CmdSetViewAngles } },
    { 50, { nullptr, &CmdGetSelectedChartPart } },
    { 51, { nullptr, &CmdLinkPictureFile } },
    { 52, { nullptr, &CmdUnlinkFile } },
    { 53, { nullptr, &CmdOpenLinkedFile } },
    { 54, { nullptr, &CmdSelectLinkedObjects } },
    { 55, { nullptr, &CmdAddToFileLink } },
    { 56, { nullptr, &CmdPrintArea } },
    { 57, { nullptr, &CmdPrintMerge } },
    { 58, { nullptr, &CmdNewTextObject } },
    { 59, { nullptr, &CmdNewLineObject } },
    { 60, { nullptr, &CmdNewRectObject } },
    { 61, { nullptr, &CmdNewOvalObject } },
    { 62, { nullptr, &CmdNewPolygonObject } },
    { 63, { nullptr, &CmdNewPictureObject } },
    { 64, { nullptr, &CmdGetObjectIdAt } },
    { 65, { nullptr, &CmdGetObjectType } },
    { 66, { nullptr, &CmdGetObjectValue } },
    { 67, { nullptr, &CmdSetObjectValue } },
    { 68, { nullptr, &CmdGetObjectBounds } },
    { 69, { nullptr, &CmdGetTextAttributes } },
    { 70, { nullptr, &CmdSetTextAttributes } },
    { 71, { nullptr, &CmdGetPen } },
    { 72, { nullptr, &CmdSetPen } },
    { 73, { nullptr, &CmdGetFill } },
    { 74, { nullptr, &CmdSetFill } },
    { 75, { nullptr, &CmdSelectObjects } },
    { 76, { nullptr, &CmdMoveObject } },
    { 77, { nullptr, &CmdResizeObject } },
    { 78, { &CmdColorFromRGB, nullptr } },
    { 79, { &CmdRGBFromColor, nullptr } },
    { 80, { &CmdColorFromPaletteIndex, nullptr } },
    { 81, { &CmdPaletteIndexFromColor, nullptr } },
    { 82, { &CmdPutPictureOnScrap, nullptr } },
    { 83, { &CmdGetPictureFromScrap, nullptr } },
    { 84, { &CmdGetFontName, nullptr } },
    { 85, { &CmdGetFontNumber, nullptr } },
    { 86, { nullptr, &CmdGetChartOptions } },
    { 87, { nullptr, &CmdSetChartOptions } },
    { 88, { nullptr, &CmdCountObjects } },
    { 89, { nullptr, &CmdGetPartPen } },
    { 90, { nullptr, &CmdGetPartFill } },
    { 91, { nullptr, &CmdGetPartFont } },
    { 92, { nullptr, &CmdGetChartType } },
    { 93, { nullptr, &CmdSetChartType } },
    { 94, { nullptr, &CmdGetLegendText } },
    { 95, { nullptr, &CmdSetLegendText } },
    { 96, { nullptr, &CmdGetChartPicture } },
    { 97, { nullptr, &CmdSetChartPicture } },
    { 98, { nullptr, &CmdSetPieOption } },
    { 99, { nullptr, &CmdAlignObjects } },
    { 100, { nullptr, &CmdGetTextSelection } },
    { 101, { nullptr, &CmdSetTextSelection } },
    { 102, { nullptr, &CmdInsertFieldReference } },
    { 103, { nullptr, &CmdInsertVariableReference } },
    { 104, { nullptr, &CmdGetPreferences } },
    { 105, { nullptr, &CmdSetPreferences } },
    { 106, { nullptr, &CmdGetDocumentSize } },
    { 107, { nullptr, &CmdSetDocumentSize } },
    { 108, { nullptr, &CmdGetValueLabelSettings } },
    { 109, { nullptr, &CmdSetValueLabelSettings } },
    { 110, { nullptr, &CmdGetChartFrame } },
    { 111, { nullptr, &CmdSetChartFrame } },
    { 112, { nullptr, &CmdGetXScale } },
    { 113, { nullptr, &CmdSetXScale } },
    { 114, { nullptr, &CmdGetXDateScale } },
    { 115, { nullptr, &CmdSetXDateScale } },
    { 116, { nullptr, &CmdGetLabelFormats } },
    { 117, { nullptr, &CmdSetLabelFormats } },
    { 118, { nullptr, &CmdSetPenArrays } },
    { 119, { nullptr, &CmdSetFillArrays } },
    { 120, { nullptr, &CmdSetAreaFlag } },
    { 121, { nullptr, &CmdGetAreaFlag } },
    { 500, { nullptr, &CmdCreateChartByDialog } },
};

// Needs a non-null errorTable; callers test that first.
int32_t ErrorCount()
{
    int32_t count = 0;
    std::memcpy(&count, *gChart->errorTable, sizeof count);
    return count;
}

// The address is good only until the table is resized, as the block may move, so callers compute
// it again instead of keeping it. An index equal to the count gives the end of the used entries,
// where a new one is written.
uint8_t* ErrorEntry(int32_t index)
{
    return reinterpret_cast<uint8_t*>(*gChart->errorTable) + kErrorTableHeader + kErrorEntrySize * index;
}

// The entry of the key, or -1.
int32_t FindErrorEntry(int32_t key)
{
    const int32_t count = ErrorCount();
    for (int32_t i = 0; i < count; ++i) {
        int32_t entryKey = 0;
        std::memcpy(&entryKey, ErrorEntry(i), sizeof entryKey);
        if (entryKey == key)
            return i;
    }
    return -1;
}

// Leaves an empty Pascal string for 0 and for codes outside 1 to 66, so callers can use the buffer
// either way. The buffer should have room for a length byte and 255 characters.
void ErrorText(int16_t code, unsigned char* text)
{
    text[0] = 0;
    if (code >= 1 && code <= kChartLastErrorText)
        TbGetIndString(text, kChartErrorTexts, code);
}

// Passing null through lets InvokeCommand try one window after another without testing each first.
GrafPtr PortOfWindow(TbWindowRecord* window)
{
    return window != nullptr ? TbGetWindowPort(window) : nullptr;
}

} // namespace

// Searches by value because the numbers have gaps, such as the jump from 121 to 500, so a selector
// cannot serve as an index into the table.
ChartCommandRoute CommandHandlerFor(int16_t selector)
{
    for (const TableEntry& entry : kTable) {
        if (entry.selector == selector)
            return entry.route;
    }
    return { nullptr, nullptr };
}

void ChartCommandEntry(int16_t selector, void** args, int32_t* result)
{
    Handle defaultHandle = DefaultArea();
    ChartArea* defaultArea = defaultHandle != nullptr ? AreaOf(defaultHandle) : nullptr;
    // Answered before lastError is cleared below; otherwise the caller would read 0 every time.
    if (selector == kChartSelectorLastError) {
        ReadLastError(defaultArea, result, args);
        return;
    }
    // Cleared first so that code running inside the handler does not see the previous command's
    // error.
    gChart->lastError = 0;
    gChart->lastError = InvokeCommand(defaultArea, selector, args, result);
    // Success is recorded too: a code of 0 removes the process's old entry. The table exists only
    // on hosts that have method ids.
    if (gChart->errorTable != nullptr)
        RecordProcessError(gChart->lastError);
    // Comes after the recording, so an error method that asks for selector 13 finds this command's
    // code. A first byte of 0 is a zero-length name, meaning that no method is set.
    if (gChart->lastError != 0 && gChart->errorMethod[0] != 0)
        ReportCommandError(defaultArea);
}

// Returns the handler's code, or kChartErrNoArea when an area command cannot start. Global
// handlers get no port set-up and no argument check.
int16_t InvokeCommand(ChartArea* defaultArea, int16_t selector, void** args, int32_t* result)
{
    const ChartCommandRoute route = CommandHandlerFor(selector);
    if (route.area == nullptr) {
        if (route.global != nullptr)
            return route.global(defaultArea, result, args);
        return 0;   // unknown selectors do nothing and report success
    }
    const auto* reference = args != nullptr ? static_cast<const int32_t*>(args[0]) : nullptr;
    Handle area = nullptr;
    // args[0] points to the reference, so it is dereferenced only once it is known to be non-null.
    if (reference != nullptr)
        area = *reference == kDefaultAreaReference ? DefaultArea() : LiveAreaOfReference(*reference);
    // The area is selected before the arguments are tested, so a command refused for a missing
    // argument has already changed the current area. Both refusals return the same code.
    if (!SelectArea(area) || !HasArguments(selector, args)) {
        if (result != nullptr && std::find(std::begin(kQueries), std::end(kQueries), selector) != std::end(kQueries))
            *result = kNoAnswer;
        PresetUnanswered(selector, args);
        return kChartErrNoArea;
    }
    // This reference is used again after the handler returns, so an area handler must not dispose
    // of its own area. Deleting an offscreen area is a global command and does not pass through
    // here.
    ChartArea& record = *AreaOf(area);
    const GrafPtr saved = TbGetPort();
    // An area without a window, lying on a page other than the host's current one, gets a command
    // window to work in. It is kept in the record, so the next command finds it and does not make
    // another. If none can be made, the port choice below falls through to the next candidate.
    if (record.windowArea == 0 && record.pageNumber != uint16_t(HostCurrentPage()) && record.commandWindow == nullptr) {
        record.commandWindow = NewCommandWindow();
        if (record.commandWindow != nullptr)
            record.temporaryCommandWindow = 1;
    }
    // The order matters: the command window comes first, then the area's own window, then the
    // host's window. If all three are missing, the handler runs in the port the caller had.
    GrafPtr port = PortOfWindow(record.commandWindow);
    if (port == nullptr)
        port = PortOfWindow(record.ownWindow);
    if (port == nullptr)
        port = record.hostWindowPort;
    if (port != nullptr)
        TbSetPort(port);
    // TODO: the clip to the area's frame and the finishing of a pending
    // edit (all selectors but 19) come with the redraw and the text objects.
    (void)kSelectorMenuCommand;
    record.inCommand = 1;
    const int16_t err = route.area(&record, result, args);
    record.inCommand = 0;
    // Has to run while the command's port is still current; after the next call it would act on
    // the caller's port.
    if (port != nullptr)
        ClipToPortRect();
    TbSetPort(saved);
    return err;
}

void ReadLastError(ChartArea*, int32_t* result, void** args)
{
    // The module-wide code is the starting value and stands when there is no table, no current
    // process or no entry for it.
    int16_t code = gChart->lastError;
    int32_t key = 0;
    if (gChart->errorTable != nullptr && HostCurrentProcess(&key) == 0 && key != 0) {
        const int32_t index = FindErrorEntry(key);
        if (index >= 0)
            std::memcpy(&code, ErrorEntry(index) + 4, sizeof code);
    }
    // For this selector args[0] is a text buffer, not an area reference. Text and result cell are
    // both optional.
    auto* text = args != nullptr ? static_cast<unsigned char*>(args[0]) : nullptr;
    if (text != nullptr)
        ErrorText(code, text);
    if (result != nullptr)
        *result = code;
}

// Keeps at most one entry per process: a failure adds or overwrites it and a success deletes it.
// Without a process key nothing changes.
void RecordProcessError(int16_t code)
{
    int32_t key = 0;
    if (HostCurrentProcess(&key) != 0 || key == 0)
        return;
    const int32_t index = FindErrorEntry(key);
    int32_t count = ErrorCount();
    if (code == 0) {
        if (index < 0)
            return;
        // Closes the gap by sliding the later entries down one place. With 3 entries and index 0,
        // the 12 bytes at offset 10 move to offset 4, and the block shrinks from 22 to 16 bytes.
        // For the last entry the tail is 0.
        const int32_t tail = (count - index - 1) * kErrorEntrySize;
        ChartMoveBytes(ErrorEntry(index + 1), ErrorEntry(index), tail);
        --count;
        std::memcpy(*gChart->errorTable, &count, sizeof count);
        // Shrinking comes last, since the entries being moved lie in the part that is cut off.
        ChartSetHandleSize(gChart->errorTable, kErrorTableHeader + count * kErrorEntrySize);
        return;
    }
    if (index >= 0) {
        std::memcpy(ErrorEntry(index) + 4, &code, sizeof code);
        return;
    }
    // Grows the block before anything is written: the first entry takes it from 4 to 10 bytes. If
    // that fails, the count has not been touched and the table still reads as before.
    ChartSetHandleSize(gChart->errorTable, kErrorTableHeader + (count + 1) * kErrorEntrySize);
    if (TbMemError() != 0)
        return;   // nothing is recorded
    std::memcpy(ErrorEntry(count), &key, sizeof key);
    std::memcpy(ErrorEntry(count) + 4, &code, sizeof code);
    // Raised only after key and code are in place, so the count covers filled entries only.
    ++count;
    std::memcpy(*gChart->errorTable, &count, sizeof count);
}

void ReportCommandError(ChartArea*)
{
    const int16_t code = gChart->lastError;
    unsigned char text[256];
    ErrorText(code, text);
    // Names the area that is current now, which for an area command is the one it selected, or 0
    // when there is none. The default area passed in is not used.
    const int32_t areaReference = gChart->currentArea != nullptr ? AreaOf(gChart->currentArea)->reference : 0;
    if (gChart->hostVersion >= kHostVersionWithMethodIds) {
        int32_t method = 0;
        // A name the host cannot resolve ends the report quietly; the code remains readable
        // through selector 13.
        if (HostMethodNumber(gChart->errorMethod, &method) != 0 || method < 1)
            return;
        // The method receives the area reference, the code and the text, in that order. The list
        // belongs to this function, which disposes of it once the call returns.
        Handle parameters = NewParameterList(3);
        if (parameters == nullptr)
            return;
        SetParameterLong(parameters, 1, areaReference);
        SetParameterLong(parameters, 2, code);
        SetParameterString(parameters, 3, text);
        (void)HostCallMethod(method, parameters, 3);   // the method's own errors are its own
        ChartDisposeHandle(parameters);
        return;
    }
    // Older hosts: a statement naming the method with its three values.
    unsigned char statement[256];
    // Builds, for a method named Failed, area 12 and code 1, the statement Failed(12;1;"text").
    // The name has at most 31 characters and the numbers at most 11 and 6, so with punctuation
    // they take up to 54 of the 255 characters and leave 201 for the text. The host is given the
    // characters after the length byte, with that byte as their count.
    CopyPString(gChart->errorMethod, statement, 255);
    unsigned char number[256];
    AppendPChar(statement, '(');
    NumToPString(areaReference, number);
    AppendPString(statement, number);
    AppendPChar(statement, ';');
    NumToPString(code, number);
    AppendPString(statement, number);
    AppendPChar(statement, ';');
    AppendPChar(statement, '"');
    AppendPString(statement, text);
    AppendPChar(statement, '"');
    AppendPChar(statement, ')');
    (void)HostExecuteText(reinterpret_cast<const char*>(statement + 1), statement[0]);   // the method's own errors are its own
}

} // namespace plotwell
