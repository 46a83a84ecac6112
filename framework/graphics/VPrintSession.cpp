// Print sessions: settings, their stored form, and the PDF printer.
#include "framework/graphics/VPrintSession.h"

#include "framework/core/VStream.h"
#include "framework/graphics/PaintingLayer.h"
#include "framework/graphics/VPrinterPainter.h"

#include "platform/toolbox/TbMemory.h"

#include "platform/native/NativeDC.h"
#include "platform/native/NativeFont.h"
#include "platform/native/NativeDCText.h"
#include "platform/native/NativePdfWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Windows paper codes 1 to 68 with their sizes in hundredths of a
// millimetre (inch sizes converted at 25.4 mm, rounded); the sheet sizes 24
// to 26 and the reserved codes 48 and 49 answer 0 by 0.
struct PaperSize {
    // Sizes stand as the code defines them, not always upright: code 4 is 43180 wide and 27940
    // high. As an inch example, 8.5 by 11 inches is 21590 by 27940.
    int32_t width;
    int32_t height;
};
constexpr PaperSize kPaperSizes[] = {
    {21590, 27940}, {21590, 27940}, {27940, 43180}, {43180, 27940}, {21590, 35560},   // 1-5
    {13970, 21590}, {18415, 26670}, {29700, 42000}, {21000, 29700}, {21000, 29700},   // 6-10
    {14800, 21000}, {25700, 36400}, {18200, 25700}, {21590, 33020}, {21500, 27500},   // 11-15
    {25400, 35560}, {27940, 43180}, {21590, 27940}, {9843, 22543}, {10478, 24130},    // 16-20
    {11430, 26353}, {12065, 27940}, {12700, 29210}, {0, 0}, {0, 0},                   // 21-25
    {0, 0}, {11000, 22000}, {16200, 22900}, {32400, 45800}, {22900, 32400},           // 26-30
    {11400, 16200}, {11400, 22900}, {25000, 35300}, {17600, 25000}, {17600, 12500},   // 31-35
    {11000, 23000}, {9843, 19050}, {9208, 16510}, {37783, 27940}, {21590, 30480},     // 36-40
    {21590, 33020}, {25000, 35300}, {10000, 14800}, {22860, 27940}, {25400, 27940},   // 41-45
    {38100, 27940}, {22000, 22000}, {0, 0}, {0, 0}, {24130, 30480},                   // 46-50
    {24130, 38100}, {29693, 45720}, {23546, 32233}, {21590, 27940}, {21000, 29700},   // 51-55
    {24130, 30480}, {22700, 35600}, {30500, 48700}, {21590, 32233}, {21000, 33000},   // 56-60
    {14800, 21000}, {18200, 25700}, {32200, 44500}, {17400, 23500}, {20100, 27600},   // 61-65
    {42000, 59400}, {29700, 42000}, {32200, 44500},                                   // 66-68
};
// PaperSizeOfCode indexes with code - 1, so an entry left out would shift the sizes of the codes
// after it.
static_assert(std::size(kPaperSizes) == 68, "one size for each Windows paper code");
constexpr int16_t kA4 = 9;

// StoredBlock returns a reference, so its answer for an unknown tag must be an object that
// outlives the call.
const std::vector<uint8_t> kNoBlock;

// Hundredths of a millimetre to points.
double ToPoints(int32_t hundredths)
{
    // A4's width: 21000 / 2540 * 72 is about 595.28 points.
    return hundredths / 2540.0 * 72.0;
}

} // namespace

// Codes outside the table, such as the 0 that SetPaperSizeInPixels stores for a free size, also
// give 0 by 0. Callers take a 0 to mean that the code fixes no size.
void PaperSizeOfCode(int16_t code, int32_t* width, int32_t* height)
{
    *width = 0;
    *height = 0;
    if (code >= 1 && size_t(code) <= std::size(kPaperSizes)) {
        *width = kPaperSizes[code - 1].width;
        *height = kPaperSizes[code - 1].height;
    }
}

// Includes the page margins and resolutions, which ApplySettings leaves out of its own comparison.
// ReadSettings relies on this full form, so a new field in the settings belongs here too.
bool VPrintSettings::operator==(const VPrintSettings& o) const
{
    return paperCode == o.paperCode && landscape == o.landscape && paperWidth == o.paperWidth
        && paperHeight == o.paperHeight && deviceLeft == o.deviceLeft && deviceRight == o.deviceRight
        && deviceTop == o.deviceTop && deviceBottom == o.deviceBottom && marginLeft == o.marginLeft
        && marginRight == o.marginRight && marginTop == o.marginTop && marginBottom == o.marginBottom
        && scale == o.scale && resolutionX == o.resolutionX && resolutionY == o.resolutionY;
}

// --- the settings ---

VPrintSession_Root::VPrintSession_Root()
{
    ResetToDefaults();
}

VPrintSession_Root::~VPrintSession_Root() = default;

// The base session has no printer behind it: no painter here, false from NextPage and nothing to
// end. VPdfPrintSession supplies working versions of all three.
VPainter* VPrintSession_Root::StartDocument(const std::string& /*name*/)
{
    return nullptr;
}

// The result tells whether the painter changed; setting the same one again answers false.
bool VPrintSession_Root::SetClientPainter(VPainter* painter)
{
    if (fClientPainter == painter)
        return false;
    fClientPainter = painter;
    return true;
}

bool VPrintSession_Root::NextPage()
{
    return false;
}

void VPrintSession_Root::EndDocument() {}

// --- the print record ---

