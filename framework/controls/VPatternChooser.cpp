/*
 * Draws the pattern chosen by a command's current value and opens a menu for picking another. The
 * resource constructor fills the pattern list once, clones receive it by copy, and drawing looks
 * the value up through GetPattern without going back to the file.
 */
#include "framework/controls/VPatternChooser.h"

#include "framework/controls/ControlResources.h"
#include "framework/controls/VCustomMenu.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/VLookHandler.h"

#include "framework/graphics/VPainter.h"
#include "framework/graphics/VShape.h"

#include "framework/core/VClic.h"
#include "framework/core/VStr.h"
#include "framework/files/VResourceFile.h"

#include <cstring>

namespace {

constexpr int16_t kSolidPattern = 6;

} // namespace

VPatternChooser::VPatternChooser(VView* parent, int32_t commandNumber)
    : VMenuChooser(parent, commandNumber)
{
}

VPatternChooser::VPatternChooser(VView* parent, VPainter* painter, VResourceFile* file, int16_t id,
    int32_t commandNumber)
    : VMenuChooser(parent, painter, file, id, commandNumber)
{
    LoadPatterns();
}

void VPatternChooser::LoadPatterns()
{
    fPatterns.clear();
    std::vector<uint8_t> bytes;
    // A missing resource leaves the list empty, and one that cannot be parsed is dropped whole, so
    // no half-read list is kept.
    if (LoadControlResourceBytes(GetFile(), kPatternListType, kPatternListId, &bytes)
        && !ReadPatternList(bytes.data(), int32_t(bytes.size()), &fPatterns))
        fPatterns.clear();
}

bool VPatternChooser::GetPattern(int32_t value, uint8_t rows[8]) const
{
    // Value n is pattern n - 1 of the list (from 1).
    if (value < 2 || int64_t(value) - 1 > int64_t(fPatterns.size()))
        return false;
    // Value 2 is the first stored pattern, hence index value - 2; with three patterns the values 2
    // to 4 pass the check and read indexes 0 to 2.
    std::memcpy(rows, fPatterns[size_t(value - 2)].data(), 8);
    return true;
}

void VPatternChooser::DrawSwatch(VPainter& painter, const VShape& rect)
{
    if (HasNoValue()) {
        painter.FillRectChecker(rect);
        return;
    }
    const int32_t value = CommandLong();
    if (value == 1) {
        VStr<255> text;
        if (GetFile() != nullptr)
            GetFile()->GetString(&text, kPatternNoneTextId, 0);
        DrawCentredText(painter, text, rect);
        return;
    }
    painter.SetBackColorIndex(kLookPaletteWhite);
    painter.EraseRect(rect);
    uint8_t rows[8];
    if (!GetPattern(value, rows))
        return;
    painter.SetFillPatternBits(rows);
    painter.SetFillColorIndex(kLookPaletteBlack);
    painter.SetLineColorIndex(kLookPaletteBlack);
    painter.SetLineSize(1);
    painter.FillRect(rect);
    painter.FrameRect(rect);
    // The painter is the caller's, so the pattern bits set above are replaced again before later
    // fills use them.
    painter.SetFillPattern(kSolidPattern);
}

bool VPatternChooser::OnMouseDown(VClic&)
{
    if (!CanChoose())
        return true;
    VPatternMenu menu(this, GetCommandNumber(), GetFile());
    menu.SetPopUpFont(true);
    int32_t x = 0, y = 0;
    GetGlobalOrigin(&x, &y);
    // The menu opens at the chooser's lower left corner, in global coordinates.
    menu.TrackPopup(x, y + GetHeight(), /*align=*/false);
    SuppressTip();
    return true;
}

VFrame* VPatternChooser::Clone(VView* newParent, bool flag) const
{
    // This constructor reads no patterns; the list arrives with CopyFrom.
    auto* clone = new VPatternChooser(newParent, 0);
    clone->CopyFrom(newParent, *this, flag);
    return clone;
}

void VPatternChooser::CopyFrom(VView* newParent, const VFrame& source, bool flag)
{
    VMenuChooser::CopyFrom(newParent, source, flag);
    if (const auto* other = dynamic_cast<const VPatternChooser*>(&source))
        fPatterns = other->fPatterns;
}
