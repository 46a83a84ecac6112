// The input context: entry focus, keystrokes, clicks, actions and the
// mandatory-field check.
#include "forms/runtime/InputContext.h"

#include "forms/runtime/VFormObject.h"

#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/FieldValues.h"
#include "language/runtime/ValueCellText.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "db/TableState.h"

#include "structure/FormObjects.h"
#include "structure/OpenStructure.h"

#include "protocol/RecordBuffer.h"
#include "protocol/StructureFormat.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindowTracking.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstring>

namespace {

NullInputFormDelegate sNullDelegate;
InputFormDelegate* sDelegate = &sNullDelegate;

// The string list of the mandatory-field message, and its items.
constexpr int16_t kMandatoryList = 146;
// Used when the program's resources do not carry the list.
const char* const kMandatoryDefaults[] = {"The field \"", "\" is mandatory", " in the subtable ",
    " in the table ", ": enter a value."};

int16_t Block16(const FormObject& o, int32_t offset)
{
    if (offset < 0 || size_t(offset) + 2 > o.block.size())
        return 0;
    int16_t v = 0;
    std::memcpy(&v, o.block.data() + offset, 2);
    return v;
}

uint8_t Block8(const FormObject& o, int32_t offset)
{
    return offset >= 0 && size_t(offset) < o.block.size() ? o.block[size_t(offset)] : 0;
}

std::string ListText(int16_t item)
{
    unsigned char text[256] = {};
    TbGetIndString(text, kMandatoryList, item);
    if (text[0] == 0)
        return kMandatoryDefaults[item - 1];
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::string PascalText(const unsigned char* text)
{
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
}

// The variable name of an active object (Pascal).
void ActiveVariableName(const FormObject& o, unsigned char name[256])
{
    const uint8_t length = std::min<uint8_t>(Block8(o, kActiveName), uint8_t(kActiveNameMax));
    name[0] = length;
    for (uint8_t i = 0; i < length; ++i)
        name[1 + i] = Block8(o, kActiveName + 1 + i);
}

bool NameIs(const unsigned char* name, const char* wanted)
{
    const size_t length = std::strlen(wanted);
    return name[0] == length && std::memcmp(name + 1, wanted, length) == 0;
}

// Whether a value read from a field is empty for the field's type.
bool IsEmptyValue(const ValueCell& cell)
{
    switch (CellType(&cell)) {
    case kCellString:
        return cell.bytes[kCellPayloadOffset] == 0;
    case kCellFixedString:
        return cell.bytes[kCellFixedStringOffset] == 0;
    case kCellReal:
        return CellReal(&cell, kCellValueOffset) == 0.0;
    case kCellText:
        return CellWord(&cell, kCellTextLengthOffset) == 0;
    case kCellPicture:
    case kCellBlob:
        return CellLong(&cell, kCellDataSizeOffset) == 0;
    case kCellDate:
        return CellWord(&cell, kCellDateOffset) == 0 && CellWord(&cell, kCellDateOffset + 2) == 0
            && CellWord(&cell, kCellDateOffset + 4) == 0;
    case kCellInteger:
        return CellWord(&cell, kCellValueOffset) == 0;
    case kCellLongint:
    case kCellTime:
        return CellLong(&cell, kCellValueOffset) == 0;
    case kCellLong64:
        return CellLong(&cell, kCellValueOffset) == 0 && CellLong(&cell, kCellValueOffset + 4) == 0;
    default:
        return false;
    }
}

// Releases a cell read from a field.
void ClearCell(ValueCell* cell)
{
    VFormObject::ReleaseValue(cell, true);
}

} // namespace

void SetInputFormDelegate(InputFormDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetInputFormDelegate()
{
    sDelegate = &sNullDelegate;
}

InputFormDelegate& CurrentInputFormDelegate()
{
    return *sDelegate;
}

saisierec::saisierec(int16_t table, bool newRecord, bool modificationAllowed)
    : VFormContext(table), fExecutor(*this), fNewRecord(newRecord), fModificationAllowed(modificationAllowed)
{
}

saisierec::~saisierec() = default;

// --- the life of the entry ---

void saisierec::Start()
{
    if (!HasForm() || fStarted)
        return;
    fStarted = true;
    SetPage(1);
    UpdateContentSize(true);
    BroadcastEvent(kFormEventLoad, false);
    GiveFocus(NextEnterableEntry(nullptr, true));
}

void saisierec::Close()
{
    if (!fStarted || fClosed)
        return;
    fClosed = true;
    fCurrent = nullptr;
    fText.clear();
    BroadcastEvent(kFormEventUnload, false);
}

// --- input event dispatch ---

bool saisierec::HandleEvent(const TbEventRecord& event)
{
    if (fEndRequested)
        return false;
    switch (event.what) {
    case kTbKeyDownEvent:
    case kTbAutoKeyEvent:
        return HandleKey(uint8_t(event.message & 0xFF), event.modifiers);
    case kTbMouseDownEvent: {
        WindowPtr window = nullptr;
        const int16_t part = TbFindWindow(event.where, &window);
        if (window == nullptr || window != HostWindow())
            return false;
        if (part == kTbInGoAway) {
            // The close box: the form hears of it, and the entry ends
            // cancelled.
            if (TbTrackGoAway(window, event.where)) {
                (void)fExecutor.ExecuteFormEvent(kFormEventCloseBox, 0, nullptr, nullptr, true);
                RequestEnd(false);
            }
            return true;
        }
        if (part != kTbInContent)
            return false;
        TbSetPort(TbGetWindowPort(window));
        Point local = event.where;
        TbGlobalToLocal(&local);
        if (fListBoxes.HandleMouseDown(local, event))
            return true;
        return HandleClick(local);
    }
    case kTbUpdateEvent:
        if (TbWindowFromNumber(event.message) != HostWindow())
            return false;
        DrawArea(nullptr);
        return true;
    default:
        return false;
    }
}

bool saisierec::HandleKey(uint8_t character, uint16_t modifiers)
{
    if ((modifiers & kTbCommandKeyModifier) != 0)
        return false;   // the menus' keys
    if (fListBoxes.HandleKey(character, modifiers))
        return true;
    switch (character) {
    case kKeyCharTab:
        TabToNext((modifiers & kTbShiftKeyModifier) != 0);
        return true;
    case kKeyCharReturn:
    case kKeyCharEnter:
        (void)PerformAction(kActionAccept);
        return true;
    case kKeyCharEscape:
        (void)PerformAction(kActionCancel);
        return true;
    default:
        break;
    }
    VFormObject* current = GetCurrentObject();
    if (current == nullptr)
        return false;
    const int32_t length = int32_t(fText.size());
    fCaret = std::clamp(fCaret, 0, length);
    fAnchor = std::clamp(fAnchor, 0, length);
    const int32_t from = std::min(fCaret, fAnchor);
    const int32_t to = std::max(fCaret, fAnchor);
    const auto takeSelection = [&] {
        fText.erase(size_t(from), size_t(to - from));
        fCaret = from;
    };
    switch (character) {
    case kKeyCharLeft:
        fCaret = from < to ? from : std::max(0, fCaret - 1);
        break;
    case kKeyCharRight:
        fCaret = from < to ? to : std::min(length, fCaret + 1);
        break;
    case kKeyCharBackspace:
    case kKeyCharDelete:
        if (!fModificationAllowed)
            return true;
        if (from < to)
            takeSelection();
        else if (character == kKeyCharBackspace && fCaret > 0)
            fText.erase(size_t(--fCaret), 1);
        else if (character == kKeyCharDelete && fCaret < length)
            fText.erase(size_t(fCaret), 1);
        break;
    default:
        // Control characters type nothing; a read-only record takes no text.
        if (character < 0x20 || !fModificationAllowed)
            return character >= 0x20;
        if (from < to)
            takeSelection();
        if (int32_t(fText.size()) >= kMaxTypedText)
            return true;
        fText.insert(size_t(fCaret), 1, char(character));
        ++fCaret;
        break;
    }
    fAnchor = fCaret;
    InvalidateCurrent();
    return true;
}

bool saisierec::HandleClick(Point point)
{
    VFormObject* object = FindObjectAt(point, /*activeOnly=*/true);
    if (object == nullptr)
        return false;
    FormObject* entry = object->Description();
    if (IsButton(entry)) {
        (void)fExecutor.ExecuteFormEvent(kFormEventClick, 0, object, nullptr, true);
        if (const int16_t action = ButtonAction(entry); action != 0)
            (void)PerformAction(action);
        return true;
    }
    if (IsObjectEnterable(entry) && entry != fCurrent)
        (void)GiveFocus(entry);
    return true;
}

bool saisierec::PerformAction(int16_t action)
{
    if (action == kActionCancel) {
        RequestEnd(false);
        return true;
    }
    if (action < kActionAccept || action > kActionAcceptLast)
        return false;
    if (!LeaveCurrentObject())
        return false;
    if (CheckMandatoryFields()) {
        // The entry goes on where it was.
        if (fCurrent == nullptr)
            (void)GiveFocus(NextEnterableEntry(nullptr, true));
        return false;
    }
    fEndRequested = true;
    fCancelRequested = false;
    fPostAction = uint8_t(action == kActionAccept ? kPostActionContinue : action);
    return true;
}

void saisierec::RequestEnd(bool accept)
{
    fEndRequested = true;
    fCancelRequested = !accept;
    fPostAction = accept ? kPostActionContinue : kPostActionCancelled;
}

// --- entry focus ---

VFormObject* saisierec::GetCurrentObject() const
{
    VFormObject* object = fCurrent != nullptr ? ObjectOf(fCurrent) : nullptr;
    return object != nullptr && object->SubformContext() == nullptr ? object : nullptr;
}

bool saisierec::GiveFocus(FormObject* entry)
{
    if (entry == fCurrent && entry != nullptr)
        return true;
    if (!LeaveCurrentObject())
        return false;
    VFormObject* object = entry != nullptr ? ObjectOf(entry) : nullptr;
    if (object == nullptr)
        return true;
    ++fFocusDepth;
    fCurrent = entry;
    LoadTypedText(object);
    (void)fExecutor.ExecuteFormEvent(kFormEventGettingFocus, 0, object, nullptr, true);
    --fFocusDepth;
    RevealRect(object->GetRect());
    InvalidateCurrent();
    return true;
}

bool saisierec::LeaveCurrentObject()
{
    VFormObject* object = GetCurrentObject();
    if (object == nullptr) {
        fCurrent = nullptr;
        return true;
    }
    ++fFocusDepth;
    const bool changed = fText != fTextAtFocus && StoreTypedText(object);
    if (changed)
        (void)fExecutor.ExecuteFormEvent(kFormEventDataChange, 0, object, nullptr, true);
    (void)fExecutor.ExecuteFormEvent(kFormEventLosingFocus, 0, object, nullptr, true);
    --fFocusDepth;
    object->MarkDirty(false);
    object->Invalidate(false);
    fCurrent = nullptr;
    fText.clear();
    fTextAtFocus.clear();
    fCaret = 0;
    fAnchor = 0;
    return true;
}

void saisierec::TabToNext(bool backwards)
{
    FormObject* next = backwards ? PrevEnterableEntry(fCurrent, true) : NextEnterableEntry(fCurrent, true);
    if (next != nullptr)
        (void)GiveFocus(next);
}

void saisierec::LoadTypedText(VFormObject* object)
{
    std::string text;
    int16_t alignment = 0;
    (void)object->GetDisplayString(&text, &alignment);
    fText = text;
    fTextAtFocus = text;
    // The whole text is selected: typing replaces it.
    fAnchor = 0;
    fCaret = int32_t(fText.size());
}

bool saisierec::StoreTypedText(VFormObject* object)
{
    if (!fModificationAllowed)
        return false;
    const FormObject& o = *object->Description();
    unsigned char pascal[256];
    const std::string typed = fText.substr(0, 255);
    pascal[0] = uint8_t(typed.size());
    std::memcpy(pascal + 1, typed.data(), typed.size());
    if (o.kind == FormObjectKind::kField) {
        const uint8_t tableIndex = Block8(o, kFieldObjectTable);
        const int16_t table = tableIndex == 0 ? TableNumber() : int16_t(tableIndex);
        const int16_t field = Block16(o, kFieldObjectNumber);
        Handle definition = StructureTableDefinition(table);
        if (definition == nullptr || field < 1 || field > StructureFieldCount(definition))
            return false;
        const TableRecordContext context = GetTableContext(definition);
        if (context.record == nullptr)
            return false;
        // The text is read as a value of the field's type; texts go in as a
        // Text value, which the field store takes for alpha and text fields.
        uint8_t type = kCellUndefined;
        switch (StructureFieldType(definition, field)) {
        case kFieldAlpha:
        case kFieldText:
            type = kCellText;
            break;
        case kFieldReal:
        case kFieldInteger:
        case kFieldLongint:
            type = kCellReal;
            break;
        case kFieldDate:
            type = kCellDate;
            break;
        case kFieldTime:
            type = kCellTime;
            break;
        case kFieldBoolean:
            type = kCellBoolean;
            break;
        default:
            return false;   // pictures, BLOBs and subtables take no typing
        }
        ValueCell typedCell;
        ResetCell(&typedCell);
        SetCellType(&typedCell, type);
        if (TextToValue(pascal, &typedCell, 0, 0) != 0) {
            ClearCell(&typedCell);
            return false;
        }
        const int16_t stored = StoreCellInField(definition, context.record, field, &typedCell);
        ClearCell(&typedCell);
        if (stored != 0)
            return false;
        if (context.table != nullptr)
            context.table->modified = 1;
        if (!context.record->IsPlaceholder()) {
            SetBitInBuffer(context.record->changedFields, field, true);
            SetBitInBuffer(context.record->assignedFields, field, true);
        }
        return true;
    }
    if (o.kind == FormObjectKind::kActive) {
        unsigned char name[256] = {};
        ActiveVariableName(o, name);
        ValueCell current;
        if (name[0] == 0 || !GetVariableByName(nullptr, kProcessVariableKind, name, &current))
            return false;
        // Only values kept in the cell itself: a text variable's handle
        // stays the variable's.
        const uint8_t type = CellType(&current);
        if (type != kCellString && type != kCellReal && type != kCellLongint && type != kCellInteger
            && type != kCellDate && type != kCellTime && type != kCellBoolean)
            return false;
        ValueCell typedCell;
        ResetCell(&typedCell);
        SetCellType(&typedCell, type);
        if (TextToValue(pascal, &typedCell, 0, 0) != 0)
            return false;
        return SetVariableByName(nullptr, kProcessVariableKind, name, &typedCell);
    }
    return false;
}

void saisierec::InvalidateCurrent()
{
    if (VFormObject* object = GetCurrentObject()) {
        object->MarkDirty(false);
        object->Invalidate(false);
    }
}

bool saisierec::IsButton(const FormObject* entry) const
{
    return entry != nullptr && entry->kind == FormObjectKind::kActive
        && (entry->objectType == kDisplayButton || entry->objectType == kDisplayDefaultButton);
}

int16_t saisierec::ButtonAction(const FormObject* entry) const
{
    // The buttons of the standard actions are known by their variables.
    unsigned char name[256] = {};
    ActiveVariableName(*entry, name);
    if (NameIs(name, "bOK") || NameIs(name, "bValidate"))
        return kActionAccept;
    if (NameIs(name, "bCancel"))
        return kActionCancel;
    if (NameIs(name, "bNext"))
        return kActionAcceptNext;
    if (NameIs(name, "bPrevious"))
        return kActionAcceptPrevious;
    if (NameIs(name, "bFirst"))
        return kActionAcceptFirst;
    if (NameIs(name, "bLast"))
        return kActionAcceptLast;
    return 0;
}

bool saisierec::EditedText(const VFormObject* object, std::string* text, int32_t* caret, int32_t* anchor) const
{
    if (fCurrent == nullptr || object == nullptr || object->Description() != fCurrent || fEndRequested)
        return false;
    *text = fText;
    *caret = fCaret;
    *anchor = fAnchor;
    return true;
}

// --- record acceptance ---

std::string saisierec::MandatoryMessage(const unsigned char* fieldName, const unsigned char* tableName)
{
    std::string message = ListText(1) + PascalText(fieldName) + ListText(2) + ListText(4) + "["
        + PascalText(tableName) + "]" + ListText(5);
    if (message.size() > 255)
        message.resize(255);
    return message;
}

bool saisierec::CheckMandatoryFields()
{
    const int16_t table = TableNumber();
    TableState* state = GetTableState(table);
    Handle definitionHandle = StructureTableDefinition(table);
    if (state == nullptr || state->definition == nullptr || definitionHandle == nullptr)
        return false;
    const VTableDef* definition = state->definition;
    const TableRecordContext context = GetTableContext(definitionHandle);
    for (int16_t field = 1; field <= definition->CountFields(); ++field) {
        if ((definition->FieldFlags(field) & kFieldMandatory) == 0 || definition->FieldType(field) == kFieldSubtable)
            continue;
        ValueCell cell;
        ResetCell(&cell);
        SetCellType(&cell, kCellUndefined);
        if (ReadFieldIntoValue(definitionHandle, context.record, field, &cell, /*keepType=*/true) != 0)
            continue;
        const bool empty = IsEmptyValue(cell);
        ClearCell(&cell);
        if (!empty)
            continue;
        unsigned char fieldName[32] = {};
        definition->FieldName(field, fieldName);
        unsigned char tableName[32] = {};
        if (VStructure* structure = OpenStructure())
            structure->TableName(table, tableName);
        CurrentInputFormDelegate().AttentionAlert(MandatoryMessage(fieldName, tableName));
        return true;
    }
    return false;
}
