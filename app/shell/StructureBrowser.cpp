// The structure browser, the tool window the program opens from its
// templates for --show-tool-window 128.
#include "app/shell/StructureBrowser.h"

#include "app/dialogs/APropertyMenu.h"
#include "app/dialogs/AViewKinds.h"
#include "app/dialogs/AWindowDesc.h"
#include "app/shell/Diagnostics.h"
#include "app/shell/ProgramDialogs.h"
#include "platform/native/NativeDC.h"
#include "platform/native/NativeImageCodec.h"
#include "platform/toolbox/TbWindows.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"
#include "structure/OpenStructure.h"

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int16_t kStructureBrowser = 128;
constexpr int32_t kTreeItem = 2;
constexpr int32_t kExpandAllItem = 5;
constexpr int32_t kCloseItem = 6;
constexpr int16_t kBrowserPropertyList = 700;

void WriteLine(const std::string& text)
{
    ReportLine(text);
}

std::string FromPascal(const unsigned char* text)
{
    // The first byte holds the length and the text follows it, so no terminating zero is needed.
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Writes the window as NAME.png into the capture folder, when one is named.
void Capture(WindowPtr window, const std::string& name)
{
    const char* folder = std::getenv("KQ_DIALOG_CAPTURE");
    if (folder == nullptr || folder[0] == 0)
        return;
    const std::string path = std::string(folder) + "/" + name + ".png";
    // access answers 0 for a file that exists, so a capture already in the folder is kept and not
    // written over.
    if (access(path.c_str(), F_OK) != 0 && !WriteWindowPng(path, window))
        WriteLine("dialog capture not written: " + path);
}

// The tree fills a local 256-byte buffer, and the length it reports is held to 0 to 255 so that
// the copy stays inside it. No tree, or an item the tree does not answer for, gives an empty name.
std::string ItemName(ATreeView* tree, int32_t item)
{
    char text[256] = {};
    TreeItemInfo info;
    info.text = text;
    info.textLength = sizeof text;
    if (tree == nullptr || !tree->GetItem(item, &info))
        return {};
    return std::string(text, size_t(std::clamp<int16_t>(info.textLength, 0, 255)));
}

// What the tree tells its owner: the window reports it.
bool TreeNotice(ATreeView* tree, TreeMessage message, TreeNotification* record)
{
    switch (message) {
    case TreeMessage::kExpanding:
        WriteLine("tool window: expanded " + ItemName(tree, record->item));
        break;
    case TreeMessage::kCollapsed:
        WriteLine("tool window: collapsed " + ItemName(tree, record->item));
        break;
    // The old name comes from the tree and the new one from the record, so the line shows a change
    // only while the tree still holds the old label.
    case TreeMessage::kEditEnded:
        WriteLine("tool window: renamed " + ItemName(tree, record->item) + " to "
            + std::string(record->info.text != nullptr ? record->info.text : "",
                size_t(std::max<int16_t>(record->info.textLength, 0))));
        break;
    default:
        break;
    }
    return false;
}

// The browser's list: a Ctrl+click pops up its property menu ('STR#'
// 700), the choice reported.
class BrowserTreeList final : public ATreeListView {
public:
    BrowserTreeList() : ATreeListView(&TreeNotice, /*treeKind=*/2, kTreeSelectable | kTreeEditableLabels, false) {}

    void ContextClick(Point point) override
    {
        int16_t kind = 0;
        const int32_t value = ShowPropertyMenu(point, kBrowserPropertyList, &kind);
        // The kinds start at -1, hence the index kind + 1: -1 reads "size not read", 0 "choice"
        // and 4 "style". Kind 0 with value 0 writes no line.
        static const char* const kKinds[] = {"size not read", "choice", "font", "size", "alignment", "style"};
        if (kind >= -1 && kind <= 4 && (kind != 0 || value != 0))
            WriteLine(std::string("tool window: property ") + kKinds[kind + 1] + " " + std::to_string(value));
        // A size or a style applies to the list's names.
        int16_t font = 0;
        int16_t size = 0;
        uint8_t style = 0;
        // SetListFont takes size and style together, so a new size must carry the present style
        // along, and a new style the present size.
        GetFont(&font, &size, &style);
        if (kind == int16_t(PropertyKind::kSize))
            SetListFont(int16_t(value), style);
        else if (kind == int16_t(PropertyKind::kStyle) && (value == 1 || value == -1))
            SetListFont(size, 0);
        else if (kind == int16_t(PropertyKind::kStyle) && value != 0)
            SetListFont(size, value > 0 ? uint8_t(style | (1 << (value - 2))) : uint8_t(style & ~(1 << (-value - 2))));
        if (Owner() != nullptr)
            Owner()->DrawAll();
    }

    // Hands the list's present font, size, style and alignment to the menu, so that it can mark
    // them.
    void PreparePropertyMenu() override
    {
        if (APropertyMenuHandler* menu = PropertyMenu()) {
            int16_t font = 0;
            int16_t size = 0;
            uint8_t style = 0;
            GetFont(&font, &size, &style);
            menu->CheckFont(font);
            menu->CheckSize(size);
            menu->CheckStyle(style);
            menu->CheckAlignment(Justification());
        }
    }
};

class StructureBrowserWindow final : public AWindowDesc {
public:
    explicit StructureBrowserWindow(int16_t id) : fId(id) {}

    int16_t GetResourceID() override { return fId; }

    // Puts a BrowserTreeList in the place of the template's item and fills it: the tables become
    // top-level items, with their fields as the items under them.
    void AfterBuild(const Rect&) override
    {
        auto* list = new BrowserTreeList();
        fList = dynamic_cast<ATreeListView*>(ReplaceViewWith(kTreeItem, list));
        // fList stays null when the replacement is not a tree list, which is why the methods below
        // test it. Leaving here, before redraw is turned off, cannot leave it off.
        if (fList == nullptr || fList->Tree() == nullptr)
            return;
        ATreeView* tree = fList->Tree();
        tree->SetRedraw(false);
        const VStructure* structure = OpenStructure();
        int32_t previous = kNoTreeItem;
        // Tables and fields count from 1. Without an open structure the loop does not run and the
        // list stays empty.
        for (int16_t t = 1; structure != nullptr && t <= structure->CountTables(); ++t) {
            unsigned char name[32] = {};
            structure->TableName(t, name);
            std::string text = FromPascal(name);
            TreeItemInfo info;
            info.text = text.data();
            info.textLength = int16_t(text.size());
            // Naming the item inserted last as the one to follow keeps the structure's order: the
            // first table follows kNoTreeItem, the second follows the first.
            const int32_t table = tree->InsertItem(kNoTreeItem, previous, info);
            previous = table;
            const VTableDef* def = structure->TableDef(t);
            // Starts again for each table, so that its first field is not chained to a field of
            // the table before.
            int32_t after = kNoTreeItem;
            for (int16_t f = 1; def != nullptr && f <= def->CountFields(); ++f) {
                unsigned char field[32] = {};
                def->FieldName(f, field);
                std::string fieldText = FromPascal(field);
                TreeItemInfo fieldInfo;
                fieldInfo.text = fieldText.data();
                fieldInfo.textLength = int16_t(fieldText.size());
                after = tree->InsertItem(table, after, fieldInfo);
            }
        }
        tree->SetRedraw(true);
    }

    bool HandleMessage3(int32_t, int32_t value, VMsgHandler* sender) override
    {
        if (sender == GetItem(kCloseItem)) {
            SetResult(kToolWindowAccepted);
            return true;
        }
        if (sender == GetItem(kExpandAllItem) && fList != nullptr && fList->Tree() != nullptr) {
            fList->Tree()->Expand(kNoTreeItem, value != 0 ? TreeExpansion::kExpand : TreeExpansion::kCollapse);
            DrawAll();
            return true;
        }
        return false;
    }

    bool KeyDown(const TbEventRecord& event) override
    {
        // The base class goes first because its handling may move the selection; asked earlier,
        // ReportSelection would still see the old one.
        const bool taken = AWindowDesc::KeyDown(event);
        ReportSelection();
        return taken;
    }

    void ContentMouseDown(const TbEventRecord& event) override
    {
        AWindowDesc::ContentMouseDown(event);
        ReportSelection();
    }

private:
    // A selection is written only when it differs from the one remembered. A cleared selection is
    // remembered but not written, so picking an item, then nothing, then the same item writes two
    // lines.
    void ReportSelection()
    {
        const int32_t selected = fList != nullptr ? fList->GetSelectedItem() : kNoTreeItem;
        if (selected == fSelected)
            return;
        fSelected = selected;
        if (selected != kNoTreeItem)
            WriteLine("tool window: selected " + ItemName(fList->Tree(), selected));
    }

    int16_t fId;
    ATreeListView* fList = nullptr;
    int32_t fSelected = kNoTreeItem;
};

} // namespace

