#include "chart/module/ChartBoundField.h"

#include "chart/commands/ChartAreaOptions.h"
#include "chart/commands/ChartDocumentCommands.h"
#include "chart/commands/ChartFieldCommands.h"
#include "chart/dialogs/ChartAutoSaveChoice.h"
#include "chart/host/ChartHostCalls.h"
#include "chart/host/ChartHostPictures.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartDocument.h"
#include "chart/objects/ChartObjects.h"
#include "chart/objects/ChartTextObjects.h"

#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbScript.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace plotwell {

namespace {

constexpr int16_t kFieldTypePicture = 3;
constexpr int16_t kFieldTypeBlob = 30;
// The longest area name looked up (the "_" follows it).
constexpr uint8_t kLongestBoundName = 254;
// SaveToFieldWorker's scope for the document's own objects with its
// settings, and its modes.
constexpr int32_t kDocumentWithSettings = -2;
constexpr int16_t kModePicture = 1;
constexpr int16_t kModeData = 2;
constexpr int16_t kModeBoth = 3;

bool SameName(const unsigned char* a, const unsigned char* b)
{
    if (a[0] != b[0])
        return false;
    for (int i = 1; i <= a[0]; ++i)
        if (std::tolower(a[i]) != std::tolower(b[i]))
            return false;
    return true;
}

bool IsBound(const ChartArea& area)
{
    return area.tableNumber > 0 && area.fieldNumber > 0;
}

int16_t ModeOfFormat(uint8_t format)
{
    switch (format) {
    case kBoundFieldPictureOnly: return kModePicture;
    case kBoundFieldDataOnly: return kModeData;
    default: return kModeBoth;
    }
}

// The extension a name not found is tried again without.
constexpr size_t kExtensionLength = 4;

std::string TextOf(const unsigned char* pascal)
{
    return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
}

// The template from the file of that name.
bool ReadTemplateFile(ChartArea& area, const std::string& path)
{
    TbNativeInfo info{};
    if (path.empty() || TbNativeGetInfo(path.c_str(), &info) != 0 || info.isFolder)
        return false;
    return OpenDocumentFile(area, path) == 0;
}

// The template from the host's data block of that name (the name alone,
// without the folder).
bool ReadTemplateData(ChartArea& area, const std::string& name)
{
    if (name.empty() || name.size() > 255)
        return false;
    unsigned char pascal[256];
    pascal[0] = uint8_t(name.size());
    std::memcpy(pascal + 1, name.data(), name.size());
    Handle block = nullptr;
    if (HostReadData(pascal, &block) != 0 || block == nullptr)
        return false;
    const bool read = ReadChartDocument(area, block, 0) == 0;
    ChartDisposeHandle(block);
    return read;
}

// Tries one source with the name, then without its extension.
template <typename Source> bool TryTemplateSource(const std::string& name, Source source)
{
    if (source(name))
        return true;
    return name.size() > kExtensionLength && source(name.substr(0, name.size() - kExtensionLength));
}

} // namespace

std::string MakeDocumentFileName(const ChartArea& area, char separator)
{
    if (area.name[0] == 0)
        return {};
    const uint8_t length = std::min<uint8_t>(area.name[0], kLongestBoundName);
    const std::string name = std::string(reinterpret_cast<const char*>(area.name + 1), length) + "_";
    (void)ReadHostEnvironment();   // the flag below; the globals keep the former answer on error
    unsigned char base[256] = {};
    std::string folder;
    if (gChart->hostFlag != 0) {
        HostProgramPath(base);
        int16_t cut = 0;
        for (int16_t i = 1; i <= base[0]; ++i)
            if (base[i] == uint8_t(separator) && TbCharByteType(base + 1, int16_t(i - 1), kTbSystemScript) == kTbSingleByte)
                cut = i;
        base[0] = uint8_t(cut);
        folder = TextOf(base);
    } else {
        HostDocumentFolder(base);
        folder = TextOf(base);
    }
    return folder + name + ".KCT";
}

