/*
 * Opens, saves, embeds and copies the document of a chart area: as a file, as a picture in a
 * handle, and from one area to another. Outgoing objects are turned into a picture or a chart data
 * block; incoming data either replaces the area's document or adds its objects to the page under
 * new ids. File saving turns on the path stored in the area, and an empty path leads to the save
 * dialog. Object lists are shells around handles: once the page has taken the objects, only the
 * shell is disposed of, while after a failure the objects go too.
 */
#include "chart/commands/ChartDocumentCommands.h"

#include "chart/module/ChartArea.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartDocument.h"
#include "chart/objects/ChartPictures.h"
#include "chart/commands/ChartCommandSupport.h"
#include "chart/module/ChartMemory.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/module/ChartCommands.h"
#include "chart/module/ChartZoom.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"
#include "chart/objects/ChartPictureObjects.h"

#include "chart/dialogs/ChartPrinting.h"

#include "framework/core/VFileDialogFilter.h"
#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"
#include "framework/files/VFile.h"

#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace plotwell {

namespace {

// Reads a Pascal string, so a name has at most 255 characters. A missing argument and an empty
// name both give an empty string, and callers need only one test.
std::string NameOf(void** args, int index)
{
    const auto* name = args != nullptr ? static_cast<const unsigned char*>(args[index]) : nullptr;
    if (name == nullptr)
        return {};
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

constexpr uint32_t kChartDocumentType = 0x43544443;   // 'CTDC'
constexpr const char* kChartDocumentDescription = "Chart document";

// The name the save dialog proposes: the document file's name, else the
// area's.
std::string ProposedName(const ChartArea& area)
{
    const std::string path = AreaDocumentPath(area);
    // In a path without a slash the search gives npos, and npos + 1 wraps to 0, so the whole name
    // is kept; "/charts/sales" gives "sales".
    if (!path.empty())
        return path.substr(path.find_last_of('/') + 1);
    return std::string(reinterpret_cast<const char*>(area.name + 1), area.name[0]);
}

} // namespace

// The scan stops at the end of the field, so a field filled to its last byte without an ending
// zero is not overrun.
std::string AreaDocumentPath(const ChartArea& area)
{
    return std::string(area.documentPath, strnlen(area.documentPath, sizeof area.documentPath));
}

// One byte is kept for the ending zero, so a path that is too long for the field is cut.
void SetAreaDocumentPath(ChartArea& area, const std::string& path)
{
    const size_t length = std::min(path.size(), sizeof area.documentPath - 1);
    std::memcpy(area.documentPath, path.data(), length);
    area.documentPath[length] = 0;
}

// The area takes the new path only once the file has been written, so a cancelled dialog or failed
// save leaves it tied to its former file. Having no system object to show the dialog counts as
// cancelled.
int16_t SaveDocumentAs(ChartArea& area)
{
    if (gSystem == nullptr)
        return kChartErrCancelled;
    std::string path;
    {
        // The filter registers the document type for as long as it lives.
        VPutFileDialogFilter filter({ kChartDocumentType }, { kChartDocumentDescription }, FileCodeKind::kType, 0);
        const std::string proposed = ProposedName(area);
        VStr<255> name;
        name.FromChars(proposed.data(), 0, int32_t(std::min<size_t>(proposed.size(), 255)), kCharSetMacRoman);
        std::unique_ptr<VFile> chosen(gSystem->PutFileDialog(&name, &filter));
        if (chosen == nullptr)
            return kChartErrCancelled;
        path = NativePathOf(*chosen);
    }
    const int16_t err = SaveChartDocumentFile(area, path);
    if (err == 0)
        SetAreaDocumentPath(area, path);
    return err;
}

int16_t SaveAreaDocument(ChartArea& area)
{
    const std::string path = AreaDocumentPath(area);
    return path.empty() ? SaveDocumentAs(area) : SaveChartDocumentFile(area, path);
}

// True means the caller may go on: there was nothing to ask, the changes were discarded, or they
// were saved. False with *cancelled unset means that the save failed, or that its dialog was
// cancelled where cancelling is not allowed.
bool AskToSaveChanges(ChartArea& area, bool allowCancel, bool* cancelled)
{
    constexpr int16_t kSave = 1;
    constexpr int16_t kCancel = 2;
    *cancelled = false;
    if (area.askToSave == 0 || area.documentDirty == 0)
        return true;
    const int16_t answer = AskSaveChanges(area, allowCancel);
    // Without allowCancel, a cancel answer passes this test and is then treated as a discard.
    if (answer == kCancel && allowCancel) {
        *cancelled = true;
        return false;
    }
    if (answer != kSave)
        return true;   // discarded (or the question could not be asked)
    const int16_t err = SaveAreaDocument(area);
    if (err == kChartErrCancelled && allowCancel)
        *cancelled = true;
    return err == 0;
}

namespace {
// A document read whole is shown at 100 % (documents keep whether their
// zoom fits, not the zoom), fitted when its zoom fits, and drawn.
void ShowReadDocument(ChartArea& area)
{
    SetZoom(area, kFullZoom);
    FollowZoomWithTextTool(area);
    RestoreAreaView(area);
}

} // namespace

int16_t CmdOpenDocument(ChartArea* area, int32_t*, void** args)
{
    const std::string path = NameOf(args, 1);
    if (path.empty())
        return kChartErrCancelled;
    TbNativeInfo info{};
    // A folder also exists under its path, so it is turned away here with the same error as a
    // missing file.
    if (TbNativeGetInfo(path.c_str(), &info) != 0 || info.isFolder)
        return kTbFileNotFoundErr;
    // A document that cannot be read leaves the area's own, and the file
    // it came from, as they were.
    const int16_t err = OpenDocumentFile(*area, path);
    if (err != 0)
        return err == kDocErrNotChartData ? kChartErrNotChartFile : err;
    SetAreaDocumentPath(*area, path);
    ShowReadDocument(*area);
    return 0;
}

int16_t CmdSaveDocument(ChartArea* area, int32_t*, void** args)
{
    const std::string path = NameOf(args, 1);
    if (path.empty())
        return kChartErrCancelled;
    const std::string type = NameOf(args, 2);
    // Only a four-character type other than CTDC is refused; a missing type, or one of another
    // length, is ignored and the document is saved.
    if (type.size() == 4 && type != "CTDC")
        return kChartErrNotChartFile;   // the picture export is not offered
    const int16_t err = SaveChartDocumentFile(*area, path);
    if (err == 0)
        SetAreaDocumentPath(*area, path);
    return err;
}

// For -1, -2 and -3 *list is the area's own list, which the caller must not dispose of. For 0 or a
// positive id it is a new shell around the page's objects, and *made tells the caller to dispose
// of that shell but not of its entries.
int16_t ObjectsOfScope(ChartArea& area, int32_t scope, Handle* list, bool* made)
{
    *list = nullptr;
    *made = false;
    if (scope == -1 || scope == -2 || scope == -3) {
        if (area.objects == nullptr || HandleListCount(area.objects) == 0)
            return kChartErrNoObjects;
        *list = area.objects;
        return 0;
    }
    if (scope < 0)
        return kChartErrBadReference;
    std::vector<Handle> objects;
    const int16_t err = ReferencedObjects(area, scope, &objects);
    if (err != 0)
        return err;
    Handle shell = nullptr;
    const OSErr made2 = NewHandleList(int16_t(objects.size()), &shell);
    if (made2 != 0)
        return made2;
    for (size_t i = 0; i < objects.size(); ++i)
        SetHandleListAt(shell, int16_t(i + 1), objects[i]);
    *list = shell;
    *made = true;
    return 0;
}

// The scope decides what the handle carries: -3 the picture alone, -2 the picture with the
// settings and all objects, other valid scopes the picture with the objects named. The result
// pointer must address storage for a whole Handle, in spite of its int32_t type.
int16_t CmdSaveToHandle(ChartArea* area, int32_t* result, void** args)
{
    auto* out = reinterpret_cast<Handle*>(result);
    if (out != nullptr)
        *out = nullptr;
    const int32_t scope = ArgLong(args, 1);
    Handle list = nullptr;
    bool made = false;
    int16_t err = ObjectsOfScope(*area, scope, &list, &made);
    if (err != 0)
        return err;
    Handle picture = nullptr;
    err = PictureOfObjects(*area, list, &picture, /*trimToInk=*/false);
    if (err == 0 && scope != -3) {
        err = AppendChartDataBlock(*area, scope == -2, list, picture);
        if (err == 0) {
            // The old size is taken before the handle grows, because only the new tail is to be
            // zeroed. The trailer comes after the data block and so must be added last.
            const int32_t size = TbGetHandleSize(picture);
            ChartSetHandleSize(picture, size + kStoredPictureTrailer);
            err = TbMemError();
            if (err == 0)
                std::memset(*picture + size, 0, kStoredPictureTrailer);
        }
    }
    if (made)
        ChartDisposeHandle(list);   // the entries are the page's
    if (err != 0) {
        ChartDisposeHandle(picture);
        return err;
    }
    // The caller owns the picture once it is stored here; with nowhere to store it, it is disposed
    // of at once.
    if (out != nullptr)
        *out = picture;
    else
        ChartDisposeHandle(picture);
    return 0;
}

namespace {

constexpr int16_t kCopySettings = 1;
constexpr int16_t kCopyObjects = 2;
constexpr int16_t kCopyBoth = 3;
// Where the settings keep the object id counter, which an area keeps
// across a copy of another's settings.
constexpr int32_t kIdCounterAt = kAreaDocumentSettingsSize - 4;

// Members of groups have ids of their own, so the search goes into them: object 3 and group 5 with
// a member 9 give 9. An empty or null list gives 0, which makes the first new id 1.
int32_t HighestId(Handle list)
{
    int32_t highest = 0;
    for (int16_t i = 1; list != nullptr && i <= HandleListCount(list); ++i) {
        Handle object = HandleListAt(list, i);
        highest = std::max(highest, ObjectOf(object)->id);
        if (ObjectOf(object)->kind == kObjectGroup)
            highest = std::max(highest, HighestId(reinterpret_cast<ChartGroupObject*>(*object)->members));
    }
    return highest;
}

// New ids from *next on, into groups; the selection marks cleared.
void Renumber(Handle list, int32_t* next)
{
    for (int16_t i = 1; list != nullptr && i <= HandleListCount(list); ++i) {
        ChartObjectHeader& header = *ObjectOf(HandleListAt(list, i));
        // A group takes its id before its members do: counting from 10, a group of two gets 10,
        // its members 11 and 12, and the next object 13.
        header.id = (*next)++;
        header.flags = uint16_t(header.flags & ~kObjectSelected);
        if (header.kind == kObjectGroup)
            Renumber(reinterpret_cast<ChartGroupObject*>(&header)->members, next);
    }
}

// The area's view starts at the top-left corner of its page.
void ShowPageCorner(ChartArea& area)
{
    if (HasDocumentBounds(area)) {
        const DocRect bounds = GetDocumentBounds(area);
        SetDocOrigin(area, bounds.left, bounds.top);
    }
}


// The changed area shows its document again.
void ShowChangedArea(ChartArea& area)
{
    area.documentDirty = 1;
    area.saveToFieldPending = 1;
    DrawAreaPage(area);
}

} // namespace

void CopyAreaSettings(ChartArea& source, ChartArea& destination)
{
    // The destination's id counter is set aside around the copy of the whole block; with the
    // source's counter, the area could give out ids that its own objects already have.
    uint8_t counter[4];
    std::memcpy(counter, destination.documentSettings + kIdCounterAt, sizeof counter);
    std::memcpy(destination.documentSettings, source.documentSettings, kAreaDocumentSettingsSize);
    std::memcpy(destination.documentSettings + kIdCounterAt, counter, sizeof counter);
    ChartDisposeHandle(destination.printRecord);
    destination.printRecord = nullptr;
    // The duplicate replaces the handle in this local variable, so the source keeps its own print
    // record.
    Handle copy = source.printRecord;
    if (copy != nullptr && ChartDuplicateHandle(&copy) == 0)   // none kept when memory is short
        destination.printRecord = copy;
    ShowPageCorner(destination);
}

// Writes the objects into a temporary data block and reads them back for the destination, so the
// copies are built from bytes and not from the source's handles. An empty list succeeds with *out
// null, so callers must test *out as well as the error. The list returned belongs to the caller.
int16_t CopyObjectsThroughData(ChartArea& source, Handle list, ChartArea& destination, Handle* out)
{
    *out = nullptr;
    if (list == nullptr || HandleListCount(list) == 0)
        return 0;
    Handle block = ChartNewHandle(0);
    if (block == nullptr)
        return kTbMemFullErr;
    int16_t err = AppendChartDataBlock(source, /*settings=*/false, list, block);
    if (err == 0) {
        // The reader works through a raw pointer into the block while it creates objects; without
        // the lock, the block could move under it.
        ChartLockHandle(block);
        err = ReadChartDataTable(destination, reinterpret_cast<const uint8_t*>(*block), TbGetHandleSize(block), out);
        ChartUnlockHandle(block);
    }
    ChartDisposeHandle(block);
    return err;
}

// The incoming objects get ids above the highest on the page, groups included, so they cannot
// collide with those already there. The list itself stays the caller's: after success only the
// shell is to be disposed of, after an error the objects as well.
int16_t AddObjectsToPage(ChartArea& area, Handle list)
{
    if (list == nullptr)
        return 0;
    if (area.objects == nullptr) {
        const OSErr err = NewObjectList(0, &area.objects);
        if (err != 0)
            return err;
    }
    int32_t next = HighestId(area.objects) + 1;
    Renumber(list, &next);
    return AppendObjectList(area, list, area.objects);
}

namespace {

// The picture's first size bytes as a picture object at the page's
// top-left corner; 8 when they hold no picture whose sides fit an object
// (1 to 7776 points), with nothing changed.
bool PictureFits(Handle handle, int32_t size, Rect* frame)
{
    // A picture begins with a 16-bit size word, which puts the frame at offset 2. With the 8-byte
    // frame and 2 bytes more, the least size accepted is 12.
    if (size < int32_t(sizeof(int16_t) + sizeof *frame) + 2)
        return false;
    std::memcpy(frame, *handle + 2, sizeof *frame);
    const int32_t width = frame->right - frame->left;
    const int32_t height = frame->bottom - frame->top;
    return width >= 1 && height >= 1 && width * kDocUnitsPerPoint <= kDocSideMax
        && height * kDocUnitsPerPoint <= kDocSideMax;
}

// The picture's bytes are copied, so the handle given stays the caller's. Only the size of the
// frame is used, not its position.
int16_t AddPictureObject(ChartArea& area, Handle handle, int32_t size, const Rect& frame)
{
    Handle picture = ChartNewHandle(size);
    if (picture == nullptr)
        return TbMemError() != 0 ? TbMemError() : kTbMemFullErr;
    std::memcpy(*picture, *handle, size_t(size));
    const DocRect page = HasDocumentBounds(area) ? GetDocumentBounds(area) : DocRect{};
    // Document coordinates grow upward, so the bottom is the top minus the height: a frame 100
    // points high ends 100 * kDocUnitsPerPoint below the page's top.
    const DocRect bounds = { page.top, page.left, page.top - (frame.bottom - frame.top) * kDocUnitsPerPoint,
        page.left + (frame.right - frame.left) * kDocUnitsPerPoint };
    Handle object = nullptr;
    int16_t err = NewPictureObject(area, picture, bounds, &object);   // frees the picture on failure
    if (err != 0)
        return err;
    // The object is wrapped in a list of one because AddObjectsToPage takes a list. The shell goes
    // in either case; the object is disposed of only when the page did not take it.
    Handle one = nullptr;
    err = NewObjectList(1, &one);
    if (err == 0) {
        SetHandleListAt(one, 1, object);
        err = AddObjectsToPage(area, one);
        ChartDisposeHandle(one);
    }
    if (err != 0)
        DisposeObject(area, &object);
    return err;
}

} // namespace

// Unreadable data and an unusable picture are rejected before the area is touched. After that,
// data with settings replaces the document whatever reload says; data without settings is added to
// the page, which reload empties first. In both cases, data without objects leads to the picture
// itself being added at the end.
int16_t LoadDocumentFromHandle(ChartArea& area, bool reload, Handle handle)
{
    if (handle == nullptr)
        return kChartErrNoPicture;
    EmbeddedChartData data;
    const int32_t size = TbGetHandleSize(handle);
    ChartLockHandle(handle);
    int16_t err = ReadEmbeddedChartData(area, reinterpret_cast<const uint8_t*>(*handle), size, &data);
    ChartUnlockHandle(handle);
    if (err != 0)
        return err;
    // Without objects the picture itself (before its chart data, or
    // without the trailer of a stored picture) becomes a picture object.
    const bool objects = data.objects != nullptr;
    // A data block at offset 5000 means that the first 5000 bytes are the picture.
    const int32_t pictureSize = data.offset >= 0 ? data.offset : size - kStoredPictureTrailer;
    Rect frame{};
    if (!objects && !PictureFits(handle, pictureSize, &frame)) {
        ReleaseEmbeddedChartData(area, &data);
        return kChartErrNoPicture;
    }
    if (!data.settings.empty()) {
        // A whole document: it replaces the area's.
        ReleaseAreaDocument(area);
        std::memcpy(area.documentSettings, data.settings.data(), kAreaDocumentSettingsSize);
        ChartDisposeHandle(area.printRecord);
        area.printRecord = data.printRecord;
        // The print record, like the objects below, is moved into the area and its source set to
        // null, so that releasing the embedded data later does not free what the area now owns.
        data.printRecord = nullptr;
        area.objects = data.objects;
        data.objects = nullptr;
        if (area.objects == nullptr)
            err = NewObjectList(0, &area.objects);
        ShowPageCorner(area);
        ShowReadDocument(area);
    } else {
        if (reload)
            ReleaseAreaDocument(area);
        if (objects) {
            err = AddObjectsToPage(area, data.objects);
            if (err == 0)
                ChartDisposeHandle(data.objects);   // the objects are the page's now
            else
                DisposeObjectList(area, &data.objects);
            data.objects = nullptr;
        }
    }
    ReleaseEmbeddedChartData(area, &data);
    if (err == 0 && !objects)
        err = AddPictureObject(area, handle, pictureSize, frame);
    // A freshly loaded document counts as unchanged. CmdLoadFromHandle sets both flags again
    // through ShowChangedArea, so the cleared state lasts only for callers that use this function
    // directly.
    area.documentDirty = 0;
    area.saveToFieldPending = 0;
    return err;
}

int16_t CmdLoadFromHandle(ChartArea* area, int32_t*, void** args)
{
    const auto* given = args != nullptr ? static_cast<const Handle*>(args[1]) : nullptr;
    if (given == nullptr || *given == nullptr)
        return kChartErrNoPicture;
    // The area is marked changed and redrawn even when loading fails, and the error is still
    // returned afterwards.
    const int16_t err = LoadDocumentFromHandle(*area, /*reload=*/true, *given);
    ShowChangedArea(*area);
    return err;
}

// The area parameter is not used: source and destination are both looked up from the argument
// cells, where -1 stands for the default area. Both are resolved and checked before anything is
// copied.
int16_t CmdCopyArea(ChartArea*, int32_t*, void** args)
{
    const auto reference = [&](int index) -> Handle {
        const auto* cell = args != nullptr ? static_cast<const int32_t*>(args[index]) : nullptr;
        if (cell == nullptr)
            return nullptr;
        return *cell == -1 ? DefaultArea() : LiveAreaOfReference(*cell);
    };
    Handle sourceArea = reference(0);
    Handle destinationArea = reference(1);
    if (sourceArea == nullptr || destinationArea == nullptr || !IsLiveArea(sourceArea) || !IsLiveArea(destinationArea))
        return kChartErrNoArea;
    ChartArea& source = *AreaOf(sourceArea);
    ChartArea& destination = *AreaOf(destinationArea);
    const int16_t mode = ArgShort(args, 2);
    int16_t err = 0;
    if (mode == kCopySettings || mode == kCopyBoth)
        CopyAreaSettings(source, destination);
    // When both references lead to the same area, the objects are skipped, as its page would
    // otherwise receive a second set of them.
    if ((mode == kCopyObjects || mode == kCopyBoth) && &source != &destination) {
        Handle copies = nullptr;
        err = CopyObjectsThroughData(source, source.objects, destination, &copies);
        // A source without objects gives no error and no list, and the destination's page then
        // stays as it is.
        if (err == 0 && copies != nullptr) {
            err = AddObjectsToPage(destination, copies);
            if (err == 0)
                ChartDisposeHandle(copies);   // the copies are the page's now
            else
                DisposeObjectList(destination, &copies);
        }
    }
    if (mode < kCopySettings || mode > kCopyBoth)
        err = kChartErrNoArea;
    // The redraw needs the destination's window as the current port, so the port is switched for
    // it and put back afterwards. An offscreen area, or one without a window, is drawn with the
    // port left alone.
    const GrafPtr saved = TbGetPort();
    if (destination.hostWindowPort != nullptr && destination.offscreen == 0)
        TbSetPort(destination.hostWindowPort);
    ShowChangedArea(destination);
    TbSetPort(saved);
    return err;
}

} // namespace plotwell
