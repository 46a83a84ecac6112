// A dialog's variables and objects by name.
#include "app/dialogs/DialogVariables.h"

#include "app/dialogs/DialogArrays.h"
#include "app/dialogs/DialogLayer.h"

#include "forms/runtime/FormObjectOperations.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/VFormObjectRef.h"

#include "structure/FormObjects.h"

#include "language/runtime/VKQVariables.h"
#include "language/runtime/ValueCells.h"

#include "framework/core/TextCompare.h"
#include "framework/util/ValueCell.h"

#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// The longest text a text cell holds (its length is 16 bits).
constexpr int32_t kLongTextMax = 32767;
// Titles are cut to this many bytes before they reach an object.
constexpr size_t kTitleMax = 80;

// The target needs 32 bytes. Longer names are cut without notice, so two names that share their
// first 31 characters mean the same variable or object.
void PutName(unsigned char* pascal, const std::string& text)
{
    const size_t n = std::min<size_t>(text.size(), 31);
    pascal[0] = uint8_t(n);
    std::memcpy(pascal + 1, text.data(), n);
}

// The cell means something only after a true result. False covers a missing record, missing
// variables and an empty name as well as a failed lookup.
bool ReadCell(DialogRecord* record, const std::string& name, ValueCell* cell)
{
    if (record == nullptr || record->variables == nullptr || name.empty())
        return false;
    unsigned char variable[32];
    PutName(variable, name);
    return record->variables->GetValue(variable, cell);
}

double VariableNumber(DialogRecord* record, const std::string& name)
{
    ValueCell cell;
    if (!ReadCell(record, name, &cell))
        return 0;
    // An array's number is its current element's: with the third element selected it reads as 3.
    return IsArrayCellType(CellType(&cell)) ? CellWord(&cell, kCellArrayCurrentOffset) : CellNumberValue(&cell);
}

int32_t Truncated(double value)
{
    // Rounds toward zero and clamps before the cast, which is undefined outside the range: 2.9
    // gives 2, -2.9 gives -2 and 1e12 gives 2147483647. Infinities and NaN give 0 rather than a
    // limit.
    return std::isfinite(value) ? int32_t(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX))) : 0;
}

// The variable takes the cell (and owns it), its old value released; on
// an array the number moves the selection instead (the cell is then
// released).
void SetValueOrSelection(DialogRecord* record, const std::string& name, ValueCell* cell, double number)
{
    ValueCell old;
    // What the variable holds now decides the meaning of the number. The number and real setters
    // come through here; the date, time, text and picture setters call SetDialogVariable without
    // this test.
    if (ReadCell(record, name, &old) && IsArrayCellType(CellType(&old))) {
        // A selection is 16 bits wide and not negative: -5 selects 0, and 40000 is held at 32767.
        SetDialogArraySelection(record, name, int16_t(std::clamp(Truncated(number), int32_t(0), int32_t(INT16_MAX))));
        ClearValue(cell);
        return;
    }
    SetDialogVariable(record, name, cell);
}

// Runs the change on every object that shows the variable (byVariable) or
// has that object name, then draws the dialog; the count.
template <typename Change>
int32_t ChangeObjects(DialogRecord* record, const std::string& name, bool byVariable, Change change)
{
    // Past this test the change may use the record and its context freely, which the callers'
    // lambdas rely on.
    if (record == nullptr || record->variablesOnly || record->context == nullptr || name.empty())
        return 0;
    unsigned char pattern[32];
    PutName(pattern, name);
    // The holder has to stay in scope until the walk over the objects is done.
    VFormObjectRefHolder reference(byVariable ? VFormObjectRef::ByPointer(VKQPointer::Variable(pattern, 1))
                                              : VFormObjectRef::ByName(pattern));
    const int32_t count = ForEachFormObject(*record->context, *reference.Get(), change);
    // Drawn once after all the changes instead of once per object, and also when nothing matched.
    RedrawDialog(record);
    return count;
}

