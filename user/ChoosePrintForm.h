// The print-format chooser ("ChooseFormatPrint"): before the user
// environment prints the selection, the user picks the output form to print
// it with among the table's forms (alphabetical, the table's default forms
// marked); the form chosen becomes the table's current output form. One
// thread: the fiber of the process that prints.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The forms the chooser lists for the table: each form's place in the
// table's form list and its text (the mark of a default form, then its
// name), in alphabetical order of the names; forms the module hides are
// left out.
struct ChooserForm {
    int16_t position = 0;
    std::string text;
};
std::vector<ChooserForm> ChooserForms(int16_t table);
// The form the chooser selects at first: the table's current output form,
// else its default output form, else its first list form; 0 when none.
int16_t ChooserFirstForm(int16_t table);
// Runs the chooser on the table: true when it was accepted with a form
// selected, which is then the table's current output form.
bool ChoosePrintForm(int16_t table);
