// What the user environment's editor dialogs share: Pascal texts as
// strings, string-list items, and a hierarchical list handed to a dialog's
// list object through its variable. One thread.
#pragma once

#include <cstdint>
#include <string>

struct DialogRecord;
namespace hier {
struct HListRecord;
}

std::string PascalText(const unsigned char* text);
// Item of a string list of the open resource files; fallback when it is
// missing or empty.
std::string StringListText(int16_t list, int16_t item, const char* fallback = "");
// The dialog's variable of that name takes the list's reference, which
// its hierarchical list object shows.
void SetDialogListVariable(DialogRecord* record, const char* name, const hier::HListRecord& list);
// The text and the table and field names: "[Table]Field"; empty when the
// structure has no such field.
std::string FieldReferenceText(int16_t table, int16_t field);
// The file's name without its folder.
std::string FileNameOf(const std::string& path);
// The runtime's error text (its item of the error list) with the code and
// the file's name.
void ShowFileErrorText(int16_t message, int16_t code, const std::string& path);
// The toolbox's I/O error.
constexpr int16_t kFileErrIo = -36;