// The objects showing the variable, or, when none does, those of that
// object name: each changed, the dialog drawn again; the count.
template <typename Change>
int32_t ChangeObjectsByVariableOrName(DialogRecord* record, const std::string& name, Change change)
{
    const int32_t count = ChangeObjects(record, name, /*byVariable=*/true, change);
    // The count covers every object visited, even one that the change passed over. A single match
    // by variable therefore keeps the object name from being tried.
    return count > 0 ? count : ChangeObjects(record, name, /*byVariable=*/false, change);
}

bool IsPlainVariableObject(const FormObject* description)
{
    // Extra text and settings are kept for these objects alone.
    return description != nullptr && description->kind == FormObjectKind::kActive && description->objectType == 0;
}

} // namespace

int32_t SetDialogObjectByteProperty(DialogRecord* record, const std::string& name, uint8_t value)
{
    return ChangeObjectsByVariableOrName(record, name, [&](VFormObject& object) {
        // Kept in the dialog record under the object's description, not in the object; the first
        // use creates the entry with its defaults.
        record->objectExtras[object.Description()].displayByte = value;
    });
}

int32_t SetDialogObjectAttrText(DialogRecord* record, const std::string& name, const std::string& text)
{
    // Counted apart from the walk's own count, which includes objects that are not plain. If only
    // such objects show the variable, the result is 0 and the object name is not tried.
    int32_t count = 0;
    (void)ChangeObjectsByVariableOrName(record, name, [&](VFormObject& object) {   // only the plain ones counted
        if (!IsPlainVariableObject(object.Description()))
            return;
        // Longer texts are cut to their first 255 bytes.
        record->objectExtras[object.Description()].extraText = text.substr(0, 255);
        ++count;
    });
    return count;
}

int32_t SetDialogObjectSetting(DialogRecord* record, const std::string& name, const int32_t values[3], bool first)
{
    int32_t count = 0;
    (void)ChangeObjectsByVariableOrName(record, name, [&](VFormObject& object) {   // only the plain ones counted
        if (!IsPlainVariableObject(object.Description()))
            return;
        // Each object has two sets of three values; first chooses set 0, otherwise set 1 is
        // written and the other stays.
        std::copy(values, values + 3, record->objectExtras[object.Description()].settings[first ? 0 : 1]);
        ++count;
    });
    return count;
}

bool GetDialogObjectExtras(DialogRecord* record, const std::string& name, DialogObjectExtras* extras)
{
    *extras = DialogObjectExtras{};
    if (record == nullptr || record->variablesOnly || record->context == nullptr || name.empty())
        return false;
    const FormObject* found = nullptr;
    // The same order as in the setters, the variable first and the object name only when nothing
    // shows it, so the extras are looked up where the setters put them.
    for (const bool byVariable : {true, false}) {
        unsigned char pattern[32];
        PutName(pattern, name);
        VFormObjectRefHolder reference(byVariable ? VFormObjectRef::ByPointer(VKQPointer::Variable(pattern, 1))
                                                  : VFormObjectRef::ByName(pattern));
        (void)ForEachFormObject(*record->context, *reference.Get(), [&](VFormObject& object) {   // the first is kept
            // The walk goes on over all the matches, so later ones must not replace the first.
            if (found == nullptr)
                found = object.Description();
        });
        if (found != nullptr)
            break;
    }
    if (found == nullptr)
        return false;
    // Looked up without creating an entry. An object with no extras still gives true with the
    // defaults; false means that no object was found.
    if (const auto it = record->objectExtras.find(found); it != record->objectExtras.end())
        *extras = it->second;
    return true;
}

int32_t GetDialogNumber(DialogRecord* record, const std::string& name)
{
    // Any fraction is dropped: a variable holding 3.7 reads as 3, while GetDialogReal gives 3.7.
    return Truncated(VariableNumber(record, name));
}

void SetDialogNumber(DialogRecord* record, const std::string& name, int32_t value)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellLongint);
    SetCellLong(&cell, kCellValueOffset, value);
    // The number goes along beside the cell, because on an array it becomes the selection and the
    // cell is discarded.
    SetValueOrSelection(record, name, &cell, value);
}

