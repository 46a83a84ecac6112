#include "chart/commands/ChartDocumentCommands.h"

#include "chart/module/ChartArea.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartDocument.h"
#include "chart/objects/ChartPictures.h"
#include "chart/commands/ChartCommandSupport.h"
#include "chart/module/ChartMemory.h"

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
    if (!path.empty())
        return path.substr(path.find_last_of('/') + 1);
    return std::string(reinterpret_cast<const char*>(area.name + 1), area.name[0]);
}

} // namespace

std::string AreaDocumentPath(const ChartArea& area)
{
    return std::string(area.documentPath, strnlen(area.documentPath, sizeof area.documentPath));
}

void SetAreaDocumentPath(ChartArea& area, const std::string& path)
{
    const size_t length = std::min(path.size(), sizeof area.documentPath - 1);
    std::memcpy(area.documentPath, path.data(), length);
    area.documentPath[length] = 0;
}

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

bool AskToSaveChanges(ChartArea& area, bool allowCancel, bool* cancelled)
{
    constexpr int16_t kSave = 1;
    constexpr int16_t kCancel = 2;
    *cancelled = false;
    if (area.askToSave == 0 || area.documentDirty == 0)
        return true;
    const int16_t answer = AskSaveChanges(area, allowCancel);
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

int16_t CmdOpenDocument(ChartArea* area, int32_t*, void** args)
{
    const std::string path = NameOf(args, 1);
    if (path.empty())
        return kChartErrCancelled;
    TbNativeInfo info{};
    if (TbNativeGetInfo(path.c_str(), &info) != 0 || info.isFolder)
        return kTbFileNotFoundErr;
    const int16_t err = OpenChartDocumentFile(*area, path);
    if (err != 0) {
        SetAreaDocumentPath(*area, "");
        return err == kDocErrNotChartData ? kChartErrNotChartFile : err;
    }
    SetAreaDocumentPath(*area, path);
    DrawAreaPage(*area);
    return 0;
}

int16_t CmdSaveDocument(ChartArea* area, int32_t*, void** args)
{
    const std::string path = NameOf(args, 1);
    if (path.empty())
        return kChartErrCancelled;
    const std::string type = NameOf(args, 2);
    if (type.size() == 4 && type != "CTDC")
        return kChartErrNotChartFile;   // the picture export is not offered
    const int16_t err = SaveChartDocumentFile(*area, path);
    if (err == 0)
        SetAreaDocumentPath(*area, path);
    return err;
}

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
    if (out != nullptr)
        *out = picture;
    else
        ChartDisposeHandle(picture);
    return 0;
}

} // namespace plotwell