bool LoadTemplateDocument(ChartArea& area)
{
    const std::string path = MakeDocumentFileName(area, '/');
    if (path.empty())
        return false;
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto file = [&](const std::string& p) { return ReadTemplateFile(area, p); };
    bool read = false;
    const bool dataFirst = area.templateFlags[1] != 0;
    const auto fromFile = [&] { return TryTemplateSource(path, file); };
    const auto fromData = [&] {
        return TryTemplateSource(name, [&](const std::string& n) { return ReadTemplateData(area, n); });
    };
    if (gChart->hostFlag == 0)
        read = fromFile();
    else if (dataFirst)
        read = fromData() || fromFile();
    else
        read = fromFile() || fromData();
    if (!read)
        return false;
    // The template's texts show the current record's values.
    (void)RefreshReferencesInList(area, area.objects);
    return true;
}

int16_t FindBoundField(const ChartArea& area, int16_t table)
{
    unsigned char wanted[256];
    const uint8_t length = std::min<uint8_t>(area.name[0], kLongestBoundName);
    std::copy(area.name + 1, area.name + 1 + length, wanted + 1);
    wanted[length + 1] = '_';
    wanted[0] = uint8_t(length + 1);
    int16_t count = 0;
    if (table <= 0 || HostFieldCount(table, &count) != 0)
        return 0;
    for (int16_t field = 1; field <= count; ++field) {
        int16_t type = 0;
        int32_t attribute = 0;
        unsigned char name[256] = {};
        if (HostFieldInfo(table, field, &type, &attribute, name, false) != 0)
            continue;
        if ((type == kFieldTypePicture || type == kFieldTypeBlob) && SameName(name, wanted))
            return field;
    }
    return 0;
}

void LoadBoundField(ChartArea& area, bool force)
{
    Handle value = nullptr;
    if (area.tableNumber > 0) {
        if (area.fieldNumber < 0)
            area.fieldNumber = FindBoundField(area, area.tableNumber);
        if (area.fieldNumber > 0 && HostGetPictureField(area.tableNumber, area.fieldNumber, &value) != 0) {
            ChartDisposeHandle(value);
            value = nullptr;
        }
    }
    if (value != nullptr) {
        // A damaged value has been reported by the reader; the area keeps
        // what it could read.
        (void)LoadDocumentFromHandle(area, /*reload=*/!force, value);
        ChartDisposeHandle(value);
        area.documentDirty = 1;
        return;
    }
    // A record without a document: the area's template, else what the
    // default area was given, else a new document.
    if (LoadTemplateDocument(area)) {
        area.saveToFieldPending = 0;
        return;
    }
    Handle defaultArea = gChart->defaultArea;
    if (defaultArea != nullptr && AreaOf(defaultArea) != &area && AreaOf(defaultArea)->saveToFieldPending != 0) {
        ChartArea& source = *AreaOf(defaultArea);
        CopyAreaSettings(source, area);
        Handle copies = nullptr;
        if (CopyObjectsThroughData(source, source.objects, area, &copies) == 0 && copies != nullptr) {
            if (AddObjectsToPage(area, copies) == 0)
                ChartDisposeHandle(copies);   // the copies are the page's now
            else
                DisposeObjectList(area, &copies);
        }
        return;
    }
    if (!force && IsBound(area)) {
        NewDocument(area);
        area.saveToFieldPending = 0;
    }
}

void SaveBoundField(ChartArea& area)
{
    if (area.saveToFieldPending == 0 || !IsBound(area))
        return;
    int16_t mode = ModeOfFormat(area.fieldFormat);
    for (;;) {
        if (SaveToFieldWorker(area, kDocumentWithSettings, area.tableNumber, area.fieldNumber, mode) == 0) {
            area.saveToFieldPending = 0;
            return;
        }
        switch (RunAutoSaveChoice(kAutoSavePicture | kAutoSaveData | kAutoSaveFile)) {
        case kAutoSavePicture: mode = kModePicture; break;
        case kAutoSaveData: mode = kModeData; break;
        case kAutoSaveFile:
            // Kept in a document file instead: the change is saved, and
            // the next change goes to the field again. A save dialog
            // cancelled asks again.
            if (SaveDocumentAs(area) == 0) {
                area.saveToFieldPending = 0;
                return;
            }
            break;
        default: return;   // given up: the write stays pending
        }
    }
}

} // namespace plotwell
