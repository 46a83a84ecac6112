// The form layouts of the structure text: "form-layout" blocks describing
// the objects of a table's forms, page by page, which the structure tool
// turns into the form descriptions ('FOKQ', version 13) and font lists
// ('FON#') the client's form loader reads. The syntax is in kFormTextHelp.
// Every value is checked against the width of its stored field before a
// byte is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct StructureDescription;
struct StructureResource;

extern const char* const kFormTextHelp;

// True when the line (split into words) belongs to a form layout: the
// "form-layout" line, everything inside, and its "end". *depth carries the
// nesting from line to line (0 outside a layout).
bool SkipFormLayoutLine(const std::vector<std::string>& words, int* depth);

// Builds the resources of every form layout of the text, for the forms of
// the parsed structure, in this machine's byte order or, with otherOrder,
// in the other one (every number of the descriptions and font lists, as a
// server of that order keeps them). 0, or -1 with "line N: reason" in
// *error and nothing built.
[[nodiscard]] int16_t ParseFormsText(const std::string& text, const StructureDescription& structure,
    std::vector<StructureResource>* resources, std::string* error, bool otherOrder = false);

// The same pass reads the pictures the structure keeps ("picture-resource"
// lines, outside the layouts), as its 'PICT' resources.
//
// The program's own forms, its dialogs: "dialog-layout NAME" blocks with
// the objects of a form-layout block (fields excepted: a dialog has no
// table), each built as the form description 'FOKQ' and font list 'FON#'
// of one id from 15001 on, in the order of the blocks, in this machine's
// byte order. The program finds them by name.
struct DialogFormResource {
    int16_t id = 0;
    std::string name;
    std::vector<uint8_t> description;
    std::vector<uint8_t> fonts;   // empty when the layout names no font
};
[[nodiscard]] int16_t ParseDialogFormsText(const std::string& text, std::vector<DialogFormResource>* forms,
    std::string* error);

// Puts the resources into the structure file at path, replacing every form
// description, font list and picture it held. 0, or the error with its reason.
[[nodiscard]] int16_t WriteFormResources(const char* path, const std::vector<StructureResource>& resources,
    std::string* error);
// Gives the structure file the preferences the first opening of the
// database makes when it has none: the look ('Look' 128) and the database
// preferences ('DBPR' 0). The opening makes the look before its log-in,
// when the server takes no write.
[[nodiscard]] int16_t WriteStructureDefaults(const char* path, std::string* error);
