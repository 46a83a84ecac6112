// The expression-object dialog.
#include "app/dialogs/EngineObjectDialog.h"

#include "app/dialogs/DialogArrays.h"
#include "app/dialogs/DialogLayer.h"

#include "language/runtime/HierFieldLists.h"
#include "language/runtime/HierList.h"
#include "language/runtime/VKQVariables.h"

#include "structure/OpenStructure.h"

#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/util/ValueCell.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <cstring>
#include <utility>

namespace {

// Field types.
constexpr uint8_t kAlpha = 0;
// These values are matched against what FieldType returns. 0xFF, its answer without a usable
// table, equals none of them and so reaches the default branches.
constexpr uint8_t kReal = 1;
constexpr uint8_t kText = 2;
constexpr uint8_t kDate = 4;
constexpr uint8_t kBoolean = 6;
constexpr uint8_t kInteger = 8;
constexpr uint8_t kLongint = 9;
constexpr uint8_t kTime = 11;
constexpr uint8_t kFixedAlpha = 24;

// The pages are also the elements of the vTab array, counted from 1, so Page can compare its
// selection with them directly.
constexpr int16_t kFieldPage = 1;
constexpr int16_t kFormulaPage = 2;

// A Pascal string: the octal escape is the length byte, 7 for the seven characters of vFields.
// Renaming the variable means changing that byte as well.
const unsigned char kFieldsVariable[] = "\007vFields";

std::vector<std::string> StringListItems(int16_t id)
{
    // A resource handle can exist while its data is out of memory, in which case its master
    // pointer is null. The list is then loaded again before it is read.
    Handle list = TbGetResource(kStringListType, id);
    if (list != nullptr && *list == nullptr)
        TbLoadResource(list);
    // A list that cannot be found or loaded counts as empty, so its formats are simply not
    // offered.
    if (list == nullptr || *list == nullptr)
        return {};
    return ReadStringListItems(reinterpret_cast<const uint8_t*>(*list), size_t(TbGetHandleSize(list)));
}

// The place (from 1) of the text in the list, 0 when it is not there.
int16_t PlaceOf(const std::vector<std::string>& list, const std::string& text)
{
    // The first match wins: a text that occurs twice gives the earlier place.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == text)
            return int16_t(i + 1);
    return 0;
}

// The inverse of PlaceOf: with three elements, place 3 gives the last one, while 0 or 4 gives an
// empty text instead of reading outside the list.
std::string Element(const std::vector<std::string>& list, int16_t p)
{
    return p >= 1 && size_t(p) <= list.size() ? list[size_t(p) - 1] : std::string();
}

// On the formula page, a place p of the all-formats list: within the date
// formats it is the second number, within the time formats the first, and
// the format text is cleared; elsewhere both numbers are 0.
void ApplyFormulaPlace(const EngineFormatLists& lists, int16_t p, EngineObjectSettings* object)
{
    // Each sum is the number of elements ahead of a group in the joined list. With 3 text, 4
    // number, 5 date and 2 time formats the sums are 7, 12 and 14: place 9 is date format 2, place
    // 13 is time format 1, and place 15 is a boolean format.
    const int32_t beforeDates = int32_t(lists.text.size() + lists.number.size());
    const int32_t beforeTimes = beforeDates + int32_t(lists.date.size());
    const int32_t beforeBooleans = beforeTimes + int32_t(lists.time.size());
    if (p > beforeDates && p <= beforeTimes) {
        object->secondNumber = p - beforeDates;
        object->format.clear();
    } else if (p > beforeTimes && p <= beforeBooleans) {
        object->firstNumber = p - beforeTimes;
        object->format.clear();
    } else {
        // Text, number and boolean formats, and place 0 for a text found in no list, are kept as
        // text alone, so the format stays as it is.
        object->firstNumber = 0;
        object->secondNumber = 0;
    }
}

} // namespace

std::vector<std::string> EngineFormatLists::All() const
{
    std::vector<std::string> all;
    // ApplyFormulaPlace computes its offsets from this order of groups. A change to the order here
    // must be made there too, or a date place would be read as another kind.
    for (const auto* list : {&text, &number, &date, &time, &boolean})
        all.insert(all.end(), list->begin(), list->end());
    return all;
}

