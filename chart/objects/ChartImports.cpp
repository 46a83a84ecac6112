/*
 * Turns outside files into chart objects and chart objects into outside files. An import goes from
 * the file's type to a reader, then to the call that creates the object, and ends by tying that
 * object to its file, marking the area dirty and redrawing it. Selection by link name walks a list
 * and the groups in it. Publishing writes the picture file first and registers the link record
 * after it, while removal drops the record first and the file last. Picture files, link records
 * and the module folder are handled through ChartLinks.
 */
#include "chart/objects/ChartImports.h"

#include "chart/charts/ChartRecord.h"
#include "chart/commands/ChartCreationCommands.h"
#include "chart/commands/ChartDrawingCommands.h"
#include "chart/commands/ChartFieldCommands.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartLinks.h"
#include "chart/objects/ChartObjects.h"
#include "chart/objects/ChartTextTable.h"

#include "framework/core/VFileDialogFilter.h"
#include "framework/core/VSystem.h"
#include "framework/files/VFile.h"

#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace plotwell {

namespace {

// What the language's pictures carry after their data.
constexpr int32_t kLanguagePictureTrailer = 6;
// The last action of an insertion.
constexpr uint16_t kActionInsertion = 5;

void LinkObject(ChartArea& area, int32_t id, uint32_t type, const std::string& path, const unsigned char* name)
{
    Handle object = FindObjectById(area, id);
    TbNativeInfo info{};
    // An import without a name, or whose file can no longer be queried, simply gets no link; the
    // caller is not told, because the object itself is already in place.
    if (object == nullptr || name == nullptr || name[0] == 0 || TbNativeGetInfo(path.c_str(), &info) != 0)
        return;
    ObjectFileLink link;
    link.modified = info.modificationSeconds;
    link.type = type;
    // The length is cut to 31 before the copy, so a name of 40 characters keeps its first 31 and
    // cannot run past link.name.
    link.name[0] = std::min<uint8_t>(name[0], uint8_t(kLinkNameMax));
    std::memcpy(link.name + 1, name + 1, link.name[0]);
    (void)SetObjectFileLink(object, link);   // without its record the object stays, unlinked
}

bool IsLinkMember(const ChartArea& area, const unsigned char* name, int32_t id)
{
    Handle record = FindLinkRecord(area, int32_t(kLinkTypePicture), name);
    if (record == nullptr)
        return false;
    const std::vector<int32_t> members = LinkMembers(record);
    return std::find(members.begin(), members.end(), id) != members.end();
}

// Marks matching objects in the whole list without stopping at the first, since several objects
// may carry the same link name. A group is searched only when it does not match itself.
bool SelectInList(ChartArea& area, const unsigned char* name, Handle list, bool topLevel)
{
    bool found = false;
    // Handle lists count from 1.
    for (int16_t i = 1; list != nullptr && i <= HandleListCount(list); ++i) {
        Handle object = HandleListAt(list, i);
        if (object == nullptr)
            continue;
        ObjectFileLink link;
        // An object's own file link counts at every depth, but membership in a document link is
        // tested only on the top list, because those records hold ids of the page's objects.
        const bool named = (GetObjectFileLink(object, &link) && SameLinkName(link.name, name))
            || (topLevel && IsLinkMember(area, name, ObjectOf(object)->id));
        if (named) {
            ObjectOf(object)->flags = uint16_t(ObjectOf(object)->flags | kObjectSelected | kObjectChanged);
            found = true;
        } else if (ObjectOf(object)->kind == kObjectGroup
            && SelectInList(area, name, reinterpret_cast<ChartGroupObject*>(*object)->members, false)) {
            // The group is not selected when only a member matched; its bounds are computed anew
            // and it is flagged as changed.
            RecomputeBounds(area, object);
            ObjectOf(object)->flags = uint16_t(ObjectOf(object)->flags | kObjectChanged);
            found = true;
        }
    }
    return found;
}

} // namespace

bool ChooseImportFile(std::string* path)
{
    if (gSystem == nullptr)
        return false;
    VGetFileDialogFilter filter({ kLinkTypePicture, kLinkTypeText }, { "Picture", "Text" }, FileCodeKind::kType);
    std::unique_ptr<VFile> chosen(gSystem->GetFileDialog(&filter, nullptr));
    if (chosen == nullptr)
        return false;
    *path = NativePathOf(*chosen);
    const size_t slash = path->find_last_of('/');
    // The chosen folder becomes the one in which link names are resolved: "/data/a.pict" gives
    // "/data". For "/a.pict" the part before the slash is empty, so the root is named explicitly.
    if (slash != std::string::npos)
        SetModuleFolder(slash == 0 ? "/" : path->substr(0, slash));
    return true;
}

