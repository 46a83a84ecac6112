/*
 * Runs the quick report's small dialogs: break spacing, headers and footers, cell borders and the
 * formatting form. Each fills the form's named variables before or at opening, follows clicks and
 * pop-up choices while it runs, and the first three gather a result in OnAccepted. The headers and
 * footers dialog edits copies of two parts through one set of fields, so the fields must be read
 * back before the part or the units change. The borders dialog joins a line chooser and a preview,
 * drawn in two plug-in areas, with check boxes that follow the lines shown.
 */
#include "report/editor/ReportFormatDialogs.h"

#include "framework/controls/VPlugIn.h"
#include "framework/controls/VScrolledView.h"
#include "framework/controls/VViewScroller.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VClic.h"
#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VRect.h"
#include "framework/ui/VWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

// The number typed in an entry (0 when it holds none); held to 32 bits.
double TypedNumber(const std::string& text)
{
    // strtod reads the number at the start and ignores the rest: "12 pt" gives 12, "abc" leaves
    // end at the start of the text and gives 0. The finite test also turns a typed "inf" or "nan"
    // into 0.
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(value))
        return 0;
    // The break spacing dialog casts the result to int32_t, and a cast from a double outside that
    // range is undefined.
    return std::max(-2147483648.0, std::min(2147483647.0, value));
}

std::vector<std::string> SystemFontNames()
{
    // The list counts from 1. Without gSystem or a list the result is empty, and InitDialog still
    // adds the parts' own font names.
    std::vector<std::string> names;
    VArrayString* list = gSystem != nullptr ? gSystem->GetFontNameList(true) : nullptr;
    for (int32_t i = 1; list != nullptr && i <= list->GetCount(); ++i) {
        VStr<255> name;
        list->GetText(name, nullptr, i);
        char text[256];
        name.ToCString(text, sizeof text, kSourceAnsi);
        names.emplace_back(text);
    }
    return names;
}

std::string ShownNumber(double value)
{
    char text[32];
    (void)std::snprintf(text, sizeof text, "%.2f", value);   // a height always fits
    std::string shown = text;
    // Two decimals are always printed, so the point stops this loop before it reaches the whole
    // part: "12.70" gives "12.7", "100.00" gives "100." and then "100", not "1".
    while (!shown.empty() && shown.back() == '0')
        shown.pop_back();
    if (!shown.empty() && shown.back() == '.')
        shown.pop_back();
    return shown;
}

} // namespace

// --- break spacing ---

CQRBreakSpacingDialog::CQRBreakSpacingDialog(int16_t spacing)
    : VDialKQ(nullptr, kBreakSpacingForm), fResult(spacing), fInitial(spacing)
{
}

bool CQRBreakSpacingDialog::PrepareOpen()
{
    return InitDialog();
}

bool CQRBreakSpacingDialog::InitDialog()
{
    // One 16-bit value carries all the choices: 0 does nothing, 1 to 29999 is extra points, a
    // negative value is a percentage and 30000 or more is a page break. So -50 sets rAddSpace and
    // qPercent, with "50" in vPercent and "0" in vExtraPoints.
    const int16_t v = fInitial;
    SetLongVar("rAddSpace", v != 0 && v < 30000 ? 1 : 0);
    SetLongVar("rPageBreak", v >= 30000 ? 1 : 0);
    SetLongVar("rDoNothing", v == 0 ? 1 : 0);
    const bool extra = v != 0 && v < 30000;
    // With no extra space set, the points button is still turned on, so that one of the two units
    // is chosen if the user then picks rAddSpace.
    SetLongVar("qExtraPoints", !extra || v > 0 ? 1 : 0);
    SetLongVar("qPercent", extra && v < 0 ? 1 : 0);
    SetTextVar("vExtraPoints", std::to_string(extra && v >= 1 ? v : 0));
    SetTextVar("vPercent", std::to_string(extra && v < 0 ? -v : 0));
    return true;
}

void CQRBreakSpacingDialog::OnClicked(const std::string& objectName, int32_t, int16_t, int16_t, bool, bool, bool)
{
    // Each row is a group of which one button is on; nullptr only fills up the shorter row. A
    // click sets its own button and clears the others of its row, and a name found in neither row
    // changes nothing.
    static const char* const kGroups[][3] = {
        {"rDoNothing", "rAddSpace", "rPageBreak"}, {"qExtraPoints", "qPercent", nullptr}};
    for (const auto& group : kGroups)
        for (const char* button : group)
            if (button != nullptr && objectName == button)
                for (const char* other : group)
                    if (other != nullptr)
                        SetLongVar(other, objectName == other ? 1 : 0);
}