namespace {

// The exact size is what keeps the fixed offsets used by the functions below inside the block, so
// each of them that looks into a record asks here first.
bool IsPrintRecord(Handle record)
{
    return record != nullptr && *record != nullptr && TbGetHandleSize(record) == kPrintRecordSize;
}

// The high byte comes first whatever the host's byte order: the bytes FF F6 read as -10.
int16_t BigWord(const uint8_t* p)
{
    return int16_t(uint16_t(p[0] << 8 | p[1]));
}

// Keeps just the low 16 bits, so callers check the range or split the value first. -72 is stored
// as FF B8.
void PutBigWord(uint8_t* p, int32_t v)
{
    p[0] = uint8_t(uint32_t(v) >> 8);
    p[1] = uint8_t(v);
}

// The words stand in the order top, left, bottom, right, matching what WritePrintRecordRects
// stores. A handle that is no print record gives a default rectangle instead of an error.
void ReadRect(Handle record, int32_t offset, PrintRect* rect)
{
    *rect = PrintRect{};
    if (!IsPrintRecord(record))
        return;
    const auto* p = reinterpret_cast<const uint8_t*>(*record) + offset;
    *rect = PrintRect{BigWord(p), BigWord(p + 2), BigWord(p + 4), BigWord(p + 6)};
}

// The idle routines the records name by number (from 1).
std::vector<PrintIdleProc>& IdleRoutines()
{
    // Entries are appended and not removed, so a number written into a record keeps naming the
    // same routine as long as the process runs.
    static std::vector<PrintIdleProc> routines;
    return routines;
}
// Shared by all records: the pair describes the latest successful SetPrintIdleProc call, whichever
// record it was for.
PrintIdleProc sPreviousIdle = nullptr;
PrintIdleProc sCurrentIdle = nullptr;

VPrinterAccess* sPrinterAccess = nullptr;

} // namespace

// The cleared block has the idle number 0, which names no routine.
Handle NewPrintRecord()
{
    return TbNewHandleClear(kPrintRecordSize);
}

Handle NewPrintRecordFromData(const uint8_t data[kPrintRecordSize])
{
    Handle record = TbNewHandle(kPrintRecordSize);
    if (record != nullptr)
        std::memcpy(*record, data, kPrintRecordSize);
    return record;
}

void ClearPrintRecordData(uint8_t data[kPrintRecordSize])
{
    std::memset(data, 0, kPrintRecordSize);
}

// Leaves data as it was when the handle is no print record; a caller that needs defined bytes in
// that case clears them first with ClearPrintRecordData.
void CopyPrintRecordData(Handle record, uint8_t data[kPrintRecordSize])
{
    if (IsPrintRecord(record))
        std::memcpy(data, *record, kPrintRecordSize);
}

Handle ClonePrintRecord(Handle record)
{
    if (!IsPrintRecord(record))
        return nullptr;
    // TbHandToHand takes the source handle through this variable and replaces it with the new one,
    // so the caller's record is untouched. On an error the variable is not handed on.
    Handle copy = record;
    return TbHandToHand(&copy) == 0 ? copy : nullptr;
}

Handle ClonePrintRecordB(Handle record)
{
    return ClonePrintRecord(record);
}

Handle ClonePrintRecordOf(Handle record)
{
    return ClonePrintRecord(GetPrintRecordHandle(record));
}

Handle GetPrintRecordHandle(Handle record)
{
    return record;
}

void DisposePrintRecord(Handle* record)
{
    // The caller's variable is nulled before the block goes, so a second call on the same variable
    // does nothing.
    Handle held = *record;
    *record = nullptr;
    if (held != nullptr)
        TbDisposeHandle(held);
}

void GetPrintPageRect(Handle record, PrintRect* rect)
{
    ReadRect(record, kPrintRecordPageRect, rect);
}

void GetPrintPaperRect(Handle record, PrintRect* rect)
{
    ReadRect(record, kPrintRecordPaperRect, rect);
}

// The record stores a number from 1 into the shared list instead of an address, and 0 for no
// routine. A routine already listed keeps its number, so repeated calls do not lengthen the list.
// When the handle is no print record, neither the list nor the previous and current routines
// change.
bool SetPrintIdleProc(Handle record, PrintIdleProc routine)
{
    if (!IsPrintRecord(record))
        return false;
    auto& routines = IdleRoutines();
    uint32_t number = 0;
    if (routine != nullptr) {
        auto found = std::find(routines.begin(), routines.end(), routine);
        if (found == routines.end()) {
            routines.push_back(routine);
            found = routines.end() - 1;
        }
        number = uint32_t(found - routines.begin()) + 1;
    }
    // Must be read before the slot is overwritten below, or it would answer the new routine.
    sPreviousIdle = GetPrintIdleProc(record);
    sCurrentIdle = routine;
    auto* p = reinterpret_cast<uint8_t*>(*record) + kPrintRecordIdleSlot;
    // The high word goes first, so routine 1 is stored as 00 00 00 01, the form GetPrintIdleProc
    // puts together again.
    PutBigWord(p, int32_t(number >> 16));
    PutBigWord(p + 2, int32_t(number & 0xFFFF));
    return true;
}

PrintIdleProc GetPrintIdleProc(Handle record)
{
    if (!IsPrintRecord(record))
        return nullptr;
    const auto* p = reinterpret_cast<const uint8_t*>(*record) + kPrintRecordIdleSlot;
    // The casts to uint16_t stop sign extension; a low word of 0x8000 would otherwise set all the
    // upper 16 bits as well.
    const uint32_t number = uint32_t(uint16_t(BigWord(p))) << 16 | uint16_t(BigWord(p + 2));
    const auto& routines = IdleRoutines();
    // A number the program never gave (a record from elsewhere) names none.
    return number >= 1 && number <= routines.size() ? routines[number - 1] : nullptr;
}

