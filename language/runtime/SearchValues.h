// The values of the method editor's find and replace dialogs that outlive
// the dialogs: the last text looked for and the last replacement, and the
// history lists each field offers. Process-wide, made on first use and
// deleted at quit. One thread.
#pragma once

class VText;
class VArrayString;

// Makes the four values (each empty) unless the find text exists already;
// a value that cannot be made stays null.
void InitFindReplaceValues();
// Deletes the four values; nothing when the find text does not exist.
void FreeFindReplaceValues();

// The values; null before InitFindReplaceValues and after
// FreeFindReplaceValues.
VText* SearchFindText();
VText* SearchReplaceText();
VArrayString* SearchFindHistory();
VArrayString* SearchReplaceHistory();