bool CQRBreakSpacingDialog::OnAccepted()
{
    // The fields are taken as they are: extra points of 30000 or more
    // make a page break; the value is held to 16 bits.
    const auto clamp = [](int32_t v) { return int16_t(std::max(-32768, std::min(32767, v))); };
    // rAddSpace is not asked: it is what remains when the other two are off. A percentage is
    // stored negated, the form InitDialog expects, so 150 typed under qPercent gives -150, and 0
    // typed in either field gives the same result as rDoNothing.
    if (GetLongVar("rDoNothing") != 0)
        fResult = 0;
    else if (GetLongVar("rPageBreak") != 0)
        fResult = kSpacingPageBreak;
    else if (GetLongVar("qExtraPoints") != 0)
        fResult = clamp(int32_t(TypedNumber(GetTextVar("vExtraPoints"))));
    else
        fResult = clamp(-int32_t(TypedNumber(GetTextVar("vPercent"))));
    return true;
}

// --- headers and footers ---

namespace {

// The order fixes the item numbers of "arSize403", which count from 1: size 12 is item 3. Element
// 0 of that array is kept for a size outside this list.
constexpr int32_t kSizes[] = {9, 10, 12, 14, 18, 24, 36};
// The index is the side, shared with the parts' texts, kCodePopUps and the rows of kCodeButtons;
// the four must keep the same order.
constexpr const char* kSides[] = {"vLeft", "vCenter", "vRight"};
constexpr const char* kCodePopUps[] = {"tCodeLeft", "tCodeCenter", "tCodeRight"};
// The buttons of each side: time, date, page.
constexpr const char* kCodeButtons[3][3] = {{"tCodeLeft1", "tCodeLeft2", "tCodeLeft3"},
    {"tCodeCenter1", "tCodeCenter2", "tCodeCenter3"}, {"tCodeRight1", "tCodeRight2", "tCodeRight3"}};
// The position is the style bit: the box at index b stands for 1 << b in the font style, so
// reordering the names would change the styles read and written.
constexpr const char* kFaces[] = {"cbFace405", "cbFace406", "cbFace407", "cbFace408", "cbFace409"};
constexpr size_t kTextLimit = 255;

} // namespace

// The document is only borrowed and is used without a null test, so it must exist and outlive the
// dialog.
CQR_DialHeadersFooters::CQR_DialHeadersFooters(CQR_Document* document)
    : VDialKQ(nullptr, kHeadersFootersForm), fDocument(document)
{
}

double CQR_DialHeadersFooters::PointsToUnits(int16_t units, double points)
{
    // 36 points give 1.27 in units 1 and 0.5 in units 2; another unit value leaves points as they
    // are.
    constexpr double kPerInch = 72.0;
    switch (units) {
    case 1:
        return points / kPerInch * 2.54;
    case 2:
        return points / kPerInch;
    default:
        return points;
    }
}

int32_t CQR_DialHeadersFooters::UnitsToPoints(int16_t units, double value)
{
    // The result is rounded, not cut, so a height shown with two decimals comes back unchanged: 35
    // points show as 1.23 centimetres, which is about 34.87 points and rounds to 35. Negative
    // heights become 0.
    constexpr double kPerInch = 72.0;
    double points = value;
    if (units == 1)
        points = value * kPerInch * 0.39370078740157477;
    else if (units == 2)
        points = value * kPerInch;
    // A height is 16 bits in the document.
    return int32_t(std::lround(std::max(0.0, std::min(32767.0, points))));
}

bool CQR_DialHeadersFooters::PrepareOpen()
{
    // This order must match the codes in TakeChoices, which picks the code by item number. The
    // buttons in kCodeButtons have another order: time, date, page.
    static const std::vector<std::string> kCodes = {"Page number", "Time", "Date"};
    for (const char* popUp : kCodePopUps)
        SetArrayFromList(popUp, kCodes);
    SetArrayFromList("tEditWhat", {"Header", "Footer"});
    // Item n stands for fUnits n - 1, so the order here must follow the unit numbers used by
    // PointsToUnits.
    SetArrayFromList("tUnits", {"Points", "Centimetres", "Inches"});
    MakeEmptyLongArray("arSize403");
    for (size_t i = 0; i < std::size(kSizes); ++i)
        SetArrayNumber("arSize403", int32_t(i + 1), kSizes[i]);
    return true;
}

bool CQR_DialHeadersFooters::InitDialog()
{
    fPointsPerInch = 72.0;
    // The parts must be loaded first: the font list below needs their names, and ShowPart fills
    // the fields from them.
    LoadFromDocument();
    // The system's font names, and the parts' own when it lacks them.
    std::vector<std::string> fonts = SystemFontNames();
    // A font missing from the system is added so that ShowPart can find and select it. When both
    // parts use the same missing font, the second search finds the name just added and no
    // duplicate goes in.
    for (const std::string& name : {fHeader.font.name, fFooter.font.name})
        if (std::find(fonts.begin(), fonts.end(), name) == fonts.end())
            fonts.push_back(name);
    SetArrayFromList("arFont402", fonts);
    SetLongVar("tEditWhat", fEditingHeader ? 1 : 2);
    SetLongVar("bWithFrame", fFrame ? 1 : 0);
    ShowPart();
    return true;
}

