#include "report/editor/ReportFormatDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

// The number typed in an entry (0 when it holds none); held to 32 bits.
double TypedNumber(const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(value))
        return 0;
    return std::max(-2147483648.0, std::min(2147483647.0, value));
}

std::string ShownNumber(double value)
{
    char text[32];
    (void)std::snprintf(text, sizeof text, "%.2f", value);
    std::string shown = text;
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
    const int16_t v = fInitial;
    SetLongVar("rAddSpace", v != 0 && v < 30000 ? 1 : 0);
    SetLongVar("rPageBreak", v >= 30000 ? 1 : 0);
    SetLongVar("rDoNothing", v == 0 ? 1 : 0);
    const bool extra = v != 0 && v < 30000;
    SetLongVar("qExtraPoint", !extra || v > 0 ? 1 : 0);
    SetLongVar("qPercent", extra && v < 0 ? 1 : 0);
    SetTextVar("vExtraPoint", std::to_string(extra && v >= 1 ? v : 0));
    SetTextVar("vPercent", std::to_string(extra && v < 0 ? -v : 0));
    return true;
}

void CQRBreakSpacingDialog::OnClicked(const std::string& objectName, int32_t, int16_t, int16_t, bool, bool, bool)
{
    static const char* const kGroups[][3] = {
        {"rDoNothing", "rAddSpace", "rPageBreak"}, {"qExtraPoint", "qPercent", nullptr}};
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
    if (GetLongVar("rDoNothing") != 0)
        fResult = 0;
    else if (GetLongVar("rPageBreak") != 0)
        fResult = kSpacingPageBreak;
    else if (GetLongVar("qExtraPoint") != 0)
        fResult = clamp(int32_t(TypedNumber(GetTextVar("vExtraPoint"))));
    else
        fResult = clamp(-int32_t(TypedNumber(GetTextVar("vPercent"))));
    return true;
}

// --- headers and footers ---

namespace {

constexpr int32_t kSizes[] = {9, 10, 12, 14, 18, 24, 36};
constexpr const char* kSides[] = {"vLeft", "vCenter", "vRight"};
constexpr const char* kCodePopUps[] = {"tCodeLeft", "tCodeCenter", "tCodeRight"};
// The buttons of each side: time, date, page (a form's object names have
// at most 11 characters: the centre's are shortened).
constexpr const char* kCodeButtons[3][3] = {{"tCodeLeft1", "tCodeLeft2", "tCodeLeft3"},
    {"tCodeCentr1", "tCodeCentr2", "tCodeCentr3"}, {"tCodeRight1", "tCodeRight2", "tCodeRight3"}};
constexpr const char* kFaces[] = {"cbFace405", "cbFace406", "cbFace407", "cbFace408", "cbFace409"};
constexpr size_t kTextLimit = 255;

} // namespace

CQR_DialHeadersFooters::CQR_DialHeadersFooters(CQR_Document* document)
    : VDialKQ(nullptr, kHeadersFootersForm), fDocument(document)
{
}

double CQR_DialHeadersFooters::PointsToUnits(int16_t units, double points)
{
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
    static const std::vector<std::string> kCodes = {"Page number", "Time", "Date"};
    for (const char* popUp : kCodePopUps)
        SetArrayFromList(popUp, kCodes);
    SetArrayFromList("tEditWhat", {"Header", "Footer"});
    SetArrayFromList("tUnits", {"Points", "Centimetres", "Inches"});
    MakeEmptyLongArray("arSize403");
    for (size_t i = 0; i < std::size(kSizes); ++i)
        SetArrayNumber("arSize403", int32_t(i + 1), kSizes[i]);
    return true;
}

bool CQR_DialHeadersFooters::InitDialog()
{
    fPointsPerInch = 72.0;
    LoadFromDocument();
    // The font names: those of the two parts.
    std::vector<std::string> fonts = {fHeader.font.name};
    if (fFooter.font.name != fHeader.font.name)
        fonts.push_back(fFooter.font.name);
    SetArrayFromList("arFont402", fonts);
    SetLongVar("tEditWhat", fEditingHeader ? 1 : 2);
    SetLongVar("bWithFrame", fFrame ? 1 : 0);
    ShowPart();
    return true;
}

