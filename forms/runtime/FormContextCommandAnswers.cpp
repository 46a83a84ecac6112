// The form commands' delegate, over the form runtime.
#include "forms/runtime/FormContextCommandAnswers.h"

#include "forms/runtime/InputContext.h"
#include "forms/runtime/InputFormRunner.h"
#include "forms/runtime/ListFormContext.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/VFormObjectRef.h"
#include "language/commands/FormContextCommands.h"
#include "platform/toolbox/TbTime.h"

#include <algorithm>
#include <cstring>

namespace {

// Answers the language commands' questions about a form by turning an opaque handle back into the
// form context and asking it. FormOf supplies the handle, and the page, table, timer and character
// methods use it without a null check, so a caller has to stop when FormOf gives null. The methods
// that tell what an object shows share one reader of the object's pointer record. The delegate
// keeps no state of its own.
VFormContext* Context(void* form)
{
    // A cast from void* adjusts no address, so the handle must have been made from a VFormContext
    // pointer, as FormOf does, and not from a pointer to a derived class.
    return static_cast<VFormContext*>(form);
}

// What an object shows, as its pointer record gives it: a field or a
// variable; false for neither.
bool SourceOf(const VFormObject* object, FocusedSource* source)
{
    uint8_t record[kFormObjectPointerSize];
    GetFormObjectPointer(object, record);
    int16_t numbers[2] = {};
    std::memcpy(numbers, record + 2, sizeof numbers);
    // The first byte tells the layout: 0 means two 16-bit numbers from byte 2, field then table;
    // otherwise a length-prefixed name starts at that same byte.
    if (record[0] == 0) {
        // The nil pointer: the object shows nothing.
        if (numbers[0] == 0 && numbers[1] == 0)
            return false;
        source->isField = true;
        source->field = numbers[0];
        source->table = numbers[1];
        return true;
    }
    const unsigned char* name = record + 2;
    source->isField = false;
    source->variableKind = record[1];
    // An interprocess variable's pointer holds its name without the
    // prefix, as one made from its name does.
    int32_t skip = 0;
    // For a name of length 5, "<>abc", skip is 2, so length 3 is stored and "abc" copied.
    // Requiring at least 2 characters keeps the length from going negative.
    if (record[1] == 2 && name[0] >= 2 && name[1] == '<' && name[2] == '>')
        skip = 2;
    source->name[0] = uint8_t(std::min<int32_t>(name[0] - skip, 31));
    std::memcpy(source->name + 1, name + 1 + skip, source->name[0]);
    // The element number follows the 32 bytes from byte 2 that hold the name's length and up to 31
    // characters.
    std::memcpy(&source->element, record + 34, sizeof source->element);
    return true;
}

class ProgramFormContexts final : public FormContextDelegate {
public:
    void* FormOf(void* callForm) override
    {
        VFormContext* context = callForm != nullptr ? Context(callForm) : CurrentInputContext();
        // A context without a form counts as no form, so callers have one null to test.
        return context != nullptr && context->HasForm() ? context : nullptr;
    }
    int16_t FormTable(void* form) override { return Context(form)->TableNumber(); }
    int32_t CurrentPage(void* form) override { return Context(form)->CurrentPage(); }
    int32_t RequestedPage(void* form) override { return Context(form)->RequestedPage(); }
    int32_t PageCount(void* form) override { return Context(form)->PageCount(); }
    void RequestPage(void* form, int32_t page) override { Context(form)->RequestPage(page); }
    void SetTimer(void* form, int32_t ticks) override { Context(form)->SetTimer(ticks, TbTickCount()); }
    void SetFormCharacter(void* form, uint8_t character) override { Context(form)->SetFormCharacter(character); }
    uint8_t FormCharacter(void* form) override { return Context(form)->FormCharacter(); }
    bool IsListForm(void* form) override { return AsListContext(Context(form)) != nullptr; }
    int32_t ListFormRow(void* form) override
    {
        const auto* list = AsListContext(Context(form));
        return list != nullptr ? list->CurrentRow() : -1;
    }
    bool EditedText(void* form, std::string* text) override
    {
        const auto* entry = dynamic_cast<const saisierec*>(Context(form));
        // Without an open edit frame the caller's text is left untouched.
        if (entry == nullptr || entry->GetCurrentEditFrame() == nullptr)
            return false;
        *text = entry->TypedText();
        return true;
    }
    bool FocusedObject(void* form, FocusedSource* source) override
    {
        const auto* entry = dynamic_cast<const saisierec*>(Context(form));
        return SourceOf(entry != nullptr ? entry->GetCurrentObject() : nullptr, source);
    }
    bool SelfSource(void* object, FocusedSource* source) override
    {
        return SourceOf(static_cast<const VFormObject*>(object), source);
    }
    void FormObjects(void* form, bool currentPageOnly, std::vector<FormObjectEntry>* objects) override
    {
        VFormContext* context = Context(form);
        const int32_t shown = context->CurrentPage();
        for (VFormObjectIterator it(context->FormRecord()); it.Current() != nullptr; it.Next()) {
            // Page 0 objects pass whatever page is shown: with page 2 current, pages 0 and 2 are
            // kept and page 3 is skipped.
            if (currentPageOnly && it.Page() != 0 && it.Page() != shown)
                continue;
            const VFormObject* object = context->ObjectOf(it.Current());
            if (object == nullptr)
                continue;
            FormObjectEntry entry;
            const unsigned char* name = object->Name();
            if (name != nullptr)
                entry.name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
            // An object that shows nothing is still listed, with hasSource false.
            entry.hasSource = SourceOf(object, &entry.source);
            entry.page = it.Page();
            // Entries are appended; what the vector already held stays.
            objects->push_back(std::move(entry));
        }
    }
    bool Reject(void* form, int16_t table, int16_t field) override
    {
        auto* entry = dynamic_cast<saisierec*>(Context(form));
        if (entry == nullptr)
            return false;
        entry->Reject(table, field);
        // True means an entry form received the rejection; other forms answer false.
        return true;
    }
};
ProgramFormContexts sFormContexts;

} // namespace

FormContextDelegate& FormRuntimeFormContexts()
{
    return sFormContexts;
}