int16_t ImportPicture(ChartArea& area, Handle picture, int32_t* id)
{
    *id = kChartNoObject;
    // Anything shorter than the 10 bytes of size word and frame is refused, since the frame is
    // read from bytes 2 to 9 below.
    const int32_t size = TbGetHandleSize(picture);
    if (size < kPictureHeader)
        return kChartErrNotLinkable;
    // The language's form of a picture: the data and its trailer.
    Handle given = ChartNewHandle(size + kLanguagePictureTrailer);
    if (given == nullptr)
        return TbMemError() != 0 ? TbMemError() : kTbMemFullErr;
    // Clearing the whole block first leaves the six trailer bytes zero: a picture of 100 bytes
    // becomes a block of 106.
    std::memset(*given, 0, size_t(size + kLanguagePictureTrailer));
    std::memcpy(*given, *picture, size_t(size));
    Rect frame = {};
    std::memcpy(&frame, *given + 2, sizeof frame);
    // An empty or reversed frame becomes 0, 0, 72, 72 and is written back into the copy, so the
    // command sees a usable size while the caller's picture stays as it was.
    if (frame.bottom <= frame.top || frame.right <= frame.left) {
        frame = { 0, 0, int16_t(kUnframedPictureSide), int16_t(kUnframedPictureSide) };
        std::memcpy(*given + 2, &frame, sizeof frame);
    }
    double left = 0;
    double top = 0;
    void* args[] = { nullptr, &given, &left, &top };
    int32_t result = kChartNoObject;
    const int16_t err = CmdNewPictureObject(&area, &result, args);
    // The copy is released whether or not the command succeeded; the id reaches the caller only on
    // success.
    ChartDisposeHandle(given);
    if (err == 0)
        *id = result;
    return err;
}

int16_t ImportTabText(ChartArea& area, const std::vector<uint8_t>& text, int32_t* id)
{
    *id = kChartNoObject;
    Handle series = nullptr;
    Handle categories = nullptr;
    Handle names = nullptr;
    const int16_t err = ReadTextTableAsSeries(text.data(), int32_t(text.size()), &series, &categories, &names);
    if (err != 0)
        return err;
    // An area with no positive default type gets a column chart.
    const uint8_t type = area.defaultChartType > 0 ? uint8_t(area.defaultChartType) : kChartColumn;
    return InsertChart(area, type, kPlacementLaidOut, false, false, ChartSource(), categories, names, series, id);
}

int16_t ImportFile(ChartArea& area, const std::string& path, const unsigned char* name, int32_t* id)
{
    *id = kChartNoObject;
    const uint32_t type = LinkedFileType(path);
    // Both readers report through err, so a failure of any kind meets the same exit below, with
    // *id reset and the area's state untouched by this function.
    int16_t err = 0;
    if (type == kLinkTypePicture) {
        Handle picture = nullptr;
        err = OpenPictFile(path, &picture);
        if (err == 0) {
            err = ImportPicture(area, picture, id);
            ChartDisposeHandle(picture);
        }
    } else if (type == kLinkTypeText) {
        std::vector<uint8_t> text;
        const int32_t osError = TbNativeReadWholeFile(path.c_str(), kMostTextFileBytes, &text);
        if (osError == EFBIG)
            err = kChartErrTextTable;
        else if (osError != 0)
            err = TbNativeIsNotFound(osError) ? kTbFileNotFoundErr : kTbIOErr;
        else
            err = ImportTabText(area, text, id);
    } else {
        err = kChartErrNotLinkable;
    }
    if (err != 0) {
        *id = kChartNoObject;
        return err;
    }
    // Linking comes before the redraw and cannot fail the import: the object has to exist for its
    // id to be found.
    LinkObject(area, *id, type, path, name);
    area.lastAction = kActionInsertion;
    area.documentDirty = 1;
    area.saveToFieldPending = 1;
    DrawAreaPage(area);
    return 0;
}

bool SelectObjectsByName(ChartArea& area, const unsigned char* name, Handle list)
{
    // Comparing with area.objects tells the page's own list from a group's or any other list, and
    // so decides whether document links are consulted.
    const bool found = SelectInList(area, name, list, list == area.objects);
    if (found)
        area.selectionChanged = 1;
    return found;
}

int16_t PublishSelection(ChartArea& area, const unsigned char* name, const std::vector<Handle>& objects)
{
    // The name is checked before anything is written, so an unusable one leaves neither file nor
    // record.
    const std::string path = LinkedFilePath(name);
    if (path.empty())
        return kChartErrNoSuchLink;
    std::vector<int32_t> ids;
    for (Handle object : objects)
        ids.push_back(ObjectOf(object)->id);
    // The file precedes the record; if making the record fails, the file is deleted again and the
    // area has not been touched.
    int16_t err = SavePictureFile(area, path, objects);
    if (err != 0)
        return err;
    Handle record = nullptr;
    err = NewNamedLinkRecord(int32_t(kLinkTypePicture), name, ids, &record);
    if (err != 0) {
        (void)TbNativeDelete(path.c_str());   // nothing of the failed publication stays
        return err;
    }
    AppendLinkRecord(area, record);
    area.linksStale = 1;
    area.documentDirty = 1;
    area.saveToFieldPending = 1;
    return 0;
}

int16_t RemovePublication(ChartArea& area, const unsigned char* name)
{
    Handle record = FindLinkRecord(area, int32_t(kLinkTypePicture), name);
    if (record == nullptr)
        return kChartErrNoSuchLink;
    // This frees the record with the name stored in it. The name argument is used again below for
    // the path, so it must not point into the record itself.
    RemoveLinkRecord(area, record);
    area.linksStale = 1;
    area.documentDirty = 1;
    area.saveToFieldPending = 1;
    const std::string path = LinkedFilePath(name);
    if (!path.empty())
        (void)TbNativeDelete(path.c_str());   // a file already gone is no error
    return 0;
}

} // namespace plotwell