void CQR_DialHeadersFooters::LoadFromDocument()
{
    // The parts are copies, so edits stay in the dialog until ApplyToDocument writes them back.
    // The picture is carried along unchanged for the same round trip.
    for (const bool header : {true, false}) {
        const CQR_HeaderFooter& from = fDocument->HeaderFooter(header);
        Part& to = header ? fHeader : fFooter;
        to.height = from.height;
        for (int32_t s = 0; s < 3; ++s)
            to.texts[s] = from.texts[s];
        to.font = from.font;
        to.alignment = from.pictureMode;
        to.picture = from.picture;
    }
    fUnits = fDocument->GetUnits();
    fFrame = fDocument->GetWithFrame();
}

void CQR_DialHeadersFooters::SetHeightFormat()
{
    // Points are whole numbers; the other units show their fraction.
}

void CQR_DialHeadersFooters::ShowPart()
{
    // Fills every field from the part being edited. It overwrites what is typed there, so a caller
    // changing parts must call ReadPart first.
    Part& part = Shown();
    SetLongVar("tUnits", fUnits + 1);
    SetHeightFormat();
    SetTextVar("vHeight", ShownNumber(PointsToUnits(fUnits, part.height)));
    for (int32_t s = 0; s < 3; ++s)
        SetTextVar(kSides[s], part.texts[s].substr(0, kTextLimit));
    SetObjectVisible("bImgDiscover", false);
    SetLongVar("bImgLeft", part.alignment == 0 ? 1 : 0);
    SetLongVar("bImgRight", part.alignment == 2 ? 1 : 0);
    SetLongVar("bImgCenter", part.alignment == 1 ? 1 : 0);
    // No match is held to 0, meaning no item; ReadPart then leaves the part's font alone.
    const int32_t font = FindArrayText("arFont402", part.font.name, 1);
    SetLongVar("arFont402", std::max(0, font));
    // Item 0 means the size is not in the list. Size 11, for example, goes into element 0 with the
    // selection at 0, and ReadPart gets 11 back through the same index.
    int32_t size = 0;
    for (size_t i = 0; i < std::size(kSizes); ++i)
        if (kSizes[i] == part.font.size)
            size = int32_t(i + 1);
    if (size == 0)
        SetArrayNumber("arSize403", 0, part.font.size);   // a size outside the list
    SetLongVar("arSize403", size);
    // cbFace404 is on only when none of the five style bits is set. Style 5 (bits 0 and 2) turns
    // on cbFace405 and cbFace407.
    const int16_t style = part.font.style;
    SetLongVar("cbFace404", (style & 31) == 0 ? 1 : 0);
    for (int32_t b = 0; b < 5; ++b)
        SetLongVar(kFaces[b], (style & (1 << b)) != 0 ? 1 : 0);
}

void CQR_DialHeadersFooters::ReadPart()
{
    // Takes the fields into the part being edited, in the current units. An entry that gives no
    // usable font or size keeps the part's old value, while the height, texts and style are always
    // replaced.
    Part& part = Shown();
    part.height = UnitsToPoints(fUnits, TypedNumber(GetTextVar("vHeight")));
    // Without a picture the buttons are not read and the alignment stays as loaded or as
    // DoObjectAction set it.
    if (!part.picture.empty()) {
        if (GetLongVar("bImgLeft") == 1)
            part.alignment = 0;
        else if (GetLongVar("bImgRight") == 1)
            part.alignment = 2;
        else if (GetLongVar("bImgCenter") == 1)
            part.alignment = 1;
    }
    for (int32_t s = 0; s < 3; ++s)
        part.texts[s] = GetTextVar(kSides[s]).substr(0, kTextLimit);
    const int32_t font = GetLongVar("arFont402");
    const std::string name = font >= 1 ? GetArrayText("arFont402", font) : std::string();
    if (!name.empty()) {
        part.font.name = name;
        // The family number goes with the name, so a new name needs its own number looked up.
        if (gSystem != nullptr) {
            VStr<255> text;
            text.FromCString(name.c_str(), kSourceAnsi);
            part.font.familyId = gSystem->GetFontId(text);
        }
    }
    const int32_t size = GetLongVar("arSize403");
    // Index 0 is allowed on purpose: it holds a size outside the list. A size of 0 or less, or one
    // too large for 16 bits, leaves the old size.
    const int32_t points = size >= 0 && size <= GetArraySize("arSize403") ? GetArrayNumber("arSize403", size) : 0;
    if (points > 0 && points < 32768)
        part.font.size = int16_t(points);
    int16_t style = 0;
    // cbFace404 wins over the five style boxes: while it is on they are not read and the style
    // becomes 0.
    if (GetLongVar("cbFace404") == 0)
        for (int32_t b = 0; b < 5; ++b)
            if (GetLongVar(kFaces[b]) != 0)
                style = int16_t(style | (1 << b));
    part.font.style = style;
}