void CQR_DialHeadersFooters::LoadFromDocument()
{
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
    Part& part = Shown();
    SetLongVar("tUnits", fUnits + 1);
    SetHeightFormat();
    SetTextVar("vHeight", ShownNumber(PointsToUnits(fUnits, part.height)));
    for (int32_t s = 0; s < 3; ++s)
        SetTextVar(kSides[s], part.texts[s].substr(0, kTextLimit));
    SetObjectVisible("bImgDiscovr", false);
    SetLongVar("bImgLeft", part.alignment == 0 ? 1 : 0);
    SetLongVar("bImgRight", part.alignment == 2 ? 1 : 0);
    SetLongVar("bImgCenter", part.alignment == 1 ? 1 : 0);
    const int32_t font = FindArrayText("arFont402", part.font.name, 1);
    SetLongVar("arFont402", std::max(0, font));
    int32_t size = 0;
    for (size_t i = 0; i < std::size(kSizes); ++i)
        if (kSizes[i] == part.font.size)
            size = int32_t(i + 1);
    if (size == 0)
        SetArrayNumber("arSize403", 0, part.font.size);   // a size outside the list
    SetLongVar("arSize403", size);
    const int16_t style = part.font.style;
    SetLongVar("cbFace404", (style & 31) == 0 ? 1 : 0);
    for (int32_t b = 0; b < 5; ++b)
        SetLongVar(kFaces[b], (style & (1 << b)) != 0 ? 1 : 0);
}

void CQR_DialHeadersFooters::ReadPart()
{
    Part& part = Shown();
    part.height = UnitsToPoints(fUnits, TypedNumber(GetTextVar("vHeight")));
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
    if (!name.empty())
        part.font.name = name;
    const int32_t size = GetLongVar("arSize403");
    const int32_t points = size >= 0 && size <= GetArraySize("arSize403") ? GetArrayNumber("arSize403", size) : 0;
    if (points > 0 && points < 32768)
        part.font.size = int16_t(points);
    int16_t style = 0;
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

void CQR_DialHeadersFooters::DoObjectAction(const std::string& objectName, int32_t)
{
    if (objectName == "tUnits") {
        const int32_t chosen = GetLongVar("tUnits");
        if (chosen >= 1 && chosen <= 3) {
            fUnits = int16_t(chosen - 1);
            SetTextVar("vHeight", ShownNumber(PointsToUnits(fUnits, Shown().height)));
            SetHeightFormat();
        }
        return;
    }
    if (objectName == "tEditWhat") {
        const bool header = GetLongVar("tEditWhat") != 2;
        if (header != fEditingHeader) {
            ReadPart();
            fEditingHeader = header;
            ShowPart();
        }
        return;
    }
    static const char* const kCodes[] = {"#P", "#H", "#D"};
    static const char* const kButtonCodes[] = {"#H", "#D", "#P"};
    bool listed = true;
    if (objectName == "bWithFrame") {
        fFrame = GetLongVar("bWithFrame") != 0;
    } else if (objectName == "bImgLeft" || objectName == "bImgCenter" || objectName == "bImgRight") {
        Shown().alignment = objectName == "bImgLeft" ? 0 : objectName == "bImgCenter" ? 1 : 2;
        SetLongVar("bImgLeft", Shown().alignment == 0 ? 1 : 0);
        SetLongVar("bImgCenter", Shown().alignment == 1 ? 1 : 0);
        SetLongVar("bImgRight", Shown().alignment == 2 ? 1 : 0);
    } else if (objectName == "cbFace404") {
        for (const char* face : kFaces)
            SetLongVar(face, 0);
    } else if (objectName == "bAutoHeight" || objectName == "vImgPreview") {
        // A part's height from its picture: pictures are not shown here.
    } else {
        listed = false;
        for (int32_t s = 0; s < 3; ++s) {
            const std::string popUp = kCodePopUps[s];
            if (objectName == popUp) {
                listed = true;
                const int32_t item = GetLongVar(kCodePopUps[s]);
                if (item >= 1 && item <= 3)
                    AppendCode(s, kCodes[item - 1]);
            } else {
                for (int32_t b = 0; b < 3; ++b)
                    if (objectName == kCodeButtons[s][b]) {
                        listed = true;
                        AppendCode(s, kButtonCodes[b]);
                    }
            }
        }
    }
    if (!listed)
        SetLongVar("cbFace404", 0);   // a style box among them
    ReadPart();
}

void CQR_DialHeadersFooters::OnClicked(const std::string& objectName, int32_t page, int16_t, int16_t, bool, bool,
    bool)
{
    const bool box = objectName == "bWithFrame" || (objectName.size() == 9 && objectName.rfind("cbFace40", 0) == 0
        && objectName[8] >= '4' && objectName[8] <= '9');
    const bool radio = objectName == "bImgLeft" || objectName == "bImgCenter" || objectName == "bImgRight";
    if (!box && !radio)
        return;
    const char* name = objectName.c_str();
    if (box)
        SetLongVar(name, GetLongVar(name) != 0 ? 0 : 1);
    DoObjectAction(objectName, page);
}

bool CQR_DialHeadersFooters::OnAccepted()
{
    ReadPart();
    ApplyToDocument();
    return true;
}

void CQR_DialHeadersFooters::ApplyToDocument()
{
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
