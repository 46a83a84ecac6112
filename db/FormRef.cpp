/*
 * Keeps one choice of a table's form together with a serial number. Choosing by list position or
 * by id stores the id, copies the name through one bounded routine and steps the serial, while
 * copying a reference takes over the choice under a fresh serial. The table must be set before
 * choosing by position, because the position is looked up in that table's form list.
 */
#include "db/FormRef.h"

#include "protocol/VFormList.h"
#include "protocol/VTableDef.h"

#include "platform/toolbox/TbRandom.h"

#include <algorithm>
#include <cstring>

void FormRef::Init()
{
    fSerial = 0;
    fTable = nullptr;
    fFormId = 0;
    fName[0] = 0;
}

void FormRef::Copy(const FormRef& source)
{
    fTable = source.fTable;
    fFormId = source.fFormId;
    std::memcpy(fName, source.fName, sizeof fName);
    const int32_t product = int32_t(TbRandom()) * int32_t(TbRandom());
    fSerial = product & 0x3FFFFFFF;
}

void FormRef::SetName(const unsigned char* name)
{
    // The first byte is the length. Capping it at 31 keeps length and text within the 32 bytes of
    // fName: a 40-character name keeps its first 31.
    const uint8_t length = name != nullptr ? std::min<uint8_t>(name[0], 31) : 0;
    fName[0] = length;
    if (length > 0)
        std::memcpy(fName + 1, name + 1, length);
}

int32_t FormRef::SelectByIndex(int16_t n, const unsigned char* name)
{
    ++fSerial;
    if (n == 0) {
        fFormId = 0;
        fName[0] = 0;
        return fSerial;
    }
    const VFormList* forms = fTable != nullptr ? fTable->Forms() : nullptr;
    if (fTable == nullptr)
        return fSerial;
    const int16_t count = forms != nullptr ? forms->CountForms() : 0;
    if (count <= 0) {
        fFormId = 0;
        fName[0] = 0;
        return fSerial;
    }
    if (n < 1 || n > count)
        n = count;
    fFormId = forms->FormId(n);
    SetName(name);
    return fSerial;
}

int32_t FormRef::Set(int16_t formId, const unsigned char* name)
{
    fFormId = formId;
    SetName(formId != 0 ? name : nullptr);
    return ++fSerial;
}

int16_t FormRef::IndexInList() const
{
    const VFormList* forms = fTable != nullptr ? fTable->Forms() : nullptr;
    if (forms == nullptr || fFormId == 0)
        return 0;
    const int16_t position = forms->FindFormEntryById(fFormId);
    return position > 0 ? position : 0;
}