void CQR_DialHeadersFooters::AppendCode(int32_t side, const char* code)
{
    SetTextVar(kSides[side], (GetTextVar(kSides[side]) + code).substr(0, kTextLimit));
}

void CQR_DialHeadersFooters::TakeChoices()
{
    // A code chosen goes to the end of its side's text; its pop-up then
    // shows none again.
    static const char* const kCodes[] = {"#P", "#H", "#D"};
    // The pop-ups are looked at here instead of by the name of the object used, because
    // DoObjectAction, OnClicked and OnAccepted all call this first, whichever object brought them
    // in.
    for (int32_t s = 0; s < 3; ++s) {
        const int32_t item = GetLongVar(kCodePopUps[s]);
        if (item >= 1 && item <= 3) {
            AppendCode(s, kCodes[item - 1]);
            // Without this reset the next call would find the item still chosen and append the
            // code a second time.
            SetLongVar(kCodePopUps[s], 0);
        }
    }
    const int32_t units = GetLongVar("tUnits");
    // The pop-up counts from 1 and fUnits from 0. With "36" typed in points, a change to
    // centimetres first stores 36 and then shows 1.27.
    if (units >= 1 && units <= 3 && units != fUnits + 1) {
        ReadPart();   // the height typed, in the units it was typed in
        fUnits = int16_t(units - 1);
        SetTextVar("vHeight", ShownNumber(PointsToUnits(fUnits, Shown().height)));
        SetHeightFormat();
    }
    const bool header = GetLongVar("tEditWhat") != 2;
    if (header != fEditingHeader) {
        // Must come before fEditingHeader changes, since Shown() goes by the part being edited:
        // read afterwards, the header's fields would end up in the footer.
        ReadPart();
        fEditingHeader = header;
        ShowPart();
    }
}

void CQR_DialHeadersFooters::DoObjectAction(const std::string& objectName, int32_t)
{
    // For the units and part pop-ups this call does the whole job, fields included, hence the
    // early return.
    TakeChoices();
    if (objectName == "tUnits" || objectName == "tEditWhat")
        return;
    static const char* const kButtonCodes[] = {"#H", "#D", "#P"};
    bool listed = true;
    if (objectName == "bWithFrame") {
        fFrame = GetLongVar("bWithFrame") != 0;
    } else if (objectName == "bImgLeft" || objectName == "bImgCenter" || objectName == "bImgRight") {
        // The alignment is set directly because ReadPart looks at these buttons only when the part
        // has a picture. The three buttons are then set from it so that just one is on.
        Shown().alignment = objectName == "bImgLeft" ? 0 : objectName == "bImgCenter" ? 1 : 2;
        SetLongVar("bImgLeft", Shown().alignment == 0 ? 1 : 0);
        SetLongVar("bImgCenter", Shown().alignment == 1 ? 1 : 0);
        SetLongVar("bImgRight", Shown().alignment == 2 ? 1 : 0);
    } else if (objectName == "cbFace404") {
        // The style boxes are cleared so that the form shows the same as the style read below.
        for (const char* face : kFaces)
            SetLongVar(face, 0);
    } else if (objectName == "bAutoHeight" || objectName == "vImgPreview") {
        // A part's height from its picture: pictures are not shown here.
    } else {
        // Stays false for any object not handled here, a style box among them.
        listed = false;
        for (int32_t s = 0; s < 3; ++s) {
            if (objectName == kCodePopUps[s]) {
                listed = true;   // taken above
            } else {
                for (int32_t b = 0; b < 3; ++b)
                    if (objectName == kCodeButtons[s][b]) {
                        listed = true;
                        AppendCode(s, kButtonCodes[b]);
                    }
            }
        }
    }
    // ReadPart ignores the style boxes while cbFace404 is on, so it has to go off before the read
    // or a style just turned on would be lost.
    if (!listed)
        SetLongVar("cbFace404", 0);   // a style box among them
    ReadPart();
}

