// The connection dialog's form bound to its model. The model keeps the
// pages, lists, texts and the choice; this file shows them and hands the
// form's events to the model's operations, copying the model into the
// form's variables after each one.
#include "app/dialogs/ConnectionDialogForm.h"

#include "app/dialogs/ATreeView.h"
#include "app/dialogs/DialogAlerts.h"
#include "app/dialogs/DialogArrays.h"
#include "app/dialogs/DialogLayer.h"

#include "process/ShellSession.h"

#include "net/ConnectionDialog.h"

#include "language/runtime/VKQVariables.h"

#include "framework/util/ValueCell.h"

#include "platform/toolbox/TbNativeText.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbTime.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace connection_form {

// The frame of the page's list in the form, and its inside.
constexpr Rect kListBounds = {65, 15, 201, 379};
constexpr Rect kCheckBoxBounds = {292, 14, 310, 446};
// The drawn list in the Windows look, its rows selectable.
constexpr int32_t kTreeKind = 3;
constexpr uint8_t kBackspaceChar = 8;
constexpr uint8_t kUpArrowChar = 30;
constexpr uint8_t kDownArrowChar = 31;
constexpr uint8_t kUpKeyCode = 0x7E;
constexpr uint8_t kDownKeyCode = 0x7D;
constexpr uint8_t kUpVirtualKey = 38;
constexpr uint8_t kDownVirtualKey = 40;

const char* const kTabVariable = "fTab";
const char* const kCheckVariable = "chkUpdateClientResources";
const char* const kAddressVariable = "vAddress";
const char* const kNameVariable = "vBaseName";
const char* const kInfoVariable = "vInfoIP";

// The model's arrays of a page: the names, the second texts (or null) and
// the addresses.
struct PageArrays {
    const char* names = nullptr;
    const char* second = nullptr;
    const char* addresses = nullptr;
};

PageArrays ArraysOf(int16_t page)
{
    switch (page) {
    case kPageFavourites:
        return {"tFavoris", nullptr, "tFavoris3"};
    case kPageTcp:
        return {"tIPList", "tIPList2", "tIPList3"};
    case kPageIpx:
        return {"tIPXList", "tIPXList2", "tIPXList3"};
    case kPageAppleTalk:
        return {"tNBPList2", nullptr, "tNBPList3"};
    default:
        return {};
    }
}

// The model's texts are the system's (UTF-8); the form's are Mac Roman.
std::string ToMac(const std::string& native)
{
    std::vector<uint8_t> out(native.size() + 1);
    const int32_t n = TbTextNativeToMac(reinterpret_cast<const uint8_t*>(native.data()), int32_t(native.size()),
        out.data(), int32_t(out.size()));
    return std::string(reinterpret_cast<const char*>(out.data()), size_t(std::max<int32_t>(n, 0)));
}

std::string ToNative(const std::string& mac)
{
    std::vector<uint8_t> out(mac.size() * 3 + 1);
    const int32_t n = TbTextMacToNative(reinterpret_cast<const uint8_t*>(mac.data()), int32_t(mac.size()),
        out.data(), int32_t(out.size()));
    return std::string(reinterpret_cast<const char*>(out.data()), size_t(std::max<int32_t>(n, 0)));
}

// The label of the TCP/IP network: the title of its page in the dialog's
// texts (Mac Roman).
std::string NetworkLabel()
{
    constexpr int16_t kConnectionTexts = 1098;
    constexpr int16_t kTcpPageTitle = 4;
    unsigned char text[256] = {};
    TbGetIndString(text, kConnectionTexts, kTcpPageTitle);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

bool NameIs(const unsigned char* name, const char* wanted)
{
    const size_t length = std::strlen(wanted);
    return name != nullptr && name[0] == length && std::memcmp(name + 1, wanted, length) == 0;
}

bool Inside(const Rect& r, int16_t h, int16_t v)
{
    return h >= r.left && h < r.right && v >= r.top && v < r.bottom;
}

void SetNumber(DialogRecord* record, const char* name, int32_t value)
{
    if (record == nullptr || record->variables == nullptr)
        return;
    unsigned char variable[32];
    variable[0] = uint8_t(std::strlen(name));
    std::memcpy(variable + 1, name, variable[0]);
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellLongint);
    SetCellLong(&cell, kCellValueOffset, value);
    ValueCell old;
    ResetCell(&old);
    const bool had = record->variables->GetValue(variable, &old);
    // A number owns no block: a set short of memory just keeps the old value.
    if (record->variables->SetValue(variable, &cell) && had)
        ClearValue(&old);
}