double GetDialogReal(DialogRecord* record, const std::string& name)
{
    // A variable that cannot be read gives 0, the same as one that holds 0.
    return VariableNumber(record, name);
}

void SetDialogReal(DialogRecord* record, const std::string& name, double value)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellReal);
    SetCellReal(&cell, kCellValueOffset, value);
    SetValueOrSelection(record, name, &cell, value);
}

void SetDialogDate(DialogRecord* record, const std::string& name, const int16_t date[3])
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellDate);
    std::memcpy(cell.bytes + kCellDateOffset, date, 3 * sizeof(int16_t));
    SetDialogVariable(record, name, &cell);
}

void GetDialogDate(DialogRecord* record, const std::string& name, int16_t date[3])
{
    ValueCell cell;
    // Zeroed first, so a missing variable or one of another type leaves three zeros.
    std::memset(date, 0, 3 * sizeof(int16_t));
    if (ReadCell(record, name, &cell) && CellType(&cell) == kCellDate)
        std::memcpy(date, cell.bytes + kCellDateOffset, 3 * sizeof(int16_t));
}

void SetDialogLong11(DialogRecord* record, const std::string& name, int32_t value)
{
    ValueCell cell;
    ResetCell(&cell);
    // The value is a long integer as in SetDialogNumber, but the cell's type is time, the one type
    // GetDialogLong11 accepts.
    SetCellType(&cell, kCellTime);
    SetCellLong(&cell, kCellValueOffset, value);
    SetDialogVariable(record, name, &cell);
}

int32_t GetDialogLong11(DialogRecord* record, const std::string& name)
{
    ValueCell cell;
    // A variable holding an ordinary number gives 0 here, since its cell is not of the time type.
    return ReadCell(record, name, &cell) && CellType(&cell) == kCellTime ? CellLong(&cell, kCellValueOffset) : 0;
}

void SetDialogTextHandle(DialogRecord* record, const std::string& name, Handle text)
{
    if (text == nullptr) {
        // No text is stored as an empty one. If even the empty handle cannot be had, the variable
        // keeps its old value.
        text = TbNewHandle(0);
        if (text == nullptr)
            return;
    }
    // The caller's handle itself is shortened: 40000 bytes become 32767.
    if (TbGetHandleSize(text) > kLongTextMax)
        TbSetHandleSize(text, kLongTextMax);
    // Read again after the cut, and held to the limit even if the handle stayed longer, so that it
    // fits the 16-bit length.
    const int32_t length = std::clamp(TbGetHandleSize(text), int32_t(0), kLongTextMax);
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellText);
    SetCellWord(&cell, kCellTextLengthOffset, int16_t(length));
    // The handle goes into the cell as it is, without a copy of the text.
    SetCellHandle(&cell, kCellTextHandleOffset, text);
    SetDialogVariable(record, name, &cell);
}

// The result is a fresh handle for the caller to dispose of. It is null when the variable cannot
// be read, holds no text type, has an empty text or the memory runs out.
Handle GetDialogTextHandle(DialogRecord* record, const std::string& name)
{
    ValueCell cell;
    if (!ReadCell(record, name, &cell))
        return nullptr;
    std::string text;
    const uint8_t type = CellType(&cell);
    if (type == kCellTextArray || type == kCellStringArray) {
        // For an array the text is that of its current element.
        text = GetDialogArrayElementText(record, name, CellWord(&cell, kCellArrayCurrentOffset));
    } else if (type == kCellText) {
        const int32_t length = std::clamp<int32_t>(CellWord(&cell, kCellTextLengthOffset), 0, kLongTextMax);
        Handle handle = CellHandle(&cell, kCellTextHandleOffset);
        // The smaller of the recorded length and the handle's real size is taken: a length of 20
        // on a 12-byte handle reads 12 bytes.
        if (handle != nullptr && *handle != nullptr)
            text.assign(*handle, size_t(std::min(length, TbGetHandleSize(handle))));
    } else if (type == kCellFixedString) {
        text = GetDialogText(record, name);
    }
    if (text.empty())
        return nullptr;
    Handle copy = TbNewHandle(int32_t(text.size()));
    if (copy != nullptr)
        std::memcpy(*copy, text.data(), text.size());
    return copy;
}