PrintIdleProc PreviousPrintIdleProc()
{
    return sPreviousIdle;
}

PrintIdleProc CurrentPrintIdleProc()
{
    return sCurrentIdle;
}

// Works out both rectangles from the session's scaled paper and page margins, with the origin at
// the inner corner of the margins. Everything is checked before the first byte is written, so a
// false answer leaves the record unchanged and explains itself in error, which must not be null.
bool WritePrintRecordRects(Handle record, const VPrintSession_Root& session, int32_t dotsPerInch, std::string* error)
{
    if (!IsPrintRecord(record)) {
        *error = "the print record is no block of 120 bytes";
        return false;
    }
    if (dotsPerInch <= 0 || dotsPerInch > 9600) {
        *error = "a print record's resolution is from 1 to 9600 dots per inch, not " + std::to_string(dotsPerInch);
        return false;
    }
    // Hundredths of a millimetre into dots, rounded.
    const auto dots = [dotsPerInch](int64_t v) { return (v * dotsPerInch * 2 + (v < 0 ? -2540 : 2540)) / 5080; };
    int32_t width = 0, height = 0, left = 0, top = 0, right = 0, bottom = 0;
    session.GetScaledPaperSize(&width, &height);
    session.GetScaledMargins(&left, &top, &right, &bottom);
    // A4 with margins of 500 at 72 dots per inch gives the page 0, 0, 814, 567 and the paper -14,
    // -14, 828, 581. The paper starts at negative coordinates because the margins lie outside the
    // origin. Halves round away from zero on both sides.
    const int64_t page[4] = {0, 0, dots(int64_t(height) - top - bottom), dots(int64_t(width) - left - right)};
    const int64_t paper[4] = {-dots(top), -dots(left), dots(int64_t(height) - top), dots(int64_t(width) - left)};
    // The record holds 16-bit coordinates. The A4 page above fits at 72 dots per inch, but at 9600
    // its width alone would be 75591 dots. The first two page values are 0 and need no check.
    for (const int64_t v : {page[2], page[3], paper[0], paper[1], paper[2], paper[3]}) {
        if (v < -32768 || v > 32767) {
            *error = "the page does not fit a print record: " + std::to_string(v) + " dots at "
                + std::to_string(dotsPerInch) + " dots per inch is beyond a 16-bit coordinate";
            return false;
        }
    }
    auto* p = reinterpret_cast<uint8_t*>(*record);
    for (int32_t i = 0; i < 4; ++i) {
        PutBigWord(p + kPrintRecordPageRect + 2 * i, int32_t(page[i]));
        PutBigWord(p + kPrintRecordPaperRect + 2 * i, int32_t(paper[i]));
    }
    return true;
}

// With null set, OpenPrinterAccess has nothing to ask and succeeds at once. The pointer is kept
// for all sessions and used at their later opening and closing, so the object must last that long.
void SetPrinterAccess(VPrinterAccess* access)
{
    sPrinterAccess = access;
}

// --- the session ---

void VPrintSession_Root::SetFirstPage(int32_t page)
{
    // A changed range, copy count or page limit no longer counts as the driver's settings, so the
    // four setters here clear the flag. AcceptDriverSettings, or a user chunk read from a stream,
    // sets it again.
    fFirstPage = page;
    fDriverSettings = false;
}

void VPrintSession_Root::SetLastPage(int32_t page)
{
    // A negative value leaves the range open; VPdfPrintSession::StartDocument then counts one
    // page.
    fLastPage = page;
    fDriverSettings = false;
}

void VPrintSession_Root::SetCopies(int32_t copies)
{
    fCopies = copies;
    fDriverSettings = false;
}

void VPrintSession_Root::SetMaxPage(int32_t page)
{
    fMaxPage = page;
    fDriverSettings = false;
}

// The percentage is applied to the finished difference, so the fraction is dropped once and not
// for each margin. At scale 50 a stored 40000 stands for 20000 on paper.
void VPrintSession_Root::GetScaledPrintableSize(int32_t* width, int32_t* height) const
{
    GetPrintableSize(width, height);
    *width = *width * fSettings.scale / 100;
    *height = *height * fSettings.scale / 100;
}

