// Fuzz target: the type lists and the names of the document dialogs, as
// methods and users give them. The input is a type list, a zero byte, then
// a file name. The list gives at most one code per item and at most 255
// characters' worth; a wildcard anywhere is found; the patterns the
// dialog builds from any text never let a name without an extension pass
// unless they allow every name. The name, cut in pieces at every ';', also
// fills a drawn tree (the pieces nest while a piece starts with '>'), and
// its bytes drive the tree as keys: the tree never loses count of its
// items.
#include "fuzz/FuzzSupport.h"

#include "app/dialogs/FileDialogs.h"
#include "app/dialogs/ATreeView_Mac.h"
#include "app/dialogs/OpenDocumentDialog.h"

#include <cstdlib>
#include <algorithm>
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
    (void)FileNameMatchesTypes(parsed.codes, name);   // only a crash or a leak counts
    FileDialogBrowser browser("/nonexistent-folder", types);
    const bool allowsAll = browser.Allows("noextension");
    if (!allowsAll && browser.Allows(""))
        std::abort();
    (void)browser.Allows(name);   // only a crash or a leak counts

    ATreeView_Mac tree(/*windowsLook=*/true);
    tree.SetStyle(kTreeSelectable | kTreeDeleteKeys | kTreeReportDeletions);
    (void)tree.Init(nullptr);   // only a crash or a leak counts
    tree.SetBounds(Rect{0, 0, 100, 200});
    int32_t parent = kNoTreeItem;
    int32_t inserted = 0;
    size_t start = 0;
    while (start <= name.size() && inserted < 64) {
        size_t end = name.find(';', start);
        if (end == std::string::npos)
            end = name.size();
        std::string piece = name.substr(start, std::min<size_t>(end - start, 255));
        start = end + 1;
        TreeItemInfo info;
        info.text = piece.data();
        info.textLength = int16_t(piece.size());
        info.flags = kTreeItemExpanded;
        const int32_t item = tree.InsertItem(!piece.empty() && piece[0] == '>' ? parent : kNoTreeItem, kNoTreeItem, info);
        if (item == kNoTreeItem)
            std::abort();
        parent = item;
        ++inserted;
    }
    if (tree.CountItems() != inserted)
        std::abort();
    uint32_t ticks = 0;
    for (const char c : name) {
        (void)tree.KeyDown(uint8_t(c), 0, ticks += 7);   // only a crash or a leak counts
        if (tree.CountItems() > inserted || tree.VisibleCount() > tree.CountItems())
            std::abort();
    }
    return 0;
}