void SetDialogHandleValue(DialogRecord* record, const std::string& name, Handle picture)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellPicture);
    // The size is recorded beside the handle when the value is set; a null handle is stored with
    // size 0.
    SetCellLong(&cell, kCellDataSizeOffset, picture != nullptr ? TbGetHandleSize(picture) : 0);
    SetCellHandle(&cell, kCellDataHandleOffset, picture);
    SetDialogVariable(record, name, &cell);
}

bool PStrEqualsC(const unsigned char* pascal, const char* text)
{
    if (pascal == nullptr || text == nullptr)
        return false;
    unsigned char other[256];
    CToPascalString(text, other);
    // CompareNameOrRef decides what counts as equal, not a comparison of bytes; what lies beyond
    // 255 characters of the C text is ignored.
    return CompareNameOrRef(pascal, other) == 0;
}

bool DialogItemIs(const unsigned char* objectName, const char* name)
{
    return PStrEqualsC(objectName, name);
}

void CToPascalString(const char* text, unsigned char* pascal)
{
    // The target needs room for 256 bytes. A null text gives an empty string, and 300 characters
    // are cut to 255.
    const size_t n = text != nullptr ? std::min<size_t>(std::strlen(text), 255) : 0;
    pascal[0] = uint8_t(n);
    if (n > 0)
        std::memcpy(pascal + 1, text, n);
}

void PascalToCString(const unsigned char* pascal, char* text)
{
    // The target needs the length plus one byte, 256 at most, and must not overlap the source
    // because of memcpy.
    std::memcpy(text, pascal + 1, pascal[0]);
    text[pascal[0]] = 0;
}

int32_t SetDialogObjectVisible(DialogRecord* record, const std::string& name, bool visible)
{
    return ShowDialogObjects(record, name, /*byObjectName=*/false, visible);
}

int32_t SetDialogObjectVisibleByName(DialogRecord* record, const std::string& name, bool visible)
{
    return ShowDialogObjects(record, name, /*byObjectName=*/true, visible);
}

void SetDialogObjectEnterable(DialogRecord* record, const std::string& name, bool enterable)
{
    // The count is not asked for; each matching object is changed.
    (void)ChangeObjects(record, name, /*byVariable=*/true, [&](VFormObject& object) {
        SetObjectEnterable(object, enterable);
        // The entry that takes the typing is let go when it stops being enterable; otherwise it
        // would remain the dialog's current entry.
        if (!enterable && record->entry == object.Description())
            record->entry = nullptr;
    });
}

void SetDialogObjectTitle(DialogRecord* record, const std::string& name, bool byVariable, const std::string& title)
{
    // The count is not asked for; each matching object is changed.
    (void)ChangeObjects(record, name, byVariable,
        [&](VFormObject& object) { SetObjectTitle(object, title.substr(0, kTitleMax)); });
}

void SetDialogObjectFormat(DialogRecord* record, const std::string& name, const std::string& text)
{
    // The format takes the title's path, so it is cut to 80 bytes too.
    SetDialogObjectTitle(record, name, /*byVariable=*/true, text);
}

Handle GetFocusedText(DialogRecord* record)
{
    if (record == nullptr || record->variablesOnly)
        return nullptr;
    const std::string variable = DialogEntryVariable(record);
    if (variable.empty())
        return nullptr;
    // A secret entry's variable shows bullets, and so does its text here:
    // what was typed stays in the record.
    const std::string text = GetDialogText(record, variable);
    // An empty entry gives a handle of size 0, whereas null means that there is no entry or no
    // memory. The caller owns the handle.
    Handle copy = TbNewHandle(int32_t(text.size()));
    if (copy != nullptr && !text.empty())
        std::memcpy(*copy, text.data(), text.size());
    return copy;
}

