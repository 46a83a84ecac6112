// The entry checks of an input form: when the user leaves a field object
// whose text was changed, the typed text must be a value of the field's
// type and pass the field's entry controls (a unique indexed field may not
// take a value another record holds) before it is stored; a refused text
// shows its alert and leaves the field as it was, and the object keeps the
// focus. The checks themselves are the database layer's (EntryValidation);
// the composition root hands them FormEntryValidation so that they reach
// the form's objects and fields.
#pragma once

#include "db/EntryValidation.h"
#include "db/RelatedLookup.h"

#include <cstdint>
#include <string>

struct FormObject;
class VFormContext;

enum class TypedEntryResult : uint8_t {
    kRefused,     // the alert was shown; nothing was stored
    kStored,      // the field holds the new value
    kNotStored,   // accepted, but the object takes no typing
};

// Checks the text typed into a field object of the context and stores it
// into the field of the table's current record.
TypedEntryResult AcceptTypedFieldText(const VFormContext& context, const FormObject& object, const std::string& text);

// The same checks for a text typed into a cell of a list's row where the
// row is shown (a subform's rows typed into in place): the cell refuses
// what the field would refuse in the input form, with the same message (a
// mandatory field left empty too, with the acceptance's message), and
// stores what passes into the field of the row's record.
TypedEntryResult AcceptTypedCellText(const VFormContext& list, const FormObject& cell, const std::string& text);

// The routines through which the checks read the object and store its
// value.
EntryValidationDelegate& FormEntryValidation();

// Once the text typed into a field object is stored: a field that starts
// a relation loads its related record at once (an alphanumeric prefix
// completed with the wildcard finds its record), and a related record that
// does not exist is offered for creation in its table's input form. False
// when the entry is refused (the creation was refused or not saved).
bool CheckRelatedFieldEntry(VFormContext& context, const FormObject& object, const std::string& text);

// The form runtime's side of the related-record checks: the entered
// object's field and record, its text, and the related table's input form
// run on the new related record. The composition root adds the dialogs.
RelatedEntryHooks FormRelatedEntryHooks();