void VPrintSession_Root::GetScaledDeviceMargins(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const
{
    GetDeviceMargins(left, top, right, bottom);
    *left = *left * fSettings.scale / 100;
    *top = *top * fSettings.scale / 100;
    *right = *right * fSettings.scale / 100;
    *bottom = *bottom * fSettings.scale / 100;
}

// Turns screen pixels into hundredths of a millimetre: 816 pixels at 96 per inch become 21590. The
// lower limit of 1 avoids dividing by 0, and the clamp keeps the rounded result inside int32_t.
void VPrintSession_Root::SetPaperSizeInPixels(int32_t width, int32_t height)
{
    const int32_t dpiX = std::max<int32_t>(1, ScreenLogPixelsX());
    const int32_t dpiY = std::max<int32_t>(1, ScreenLogPixelsY());
    // Code 0 marks a free size; with a table code left here, a later ApplyPaperCode would replace
    // the size set below.
    fSettings.paperCode = 0;
    fSettings.paperWidth = int32_t(std::lround(std::clamp(width * 2540.0 / dpiX, 0.0, 2147483647.0)));
    fSettings.paperHeight = int32_t(std::lround(std::clamp(height * 2540.0 / dpiY, 0.0, 2147483647.0)));
    fDriverSettings = false;
    ApplySettings();
}

// Raises the page margins to the device's, then drops the platform blocks if the settings have
// moved away from the snapshot. Without a snapshot there is nothing to compare, and the blocks
// stay.
void VPrintSession_Root::ApplySettings()
{
    ClampMarginsToDevice();
    if (!fSnapshotTaken)
        return;
    const VPrintSettings& a = fSettings;
    const VPrintSettings& b = fSnapshot;
    // Page margins and resolutions are left out, so changing only these keeps the blocks.
    const bool same = a.paperCode == b.paperCode && a.landscape == b.landscape && a.paperWidth == b.paperWidth
        && a.paperHeight == b.paperHeight && a.deviceLeft == b.deviceLeft && a.deviceRight == b.deviceRight
        && a.deviceTop == b.deviceTop && a.deviceBottom == b.deviceBottom && a.scale == b.scale;
    if (same)
        return;
    // The platform blocks described the settings read; they would now
    // contradict the new ones.
    fMacBlock.clear();
    fWindowsBlock.clear();
    fCustomBlock.clear();
    // With the blocks gone the snapshot has no more use, and later calls return early until a new
    // one is taken.
    fSnapshotTaken = false;
}

void VPrintSession_Root::AcceptDriverSettings()
{
    fDriverSettings = true;
    ApplySettings();
}

// Uses are counted: two opens and two closes take the printer once and give it back at the second
// close. A nested open ignores wait, since the printer is already held. A refusal leaves the count
// at 0, so the next open asks again.
bool VPrintSession_Root::OpenPrinterAccess(bool wait)
{
    if (fPrinterUse > 0) {
        ++fPrinterUse;
        return true;
    }
    bool heldAlready = false;
    const bool taken = sPrinterAccess == nullptr || sPrinterAccess->Take(wait, &heldAlready);
    // Remembered for ClosePrinterAccess, which must not give away a printer held before this
    // session asked.
    fPrinterOwned = heldAlready;
    fPrinterUse = taken ? 1 : 0;
    return taken;
}

void VPrintSession_Root::ClosePrinterAccess()
{
    if (fPrinterUse == 1) {
        // A printer the process held before the session took it stays
        // the process's.
        if (sPrinterAccess != nullptr && !fPrinterOwned)
            sPrinterAccess->Give();
        fPrinterUse = 0;
        return;
    }
    // A close without a matching open finds the count at 0 and changes nothing.
    if (fPrinterUse > 0)
        --fPrinterUse;
}

// Stored lengths are those before scaling, so that stored * scale / 100 is the real paper. A4 at
// scale 50 is stored as 42000 by 59400, or as 59400 by 42000 in landscape. A code without a size
// leaves the present size alone.
void VPrintSession_Root::ApplyPaperCode()
{
    int32_t w = 0;
    int32_t h = 0;
    PaperSizeOfCode(fSettings.paperCode, &w, &h);
    if (w == 0 || h == 0)
        return;
    if (fSettings.landscape != 0)
        std::swap(w, h);
    if (fSettings.scale != 100 && fSettings.scale > 0) {
        // Multiplied in 64 bits, because a large size times 100 could pass the int32_t range.
        w = int32_t(int64_t(w) * 100 / fSettings.scale);
        h = int32_t(int64_t(h) * 100 / fSettings.scale);
    }
    fSettings.paperWidth = w;
    fSettings.paperHeight = h;
}

// Only the paper code and size change here; page margins and platform blocks are looked at when
// ApplySettings runs.
void VPrintSession_Root::SetPaperCode(int16_t code)
{
    fSettings.paperCode = code;
    ApplyPaperCode();
}

void VPrintSession_Root::SetLandscape(bool landscape)
{
    // For a free size this return matters: swapping the sides on a repeated call would turn the
    // paper back.
    if ((fSettings.landscape != 0) == landscape)
        return;
    fSettings.landscape = landscape ? 1 : 0;
    int32_t w = 0;
    int32_t h = 0;
    PaperSizeOfCode(fSettings.paperCode, &w, &h);
    // A table size is worked out anew in the new orientation; a free size has no table entry to
    // start from, so its sides change places.
    if (w != 0 && h != 0)
        ApplyPaperCode();
    else
        std::swap(fSettings.paperWidth, fSettings.paperHeight);
}

// Lengths are stored before scaling, so each is multiplied by old / new to keep its size on paper.
// From 100 to 50, a width of 21000 becomes 42000, and GetScaledPaperSize still answers 21000.
void VPrintSession_Root::SetScale(int16_t percent)
{
    if (percent <= 0 || percent == fSettings.scale)
        return;
    const double ratio = double(fSettings.scale) / double(percent);
    // Truncation can cost a unit: a margin of 500 taken from scale 100 to 30 is stored as 1666,
    // which scales back to 499.
    auto scaled = [ratio](int32_t& v) { v = int32_t(std::trunc(v * ratio)); };
    scaled(fSettings.paperWidth);
    scaled(fSettings.paperHeight);
    scaled(fSettings.deviceLeft);
    scaled(fSettings.deviceRight);
    scaled(fSettings.deviceTop);
    scaled(fSettings.deviceBottom);
    scaled(fSettings.marginLeft);
    scaled(fSettings.marginRight);
    scaled(fSettings.marginTop);
    scaled(fSettings.marginBottom);
    // Set last, since the ratio above needs the old scale.
    fSettings.scale = percent;
}

// Values are stored as given; one below the device margin is raised only when ClampMarginsToDevice
// next runs.
void VPrintSession_Root::SetMargins(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    fSettings.marginLeft = left;
    fSettings.marginTop = top;
    fSettings.marginRight = right;
    fSettings.marginBottom = bottom;
}

void VPrintSession_Root::GetMargins(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const
{
    *left = fSettings.marginLeft;
    *top = fSettings.marginTop;
    *right = fSettings.marginRight;
    *bottom = fSettings.marginBottom;
}

void VPrintSession_Root::SetScaledMargins(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // The lower limit of 1 avoids a division by 0. At scale 50 a margin of 500 on paper is stored
    // as 1000, the reverse of GetScaledMargins.
    const int32_t s = std::max<int32_t>(1, fSettings.scale);
    SetMargins(left * 100 / s, top * 100 / s, right * 100 / s, bottom * 100 / s);
}

void VPrintSession_Root::GetScaledMargins(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const
{
    const int32_t s = fSettings.scale;
    *left = fSettings.marginLeft * s / 100;
    *top = fSettings.marginTop * s / 100;
    *right = fSettings.marginRight * s / 100;
    *bottom = fSettings.marginBottom * s / 100;
}

void VPrintSession_Root::GetPaperSize(int32_t* width, int32_t* height) const
{
    *width = fSettings.paperWidth;
    *height = fSettings.paperHeight;
}

void VPrintSession_Root::GetScaledPaperSize(int32_t* width, int32_t* height) const
{
    *width = fSettings.paperWidth * fSettings.scale / 100;
    *height = fSettings.paperHeight * fSettings.scale / 100;
}

// Only the device margins are taken off, not the page margins, so this is what the printer can
// reach and not the text area.
void VPrintSession_Root::GetPrintableSize(int32_t* width, int32_t* height) const
{
    *width = fSettings.paperWidth - fSettings.deviceLeft - fSettings.deviceRight;
    *height = fSettings.paperHeight - fSettings.deviceTop - fSettings.deviceBottom;
}

void VPrintSession_Root::GetDeviceMargins(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const
{
    *left = fSettings.deviceLeft;
    *top = fSettings.deviceTop;
    *right = fSettings.deviceRight;
    *bottom = fSettings.deviceBottom;
}

// Page margins are only raised, never lowered, so a margin wider than the device's stays.
void VPrintSession_Root::ClampMarginsToDevice()
{
    fSettings.marginLeft = std::max(fSettings.marginLeft, fSettings.deviceLeft);
    fSettings.marginRight = std::max(fSettings.marginRight, fSettings.deviceRight);
    fSettings.marginTop = std::max(fSettings.marginTop, fSettings.deviceTop);
    fSettings.marginBottom = std::max(fSettings.marginBottom, fSettings.deviceBottom);
}

void VPrintSession_Root::ImportSettings(const VPrintSettings& settings)
{
    // The copy is needed because the assignment below overwrites the page margins that the new
    // device margins are held against.
    const VPrintSettings before = fSettings;
    fSettings = settings;
    // With a page margin of 500 before, an imported device margin of 300 becomes 500, and the
    // clamp below then lifts an imported page margin of 200 to 500 as well.
    fSettings.deviceLeft = std::max(settings.deviceLeft, before.marginLeft);
    fSettings.deviceRight = std::max(settings.deviceRight, before.marginRight);
    fSettings.deviceTop = std::max(settings.deviceTop, before.marginTop);
    fSettings.deviceBottom = std::max(settings.deviceBottom, before.marginBottom);
    ClampMarginsToDevice();
}

// Puts settings, page range and counters back, but leaves the platform blocks, the snapshot and
// the driver flag alone; ClearSettings is the one that drops those.
void VPrintSession_Root::ResetToDefaults()
{
    fSettings = VPrintSettings{};
    fSettings.paperCode = kA4;
    fSettings.resolutionX = 72;
    fSettings.resolutionY = 72;
    // Needs the paper code set above, from which it fills in the width and height.
    ApplyPaperCode();
    // The virtual printer prints to the paper's edges: its device margins
    // are 0, which makes each page margin 5 mm.
    auto margin = [](int32_t device) { return (device + 500) / 500 * 500; };
    // The result is the next multiple of 500 above the device margin: 0 and 499 both give 500,
    // while 500 gives 1000.
    fSettings.marginLeft = margin(fSettings.deviceLeft);
    fSettings.marginRight = margin(fSettings.deviceRight);
    fSettings.marginTop = margin(fSettings.deviceTop);
    fSettings.marginBottom = margin(fSettings.deviceBottom);
    fFirstPage = 1;
    fLastPage = -1;
    fMaxPage = -1;
    fCopies = 1;
    fPageCount = 0;
    fCurrentPage = 0;
}

// Empties the session ahead of a read: blocks, snapshot and driver flag go, and of the settings
// only the four page margins survive. The result is -1 in every case.
int32_t VPrintSession_Root::ClearSettings()
{
    fMacBlock.clear();
    fWindowsBlock.clear();
    fCustomBlock.clear();
    const VPrintSettings kept = fSettings;
    fSettings = VPrintSettings{};
    fSettings.paperCode = 0;
    fSettings.marginLeft = kept.marginLeft;
    fSettings.marginRight = kept.marginRight;
    fSettings.marginTop = kept.marginTop;
    fSettings.marginBottom = kept.marginBottom;
    fFirstPage = 1;
    fLastPage = -1;
    fMaxPage = -1;
    fCopies = 1;
    fSnapshotTaken = false;
    fDriverSettings = false;
    return -1;
}

// VPdfPrintSession::StartDocument begins a job only with the kind kPrintOutputFile and a name that
// is not empty, so this has to be called first.
void VPrintSession_Root::SetOutput(int32_t kind, const std::string& fileName)
{
    fOutputKind = kind;
    fOutputFile = fileName.substr(0, 512);
}

void VPrintSession_Root::GetOutput(int32_t* kind, std::string* fileName) const
{
    *kind = fOutputKind;
    *fileName = fOutputFile;
}

// Records the settings the platform blocks belong to; ApplySettings and ReadSettings compare
// against it later.
void VPrintSession_Root::TakeSnapshot()
{
    fSnapshot = fSettings;
    fSnapshotTaken = true;
}

// The reference is to the session's own block, so its contents change when the settings are read
// again or cleared. An unknown tag answers an empty block.
const std::vector<uint8_t>& VPrintSession_Root::StoredBlock(uint32_t tag) const
{
    switch (tag) {
    case kPrintChunkMac: return fMacBlock;
    case kPrintChunkWindows: return fWindowsBlock;
    case kPrintChunkCustom: return fCustomBlock;
    default: return kNoBlock;
    }
}

// --- the stored form ---

int16_t VPrintSession_Root::ReadBlock(VStream& stream, int32_t version, std::vector<uint8_t>* block)
{
    // In version 1, a length above 0xFFFFFF is taken as byte-reversed: 0x10000000 becomes 16.
    uint32_t length = 0;
    if (int16_t err = stream.GetULong(&length); err != kStreamNoErr)
        return err;
    // Early streams may hold the length in either byte order.
    if (version == 1 && length > 0xFFFFFF)
        length = (length >> 24) | ((length >> 8) & 0xFF00) | ((length << 8) & 0xFF0000) | (length << 24);
    // The length comes from the stream: it is checked against what the
    // stream still holds and against the largest block before anything is
    // allocated.
    const int32_t pos = stream.GetPos();
    // A position that is negative or past the end counts as nothing remaining; the plain
    // subtraction would wrap to a huge number.
    const uint32_t remaining = pos >= 0 && uint32_t(pos) <= stream.GetSize() ? stream.GetSize() - uint32_t(pos) : 0;
    if (length > remaining || length > kPrintMaxStoredBlock)
        return kPrintErrBadChunkLength;
    block->clear();
    if (length == 0)
        return kStreamNoErr;
    block->resize(length);
    uint32_t count = length;
    const int16_t err = stream.GetData(block->data(), &count);
    // A short read is treated like an error and the block emptied, so a partly filled block is
    // never kept.
    if (err != kStreamNoErr || count != length) {
        block->clear();
        return err != kStreamNoErr ? err : kStreamErrEnd;
    }
    return kStreamNoErr;
}

int16_t VPrintSession_Root::ReadRootChunk(VStream& stream, uint32_t tag, int32_t version)
{
    switch (tag) {
    case kPrintChunkUser: {
        int16_t code = 0;
        int16_t landscape = 0;
        // Starts from the present settings because the chunk carries no device margins, and
        // replaces them only after the last read succeeds, so a chunk cut short changes nothing.
        VPrintSettings s = fSettings;
        stream.GetWord(&code);
        stream.GetWord(&landscape);
        stream.GetLong(&s.paperWidth);
        stream.GetLong(&s.paperHeight);
        stream.GetLong(&s.marginLeft);
        stream.GetLong(&s.marginRight);
        stream.GetLong(&s.marginTop);
        stream.GetLong(&s.marginBottom);
        stream.GetWord(&s.scale);
        stream.GetWord(&s.resolutionX);
        const int16_t err = stream.GetWord(&s.resolutionY);
        if (err != kStreamNoErr)
            return err;
        s.paperCode = code;
        s.landscape = landscape != 0 ? 1 : 0;
        // The scale is used as a divisor elsewhere, so a stored 0 or negative value becomes 100.
        if (s.scale <= 0)
            s.scale = 100;
        fSettings = s;
        // The stored settings count as the driver's.
        fDriverSettings = true;
        // Taken right after the settings are replaced, so platform blocks from the same stream
        // count as belonging to them.
        TakeSnapshot();
        return kStreamNoErr;
    }
    case kPrintChunkMac: return ReadBlock(stream, version, &fMacBlock);
    case kPrintChunkWindows: {
        // Version 1 wraps the Windows block in a 32-bit value before it and a second block after
        // it. Both are read and dropped, since the stream must stand at the next tag afterwards.
        if (version == 1) {
            int32_t skipped = 0;
            stream.GetLong(&skipped);
        }
        int16_t err = ReadBlock(stream, version, &fWindowsBlock);
        if (err == kStreamNoErr && version == 1) {
            std::vector<uint8_t> trailing;
            err = ReadBlock(stream, version, &trailing);
        }
        return err;
    }
    case kPrintChunkCustom: return ReadBlock(stream, version, &fCustomBlock);
    default:
        // Not ours: left for the caller, unread.
        (void)stream.SetPosByOffset(-4);   // the tag was read from this very stream
        // ReadSettings treats 220 as the normal end of the settings, with the stream back at the
        // foreign tag for whoever reads next.
        return 220;
    }
}

int16_t VPrintSession_Root::ReadChunk(VStream& stream, uint32_t tag, int32_t version)
{
    return ReadRootChunk(stream, tag, version);
}

// Reads the signature, the version and then chunks until one gives a result other than
// kStreamNoErr. The settings are cleared first, so an earlier state does not mix with what is
// read. Failures up to the end of the chunks leave the defaults behind; only a null stream leaves
// the session as it was.
int16_t VPrintSession_Root::ReadSettings(VStream* stream)
{
    if (stream == nullptr)
        return kPrintErrNoStream;
    fDriverSettings = false;
    ClearSettings();
    int16_t streamOrder = 0;
    int16_t hostOrder = 0;
    stream->GetByteOrder(&streamOrder, &hostOrder);
    int16_t result = kStreamNoErr;
    uint32_t signature = 0;
    result = stream->GetULong(&signature);
    if (result == kStreamNoErr && signature != kPrintSettingsSignature) {
        // A signature with its bytes reversed shows that the stream was written in the other byte
        // order: 01 02 03 04 would arrive as 04 03 02 01. The stream's order is then switched and
        // the reading goes on.
        const uint32_t reversed = (signature >> 24) | ((signature >> 8) & 0xFF00) | ((signature << 8) & 0xFF0000)
            | (signature << 24);
        if (reversed == kPrintSettingsSignature)
            stream->SetByteOrder(streamOrder == 1 ? 2 : 1, hostOrder);
        else
            result = kPrintErrNotSettings;
    }
    int32_t version = 0;
    if (result == kStreamNoErr)
        result = stream->GetLong(&version);
    while (result == kStreamNoErr) {
        uint32_t tag = 0;
        result = stream->GetULong(&tag);
        if (result != kStreamNoErr)
            break;
        result = ReadChunk(*stream, tag, version);
    }
    // There is no end marker, so the stream's end and a foreign tag are the two regular ways out
    // of the loop.
    if (result == kStreamErrEnd || result == 220)
        result = kStreamNoErr;
    // Restored before the results are judged, so the caller gets its byte order back on success
    // and on failure alike.
    stream->SetByteOrder(streamOrder, hostOrder);
    if (result != kStreamNoErr) {
        ResetToDefaults();
        return result;
    }
    // Without a user chunk the flag is still false, and platform blocks alone do not make usable
    // settings.
    if (!fDriverSettings) {
        ResetToDefaults();
        return kPrintErrNoDriverSettings;
    }
    // Unlike the failures above, this one keeps the settings that were read, so the caller may go
    // on with them.
    if (fSnapshotTaken && !(fSnapshot == fSettings))
        return kPrintErrSettingsChanged;
    return kStreamNoErr;
}

// The fields must stay in the order ReadRootChunk reads them. The user chunk carries no length:
// its tag is followed by 34 bytes, three longs' pairs and five words. Device margins are not
// stored.
int16_t VPrintSession_Root::WriteChunks(VStream& stream) const
{
    const VPrintSettings& s = fSettings;
    stream.PutLong(int32_t(kPrintChunkUser));
    stream.PutWord(s.paperCode);
    stream.PutWord(s.landscape);
    stream.PutLong(s.paperWidth);
    stream.PutLong(s.paperHeight);
    stream.PutLong(s.marginLeft);
    stream.PutLong(s.marginRight);
    stream.PutLong(s.marginTop);
    stream.PutLong(s.marginBottom);
    stream.PutWord(s.scale);
    stream.PutWord(s.resolutionX);
    stream.PutWord(s.resolutionY);
    const std::pair<uint32_t, const std::vector<uint8_t>*> blocks[] = {
        {kPrintChunkMac, &fMacBlock}, {kPrintChunkWindows, &fWindowsBlock}, {kPrintChunkCustom, &fCustomBlock}};
    for (const auto& [tag, block] : blocks) {
        // An empty block gets no chunk, and its absence reads back as empty because ReadSettings
        // clears the blocks first.
        if (block->empty())
            continue;
        stream.PutLong(int32_t(tag));
        // The length covers the data alone, so a block of 100 bytes takes 108 in the stream.
        stream.PutLong(int32_t(block->size()));
        stream.PutData(block->data(), uint32_t(block->size()));
    }
    return stream.GetError();
}

// Nothing marks the end; reading stops at the stream's end or at the first tag it does not know,
// so other data may follow.
int16_t VPrintSession_Root::WriteSettings(VStream& stream) const
{
    stream.PutLong(int32_t(kPrintSettingsSignature));
    stream.PutLong(kPrintSettingsVersion);
    return WriteChunks(stream);
}

// --- the PDF printer ---

struct VPdfPrintSession::Output {
    NativePdfDocument* document = nullptr;
    ~Output()
    {
        std::string ignored;
        // Only a job that was abandoned reaches here with a document.
        NativePdfClose(document, &ignored);
    }
};

VPdfPrintSession::VPdfPrintSession() = default;

// Accepts 1 to 15 and anything from 256 up. Other values are ignored and the earlier choice stays;
// SetColorMode and SetDuplex treat values out of range the same way.
void VPdfPrintSession::SetPaperSource(int32_t bin)
{
    if ((bin >= 1 && bin <= 15) || bin >= 256)
        fPaperSource = bin;
}

void VPdfPrintSession::SetColorMode(int32_t mode)
{
    if (mode == 1 || mode == 2)
        fColorMode = mode;
}

void VPdfPrintSession::SetDuplex(int32_t mode)
{
    if (mode >= 1 && mode <= 3)
        fDuplex = mode;
}

VPdfPrintSession::~VPdfPrintSession()
{
    // An open job is finished, not dropped: its current page is written, the file closed and the
    // printer released.
    if (fDocumentStarted)
        EndDocument();
    // Must happen here, while the context still exists; the members are destroyed after this body
    // has run.
    if (fInformation.DC() != nullptr)
        NativeDCTextForget(fInformation.DC());
}

NativeDCRef VPdfPrintSession::GetPrinterDC()
{
    // Created at the first call and reused afterwards. The session keeps ownership, and a failed
    // creation is tried again at the next call.
    if (fInformation.DC() == nullptr) {
        // A context of its own (one pixel, never drawn on) at the page
        // bitmap's resolution, measuring in the system font until a painter
        // selects its own.
        if (!fInformation.Create(1, 1, /*white=*/true))
            return nullptr;
        NativeDCSelectFont(fInformation.DC(), NativeStockFont(NativeStockFontKind::kSystem));
    }
    return fInformation.DC();
}

void VPdfPrintSession::StartPageBitmap()
{
    // The painter draws on the page's context, so it has to go before the bitmap does.
    fPainter.reset();
    fPage.Release();
    // On failure fPainter stays null, which is how StartDocument and NextPage learn of it.
    if (!fPage.Create(fPageWidth, fPageHeight, /*white=*/true))
        return;
    // One painter unit a point; the page bitmap starts at the paper's corner.
    fPainter = std::make_unique<VPrinterPainter>(fPage.DC(), 1.0, 1.0);
}

// Checks the output, the paper and the printer in that order, so the printer is taken only for a
// job that has a file name and a usable page. A call while a job is running answers null and
// leaves that job alone.
VPainter* VPdfPrintSession::StartDocument(const std::string& /*name*/)
{
    fError.clear();
    if (fDocumentStarted)
        return nullptr;
    if (fOutputKind != kPrintOutputFile || fOutputFile.empty()) {
        fError = "no output file";
        return nullptr;
    }
    int32_t w = 0;
    int32_t h = 0;
    GetScaledPaperSize(&w, &h);
    const double widthPt = ToPoints(w);
    const double heightPt = ToPoints(h);
    // A page bitmap of at most 200 inches a side (a PDF page's own limit).
    if (widthPt < 1 || heightPt < 1 || widthPt > 14400 || heightPt > 14400) {
        fError = "the paper size has no page";
        return nullptr;
    }
    // The job holds the printer until it ends.
    if (!OpenPrinterAccess(/*wait=*/true)) {
        fError = "the printer is another process's";
        return nullptr;
    }
    // The page in whole points (A4: 595 x 842), so that every pixel of the
    // page bitmap falls on a whole point of the page.
    fPageWidth = int32_t(std::lround(widthPt));
    fPageHeight = int32_t(std::lround(heightPt));
    fOutput = std::make_unique<Output>();
    fOutput->document = NativePdfCreate(fOutputFile, fPageWidth, fPageHeight, &fError);
    if (fOutput->document == nullptr) {
        fOutput.reset();
        // From the opening above on, each failure has to give the printer back, or its use count
        // would never return to 0.
        ClosePrinterAccess();
        return nullptr;
    }
    StartPageBitmap();
    if (fPainter == nullptr) {
        fError = "no page bitmap";
        fOutput.reset();
        ClosePrinterAccess();
        return nullptr;
    }
    fDocumentStarted = true;
    // First page 2 and last page 4 make 3 pages. An open range, or a last page before the first,
    // makes 1.
    fPageCount = fLastPage < 0 ? 1 : std::max(1, fLastPage - fFirstPage + 1);
    fCurrentPage = 1;
    // The painter belongs to the session and NextPage destroys it, so a caller must take the new
    // one from PagePainter after each page.
    return fPainter.get();
}

// Reads the page bitmap, so it must run before StartPageBitmap or a release replaces or frees it.
bool VPdfPrintSession::EmitPage()
{
    return fOutput != nullptr && NativePdfAddPage(fOutput->document, fPage.Bitmap());
}

// Null outside a job, after the last page has ended and when no page bitmap could be made.
VPainter* VPdfPrintSession::PagePainter() const
{
    return fDocumentStarted ? fPainter.get() : nullptr;
}

// Ends the current page and starts another if the range has one. With 2 pages, the first call
// writes page 1 and opens page 2, the second writes page 2 and answers true with no painter left,
// and a third answers false.
bool VPdfPrintSession::NextPage()
{
    if (!fDocumentStarted || fPainter == nullptr)
        return false;
    const bool emitted = EmitPage();
    ++fCurrentPage;
    // Past the last page of the range the page is ended and none started.
    if (!emitted || fCurrentPage > fPageCount) {
        fPainter.reset();
        fPage.Release();
        return emitted;
    }
    StartPageBitmap();
    return fPainter != nullptr;
}

void VPdfPrintSession::EndDocument()
{
    if (!fDocumentStarted)
        return;
    // Writes the page still open, so a one-page job needs no NextPage call. If NextPage has ended
    // the last page, fCurrentPage is already above fPageCount and nothing is written twice.
    if (fCurrentPage <= fPageCount && !EmitPage())
        fError = "a page could not be written";
    fPageCount = 0;
    fCurrentPage = 0;
    fDocumentStarted = false;
    fPainter.reset();
    fPage.Release();
    if (fOutput != nullptr) {
        std::string error;
        // The first error is kept; a failure on closing does not replace the message about a lost
        // page.
        if (!NativePdfClose(fOutput->document, &error) && fError.empty())
            fError = error;
        // Set to null so that the destructor of Output does not close the same document again.
        fOutput->document = nullptr;
    }
    fOutput.reset();
    // Pairs with the opening in StartDocument and comes after the file is closed, so the printer
    // is held for the whole job.
    ClosePrinterAccess();
}