namespace {

// The length of the entry's text: what was typed into a secret entry,
// else its variable's text.
int32_t EntryTextLength(DialogRecord* record, const std::string& variable)
{
    // The typed text is measured here because the variable of a secret entry holds just its
    // bullets.
    if (!record->secretVariable.empty() && variable == record->secretVariable)
        return int32_t(record->secretText.size());
    return int32_t(GetDialogText(record, variable).size());
}

} // namespace

void SetFocusedTextSelection(DialogRecord* record, int32_t start, int32_t end)
{
    if (record == nullptr || record->variablesOnly)
        return;
    const std::string variable = DialogEntryVariable(record);
    if (variable.empty())
        return;
    const int32_t length = EntryTextLength(record, variable);
    // The ends may come in either order and lie outside the text: with 5 characters, start 9 and
    // end 2 select from 2 to 5.
    const int32_t from = std::clamp(std::min(start, end), int32_t(0), length);
    // Remembered with the positions, so that they are not applied to another entry later.
    record->selectionEntry = record->entry;
    record->selectionStart = from;
    record->selectionEnd = std::clamp(std::max(start, end), from, length);
    // The selection shows at once, as a text edit's does, unless a bracket
    // of changes draws the dialog at its end.
    if (record->updateNesting == 0 && record->window != nullptr)
        RedrawDialog(record);
}

bool GetFocusedTextSelection(DialogRecord* record, int32_t* start, int32_t* end)
{
    *start = 0;
    *end = 0;
    if (record == nullptr || record->variablesOnly)
        return false;
    const std::string variable = DialogEntryVariable(record);
    if (variable.empty())
        return false;
    // Measured now and not when the selection was set: the text may have become shorter since, so
    // the stored ends are clamped to it again.
    const int32_t length = EntryTextLength(record, variable);
    // A selection made in another entry does not count. The insertion point is then given at the
    // text's end, 5 and 5 for five characters.
    if (record->selectionEntry != record->entry) {
        *start = *end = length;
        return true;
    }
    *start = std::clamp(record->selectionStart, int32_t(0), length);
    *end = std::clamp(record->selectionEnd, *start, length);
    return true;
}

Rect GetDialogObjectRectByName(DialogRecord* record, const std::string& name)
{
    if (record == nullptr || record->variablesOnly || record->context == nullptr || name.empty())
        return Rect{};
    unsigned char pattern[32];
    PutName(pattern, name);
    VFormObjectRefHolder reference(VFormObjectRef::ByName(pattern));
    return GetMatchingObjectsBounds(*record->context, *reference.Get());
}

Rect GetDialogObjectRect(DialogRecord* record, const std::string& name)
{
    if (record == nullptr || record->variablesOnly || record->context == nullptr || name.empty())
        return Rect{};
    unsigned char pattern[32];
    PutName(pattern, name);
    // Looks among the objects showing the variable alone; a name that is just an object's belongs
    // to GetDialogObjectRectByName.
    VFormObjectRefHolder reference(VFormObjectRef::ByPointer(VKQPointer::Variable(pattern, 1)));
    return GetMatchingObjectsBounds(*record->context, *reference.Get());
}

void SetDialogObjectRect(DialogRecord* record, const std::string& name, const Rect& rect)
{
    if (record == nullptr || record->variablesOnly || record->context == nullptr || name.empty())
        return;
    unsigned char pattern[32];
    PutName(pattern, name);
    // Matches by object name, so GetDialogObjectRectByName is the reading counterpart, not
    // GetDialogObjectRect.
    VFormObjectRefHolder reference(VFormObjectRef::ByName(pattern));
    // The dialog is drawn again only when the move reports success.
    if (MoveMatchingObjects(*record->context, *reference.Get(), rect, /*absolute=*/true))
        RedrawDialog(record);
}

void SetDialogTimer(DialogRecord* record, int32_t period, uint32_t startTick)
{
    // A negative period is passed on as 0.
    if (record != nullptr && record->context != nullptr)
        record->context->SetTimer(std::max(period, int32_t(0)), startTick);
}
