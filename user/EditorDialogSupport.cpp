// What the user environment's editor dialogs share.
#include "user/EditorDialogSupport.h"

#include "app/dialogs/DialogLayer.h"

#include "language/runtime/HierList.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/VKQVariables.h"

#include "structure/OpenStructure.h"

#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/util/ValueCell.h"

#include "platform/toolbox/TbResources.h"

#include <cstring>

std::string PascalText(const unsigned char* text)
{
    // The first byte is the length, so 3, 'a', 'b', 'c' gives "abc"; no terminating zero is
    // needed.
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::string StringListText(int16_t list, int16_t item, const char* fallback)
{
    // Zeroed first, so if the lookup writes nothing the length stays 0 and the fallback, which
    // must not be null, is returned.
    unsigned char text[256] = {};
    TbGetIndString(text, list, item);
    return text[0] != 0 ? PascalText(text) : std::string(fallback);
}

void SetDialogListVariable(DialogRecord* record, const char* name, const hier::HListRecord& list)
{
    // Room for the length byte and 31 characters: the name must not be longer.
    unsigned char pascal[32] = {};
    pascal[0] = uint8_t(std::strlen(name));
    std::memcpy(pascal + 1, name, pascal[0]);
    ValueCell reference;
    ResetCell(&reference);
    SetCellType(&reference, kCellLongint);
    SetCellLong(&reference, kCellValueOffset, list.reference);
    // A dialog variable always takes a number.
    (void)record->variables->SetValue(pascal, &reference);
}

std::string FieldReferenceText(int16_t table, int16_t field)
{
    const VStructure* structure = OpenStructure();
    // The order matters: the table number is checked before its definition is asked about the
    // field.
    if (structure == nullptr || !structure->IsValidTable(table) || !structure->TableDef(table)->IsValidField(field))
        return {};
    unsigned char tableName[32] = {};
    unsigned char fieldName[32] = {};
    structure->TableName(table, tableName);
    structure->TableDef(table)->FieldName(field, fieldName);
    return "[" + PascalText(tableName) + "]" + PascalText(fieldName);
}

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // "/data/a.txt" gives "a.txt", a path without a slash comes back whole, and one ending in a
    // slash gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void ShowFileErrorText(int16_t message, int16_t code, const std::string& path)
{
    unsigned char name[256] = {};
    const std::string shown = FileNameOf(path);
    // The length must fit one byte: a name of 300 bytes is cut to 255, where a bare cast would
    // leave 44.
    name[0] = uint8_t(shown.size() > 255 ? 255 : shown.size());
    std::memcpy(name + 1, shown.data(), name[0]);
    ShowErrorWithText(message, code, name);
}
