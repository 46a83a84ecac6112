// The list box commands' delegate over the running forms: each command goes to
// the form runtime's list box operation by reference, a row inserted or deleted
// in every array of the list box; and the chooser the entry objects that offer
// a stored choice list show it in.
#pragma once

class GridRowArrayDelegate;
class ListBoxDelegate;
class ChoiceListChooserDelegate;

GridRowArrayDelegate& FormGridRowArrays();
ListBoxDelegate& FormListBoxes();
ChoiceListChooserDelegate& ChoiceListChooserDialog();