void CQR_DialHeadersFooters::OnClicked(const std::string& objectName, int32_t page, int16_t, int16_t, bool, bool,
    bool)
{
    TakeChoices();
    // Accepts bWithFrame and exactly cbFace404 to cbFace409; the length test keeps out longer
    // names with the same beginning.
    const bool box = objectName == "bWithFrame" || (objectName.size() == 9 && objectName.rfind("cbFace40", 0) == 0
        && objectName[8] >= '4' && objectName[8] <= '9');
    const bool radio = objectName == "bImgLeft" || objectName == "bImgCenter" || objectName == "bImgRight";
    if (!box && !radio)
        return;
    const char* name = objectName.c_str();
    // The box is switched here before DoObjectAction, which reads its new state. The alignment
    // buttons need no switching, as DoObjectAction sets all three.
    if (box)
        SetLongVar(name, GetLongVar(name) != 0 ? 0 : 1);
    DoObjectAction(objectName, page);
}

bool CQR_DialHeadersFooters::OnAccepted()
{
    // Pending pop-up choices come first, so that ReadPart finds their codes in the texts and reads
    // the height in the right units. It then picks up whatever was typed since the last action.
    TakeChoices();
    ReadPart();
    ApplyToDocument();
    return true;
}

void CQR_DialHeadersFooters::ApplyToDocument()
{
    // Both parts are written, also the one not on show, whose fields were saved when the user left
    // it.
    for (const bool header : {true, false}) {
        const Part& from = header ? fHeader : fFooter;
        CQR_HeaderFooter& to = fDocument->HeaderFooter(header);
        to.height = int16_t(std::min(from.height, 32767));
        for (int32_t s = 0; s < 3; ++s)
            to.texts[s] = from.texts[s];
        to.font = from.font;
        to.pictureMode = from.alignment;
        to.picture = from.picture;
    }
    fDocument->SetUnits(fUnits);
    if (fFrame != fDocument->GetWithFrame())
        fDocument->SetWithFrame(fFrame);   // marks the document modified
}

// --- cell borders ---

namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kGuideGrey = 0x808080;
// The colour -1 means none in particular; LinePen would draw a negative colour as black.
const CQR_BorderEntry kMixedEntry = {kLineMixed, -1};

// The colours of "arColors", in order (0x00BBGGRR).
constexpr uint32_t kColours[] = {0x000000, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
// Paired with kColours by position. Red is the low byte there, so 0x0000FF is "Red" and 0xFF0000
// is "Blue".
const std::vector<std::string> kColourNames = {"Black", "Blue", "Green", "Cyan", "Red", "Magenta", "Yellow", "White"};

// The check boxes in the order of the set's entries.
constexpr const char* kEdgeBoxes[6] = {"chkLeft", "chkTop", "chkHInner", "chkVInner", "chkRight", "chkBottom"};

void LinePen(VPainter& painter, const CQR_BorderEntry& entry)
{
    // The line kind is the index, so it must be 0 to 4. The drawing code handles kLineMixed
    // separately and does not pass it here.
    static const double kSizes[] = {0, 0.25, 0.5, 1, 2};
    painter.SetLineColor(entry.colour < 0 ? kBlack : uint32_t(entry.colour));
    painter.SetLineSize(kSizes[entry.line]);
}

// A content view of a plug-in area, drawn by its owner's routine.
class AreaView : public VScrolledView {
public:
    explicit AreaView(VViewScroller* scroller) : VScrolledView(nullptr)
    {
        SetEnabled(true);
        scroller->SetScrolledView(this, /*relayout=*/true);
        SetWidthFollowsFrame(true);
    }
    void Redraw() { InvalidateAll(kInvalidateDrawNow); }
};

class BorderArea final : public VPlugIn {
public:
    BorderArea(VDialKQ* dialog, const std::string& name, const PlugInAreaParams& params)
        : VPlugIn(dialog, AreaName(name), &params)
    {
        // The area's bounds are moved to the origin, as the scroller lies inside the area: left
        // 100 and right 300 become 0 and 200.
        const VRect bounds(0, 0, params.bounds.right - params.bounds.left, params.bounds.bottom - params.bounds.top);
        fScroller = new VViewScroller(this, &bounds, false, false, false);
    }
    VViewScroller* Scroller() const { return fScroller; }

private:
    // Static because it is called for the base class's arguments, before this object is built.
    static VStr<31> AreaName(const std::string& name)
    {
        VStr<31> text;
        text.FromCString(name.c_str(), kSourceAnsi);
        return text;
    }
    VViewScroller* fScroller = nullptr;
};

} // namespace

// Six items, two a row: mixed, none, hairline, thin, 1 point, 2 points.
class CQRBorderChooser final : public AreaView {
public:
    explicit CQRBorderChooser(VViewScroller* scroller) : AreaView(scroller) {}
    // The table holds each kind plus one: item 1 gives 0 (none), item 5 gives 4 (2 points), and
    // item 0 gives 256 - 1 = 255, the value compared with kLineMixed.
    uint8_t SelectedKind() const { return uint8_t(kValues[fSelected] - 1); }
    void Select(int32_t item) { fSelected = std::max(0, std::min(5, item)); }
    uint32_t colour = kBlack;

