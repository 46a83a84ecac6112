// Before a form is printed, each subform of it that names a form for its
// related table makes that form the table's current list form, as the
// subform shows it, so that what the print shows and what the table
// prints afterwards agree. One thread.
#pragma once

struct FormObject;

// For each subform object of the form record's pages, in page order: a
// subform of a related table (a negative designation) with a form name
// selects every form of the table's form list with that name in turn as the
// table's current output form, so the last such form stays selected. A
// subform without a name, of a subtable (its rows show the subtable's own
// forms by name), or naming no form of the table changes nothing. A null
// record or one that is not a form record changes nothing.
void SelectSubformForms(const FormObject* form);
