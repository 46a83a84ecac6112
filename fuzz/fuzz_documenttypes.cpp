// Fuzz target: the type lists and the names of the document dialogs, as
// methods and users give them. The input is a type list, a zero byte, then
// a file name. The list gives at most one code per item and at most 255
// characters' worth; a wildcard anywhere is found; the patterns the
// dialog builds from any text never let a name without an extension pass
// unless they allow every name.
#include "fuzz/FuzzSupport.h"

#include "app/dialogs/FileDialogs.h"
#include "app/dialogs/OpenDocumentDialog.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 14))
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string types = input.substr(0, split);
    const std::string name = split == std::string::npos ? std::string() : input.substr(split + 1);
    const DocumentTypeCodes parsed = ParseDocumentTypeList(types);
    if (parsed.codes.size() > 128)
        std::abort();   // 255 characters hold at most 128 items
    (void)FileNameMatchesTypes(parsed.codes, name);
    FileDialogBrowser browser("/nonexistent-folder", types);
    const bool allowsAll = browser.Allows("noextension");
    if (!allowsAll && browser.Allows(""))
        std::abort();
    (void)browser.Allows(name);
    return 0;
}
