/*
 * Carries out the commands that tie picture and text files to the objects of a chart area. A link
 * name comes from the argument or, when that is empty, from a dialog, and the checks that can
 * refuse a call run before the link records are touched. The area's link records and the announced
 * file names are changed in step: publishing and adding change the record first and announce the
 * name only once that succeeded, unlinking removes the publication before releasing the name, and
 * opening announces the file before importing it.
 */
#include "chart/objects/ChartFileLinkCommands.h"

#include "chart/commands/ChartCommandSupport.h"
#include "chart/commands/ChartCreationCommands.h"
#include "chart/commands/ChartDocumentCommands.h"
#include "chart/dialogs/ChartLinkDialogs.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartMemory.h"
#include "chart/module/ChartUtilities.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartImports.h"
#include "chart/objects/ChartLinks.h"
#include "chart/objects/ChartObjects.h"

#include "platform/toolbox/TbFiles.h"

#include <algorithm>
#include <string>
#include <vector>

namespace plotwell {

namespace {

// The name argument cut to 31 characters; false when it is empty.
bool LinkName(void** args, int index, unsigned char* name)
{
    const unsigned char* given = ArgString(args, index);
    // Emptied first, so that a missing argument and an empty one give the same answer.
    name[0] = 0;
    if (given != nullptr)
        CopyPString(given, name, kLinkNameMax);
    return name[0] != 0;
}

// The name argument, or when it is empty the link the user chooses in
// the chooser; false when none was chosen.
bool ChosenLinkName(ChartArea& area, void** args, int index, bool documentLinks, unsigned char* name)
{
    if (LinkName(args, index, name))
        return true;
    LinkChoice choice;
    // documentLinks picks which chooser is shown, the one for the document's links or the one for
    // this area's.
    if (!(documentLinks ? ChooseDocumentLink(area, &choice) : ChooseAreaLink(area, &choice)))
        return false;
    CopyPString(choice.name, name, kLinkNameMax);
    return name[0] != 0;
}

// True when the object itself, or an object at any depth inside a group, is linked to the file of
// that name. The group is searched by recursion, with empty member slots passed over.
bool TakesFromLink(Handle object, const unsigned char* name)
{
    ObjectFileLink link;
    if (GetObjectFileLink(object, &link) && SameLinkName(link.name, name))
        return true;
    if (ObjectOf(object)->kind != kObjectGroup)
        return false;
    Handle members = reinterpret_cast<ChartGroupObject*>(*object)->members;
    for (int16_t i = 1; members != nullptr && i <= HandleListCount(members); ++i)
        if (HandleListAt(members, i) != nullptr && TakesFromLink(HandleListAt(members, i), name))
            return true;
    return false;
}

} // namespace

// The references are resolved before the name is asked for, so a bad reference fails without
// showing a dialog. The name must be free in three places: among the announced picture names, on
// disk, and in the area's own link records.
int16_t CmdLinkPictureFile(ChartArea* area, int32_t*, void** args)
{
    std::vector<Handle> objects;
    int16_t err = ReferencedObjects(*area, ArgLong(args, 1), &objects);
    if (err != 0)
        return err;
    unsigned char name[kLinkNameMax + 1];
    if (!LinkName(args, 2, name) && !PublishNameDialog(name))
        return kChartErrCancelled;
    const std::string path = LinkedFilePath(name);
    if (path.empty())
        return kChartErrNoSuchLink;
    // A file of the name, of any type, is never replaced by the picture.
    TbNativeInfo info{};
    if (LinkedNameInUse(name, kLinkTypePicture) || TbNativeGetInfo(path.c_str(), &info) == 0
        || FindLinkRecord(*area, int32_t(kLinkTypePicture), name) != nullptr)
        return kChartErrNameInUse;
    err = PublishSelection(*area, name, objects);
    if (err == 0)
        err = AnnounceLinkedFile(name, kLinkTypePicture);
    return err;
}

int16_t CmdUnlinkFile(ChartArea* area, int32_t*, void** args)
{
    unsigned char name[kLinkNameMax + 1];
    if (!ChosenLinkName(*area, args, 1, false, name))
        return kChartErrCancelled;
    const int16_t err = RemovePublication(*area, name);
    // The name is released only after the publication is gone; a failed removal leaves it
    // announced.
    return err != 0 ? err : ReleaseLinkedFile(name);
}

int16_t CmdOpenLinkedFile(ChartArea* area, int32_t* result, void** args)
{
    // Both outputs start as "no object", so every early return below leaves them that way.
    PutLong(args, 2, kChartNoObject);
    if (result != nullptr)
        *result = kChartNoObject;
    unsigned char name[kLinkNameMax + 1];
    std::string path;
    if (LinkName(args, 1, name)) {
        // A typed name must already be announced as a picture or a text file; a file picked in the
        // dialog need not be.
        if (!LinkedNameInUse(name, kLinkTypePicture) && !LinkedNameInUse(name, kLinkTypeText))
            return kChartErrNoSuchLink;
        path = LinkedFilePath(name);
    } else {
        if (!ChooseImportFile(&path))
            return kChartErrCancelled;
        // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
        // taken as the name.
        const std::string file = path.substr(path.find_last_of('/') + 1);
        name[0] = uint8_t(std::min<size_t>(file.size(), size_t(kLinkNameMax)));
        std::copy_n(file.begin(), name[0], name + 1);
    }
    int16_t err = AnnounceLinkedFile(name, LinkedFileType(path));
    int32_t id = kChartNoObject;
    if (err == 0)
        err = ImportFile(*area, path, name, &id);
    if (err != 0)
        return err;
    PutLong(args, 2, id);
    if (result != nullptr)
        *result = id;
    return 0;
}

int16_t CmdSelectLinkedObjects(ChartArea* area, int32_t*, void** args)
{
    unsigned char name[kLinkNameMax + 1];
    if (!ChosenLinkName(*area, args, 1, true, name))
        return kChartErrCancelled;
    // The page is drawn again only when the selection call answers true; the command returns 0
    // either way.
    if (SelectObjectsByName(*area, name, area->objects))
        DrawAreaPage(*area);
    return 0;
}

int16_t CmdAddToFileLink(ChartArea* area, int32_t*, void** args)
{
    unsigned char name[kLinkNameMax + 1];
    std::vector<Handle> objects;
    int16_t err = ReferencedObjects(*area, ArgLong(args, 1), &objects);
    if (err != 0)
        return err;
    if (!ChosenLinkName(*area, args, 2, false, name))
        return kChartErrCancelled;
    Handle record = FindLinkRecord(*area, int32_t(kLinkTypePicture), name);
    if (record == nullptr)
        return kChartErrNoSuchLink;
    // An object that shows the linked file, directly or within a group, may not become part of the
    // picture written to that file, as the link would then feed itself.
    for (Handle object : objects)
        if (TakesFromLink(object, name))
            return kChartErrLinkInUse;
    const std::vector<int32_t> old = LinkMembers(record);
    std::vector<int32_t> members;
    // The member list is rebuilt by walking the area's objects, which keeps it in their order,
    // without duplicates, and drops ids that are gone. With old members 7 and 3, a new object 5
    // and an area holding 3 and 5, the result is 3, 5.
    for (int16_t i = 1; area->objects != nullptr && i <= HandleListCount(area->objects); ++i) {
        Handle object = HandleListAt(area->objects, i);
        if (object == nullptr)
            continue;
        const int32_t id = ObjectOf(object)->id;
        if (std::find(old.begin(), old.end(), id) != old.end()
            || std::find(objects.begin(), objects.end(), object) != objects.end())
            members.push_back(id);
    }
    if (members.size() > size_t(kHandleListMax))
        return kChartErrTooManyObjects;
    err = SetLinkMembers(record, members);
    if (err != 0)
        return err;
    // The record and the area are marked only after the new members are stored, so a refused call
    // leaves the marks alone.
    LinkOf(record)->changed = 1;
    area->linksStale = 1;
    area->documentDirty = 1;
    area->saveToFieldPending = 1;
    return AnnounceLinkedFile(name, kLinkTypePicture);
}

} // namespace plotwell
