// Entry validation: when the user leaves an enterable field or variable of
// a form, the text typed there becomes a value of the object's type and
// must pass the object's entry controls (a list of required values, a list
// of excluded values, a maximum and a minimum, and no second record with
// the value of a unique indexed field). Each failed test shows exactly one
// attention alert and leaves the field or variable unchanged; the value is
// stored only when everything passed. Typed text is outside input: any
// text converts or is refused, never read past its end. The form runtime
// (which objects are fields, their edits, storing values) comes through
// the EntryValidationDelegate; the null one refuses nothing and stores
// nothing.
#pragma once

#include "framework/core/VValue.h"

#include <cstdint>
#include <string>

struct ActiveObjectRecord;
struct EntryFilter;
struct FormContext;

// Value types of the objects checked.
constexpr uint8_t kEntryAlpha = 0;
constexpr uint8_t kEntryReal = 1;
constexpr uint8_t kEntryText = 2;
constexpr uint8_t kEntryDate = 4;
constexpr uint8_t kEntryTextB = 5;
constexpr uint8_t kEntryBoolean = 6;
constexpr uint8_t kEntryInteger = 8;
constexpr uint8_t kEntryLongint = 9;
constexpr uint8_t kEntryTime = 11;
constexpr uint8_t kEntryFixedString = 24;
constexpr uint8_t kEntryInteger64 = 25;

// Kinds of a maximum or minimum; any other value: no limit.
constexpr int16_t kLimitNumber = 1;
constexpr int16_t kLimitDate = 4;
constexpr int16_t kLimitTime = 11;

// Texts of the conversions and checks: string list and item.
constexpr int16_t kNumberEntryList = 80;
constexpr int16_t kNumberEntryInteger = 3;
constexpr int16_t kNumberEntryLongint = 4;
constexpr int16_t kNumberEntryReal = 5;
constexpr int16_t kDateEntryList = 14;
constexpr int16_t kDateEntryInvalid = 7;
constexpr int16_t kTimeEntryList = 132;
constexpr int16_t kTimeEntryInvalid = 2;
constexpr int16_t kEntryCheckList = 122;
constexpr int16_t kEntryNotInList = 1;
constexpr int16_t kEntryAboveMaximum = 2;
constexpr int16_t kEntryBelowMinimum = 3;
constexpr int16_t kEntryAfterMaximumDate = 4;
constexpr int16_t kEntryBeforeMinimumDate = 5;
constexpr int16_t kUniqueEntryList = 24;
constexpr int16_t kUniqueEntryDuplicate = 4;

// The longest texts the conversions keep.
constexpr int32_t kEntryAlphaLimit = 80;
constexpr int32_t kEntryTextLimit = 32000;
// Texts checked against lists are shorter than this.
constexpr int32_t kEntryListTextLimit = 256;
// Each end of a range item keeps at most this many characters.
constexpr int32_t kRangeEndLimit = 31;

// A maximum or minimum: a number, a date, or a time in seconds (in number).
struct EntryLimit {
    double number = 0;
    VDateRecord date = {};
};

// The entry controls of a form object.
struct EntryConstraints {
    int16_t requiredList = -1;     // choice list id; -1 none
    int16_t excludedList = -1;
    int16_t maximumKind = 0;
    EntryLimit maximum;
    int16_t minimumKind = 0;
    EntryLimit minimum;
};

// A value of one of the types above, as converted from text.
struct EntryValue {
    uint8_t type = kEntryAlpha;
    int16_t fieldLength = 255;     // fixed strings: the field's length
    std::string text;              // alpha, text, fixed string (Mac text)
    double real = 0;
    VDateRecord date = {};
    bool boolean = false;
    int16_t integer = 0;
    int32_t longint = 0;           // long integer; time: seconds
    int64_t integer64 = 0;
};

