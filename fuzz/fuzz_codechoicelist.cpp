// Fuzz target: the choice lists of character codes behind the dialogs'
// pop-ups ('dLST' resources). Whatever the bytes, the reader keeps within
// them; a list it takes, laid out again, reads back the same.
#include "fuzz/FuzzSupport.h"

#include "app/dialogs/DialogCodeChoices.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    std::vector<CodeChoice> entries;
    if (!ParseCodeChoiceList(data, size, &entries)) {
        if (!entries.empty())
            std::abort();
        return 0;
    }
    std::vector<uint8_t> again{uint8_t(entries.size())};
    for (const CodeChoice& entry : entries) {
        again.push_back(uint8_t(entry.name.size()));
        again.insert(again.end(), entry.name.begin(), entry.name.end());
        again.insert(again.end(), entry.codes.begin(), entry.codes.end());
    }
    std::vector<CodeChoice> reread;
    if (!ParseCodeChoiceList(again.data(), again.size(), &reread) || reread.size() != entries.size())
        std::abort();
    for (size_t n = 0; n < entries.size(); ++n)
        if (reread[n].name != entries[n].name || reread[n].codes != entries[n].codes)
            std::abort();
    if (!entries.empty() && CodeChoiceIndexOf(entries, entries.back().codes.data()) < 1)
        std::abort();
    return 0;
}