int32_t GetNumber(DialogRecord* record, const char* name)
{
    if (record == nullptr || record->variables == nullptr)
        return 0;
    unsigned char variable[32];
    variable[0] = uint8_t(std::strlen(name));
    std::memcpy(variable + 1, name, variable[0]);
    ValueCell cell;
    ResetCell(&cell);
    if (!record->variables->GetValue(variable, &cell))
        return 0;
    const uint8_t type = CellType(&cell);
    const int32_t value = type == kCellLongint ? CellLong(&cell, kCellValueOffset)
        : type == kCellReal                    ? int32_t(CellReal(&cell, kCellValueOffset))
                                               : 0;
    return value;
}

class ConnectionForm final : public DialogEventHandler {
public:
    ConnectionForm(DBOpenDialogClient& dialog, const ConnectionPageDrawn& pageDrawn)
        : fDialog(dialog), fPageDrawn(pageDrawn)
    {
    }
    ~ConnectionForm() override { fTree.reset(); }

    bool Run()
    {
        DialogRecord* preset = NewDialogVariables(true);
        if (preset == nullptr)
            return false;
        fRecord = preset;
        preset->handler = this;
        CopyToForm();
        DialogRecord* record = OpenDialog(kConnectionForm, kDialogModal, preset);
        if (record == nullptr) {
            fRecord = nullptr;
            CloseDialog(preset);
            return false;
        }
        fRecord = record;
        bool accepted = false;
        for (;;) {
            unsigned char name[32] = {};
            bool cancelled = false;
            const bool finished = RunDialogFor(record, fDialog.TimerTicks(), name, &cancelled);
            // The session ending (a termination signal, the frame closed)
            // ends the dialog as a cancel.
            if (cancelled || DialogProcessStopping() || QuitRequested || EndMainProcessRequested)
                break;
            if (!finished && name[0] == 0) {
                CopyEntriesFromForm();
                const std::string before = Shown();
                fDialog.OnTimer();
                // The timer mostly finds nothing new: the form stays as drawn.
                if (Shown() != before)
                    Refresh();
                continue;
            }
            CopyEntriesFromForm();
            if (NameIs(name, kTabVariable)) {
                fDialog.SelectTab(DialogArraySelection(record, kTabVariable));
                fDialog.DoObjectAction(kTabVariable);
            } else if (NameIs(name, kCheckVariable)) {
                fDialog.SetCheckBox(GetNumber(record, kCheckVariable) != 0);
                fDialog.DoObjectAction("chkUpdateClientResources");
            } else if (NameIs(name, "bQuit")) {
                fDialog.DoObjectAction("bQuit");
                break;
            } else if (finished) {
                // Return, Enter, the default button or a double click: the
                // model accepts only while it has a choice.
                fDialog.DoObjectAction(std::string());
                fDialog.DoObjectAction("bOK");
            } else {
                fDialog.DoObjectAction(std::string(reinterpret_cast<const char*>(name + 1), name[0]));
            }
            if (fDialog.IsAccepted()) {
                accepted = true;
                break;
            }
            Refresh();
        }
        fTree.reset();
        fRecord = nullptr;
        CloseDialog(record);
        return accepted;
    }

    bool DialogKey(DialogRecord* record, uint8_t character, uint8_t keyCode, uint16_t) override
    {
        const bool up = character == kUpArrowChar || (character == 0 && (keyCode == kUpKeyCode || keyCode == kUpVirtualKey));
        const bool down =
            character == kDownArrowChar || (character == 0 && (keyCode == kDownKeyCode || keyCode == kDownVirtualKey));
        if (up || down) {
            EndDialogPass(record, up ? "bUp" : "bDown", /*finish=*/false, /*cancel=*/false);
            return true;
        }
        // Typing in the address or the name shows the address page, which
        // starts from the current choice.
        if ((character >= 0x20 && character != 0x7F) || character == kBackspaceChar) {
            const std::string entry = DialogEntryVariable(record);
            if ((entry == kAddressVariable || entry == kNameVariable) && fDialog.CurrentPage() != kPageAddress)
                ShowAddressPage();
        }
        return false;
    }