bool ShowToolWindowFromOption(int16_t id)
{
    if (id != kStructureBrowser) {
        ReportLine("no tool window " + std::to_string(int(id)));
        return false;
    }
    int16_t error = 0;
    auto* window = new StructureBrowserWindow(id);
    if (OpenToolWindow(window, "Structure", &error) == nullptr) {
        ReportLine("no tool window " + std::to_string(int(id)) + " (error " + std::to_string(int(error)) + ")");
        return false;
    }
    const std::string name = "toolwindow-" + std::to_string(id);
    Capture(window->Window(), name);
    const Rect content = TbGetWindowContentRect(window->Window());
    WriteLine("dialog shown: " + name + " at " + std::to_string(content.left) + " " + std::to_string(content.top));
    // When nobody can answer the window, it gets a cancelled result in place of a modal loop that
    // would wait for input.
    if (DialogsCanBeAnswered())
        window->EventHandler()->RunModal();
    else
        window->SetResult(kToolWindowCancelled);
    window->DrawAll();
    Capture(window->Window(), name + "-last");
    // Read before CloseToolWindow, after which the window is not touched.
    const bool accepted = window->Result() == kToolWindowAccepted;
    CloseToolWindow(window);
    WriteLine("tool window " + std::to_string(id) + (accepted ? " accepted" : " cancelled"));
    // True says that the window was shown, whether it ended accepted or cancelled.
    return true;
}