    void DrawContent(VPainter& painter) override
    {
        // Items run left to right in two columns and three rows: item 3 is in column 1, row 1.
        const int32_t w = GetWidth() / 2;
        const int32_t h = GetHeight() / 3;
        painter.SetFillColor(0xFFFFFF);
        painter.FillRectXYWH(0, 0, GetWidth(), GetHeight());
        for (int32_t item = 0; item < 6; ++item) {
            const int32_t x = (item % 2) * w;
            const int32_t y = (item / 2) * h;
            const uint8_t kind = uint8_t(kValues[item] - 1);
            static const char* const kNames[] = {"Mixed", "None", "Hairline", "Thin"};
            // Kinds 0 to 2 and mixed are shown by name, kinds 3 and 4 as a sample line. Mixed is
            // tested first because its kind plus one lies far outside kNames.
            if (kind == kLineMixed || kind <= 2) {
                VStr<31> text;
                text.FromCString(kNames[kind == kLineMixed ? 0 : kind + 1], kSourceAnsi);
                painter.SetTextColor(colour);
                painter.UseStandardFont(5);
                painter.DrawTextInBox(text, 0, 1, x + 5, y, w - 10, h, true);
            } else {
                LinePen(painter, {kind, int32_t(colour)});
                painter.DrawLine(x + 5, y + h / 2, x + w - 5, y + h / 2);
                painter.SetLineSize(1);
            }
            if (item == fSelected)
                painter.InvertRectXYWH(x, y, w, h);
        }
    }
    bool OnMouseDown(VClic& click) override
    {
        // At least 1, so that a very small area does not divide by zero. The limits below give
        // pixels left over by the division to the last column or row: at width 101, w is 50 and X
        // 100 gives 2, held to 1.
        const int32_t w = std::max(1, GetWidth() / 2);
        const int32_t h = std::max(1, GetHeight() / 3);
        // Only the selection changes here; the dialog asks for it through CurrentStyle when a line
        // button or box is used next.
        Select(std::min(2, click.Y() / h) * 2 + std::min(1, click.X() / w));
        Redraw();
        return true;
    }

private:
    static constexpr int32_t kValues[6] = {256, 1, 2, 3, 4, 5};
    int32_t fSelected = 1;
};

// A sample of the cells with the six lines shown.
class CQRBorderViewer final : public AreaView {
public:
    explicit CQRBorderViewer(VViewScroller* scroller) : AreaView(scroller) { BorderSetInitDefault(&lines); }
    CQR_BorderSet lines;
    bool showVertical = true;
    bool showHorizontal = true;

    void DrawContent(VPainter& painter) override
    {
        painter.SetFillColor(0xFFFFFF);
        painter.FillRectXYWH(0, 0, GetWidth(), GetHeight());
        // The margin of 10 leaves room for the guide marks, which reach 5 outwards at the corners
        // and 10 at the inner lines.
        const int32_t left = 10;
        const int32_t top = 10;
        const int32_t right = GetWidth() - 10;
        const int32_t bottom = GetHeight() - 10;
        const int32_t midX = (left + right) / 2;
        const int32_t midY = (top + bottom) / 2;
        // The guide marks at the corners and the inner lines' places.
        painter.SetLineColor(kGuideGrey);
        painter.SetLineSize(1);
        for (const int32_t x : {left, right})
            for (const int32_t y : {top, bottom}) {
                const int32_t dx = x == left ? -5 : 5;
                const int32_t dy = y == top ? -5 : 5;
                painter.DrawLine(x, y + dy, x, y);
                painter.DrawLine(x + dx, y, x, y);
            }
        if (showVertical) {
            painter.DrawLine(midX, top - 10, midX, top);
            painter.DrawLine(midX, bottom, midX, bottom + 10);
        }
        if (showHorizontal) {
            painter.DrawLine(left - 10, midY, left, midY);
            painter.DrawLine(right, midY, right + 10, midY);
        }
        struct Segment {
            int32_t edge, x1, y1, x2, y2;
        };
        // The outer lines are always candidates; an inner one joins only when the selection has
        // such a line, and its entry is otherwise not drawn.
        std::vector<Segment> segments = {{kEdgeLeft, left, top, left, bottom}, {kEdgeTop, left, top, right, top},
            {kEdgeRight, right, top, right, bottom}, {kEdgeBottom, left, bottom, right, bottom}};
        if (showVertical)
            segments.push_back({kEdgeInnerV, midX, top, midX, bottom});
        if (showHorizontal)
            segments.push_back({kEdgeInnerH, left, midY, right, midY});
        for (const Segment& s : segments) {
            const CQR_BorderEntry& entry = lines.entries[s.edge];
            // Mixed must be tested before LinePen can be reached, since its kind is no index into
            // the pen sizes. It appears as a thick grey line, and an entry without a line is
            // skipped.
            if (entry.line == kLineMixed) {
                painter.SetLineColor(kGuideGrey);
                painter.SetLineSize(3);
            } else if (BorderEntryIsLine(entry)) {
                LinePen(painter, entry);
            } else {
                continue;
            }
            painter.DrawLine(s.x1, s.y1, s.x2, s.y2);
        }
        painter.SetLineSize(1);
    }
};