EngineFormatLists LoadEngineFormatLists()
{
    EngineFormatLists lists;
    lists.text = StringListItems(kTextFormatList);
    lists.number = StringListItems(kNumberFormatList);
    lists.date = StringListItems(kDateFormatList);
    lists.time = StringListItems(kTimeFormatList);
    lists.boolean = StringListItems(kBooleanFormatList);
    return lists;
}

// Date and time fields take the selection from the stored number, because their format text is
// cleared once a format is taken. The other types look the text up in their list.
FormatOffer OfferFormats(const EngineFormatLists& lists, const EngineObjectSettings& object, bool all, bool hasField,
    uint8_t fieldType, const std::vector<std::string>& current)
{
    FormatOffer offer;
    if (all) {
        offer.formats = lists.All();
        offer.selected = PlaceOf(offer.formats, object.format);
        return offer;
    }
    // Handing back the current elements lets FillFormats refill the array without losing them.
    if (!hasField) {
        offer.formats = current;
        return offer;
    }
    switch (fieldType) {
    case kAlpha:
    case kText:
        offer.formats = lists.text;
        offer.selected = PlaceOf(offer.formats, object.format);
        break;
    case kReal:
    case kInteger:
    case kLongint:
        offer.formats = lists.number;
        offer.selected = PlaceOf(offer.formats, object.format);
        break;
    case kDate:
        offer.formats = lists.date;
        offer.selected = int16_t(object.secondNumber);
        break;
    case kBoolean:
        offer.formats = lists.boolean;
        offer.selected = PlaceOf(offer.formats, object.format);
        break;
    case kTime:
        offer.formats = lists.time;
        offer.selected = int16_t(object.firstNumber);
        break;
    // Any other type, fixed alpha and 0xFF included, is offered an empty list with nothing
    // selected.
    default:
        break;
    }
    // The stored date and time numbers come from the object and may not fit the list. With five
    // date formats a stored 9 becomes 0, no selection.
    if (offer.selected < 0 || size_t(offer.selected) > offer.formats.size())
        offer.selected = 0;
    return offer;
}

void ApplyChosenFormat(const EngineFormatLists& lists, int16_t page, bool hasField, uint8_t fieldType, int16_t p,
    EngineObjectSettings* object)
{
    // On this page p counts through all five lists joined, not through the list of one field type,
    // so the field type plays no part.
    if (page == kFormulaPage) {
        ApplyFormulaPlace(lists, p, object);
        return;
    }
    if (!hasField)
        return;
    switch (fieldType) {
    // A date format is held as its place alone. The third date format gives second number 3, first
    // number 0 and an empty text.
    case kDate:
        object->firstNumber = 0;
        object->secondNumber = p;
        object->format.clear();
        break;
    case kTime:
        object->firstNumber = p;
        object->secondNumber = 0;
        object->format.clear();
        break;
    // These types are held as text, which the caller has already put in the format, so nothing
    // more follows from the place.
    case kAlpha:
    case kReal:
    case kText:
    case kBoolean:
    case kInteger:
    case kLongint:
    case kFixedAlpha:
        break;
    default:
        object->firstNumber = 0;
        object->secondNumber = 0;
        object->format.clear();
        break;
    }
}

void ApplyTypedFormat(const EngineFormatLists& lists, int16_t page, bool hasField, uint8_t fieldType,
    EngineObjectSettings* object, int16_t* position)
{
    *position = 0;
    // The place must be looked up before ApplyFormulaPlace runs, since that clears the text for a
    // date or time format.
    if (page == kFormulaPage) {
        *position = PlaceOf(lists.All(), object->format);
        ApplyFormulaPlace(lists, *position, object);
        return;
    }
    if (!hasField)
        return;
    // Clears both numbers, and the text too when asked. Types whose format is text keep what was
    // typed, even when it is in no list.
    const auto both = [object](bool clearText) {
        object->firstNumber = 0;
        object->secondNumber = 0;
        if (clearText)
            object->format.clear();
    };
    switch (fieldType) {
    case kAlpha:
    case kText:
    case kFixedAlpha:
        *position = PlaceOf(lists.text, object->format);
        both(false);
        break;
    case kReal:
    case kInteger:
    case kLongint:
        *position = PlaceOf(lists.number, object->format);
        both(false);
        break;
    // A typed date format counts only if it is in the list: the text is replaced by its place, and
    // an unknown one leaves 0 and an empty text. Time fields work the same way with the first
    // number.
    case kDate:
        *position = PlaceOf(lists.date, object->format);
        object->firstNumber = 0;
        object->secondNumber = *position;
        object->format.clear();
        break;
    case kBoolean:
        *position = PlaceOf(lists.boolean, object->format);
        both(false);
        break;
    case kTime:
        *position = PlaceOf(lists.time, object->format);
        object->firstNumber = *position;
        object->secondNumber = 0;
        object->format.clear();
        break;
    default:
        both(true);
        break;
    }
}

