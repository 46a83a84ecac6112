// Fuzz target: label documents and the older label records, which users
// bring from other machines. The reader reads nothing outside the input
// and refuses with a reason; what it takes, written and read again, reads
// back and writes the same bytes again.
#include "user/LabelDocument.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    LabelDocument document;
    std::string reason;
    if (ReadLabelDocument(data, size, &document, &reason) != 0) {
        if (reason.empty())
            std::abort();
        return 0;
    }
    // An older record converts into a document that reading its file
    // settles (the editor's state words): the settled one writes the same
    // bytes each time.
    const std::vector<uint8_t> first = WriteLabelDocument(document);
    LabelDocument settled;
    if (ReadLabelDocument(first.data(), first.size(), &settled, &reason) != 0)
        std::abort();
    const std::vector<uint8_t> written = WriteLabelDocument(settled);
    LabelDocument again;
    if (ReadLabelDocument(written.data(), written.size(), &again, &reason) != 0)
        std::abort();
    if (WriteLabelDocument(again) != written)
        std::abort();
    return 0;
}
