// The subforms' forms selected before a form prints.
#include "language/runtime/SubformForms.h"

#include "db/TableState.h"

#include "structure/FormObjects.h"
#include "structure/OpenStructure.h"

#include "protocol/VFormList.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/core/TextCompare.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The loader keeps the block's words in host order.
int16_t Load16(const uint8_t* bytes)
{
    int16_t value = 0;
    std::memcpy(&value, bytes, 2);
    return value;
}

void SelectSubformForm(const FormObject& object)
{
    if (object.kind != FormObjectKind::kSubform || object.block.size() < size_t(kSubformBlockSize))
        return;
    const uint8_t* block = object.block.data();
    const int16_t designation = Load16(block + kSubformTableRef);
    if (designation >= 0)
        return;
    const int16_t table = int16_t(-designation);
    VStructure* structure = OpenStructure();
    if (structure == nullptr || !structure->IsValidTable(table))
        return;
    const VFormList* forms = structure->TableDef(table)->Forms();
    TableState* state = GetTableState(table);
    if (forms == nullptr || state == nullptr)
        return;
    // The name's length byte may claim more than the block holds.
    unsigned char name[32] = {};
    name[0] = std::min<uint8_t>(block[kSubformName], uint8_t(kSubformBlockSize - kSubformName - 1));
    std::memcpy(name + 1, block + kSubformName + 1, name[0]);
    if (name[0] == 0)
        return;
    for (int16_t position = 1; position <= forms->CountForms(); ++position) {
        unsigned char formName[32] = {};
        forms->FormName(position, formName);
        if (CompareNameOrRef(formName, name) == 0)
            (void)state->outputForm.SelectByIndex(position, nullptr);   // the serial is for holders of the reference
    }
}

} // namespace

void SelectSubformForms(const FormObject* form)
{
    if (form == nullptr || form->kind != FormObjectKind::kFormRecord || form->form == nullptr)
        return;
    for (const FormPageChain& page : form->form->pages) {
        // A page above 0 may be linked behind page 0's objects: each page's
        // own chain ends after its last object.
        const FormObject* end = page.last != nullptr ? page.last->next : nullptr;
        for (const FormObject* object = page.first; object != nullptr && object != end; object = object->next)
            SelectSubformForm(*object);
    }
}