VEngineObjectDialog::VEngineObjectDialog(EngineObjectSettings* object, std::function<uint8_t(int16_t, int16_t)> fieldType)
    : ADialKQ(kEngineObjectForm), fObject(object), fEdited(*object), fFieldType(std::move(fieldType))
{
    // A table or field of 0 or less opens on the first; the structure
    // corrects what it does not hold.
    if (fEdited.table <= 0)
        fEdited.table = 1;
    if (fEdited.field <= 0)
        fEdited.field = 1;
    if (const VStructure* structure = OpenStructure()) {
        if (!structure->IsValidTable(fEdited.table))
            fEdited.table = 1;
        // Table 1 is checked again because it need not be valid either, for instance in a
        // structure without tables.
        const VTableDef* table = structure->IsValidTable(fEdited.table) ? structure->TableDef(fEdited.table) : nullptr;
        // A field number past the table's last falls back to the first: field 12 of a table with 8
        // fields becomes 1.
        if (table != nullptr && fEdited.field > table->CountFields())
            fEdited.field = 1;
    }
    fLists = LoadEngineFormatLists();
}

VEngineObjectDialog::~VEngineObjectDialog()
{
    // Disposing releases what the list holds; the record itself was made with new in BeforeOpen
    // and is deleted separately. The pointer is null when no valid table was there to list.
    if (fFieldList != nullptr)
        hier::HListDispose(fFieldList);
    delete fFieldList;
}

bool VEngineObjectDialog::HasField() const
{
    return fEdited.table > 0 && fEdited.field > 0;
}

uint8_t VEngineObjectDialog::FieldType() const
{
    // A function given to the constructor takes precedence, and the open structure is then not
    // asked.
    if (fFieldType)
        return fFieldType(fEdited.table, fEdited.field);
    const VStructure* structure = OpenStructure();
    if (structure == nullptr || !structure->IsValidTable(fEdited.table))
        return 0xFF;
    return structure->TableDef(fEdited.table)->FieldType(fEdited.field);
}

int16_t VEngineObjectDialog::Page() const
{
    // Any selection other than 2, including none, counts as the field page.
    return DialogArraySelection(Record(), "vTab") == kFormulaPage ? kFormulaPage : kFieldPage;
}

void VEngineObjectDialog::FillFormats(bool all)
{
    // The offer is worked out before the array is refilled, because it may have to keep the
    // elements that are in vFormats now.
    const FormatOffer offer =
        OfferFormats(fLists, fEdited, all, HasField(), FieldType(), DialogTextArray(Record(), "vFormats"));
    FillDialogArray(Record(), "vFormats", offer.formats);
    SetDialogArraySelection(Record(), "vFormats", offer.formats.empty() ? 0 : offer.selected);
}

void VEngineObjectDialog::BeforeOpen()
{
    DialogRecord* record = Record();
    FillDialogArrayFromStringList(record, "vTab", kEngineObjectKindList);
    for (const char* button : {"bOK", "bCancel", "bEdit"})
        SetDialogText(record, button, "0");
    SetDialogText(record, "vFormula", fEdited.formula);
    SetDialogText(record, "vFormat", fEdited.format);
    ClearDialogTextArray(record, "vFormats");
    // The current table's fields, the current one selected.
    const VStructure* structure = OpenStructure();
    if (structure != nullptr && structure->IsValidTable(fEdited.table)) {
        fFieldList = new hier::HListRecord;
        hier::HListInit(fFieldList, 0, 31);
        fFieldList->dialogList = 0;
        hier::FieldListOptions options;
        options.customOrder = true;
        options.withIcons = true;
        hier::BuildFieldList(structure->TableDef(fEdited.table), fFieldList, options);
        // The items of the field list carry the field number as their kind, which is also how
        // OnItemHit reads the chosen field back.
        if (hier::HListItem* item = hier::HListFindItemByKind(fFieldList, fEdited.field))
            (void)hier::HListSelectItem(fFieldList, item, 0, nullptr); // the item was just found
        // The variable vFields receives only the list's reference number. The record stays with
        // the dialog, which must keep it until it is destroyed.
        ValueCell reference;
        ResetCell(&reference);
        SetCellType(&reference, kCellLongint);
        SetCellLong(&reference, kCellValueOffset, fFieldList->reference);
        // The dialog's own variable, made with its form: a number always fits.
        (void)record->variables->SetValue(kFieldsVariable, &reference);
    }
    // A formula opens its page, with all the formats.
    const bool formula = !fEdited.formula.empty();
    SetDialogArraySelection(record, "vTab", formula ? kFormulaPage : kFieldPage);
    FillFormats(formula);
}

