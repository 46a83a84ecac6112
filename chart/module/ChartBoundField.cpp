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

#include <algorithm>
#include <cctype>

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

} // namespace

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
    // A record without a document: the next record's area starts anew.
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
