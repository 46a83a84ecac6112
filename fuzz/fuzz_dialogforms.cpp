// Fuzz target: the dialog layouts kq_dialogforms reads (the program's own
// forms, written as text under resources/). Every fault is refused with
// "line N: reason"; layouts that parse give one form per layout, named as
// written (1 to 31 characters, each once), with ids from 15001 in order,
// whose description and font list the client's form loader reads back.
#include "fuzz/FuzzSupport.h"

#include "tools/kqstructure/StructureTextForms.h"

#include "structure/FormLoader.h"
#include "structure/FormObjects.h"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<DialogFormResource> forms;
    std::string error;
    if (ParseDialogFormsText(text, &forms, &error) != 0) {
        Require(error.rfind("line ", 0) == 0 && forms.empty());
        return 0;
    }
    std::set<std::string> names;
    for (size_t i = 0; i < forms.size(); ++i) {
        const DialogFormResource& form = forms[i];
        Require(form.id == int16_t(15001 + i));
        Require(!form.name.empty() && form.name.size() <= 31 && names.insert(form.name).second);
        FormObject* loaded = nullptr;
        Require(ReadFormDescription(form.description.data(), int32_t(form.description.size()), &loaded) == 0);
        Require(loaded != nullptr);
        DisposeFormChain(&loaded);
        if (!form.fonts.empty()) {
            std::vector<FormFontEntry> fonts;
            Require(ReadFormFontList(form.fonts.data(), int32_t(form.fonts.size()), &fonts) == 0);
        }
    }
    return 0;
}