    bool DialogClick(DialogRecord* record, int16_t h, int16_t v, uint16_t modifiers) override
    {
        if (Inside(kCheckBoxBounds, h, v)) {
            SetNumber(record, kCheckVariable, GetNumber(record, kCheckVariable) != 0 ? 0 : 1);
            EndDialogPass(record, kCheckVariable, /*finish=*/false, /*cancel=*/false);
            RedrawDialog(record);
            return true;
        }
        if (fTree == nullptr || !Inside(kListBounds, h, v))
            return false;
        bool dragStarted = false;
        const bool twice = fTree->Click(Point{v, h}, modifiers, TbTickCount(), &dragStarted);
        const PageArrays arrays = ArraysOf(fDialog.CurrentPage());
        if (arrays.names != nullptr) {
            fDialog.SelectLine(arrays.names, SelectedRow() + 1);
            if (twice && SelectedRow() >= 0) {
                fDialog.OnDoubleClick(arrays.names);
                if (fDialog.IsAccepted()) {
                    EndDialogPass(record, "bOK", /*finish=*/true, /*cancel=*/false);
                    return true;
                }
            }
            EndDialogPass(record, arrays.names, /*finish=*/false, /*cancel=*/false);
        }
        RedrawDialog(record);
        return true;
    }

    void DialogDrawn(DialogRecord* record) override
    {
        if (fTree == nullptr && record->window != nullptr) {
            fTree = NewTreeViewOfKind(kTreeKind, kTreeSelectable | kTreeNoButtons, 0, nullptr,
                kListBounds, record->window);
            Populate();
        }
        if (fTree != nullptr)
            fTree->Draw();
        // Each page's first drawing is told once the list is on it.
        const int16_t page = fDialog.CurrentPage();
        if (record->window != nullptr && fPageDrawn && fDrawnPages.insert(page).second) {
            const std::vector<std::string>& tabs = fDialog.Tabs();
            const int32_t tab = fDialog.SelectedTab();
            fPageDrawn(tab >= 1 && tab <= int32_t(tabs.size()) ? tabs[size_t(tab) - 1] : std::to_string(page),
                record->window);
        }
    }

private:
    // The model's state into the form's variables (and the list).
    void CopyToForm()
    {
        std::vector<std::string> tabs;
        for (const std::string& title : fDialog.Tabs())
            tabs.push_back(ToMac(title));
        FillDialogArray(fRecord, kTabVariable, tabs);
        SetDialogArraySelection(fRecord, kTabVariable, int16_t(fDialog.SelectedTab()));
        SetNumber(fRecord, kCheckVariable, fDialog.CheckBox() ? 1 : 0);
        // The network is named in the program's words (the TCP/IP page's
        // title), not by its component's internal name.
        SetDialogText(fRecord, kInfoVariable, fDialog.Text(kInfoVariable).empty() ? std::string() : NetworkLabel());
        int16_t kind = 0;
        std::string name;
        std::string address;
        (void)fDialog.GetChoice(&kind, &name, &address);   // no choice shows empty texts
        if (fDialog.CurrentPage() == kPageAddress) {
            name = fDialog.Text(kNameVariable);
            address = fDialog.Text(kAddressVariable);
        }
        SetDialogText(fRecord, kAddressVariable, ToMac(address));
        SetDialogText(fRecord, kNameVariable, ToMac(name));
    }

    // On the address page the texts typed are the model's.
    void CopyEntriesFromForm()
    {
        if (fDialog.CurrentPage() != kPageAddress)
            return;
        fDialog.SetText(kAddressVariable, ToNative(GetDialogText(fRecord, kAddressVariable)));
        fDialog.SetText(kNameVariable, ToNative(GetDialogText(fRecord, kNameVariable)));
    }