void BorderSetInitDefault(CQR_BorderSet* set)
{
    // Kind 1 is the hairline and colour 0 is black.
    for (CQR_BorderEntry& entry : set->entries)
        entry = {1, 0};
}

void BorderSetInitMixed(CQR_BorderSet* set)
{
    for (CQR_BorderEntry& entry : set->entries)
        entry = kMixedEntry;
}

void BorderSetMerge(CQR_BorderSet* set, const CQR_BorderSet& other)
{
    // Merging the sets of several cells one after another leaves only the entries they all share.
    // Start from a copy of the first set: an entry once mixed stays mixed.
    for (int32_t i = 0; i < 6; ++i)
        if (!(set->entries[i] == other.entries[i]))
            set->entries[i] = kMixedEntry;
}

// fInitial keeps the lines given, for bRestore; fWorking receives the result; fShown is what the
// preview holds at the moment.
CQRCellBorderDialog::CQRCellBorderDialog(const CQR_BorderSet& borders, bool verticalInner, bool horizontalInner)
    : VDialKQ(nullptr, kCellBordersForm), fInitial(borders), fWorking(borders), fShown(borders),
      fVerticalInner(verticalInner), fHorizontalInner(horizontalInner)
{
}

CQRCellBorderDialog::~CQRCellBorderDialog()
{
    // The framework window the first area made for the dialog's window
    // stays when that area ends before the other: it goes with the dialog.
    VWindow* window = fNativeWindow != nullptr ? VWindow::FindByNativeWindow(fNativeWindow) : nullptr;
    // Deleted only when no child is left in it, so a window still holding a view is not taken
    // away.
    if (window != nullptr && window->CountChildren() == 0)
        delete window;
}

DialogPlugInView* CQRCellBorderDialog::CreatePlugIn(const std::string& areaName, const PlugInAreaParams& params)
{
    if (areaName != "vChooser" && areaName != "vPreview")
        return nullptr;
    // Only the first area's window is noted, for the destructor's clean-up; both areas belong to
    // the same dialog.
    if (fNativeWindow == nullptr)
        fNativeWindow = params.window;
    // The new area is handed to the caller. fChooser and fViewer only point at the views inside
    // it, and this class does not delete them.
    auto* area = new BorderArea(this, areaName, params);
    if (areaName == "vChooser")
        fChooser = new CQRBorderChooser(area->Scroller());
    else
        fViewer = new CQRBorderViewer(area->Scroller());
    return area;
}

bool CQRCellBorderDialog::PrepareOpen()
{
    BindPlugInArea("vChooser");
    BindPlugInArea("vPreview");
    SetArrayFromList("arColors", kColourNames);
    return true;
}

bool CQRCellBorderDialog::InitDialog()
{
    // This also runs for bRestore, so everything set here must start again from the lines given at
    // opening.
    fWorking = fInitial;
    SetVarEnabled("chkVInner", fVerticalInner);
    SetVarEnabled("bColumn", fVerticalInner);
    SetVarEnabled("chkHInner", fHorizontalInner);
    SetVarEnabled("bRow", fHorizontalInner);
    // bAll sets both inner lines and therefore needs both; bColumn and bRow need one each.
    SetVarEnabled("bAll", fVerticalInner && fHorizontalInner);
    if (fViewer != nullptr) {
        fViewer->showVertical = fVerticalInner;
        fViewer->showHorizontal = fHorizontalInner;
    }
    Show(fWorking);
    // The boxes show the lines drawn.
    uint32_t on = 0;
    // Bit e stands for entry e, the numbering SetBoxes and the buttons' masks use: lines on the
    // left and at the bottom only give 0x21.
    for (int32_t e = 0; e < 6; ++e)
        if (BorderEntryIsLine(fWorking.entries[e]))
            on |= 1u << e;
    SetBoxes(on);
    SetLongVar("arColors", 1);
    if (fChooser != nullptr) {
        fChooser->colour = kColours[0];
        // Item 1 is "None", so until the user chooses a style the buttons and boxes apply no line.
        fChooser->Select(1);
        fChooser->Redraw();
    }
    return true;
}

