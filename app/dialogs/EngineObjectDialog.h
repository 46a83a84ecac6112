// The expression-object dialog (form "EditEngineObject"): it edits what an
// object shows, a field of a table or a formula, and its display format,
// typed or chosen from the formats that fit. One thread.
#pragma once

#include "app/dialogs/ADialKQ.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hier {
struct HListRecord;
}

constexpr const char* kEngineObjectForm = "EditEngineObject";
// What the object shows ('STR#' 11003: Field, Formula) and the format
// lists by field type.
constexpr int16_t kEngineObjectKindList = 11003;
constexpr int16_t kTextFormatList = 156;
constexpr int16_t kNumberFormatList = 74;
constexpr int16_t kDateFormatList = 73;
constexpr int16_t kTimeFormatList = 148;
constexpr int16_t kBooleanFormatList = 450;

// The object as the dialog edits it.
struct EngineObjectSettings {
    int16_t table = 0;
    int16_t field = 0;
    std::string formula;         // empty: none
    std::string format;          // the display format as text
    int32_t firstNumber = 0;     // a time format's place in its list
    int32_t secondNumber = 0;    // a date format's place in its list
};

// The five format lists in the order 156, 74, 73, 148, 450.
struct EngineFormatLists {
    std::vector<std::string> text, number, date, time, boolean;
    // All five joined in that order.
    std::vector<std::string> All() const;
};
// The lists from the open resource chain's string lists.
EngineFormatLists LoadEngineFormatLists();

// The formats offered and the one selected (a position from 1, 0 none).
struct FormatOffer {
    std::vector<std::string> formats;
    int16_t selected = 0;
};
// The formats for a field type (all formats when wanted; the object's
// current list kept, its first element selected, when there is no field).
FormatOffer OfferFormats(const EngineFormatLists& lists, const EngineObjectSettings& object, bool all, bool hasField,
    uint8_t fieldType, const std::vector<std::string>& current);
// A format chosen (position p of the offered list) or typed (its text), on
// page 1 (a field) or 2 (a formula): the object's numbers and format text
// as they follow from it.
void ApplyChosenFormat(const EngineFormatLists& lists, int16_t page, bool hasField, uint8_t fieldType, int16_t p,
    EngineObjectSettings* object);
void ApplyTypedFormat(const EngineFormatLists& lists, int16_t page, bool hasField, uint8_t fieldType,
    EngineObjectSettings* object, int16_t* position);

class VEngineObjectDialog : public ADialKQ {
public:
    // The object is changed only when the dialog is accepted. The field
    // type of a table's field (the structure's when none is given).
    explicit VEngineObjectDialog(EngineObjectSettings* object,
        std::function<uint8_t(int16_t table, int16_t field)> fieldType = nullptr);
    ~VEngineObjectDialog() override;

protected:
    void BeforeOpen() override;
    void AfterOpen() override;
    int32_t OnItemHit(const unsigned char* name, bool cancelled, bool* finished) override;

private:
    bool HasField() const;
    uint8_t FieldType() const;
    int16_t Page() const;
    void FillFormats(bool all);
    void Validate();

    EngineObjectSettings* fObject;
    EngineObjectSettings fEdited;
    EngineFormatLists fLists;
    std::function<uint8_t(int16_t, int16_t)> fFieldType;
    hier::HListRecord* fFieldList = nullptr;   // the list of vFields, owned
};
