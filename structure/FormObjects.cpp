// Form object records: making, freeing and the page chains of a form.
#include "structure/FormObjects.h"

#include <new>

namespace {

// Page 0's chain may be linked in front of another page's objects
// (GetFormPageObjects): it is cut after its last object first, so each page
// frees only its own records.
void EndPageZero(FormRecordPart& part)
{
    if (!part.pages.empty() && part.pages[0].last != nullptr)
        part.pages[0].last->next = nullptr;
}

} // namespace

FormObject* NewFormObjectRecord(FormObjectKind kind)
{
    auto* record = new (std::nothrow) FormObject;
    if (record == nullptr)
        return nullptr;
    record->kind = kind;
    if (kind == FormObjectKind::kFormRecord) {
        record->form.reset(new (std::nothrow) FormRecordPart);
        if (record->form == nullptr) {
            delete record;
            return nullptr;
        }
    }
    return record;
}

void DisposeFormChain(FormObject** chain)
{
    if (chain == nullptr)
        return;
    FormObject* record = *chain;
    *chain = nullptr;
    while (record != nullptr) {
        FormObject* next = record->next;
        DisposeFormChain(&record->members);
        if (record->form != nullptr) {
            EndPageZero(*record->form);
            for (FormPageChain& page : record->form->pages) {
                FormObject* first = page.first;
                page = FormPageChain{};
                DisposeFormChain(&first);
            }
        }
        delete record;
        record = next;
    }
}

FormObject* LastInChain(FormObject* chain)
{
    while (chain != nullptr && chain->next != nullptr)
        chain = chain->next;
    return chain;
}

FormObject* GetFormPageObjects(FormObject* form, int16_t page)
{
    if (form == nullptr || form->kind != FormObjectKind::kFormRecord || form->form == nullptr)
        return form;
    FormRecordPart& part = *form->form;
    if (page < 0 || size_t(page) >= part.pages.size())
        return nullptr;
    FormPageChain& shared = part.pages[0];
    if (page == 0) {
        EndPageZero(part);
        return shared.first;
    }
    FormPageChain& own = part.pages[size_t(page)];
    if (shared.first == nullptr)
        return own.first;
    shared.last->next = own.first;
    return shared.first;
}
