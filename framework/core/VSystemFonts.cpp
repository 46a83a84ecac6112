// The system object's lists of installed font families and the global list
// of their font records, sorted by face name (case ignored, by the user's
// locale). The families come from the font service the drawing layer
// registers; without one no family is installed and the lists stay empty.
#include "framework/core/VSystem.h"

#include "framework/core/VArrayListOf.h"
#include "framework/core/VArrayString.h"
#include "platform/native/NativeLocale.h"
#include "platform/toolbox/HookRegistry.h"

#include <cstring>
#include <utility>

VArrayListOf<VFontRecord*>* gFontRecords = nullptr;

namespace {

NullFontService sNullFontService;
VFontService* sFontService = &sNullFontService;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kFontServiceSlotListed = (RegisterDelegateSlot("VFontService",
    [](const void*) { return sFontService != &sNullFontService; }, nullptr), true);

// A face name (ANSI) as zero-terminated UTF-16.
void FaceNameUnits(const char* face, UniChar (&out)[kFontFaceNameMaxChars + 1])
{
    VStr<kFontFaceNameMaxChars + 1> text;
    text.FromAnsiCString(face);
    text.ToUniCString(out, kFontFaceNameMaxChars + 1);
}

int32_t Length(const UniChar* units)
{
    int32_t n = 0;
    while (units[n] != 0)
        ++n;
    return n;
}

// -1, 0 or 1: the face names compared without regard to case.
int32_t CompareFaceNames(const char* a, const char* b)
{
    UniChar ua[kFontFaceNameMaxChars + 1];
    UniChar ub[kFontFaceNameMaxChars + 1];
    FaceNameUnits(a, ua);
    FaceNameUnits(b, ub);
    const int32_t result = NativeCompareText(ua, Length(ua), ub, Length(ub), /*ignoreCase=*/true);
    if (result == kNativeCompareLess)
        return -1;
    if (result == kNativeCompareGreater)
        return 1;
    if (result == kNativeCompareEqual)
        return 0;
    // The comparison failed: order by the bytes.
    const int32_t bytes = std::strcmp(a, b);
    return bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
}

int CompareRecords(const void* a, const void* b)
{
    const VFontRecord* ra = *static_cast<VFontRecord* const*>(a);
    const VFontRecord* rb = *static_cast<VFontRecord* const*>(b);
    return CompareFaceNames(ra->FaceName(), rb->FaceName());
}

// The face name of a text, as a record keeps it: ANSI, at most 31 characters.
void FaceNameOf(const VString& name, char (&out)[kFontFaceNameMaxChars + 1])
{
    name.ToCString(out, kFontFaceNameMaxChars + 1, kCharSetAnsi);
}

} // namespace

void SetFontService(VFontService& service)
{
    sFontService = &service;
}

void ResetFontService()
{
    sFontService = &sNullFontService;
}

void VSystem::VisitFontFamily(const VFontRecord& record, void* visitorContext)
{
    auto* visit = static_cast<std::pair<VSystem*, bool>*>(visitorContext);
    visit->first->AddFontFamily(record, visit->second);
}

void VSystem::AddFontFamily(const VFontRecord& record, bool onlyNew)
{
    VFontRecord copy = record;
    // A face name that fills its field is cut so that it stays terminated.
    copy.bytes[kFontRecordFaceNameOffset + kFontFaceNameMaxChars] = 0;
    VStr<kFontFaceNameMaxChars + 1> face;
    face.FromAnsiCString(copy.FaceName());
    if (onlyNew && fAllFonts->FindString(face, 1, /*forward=*/true, /*mode=*/0) > 0)
        return;
    if (gFontRecords == nullptr)
        gFontRecords = new VArrayListOf<VFontRecord*>();
    gFontRecords->AddTail(new VFontRecord(copy));
    fAllFonts->AppendString(face, /*synchronized=*/false);
    if (copy.IsScalable())
        fScalableFonts->AppendString(face, /*synchronized=*/false);
}

void VSystem::FillFontLists()
{
    fAllFonts->Clear();
    fScalableFonts->Clear();
    if (gFontRecords != nullptr) {
        for (int32_t i = 1; i <= gFontRecords->GetCount(); ++i)
            delete gFontRecords->GetAt(i);
        gFontRecords->RemoveAll(/*keep=*/true);
    }
    std::pair<VSystem*, bool> screen(this, false);
    sFontService->EnumerateFamilies(/*printer=*/false, VisitFontFamily, &screen);
    std::pair<VSystem*, bool> printer(this, true);
    sFontService->EnumerateFamilies(/*printer=*/true, VisitFontFamily, &printer);
    fAllFonts->Sort(/*descending=*/false);
    fScalableFonts->Sort(/*descending=*/false);
    if (gFontRecords != nullptr)
        gFontRecords->Sort(CompareRecords);
}

VArrayString* VSystem::GetFontNameList(bool all) const
{
    return all ? fAllFonts.get() : fScalableFonts.get();
}

VFontRecord* VSystem::FindFontRecord(const VString& name, bool create)
{
    char face[kFontFaceNameMaxChars + 1];
    FaceNameOf(name, face);
    // The record found last, while it still stands at its place in the list
    // under the same face name: a drawing asks for the same font again and
    // again.
    static int32_t sFoundAt = 0;
    static VFontRecord* sFound = nullptr;
    if (gFontRecords != nullptr && sFoundAt >= 1 && sFoundAt <= gFontRecords->GetCount()
        && gFontRecords->GetAt(sFoundAt) == sFound && std::strcmp(sFound->FaceName(), face) == 0)
        return sFound;
    if (gFontRecords != nullptr) {
        int32_t low = 1;
        int32_t high = gFontRecords->GetCount();
        while (low <= high) {
            const int32_t middle = low + (high - low) / 2;
            VFontRecord* record = gFontRecords->GetAt(middle);
            const int32_t order = CompareFaceNames(record->FaceName(), face);
            if (order == 0) {
                sFoundAt = middle;
                sFound = record;
                return record;
            }
            if (order < 0)
                low = middle + 1;
            else
                high = middle - 1;
        }
    }
    if (!create)
        return nullptr;
    if (gFontRecords == nullptr)
        gFontRecords = new VArrayListOf<VFontRecord*>();
    VFontRecord* record = new VFontRecord();
    std::memset(record->bytes, 0, sizeof record->bytes);
    record->SetFaceName(face);
    gFontRecords->AddTail(record);
    gFontRecords->Sort(CompareRecords);
    return record;
}
