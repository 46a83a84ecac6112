/*
 * Builds lists of link names and lets the user pick one, or asks for a new name to publish under.
 * A builder turns the document's objects or the area's link records into entries, and one shared
 * chooser shows the names and answers the entry behind the chosen row. Names leave as Pascal
 * strings cut to the link name length.
 */
#include "chart/dialogs/ChartLinkDialogs.h"

#include "chart/dialogs/ChartDialogCalls.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartObjects.h"

#include <algorithm>

namespace plotwell {

namespace {

constexpr int16_t kTitlePublish = 25;
constexpr int16_t kTitleDocumentLinks = 30;
constexpr int16_t kTitleAreaLinks = 31;

// The buffer must have room for kLinkNameMax + 1 bytes, the length byte included. No closing zero
// is written.
void CopyName(const std::string& text, unsigned char* name)
{
    name[0] = uint8_t(std::min<size_t>(text.size(), size_t(kLinkNameMax)));
    std::copy_n(text.begin(), name[0], name + 1);
}

// Walks the list depth first: a group's own link comes before those of its members. A null list
// adds nothing.
void AddDocumentLinks(Handle list, std::vector<LinkEntry>* entries)
{
    for (int16_t i = 1; list != nullptr && i <= HandleListCount(list); ++i) {
        Handle object = HandleListAt(list, i);
        if (object == nullptr)
            continue;
        ObjectFileLink link;
        if (GetObjectFileLink(object, &link) && link.name[0] != 0) {
            // The first object with a name decides the spelling and the type listed; a later
            // object whose name matches is dropped even if its type differs.
            const bool listed = std::any_of(entries->begin(), entries->end(), [&](const LinkEntry& entry) {
                unsigned char name[kLinkNameMax + 1];
                CopyName(entry.name, name);
                return SameLinkName(name, link.name);
            });
            if (!listed)
                entries->push_back({ std::string(reinterpret_cast<const char*>(link.name + 1), link.name[0]), link.type });
        }
        // Members go into the same entries, so a name met inside a group is not repeated outside
        // it.
        if (ObjectOf(object)->kind == kObjectGroup)
            AddDocumentLinks(reinterpret_cast<ChartGroupObject*>(*object)->members, entries);
    }
}

} // namespace

std::vector<LinkEntry> DocumentLinkEntries(ChartArea& area)
{
    std::vector<LinkEntry> entries;
    AddDocumentLinks(area.objects, &entries);
    return entries;
}

std::vector<LinkEntry> AreaLinkEntries(ChartArea& area)
{
    std::vector<LinkEntry> entries;
    // Nothing is merged here: two publications of the same name both appear, told apart by their
    // link ids.
    for (Handle record = area.links; record != nullptr; record = LinkOf(record)->next) {
        int32_t id = 0;
        unsigned char name[256] = {};
        GetLinkIdName(record, &id, name);
        entries.push_back({ std::string(reinterpret_cast<const char*>(name + 1), name[0]), uint32_t(id) });
    }
    return entries;
}

bool ChooseLinkDialog(ChartArea& area, int16_t titleItem, LinkListBuilder builder, LinkChoice* out)
{
    // The list is built once, before the dialog opens. Row r stands for entries[r - 1] until the
    // end, so the entries must not change meanwhile.
    const std::vector<LinkEntry> entries = builder(area);
    std::vector<std::string> names;
    for (const LinkEntry& entry : entries)
        names.push_back(entry.name);
    ChartDialog dialog;
    if (!dialog.DlgOpen("ct_HLChoose", ModuleText(kDialogTitles, titleItem)))
        return false;
    dialog.SetLines("vList", names);
    dialog.DlgSetNumber("vList", 0);
    dialog.DlgEnable("vOK", false);
    const auto chosen = [&]() {
        const int32_t row = dialog.DlgGetNumber("vList");
        return row >= 1 && row <= int32_t(entries.size()) ? row : 0;
    };
    if (!RunUntilDone(dialog, {}, {}, [&](const std::string& hit) {
            if (DlgItemIs(hit, "vList"))
                dialog.DlgEnable("vOK", chosen() != 0);
        }))
        return false;
    // The row is checked again after the confirm, and out is filled only when it names an entry.
    const int32_t row = chosen();
    if (row == 0)
        return false;
    CopyName(entries[size_t(row - 1)].name, out->name);
    out->code = entries[size_t(row - 1)].code;
    return true;
}

bool ChooseDocumentLink(ChartArea& area, LinkChoice* out)
{
    return ChooseLinkDialog(area, kTitleDocumentLinks, DocumentLinkEntries, out);
}

bool ChooseAreaLink(ChartArea& area, LinkChoice* out)
{
    return ChooseLinkDialog(area, kTitleAreaLinks, AreaLinkEntries, out);
}

bool PublishNameDialog(unsigned char* name)
{
    ChartDialog dialog;
    if (!dialog.DlgOpen("ct_HLPublish", ModuleText(kDialogTitles, kTitlePublish)))
        return false;
    dialog.DlgSetText("vName", "");
    if (!RunUntilDone(dialog, {}, {}, [](const std::string&) {}))
        return false;
    const std::string typed = dialog.DlgGetText("vName");
    // An empty name is answered like a cancel, with the caller's buffer untouched.
    if (typed.empty())
        return false;
    CopyName(typed, name);
    return true;
}

} // namespace plotwell