    // The address page's tab is the last one (its page needs no network).
    void ShowAddressPage()
    {
        fDialog.SelectTab(int32_t(fDialog.Tabs().size()));
        fDialog.DoObjectAction(kTabVariable);
        // The entries keep what the choice was; the key then goes into them.
        CopyToForm();
        Populate();
        RedrawDialog(fRecord);
    }

    // What the form shows of the model: the page, its list and selection,
    // the choice and the check box.
    std::string Shown() const
    {
        std::string shown = std::to_string(fDialog.CurrentPage()) + '\n' + std::to_string(fDialog.SelectedTab()) + '\n'
            + (fDialog.CheckBox() ? "1\n" : "0\n");
        const PageArrays arrays = ArraysOf(fDialog.CurrentPage());
        if (arrays.names != nullptr) {
            shown += std::to_string(fDialog.SelectedLine(arrays.names)) + '\n';
            for (const std::string& line : fDialog.Lines(arrays.names))
                shown += line + '\n';
            for (const std::string& line : fDialog.Lines(arrays.addresses))
                shown += line + '\n';
        }
        int16_t kind = 0;
        std::string name;
        std::string address;
        (void)fDialog.GetChoice(&kind, &name, &address);   // no choice gives empty texts
        return shown + std::to_string(kind) + '\n' + name + '\n' + address;
    }

    void Refresh()
    {
        CopyEntriesFromForm();
        CopyToForm();
        Populate();
        RedrawDialog(fRecord);
    }

    // The list of the page shown, anew when its lines or its selection
    // changed.
    void Populate()
    {
        if (fTree == nullptr)
            return;
        const int16_t page = fDialog.CurrentPage();
        const PageArrays arrays = ArraysOf(page);
        std::vector<std::string> rows;
        int32_t selected = 0;
        if (arrays.names != nullptr) {
            const std::vector<std::string>& names = fDialog.Lines(arrays.names);
            const std::vector<std::string>& addresses = fDialog.Lines(arrays.addresses);
            for (size_t i = 0; i < names.size(); ++i)
                rows.push_back(names[i] + '\t' + (i < addresses.size() ? addresses[i] : std::string()));
            selected = fDialog.SelectedLine(arrays.names);
        }
        if (page == fShownPage && rows == fShownRows && selected == fShownSelected)
            return;
        fShownPage = page;
        fShownRows = rows;
        fShownSelected = selected;
        fTree->SetRedraw(false);
        fTree->DeleteItem(kNoTreeItem);
        int32_t after = kNoTreeItem;
        for (size_t i = 0; i < rows.size(); ++i) {
            // The drawn list has one column: the name, then the address.
            const size_t tab = rows[i].find('\t');
            std::string text = ToMac(rows[i].substr(0, tab) + "  -  " + rows[i].substr(tab + 1));
            TreeItemInfo info;
            info.text = text.data();
            info.textLength = int16_t(std::min<size_t>(text.size(), 255));
            info.data = int32_t(i);
            after = fTree->InsertItem(kNoTreeItem, after, info);
        }
        // The list selects by its keys: the first Down selects the first row.
        for (int32_t i = 0; i < selected && i < int32_t(rows.size()); ++i)
            (void)fTree->KeyDown(kDownArrowChar, 0, 0);   // within the rows, always taken
        fTree->SetRedraw(true);
    }

    int32_t SelectedRow() const
    {
        if (fTree == nullptr)
            return -1;
        const int32_t item = fTree->GetNextItem(kNoTreeItem, TreeRelation::kNextSelected);
        TreeItemInfo info;
        if (item == kNoTreeItem || !fTree->GetItem(item, &info))
            return -1;
        return info.data;
    }

    DBOpenDialogClient& fDialog;
    const ConnectionPageDrawn& fPageDrawn;
    DialogRecord* fRecord = nullptr;
    std::unique_ptr<ATreeView> fTree;
    int16_t fShownPage = -1;
    std::vector<std::string> fShownRows;
    int32_t fShownSelected = -1;
    std::set<int16_t> fDrawnPages;
};

} // namespace connection_form

bool RunConnectionDialogForm(DBOpenDialogClient& dialog, const ConnectionPageDrawn& pageDrawn)
{
    connection_form::ConnectionForm form(dialog, pageDrawn);
    return form.Run();
}