// What the form runtime tells of an enterable object.
struct EntryTarget {
    uint8_t kind = 0;                          // 23: a hierarchical list object
    uint8_t type = kEntryAlpha;
    int16_t fieldLength = 255;
    bool isField = false;
    int16_t table = 0;                         // fields: the field's table
    int16_t field = 0;
    int16_t formTable = 0;                     // the form's table
    bool inSubtable = false;                   // the field belongs to a subtable
    EntryConstraints constraints;
    const EntryFilter* filter = nullptr;
    FormContext* form = nullptr;
    ActiveObjectRecord* object = nullptr;
};

// What the checks ask of the form runtime, handed in by the composition
// root. The null delegate answers as a program without one: no control is
// enterable, nothing is typed or stored, and alerts show as written beside
// ShowAlert.
class EntryValidationDelegate {
public:
    // The routines the delegate fills, each listed with the program's
    // delegate slots.
    enum class Slot { kDescribe, kEditedText, kStore, kShowAlert };
    virtual ~EntryValidationDelegate() = default;
    virtual bool Fills(Slot slot) const = 0;
    // Describes the control's object; false when it is not enterable.
    virtual bool Describe(void* control, EntryTarget* target) = 0;
    // The text typed into the control's edit; false when it has none.
    virtual bool EditedText(void* control, std::string* text) = 0;
    // Stores the value into the field or variable.
    virtual void Store(void* control, const EntryTarget& target, const EntryValue& value) = 0;
    // Shows an attention alert: the list's item with "^" replaced by the
    // parameter.
    virtual void ShowAlert(int16_t list, int16_t item, const std::string& parameter) = 0;
};
class NullEntryValidationDelegate : public EntryValidationDelegate {
public:
    bool Fills(Slot) const override { return false; }
    bool Describe(void*, EntryTarget*) override { return false; }
    bool EditedText(void*, std::string*) override { return false; }
    void Store(void*, const EntryTarget&, const EntryValue&) override {}
    // The item from the resource chain, in the attention alert.
    void ShowAlert(int16_t list, int16_t item, const std::string& parameter) override;
};
// The delegate must outlive its use; Reset returns to the null one.
void SetEntryValidationDelegate(EntryValidationDelegate& delegate);
void ResetEntryValidationDelegate();

// Checks the typed value of the control (with quiet: conversion only,
// without messages) and stores it when it passes.
bool AcceptControlEntry(void* control, bool quiet, int32_t currentRecord, const std::string& typedText);
// Converts the text into value (its type given) and, unless quiet, checks it;
// value is written only when everything passed.
bool ValidateEntryText(const std::string& text, EntryValue* value, bool quiet, const EntryConstraints& constraints);
bool CheckNumberEntry(double value, const EntryConstraints& constraints);
bool CheckDateEntry(const VDateRecord& value, const EntryConstraints& constraints);
bool CheckTimeEntry(int32_t seconds, const EntryConstraints& constraints);
bool CheckTextEntry(const std::string& value, const EntryConstraints& constraints);
// For a unique indexed field: no other record than the current one holds
// the value.
bool CheckUniqueEntry(const EntryTarget& target, const EntryValue& value, int32_t currentRecord);
bool ParseNumberEntry(const std::string& text, double* value, bool (*rangeTest)(double), const EntryConstraints& constraints,
    bool quiet, int16_t messageItem);

using ChoiceItemTest = bool (*)(const std::string& item, const void* argument);
// Whether an item of the stored choice list (sub-lists included) passes the
// test; false for list -1 or a list that cannot be loaded.
bool ChoiceListContains(ChoiceItemTest test, int16_t listId, const void* argument);
// Item tests: argument points to a std::string, a double, a VDateRecord or
// an int32_t of seconds. Number, date and time items may be ranges "a..b".
bool ListHasText(const std::string& item, const void* argument);
bool ListHasNumber(const std::string& item, const void* argument);
bool ListHasDate(const std::string& item, const void* argument);
bool ListHasTime(const std::string& item, const void* argument);

// The text of the control's edit; 1 when the control has one, else 0.
uint8_t ReadEditedText(void* control, std::string* text);
bool IsEnterableReal(double value);
bool FitsInteger(double value);
bool FitsLongint(double value);
