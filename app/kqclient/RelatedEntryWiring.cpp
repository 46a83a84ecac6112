#include "app/kqclient/RelatedEntryWiring.h"

#include "app/dialogs/ADialKQ.h"

#include "forms/runtime/EntryChecks.h"
#include "forms/runtime/InputContext.h"

#include "language/runtime/LanguageErrors.h"

#include "db/RelatedLookup.h"

#include "framework/util/StringLists.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace related_entry_wiring {

// The texts of the next dialog, preset when it opens.
std::vector<std::pair<std::string, std::string>> sNextTexts;

std::string PascalText(const unsigned char* text)
{
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
}

void SetVariable(const char* name, const unsigned char* text, void*)
{
    sNextTexts.emplace_back(name, PascalText(text));
}

// A dialog whose buttons all end it: accepted unless it was cancelled.
class LinkedRecordDialog : public ADialKQ {
public:
    using ADialKQ::ADialKQ;

protected:
    int32_t OnItemHit(const unsigned char*, bool, bool*) override { return 1; }
};

bool RunModalDialog(const char* form, int16_t, SelectRecordDialog* selectRecord, void*)
{
    std::vector<std::pair<std::string, std::string>> texts;
    texts.swap(sNextTexts);
    // The choice among several related records has no dialog of the
    // program's yet: it answers as cancelled, and no record is chosen.
    if (selectRecord != nullptr || std::strcmp(form, kCreateLinkedRecordForm) != 0)
        return false;
    LinkedRecordDialog dialog(form);
    DialogRecord* record = dialog.Record();
    if (record == nullptr)
        return false;
    for (const auto& [name, text] : texts)
        SetDialogText(record, name, text);
    return dialog.Run() != 0;
}

void Alert(int16_t list, int16_t item, void*)
{
    unsigned char text[256] = {};
    GetListString(text, list, item);
    CurrentInputFormDelegate().AttentionAlert(PascalText(text));
}

} // namespace related_entry_wiring

void RegisterRelatedEntryWiring()
{
    RelatedEntryHooks hooks = FormRelatedEntryHooks();
    hooks.setVariable = related_entry_wiring::SetVariable;
    hooks.runModalDialog = related_entry_wiring::RunModalDialog;
    hooks.alert = related_entry_wiring::Alert;
    hooks.clearLanguageError = [](void*) { LastLanguageError = 0; };
    SetRelatedEntryHooks(hooks);
}

void UnregisterRelatedEntryWiring()
{
    SetRelatedEntryHooks({});
    related_entry_wiring::sNextTexts.clear();
}