void VEngineObjectDialog::AfterOpen()
{
    // Typing goes to the format.
    (void)FocusDialogObject(Record(), "vFormat");
}

int32_t VEngineObjectDialog::OnItemHit(const unsigned char* name, bool cancelled, bool* finished)
{
    // The name is a Pascal string: the first byte is its length and the characters follow without
    // a closing zero.
    const std::string object(reinterpret_cast<const char*>(name + 1), name[0]);
    // The dialog is already ending here. Cancelling skips Validate, the only place that writes to
    // the caller's object, so that object stays unchanged.
    if (*finished) {
        if (!cancelled)
            Validate();
        return 1;
    }
    if (object == "vTab") {
        FillFormats(Page() == kFormulaPage);
    } else if (object == "vFormat") {
        fEdited.format = GetDialogText(Record(), "vFormat");
        int16_t position = 0;
        ApplyTypedFormat(fLists, Page(), HasField(), FieldType(), &fEdited, &position);
        // The list follows the typed text: its place is selected, or nothing when the position is
        // 0.
        SetDialogArraySelection(Record(), "vFormats", position);
    } else if (object == "vFormats") {
        // The element's text is stored and shown before ApplyChosenFormat runs, because that may
        // clear the edited format. For a date field vFormat goes on showing the text while the
        // edited copy holds only the place.
        const int16_t p = DialogArraySelection(Record(), "vFormats");
        fEdited.format = Element(DialogTextArray(Record(), "vFormats"), p);
        SetDialogText(Record(), "vFormat", fEdited.format);
        ApplyChosenFormat(fLists, Page(), HasField(), FieldType(), p, &fEdited);
    } else if (object == "vFields" && fFieldList != nullptr) {
        hier::HListUpdateIfDirty(fFieldList);
        if (const hier::HListItem* item = hier::HListGetSelectedItem(fFieldList)) {
            fEdited.field = item->kind;
            // The new field may have another type, so the offered formats are rebuilt after the
            // field number is set.
            FillFormats(false);
            // A double click takes the field and accepts.
            if (Record()->doubleClick) {
                *finished = true;
                Validate();
            }
        }
    }
    // "bEdit": no formula editor runs here; the formula stays as it was.
    return 1;
}

void VEngineObjectDialog::Validate()
{
    // A format typed and not yet taken counts as typed.
    const std::string typed = GetDialogText(Record(), "vFormat");
    // After a date or time format is taken the edited text is empty while vFormat still shows it,
    // so the two differ here as well. For a text that occurs once in the lists, the lookup finds
    // the same place again: date format 3 is stored as 3 once more.
    if (typed != fEdited.format) {
        fEdited.format = typed;
        int16_t position = 0;
        ApplyTypedFormat(fLists, Page(), HasField(), FieldType(), &fEdited, &position);
    }
    fObject->format = fEdited.format;
    fObject->firstNumber = fEdited.firstNumber;
    fObject->secondNumber = fEdited.secondNumber;
    if (Page() == kFieldPage) {
        fObject->table = fEdited.table;
        fObject->field = fEdited.field;
    } else {
        // A formula is stored with table and field 0. When such an object is opened again, the
        // constructor turns the zeros into 1 in its own copy only.
        fObject->table = 0;
        fObject->field = 0;
        fObject->formula = GetDialogText(Record(), "vFormula");
    }
}