CQR_BorderEntry CQRCellBorderDialog::CurrentStyle() const
{
    if (fChooser == nullptr)
        return {0, int32_t(kBlack)};
    return {fChooser->SelectedKind(), int32_t(fChooser->colour)};
}

void CQRCellBorderDialog::Show(const CQR_BorderSet& lines)
{
    // The copy is kept apart from the viewer, so the result does not depend on the preview area
    // having been made.
    fShown = lines;
    if (fViewer != nullptr) {
        fViewer->lines = lines;
        fViewer->Redraw();
    }
}

void CQRCellBorderDialog::SetBoxes(uint32_t on)
{
    for (int32_t e = 0; e < 6; ++e) {
        // The inner boxes only while the preview shows that line.
        if ((e == kEdgeInnerV && !fVerticalInner) || (e == kEdgeInnerH && !fHorizontalInner))
            continue;
        SetLongVar(kEdgeBoxes[e], (on & (1u << e)) != 0 ? 1 : 0);
    }
}

void CQRCellBorderDialog::OnClicked(const std::string& objectName, int32_t page, int16_t, int16_t, bool, bool, bool)
{
    for (const char* box : kEdgeBoxes)
        if (objectName == box) {
            // The inner boxes are off when the selection has no such line, and a click on one must
            // not change its entry.
            if (!IsVarEnabled(box))
                return;
            // Switched before the call, because DoObjectAction reads the new state to choose
            // between the style and the old line.
            SetLongVar(box, GetLongVar(box) != 0 ? 0 : 1);
            DoObjectAction(objectName, page);
        }
}

void CQRCellBorderDialog::DoObjectAction(const std::string& objectName, int32_t)
{
    if (objectName == "arColors") {
        const int32_t chosen = GetLongVar("arColors");
        if (chosen >= 1 && chosen <= int32_t(std::size(kColours)) && fChooser != nullptr) {
            // Only the chooser's colour changes; lines already shown keep theirs until a button or
            // box sets them again.
            fChooser->colour = kColours[chosen - 1];
            fChooser->Redraw();
        }
        return;
    }
    if (objectName == "bRestore") {
        (void)InitDialog();   // always true: the lines given at opening are shown again
        return;
    }
    if (objectName == "bOK") {
        fWorking = fShown;   // the result
        return;
    }
    const CQR_BorderEntry style = CurrentStyle();
    const CQR_BorderEntry none = {0, int32_t(kBlack)};
    constexpr uint32_t kAll = 0x3F;
    constexpr uint32_t kOuter = (1u << kEdgeLeft) | (1u << kEdgeTop) | (1u << kEdgeRight) | (1u << kEdgeBottom);
    struct Button {
        const char* name;
        uint32_t lines;
    };
    // The mask names the lines that get the style. bColumn leaves out the horizontal inner line
    // and bRow the vertical one.
    static const Button kButtons[] = {{"bNone", 0}, {"bBottom", 1u << kEdgeBottom}, {"bBorder", kOuter},
        {"bAll", kAll}, {"bColumn", kAll & ~(1u << kEdgeInnerH)}, {"bRow", kAll & ~(1u << kEdgeInnerV)}};
    for (const Button& button : kButtons)
        if (objectName == button.name) {
            CQR_BorderSet lines;
            // The whole set is replaced: a line outside the mask becomes none, even if it was
            // mixed or set before. SetBoxes then brings the boxes into step.
            for (int32_t e = 0; e < 6; ++e)
                lines.entries[e] = (button.lines & (1u << e)) != 0 ? style : none;
            Show(lines);
            SetBoxes(button.lines);
            return;
        }
    for (int32_t e = 0; e < 6; ++e)
        if (objectName == kEdgeBoxes[e]) {
            CQR_BorderSet lines = fShown;
            // Only this one line changes. Turning the box off brings back the entry held in
            // fWorking, not an empty one: a left line that was 1 point at opening returns to 1
            // point.
            lines.entries[e] = GetLongVar(kEdgeBoxes[e]) != 0 ? style : fWorking.entries[e];
            Show(lines);
            return;
        }
}

bool CQRCellBorderDialog::OnAccepted()
{
    // The result must come from fShown, as the buttons and boxes change only that set.
    fWorking = fShown;
    return true;
}

// --- the formatting form ---

CQR_AutoFormatDialog::CQR_AutoFormatDialog(int32_t areaReference)
    : VDialKQ(nullptr, kAutoFormatForm), fAreaReference(areaReference)
{
}

bool CQR_AutoFormatDialog::PrepareOpen()
{
    // The form gets the reference of the area being edited, so that it works on that area's
    // report; this class keeps no result of its own.
    SetLongVar("nqr_area", fAreaReference);
    return true;
}
