/*
 * Implements two menus drawn as palettes, one of colours and one of patterns, and an ordinary menu
 * of font names. For the palettes, BuildNative loads the data, measures it and gives the toolbox
 * callbacks for size, drawing, hit testing and arrow keys, which lead back to the subclass's
 * methods. A palette can also be run directly: OpenPalette draws it and PaletteKey then moves and
 * chooses; both ways share fWidth, fHeight and fHovered. Cells count from 1, with 0 for none, and
 * a subclass's drawing, HitCell and GetItemRect must follow the same geometry. A choice ends in
 * SelectItem, which sets the command's value and then sends its number.
 */
#include "framework/controls/VCustomMenu.h"

#include "framework/files/VMacResFile.h"
#include "framework/files/VResourceFile.h"
#include "framework/ui/LookHandlerTable.h"
#include "framework/ui/VCommand.h"

#include "framework/graphics/VPainter.h"
#include "framework/graphics/VRegion.h"

#include "framework/core/VArrayString.h"
#include "framework/core/VEngineServices.h"
#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"
#include "framework/core/VValue.h"
#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbPort.h"

#include <algorithm>

namespace {

constexpr int16_t kKeyReturn = 13;
constexpr int16_t kKeyLeft = 142;
constexpr int16_t kKeyRight = 143;
constexpr int16_t kKeyUp = 144;
constexpr int16_t kKeyDown = 145;
constexpr int16_t kKeyEnter = 152;
constexpr int16_t kKeyEscape = 153;

uint16_t Big16(const uint8_t* p)
{
    // High byte first: the bytes 0x01 0x2C read as 300.
    return uint16_t(p[0] << 8 | p[1]);
}

// A frame of the thickness inside the rectangle, inverted: drawn twice it
// is gone.
void InvertFrame(VPainter& painter, int32_t x, int32_t y, int32_t width, int32_t height, int32_t thickness)
{
    // The region is the outer rectangle less the inner one, so just a ring of the given thickness
    // is inverted.
    VRegion frame(x, y, width, height);
    frame.SubtractRect(x + thickness, y + thickness, width - 2 * thickness, height - 2 * thickness);
    painter.InvertRegion(frame);
}

void FillColour(VPainter& painter, uint32_t colour, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Red is in the low byte: 0x000080FF is red 255, green 128, blue 0.
    painter.SetFillRGB(uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16));
    painter.FillRectXYWH(x, y, width, height);
}

} // namespace

bool ReadColorPalette(const uint8_t* bytes, int32_t size, std::array<uint32_t, 256>* colours)
{
    // The first 16 bytes are skipped and 256 entries of 16 follow, so at least 4112 bytes are
    // needed. A shorter resource is refused before a colour is written.
    if (bytes == nullptr || size < 16 + 16 * 256)
        return false;
    // An entry starting FF FF 80 80 00 00 becomes 0x000080FF. Bytes 1, 3 and 5, the low halves,
    // are dropped.
    for (size_t k = 1; k <= 256; ++k) {
        // Cell k uses entry k, at offset 16 x k; the high byte of each component.
        const uint8_t* entry = bytes + 16 * k;
        if (16 * k + 6 > size_t(size))
            return false;
        (*colours)[k - 1] = uint32_t(entry[0]) | uint32_t(entry[2]) << 8 | uint32_t(entry[4]) << 16;
    }
    return true;
}

bool ReadPatternList(const uint8_t* bytes, int32_t size, std::vector<std::array<uint8_t, 8>>* patterns)
{
    if (bytes == nullptr || size < 2)
        return false;
    const int16_t count = int16_t(Big16(bytes));
    // 36 patterns need 2 + 8 * 36 = 290 bytes. The 64-bit product keeps a large count from
    // overflowing the comparison.
    if (count < 0 || 2 + 8 * int64_t(count) > size)
        return false;
    // Cleared after the checks, so a refused list leaves the caller's patterns as they were;
    // VPatternMenu::LoadPalette therefore clears them itself on failure.
    patterns->clear();
    for (int32_t i = 0; i < count; ++i) {
        std::array<uint8_t, 8> rows{};
        std::copy(bytes + 2 + 8 * i, bytes + 10 + 8 * i, rows.begin());
        patterns->push_back(rows);
    }
    return true;
}

// --- VCustomMenu ---

VCustomMenu::VCustomMenu(VFrame* owner, int32_t commandNumber, VResourceFile* file)
    : VMenu(owner, commandNumber)
    , fFile(file)
{
}

VCustomMenu::VCustomMenu(VMenu* parent, int32_t commandNumber, VResourceFile* file)
    : VMenu(parent, commandNumber)
    , fFile(file)
{
}

namespace {

VCustomMenu* Owner(void* owner)
{
    // The pointer stored in definition.owner must be a VCustomMenu*, since this cast turns it back
    // without a check.
    return static_cast<VCustomMenu*>(owner);
}

TbMenuDefinition PaletteDefinition(VCustomMenu* menu)
{
    // The definition holds the menu as a bare pointer, so the menu must live as long as the
    // toolbox may call back.
    TbMenuDefinition definition;
    definition.owner = menu;
    definition.measure = [](void* owner, int16_t* width, int16_t* height) {
        Owner(owner)->GetMeasuredSize(width, height);
    };
    definition.draw = [](void* owner, NativeDeviceContext* surface, const Rect& body, int16_t hovered) {
        VPainter painter(surface, true);
        // Moves the origin to the body's corner: Draw and GetItemRect count from (0, 0) of the
        // palette.
        painter.PushOrigin(body.left, body.top);
        Owner(owner)->DrawOpen(painter, hovered);
        painter.PopOrigin();
    };
    definition.cellAt = [](void* owner, int16_t x, int16_t y) {
        // Narrowed to the toolbox's 16 bits; a negative result becomes 0, no cell.
        return int16_t(std::clamp<int32_t>(Owner(owner)->CellAt(x, y), 0, 32767));
    };
    definition.move = [](void* owner, int16_t hovered, TbMenuDirection direction) {
        // Indexed by the direction's number, so the order here must match TbMenuDirection.
        static constexpr int16_t kKeys[] = {kKeyLeft, kKeyRight, kKeyUp, kKeyDown};
        return int16_t(std::clamp<int32_t>(Owner(owner)->MovedCell(hovered, kKeys[int(direction)]), 0, 32767));
    };
    return definition;
}

} // namespace

void VCustomMenu::BuildNative(bool)
{
    // Loaded once and kept until DisposeNative releases it.
    if (!IsPaletteLoaded())
        LoadPalette();
    // Measured with a painter of the screen's kind: the named rows' height
    // follows the interface font.
    NativeDCRef dc = NativeDCCreateMemory();
    {
        VPainter painter(dc, true);
        Measure(painter, &fWidth, &fHeight);
    }
    // The inner block ends the painter's life before its device context is deleted.
    NativeDCDelete(dc);
    fHovered = -1;
    // An existing native menu is used again; a menu with a parent menu is made as a submenu.
    if (NativeMenu() == nullptr && !CreateNativeMenu(/*submenu=*/GetParent() != nullptr))
        return;
    const TbMenuDefinition definition = PaletteDefinition(this);
    TbSetMenuDefinition(NativeMenu(), &definition);
    // Item 0 stands for the menu as a whole. Without a palette or an enabled command it cannot be
    // used.
    if (GetCommand() != nullptr && GetCommand()->IsEnabled() && IsPaletteLoaded())
        TbEnableMenuItem(NativeMenu(), 0);
    else
        TbDisableMenuItem(NativeMenu(), 0);
}

// The results of the last Measure, limited so that they fit 16 bits.
void VCustomMenu::GetMeasuredSize(int16_t* width, int16_t* height) const
{
    *width = int16_t(std::clamp<int32_t>(fWidth, 0, 4000));
    *height = int16_t(std::clamp<int32_t>(fHeight, 0, 4000));
}

void VCustomMenu::DrawOpen(VPainter& painter, int32_t hovered)
{
    Draw(painter, fWidth, fHeight);
    // Draw has just painted over the highlight, so the old hovered cell no longer counts.
    fHovered = -1;
    if (hovered < 1 || hovered > CountCells())
        return;
    int32_t left = 0, top = 0, width = 0, height = 0;
    GetItemRect(hovered, &left, &top, &width, &height);
    // Marks the cell as if the mouse were at its centre. The previous cell is given as 0 because
    // the fresh drawing has no highlight to remove.
    fHovered = TrackMouse(painter, fWidth, fHeight, left + width / 2, top + height / 2, 0);
}

void VCustomMenu::DisposeNative()
{
    // The next BuildNative reads the palette again.
    ReleasePalette();
    VMenu::DisposeNative();
}

VResourceFile* VCustomMenu::PaletteFile() const
{
    return fFile != nullptr ? fFile : FrameworkResourceFile();
}

std::vector<uint8_t> VCustomMenu::ReadPaletteResource(uint32_t type) const
{
    VResourceFile* file = PaletteFile();
    if (file == nullptr)
        return {};
    Handle resource = file->GetResource(type, kMenuPaletteId, nullptr);
    if (resource == nullptr)
        return {};
    std::vector<uint8_t> copy;
    const auto* bytes = static_cast<const uint8_t*>(file->LockResource(resource));
    // The bytes are copied while the resource is locked, as the pointer may not be used after the
    // release below. With no bytes the copy stays empty, and both palette readers refuse it.
    if (bytes != nullptr)
        copy.assign(bytes, bytes + file->GetResourceSize(resource));
    file->UnlockResource(resource);
    file->ReleaseResource(resource);
    return copy;
}

void VCustomMenu::OpenPalette(VPainter& painter, int32_t* width, int32_t* height)
{
    BuildNative(/*popUp=*/true);
    // BuildNative measured with a memory painter; this painter's font may differ, and the height
    // of named rows follows it.
    Measure(painter, width, height);
    fWidth = *width;
    fHeight = *height;
    fHovered = -1;
    Draw(painter, *width, *height);
}

VPaletteKey VCustomMenu::PaletteKey(VPainter& painter, int16_t keyNumber)
{
    if (keyNumber == kKeyEscape)
        return VPaletteKey::kCancelled;
    if (keyNumber == kKeyReturn || keyNumber == kKeyEnter) {
        // Return with no cell hovered is not taken.
        if (fHovered < 1)
            return VPaletteKey::kIgnored;
        ChooseCell(fHovered);
        return VPaletteKey::kChosen;
    }
    const int32_t cell = MovedCell(fHovered, keyNumber);
    if (cell < 0)
        return VPaletteKey::kIgnored;
    // At an edge the key still counts as used, though nothing is redrawn.
    if (cell == fHovered)
        return VPaletteKey::kMoved;
    int32_t left = 0, top = 0, width = 0, height = 0;
    GetItemRect(cell, &left, &top, &width, &height);
    // Passing the old cell lets TrackMouse take its highlight away before marking the new one.
    fHovered = TrackMouse(painter, fWidth, fHeight, left + width / 2, top + height / 2, fHovered);
    return VPaletteKey::kMoved;
}

int32_t VCustomMenu::MovedCell(int32_t hovered, int16_t keyNumber) const
{
    const int32_t perRow = CellsPerRow();
    const int32_t count = CountCells();
    const int32_t gridCells = GridCells();
    int32_t cell = hovered;
    if (keyNumber != kKeyLeft && keyNumber != kKeyRight && keyNumber != kKeyUp && keyNumber != kKeyDown)
        return -1;
    // With nothing hovered, an arrow key of whatever direction starts at cell 1.
    if (cell < 1) {
        cell = 1;
    } else if (cell <= gridCells) {
        // Left and Right stop at the ends of a row; they do not wrap to the next.
        const int32_t column = (cell - 1) % perRow;
        switch (keyNumber) {
        case kKeyLeft: cell = column > 0 ? cell - 1 : cell; break;
        case kKeyRight: cell = column < perRow - 1 ? cell + 1 : cell; break;
        case kKeyUp: cell = cell > perRow ? cell - perRow : cell; break;
        // With 16 per row and 256 in the grid, Down from 250 would be 266, past the grid, so it
        // goes to the first named row, 257, or stays if there are none.
        case kKeyDown: cell = cell + perRow <= gridCells ? cell + perRow : count > gridCells ? gridCells + 1 : cell; break;
        default: return -1;
        }
    } else {
        switch (keyNumber) {
        // Up from the first named row enters the grid at the start of its last row: 256 - 16 + 1 =
        // 241.
        case kKeyUp: cell = cell > gridCells + 1 ? cell - 1 : gridCells - perRow + 1; break;
        case kKeyDown: cell = cell < count ? cell + 1 : cell; break;
        case kKeyLeft:
        case kKeyRight: break;
        default: return -1;
        }
    }
    return cell;
}

// --- VColorMenu ---

bool VColorMenu::LoadPalette()
{
    const std::vector<uint8_t> bytes = ReadPaletteResource(kColorPaletteType);
    // The other methods test fLoaded before they use fColours, so a failed read leaves an empty
    // background.
    fLoaded = ReadColorPalette(bytes.data(), int32_t(bytes.size()), &fColours);
    return fLoaded;
}

void VColorMenu::Measure(VPainter& painter, int32_t* width, int32_t* height)
{
    // 16 cells with a gap before, between and after them: cells of 10 and gaps of 2 give 34 + 160
    // = 194.
    const int32_t g = 17 * Gap() + 16 * CellSize();
    *width = g;
    *height = g + Strip();
    // Reset first, so a command without a choice list gets no named rows left from an earlier
    // measuring.
    fRowCount = 0;
    VCommand* command = GetCommand();
    if (command != nullptr && command->GetChoiceList() != nullptr) {
        fRowCount = command->GetChoiceList()->GetCount();
        fRowHeight = painter.GetLineHeight() + 2;
        *height += Gap() + fRowCount * fRowHeight;
    }
    fHovered = -1;
}

void VColorMenu::Draw(VPainter& painter, int32_t width, int32_t height)
{
    painter.SetFillColorIndex(33);
    painter.FillRectXYWH(0, 0, width, height);
    if (!fLoaded)
        return;
    const int32_t cell = CellSize(), gap = Gap();
    VCommand* command = GetCommand();
    const uint32_t current = command != nullptr ? uint32_t(command->GetLongValue()) : 0;
    int32_t framed = 0;
    for (int32_t k = 1; k <= 256; ++k) {
        // Cell 35 gives m = 34 % 16 = 2 and n = 34 / 16 = 2, the third column of the third row.
        const int32_t m = (k - 1) % 16, n = (k - 1) / 16;
        FillColour(painter, fColours[size_t(k - 1)], gap + m * (cell + gap), gap + n * (cell + gap), cell, cell);
        // Just the first match is framed, as a palette may hold a colour twice. A value naming a
        // list element has a bit above the low 24 and matches no cell.
        if (framed == 0 && command != nullptr && fColours[size_t(k - 1)] == current)
            framed = k;
    }
    if (framed != 0) {
        const int32_t m = (framed - 1) % 16, n = (framed - 1) / 16;
        painter.SetLineSize(1.0);
        painter.SetLineColorIndex(10);
        painter.FrameRectXYWH(m * (cell + gap), n * (cell + gap), cell + 2 * gap, cell + 2 * gap);
    }
    // The left half of the strip shows the current colour; TrackMouse paints the hovered one in
    // the right half. With cells of 10 and gaps of 2 the left runs from 2 to 96 and the right
    // starts at 98.
    FillColour(painter, current, gap, 16 * (cell + gap) + gap, 8 * cell + 7 * gap, Strip());
    for (int32_t i = 1; i <= fRowCount; ++i)
        DrawNamedRow(painter, 256 + i, false);
}

void VColorMenu::DrawNamedRow(VPainter& painter, int32_t cell, bool hovered)
{
    VCommand* command = GetCommand();
    if (command == nullptr || command->GetChoiceList() == nullptr)
        return;
    int32_t left = 0, top = 0, width = 0, height = 0;
    GetItemRect(cell, &left, &top, &width, &height);
    VStr<255> label;
    // Cell 257 is the list's element 1.
    command->GetChoiceList()->GetText(label, nullptr, cell - 256);
    // The look handler goes first; the plain drawing below is used when it draws nothing.
    if (DrawLookElementWith(painter.GetLookHandler(), painter, fSmall ? 6 : 5, hovered ? -100 : 0, left, top, width,
            height, &label, nullptr))
        return;
    painter.SetFillColorIndex(hovered ? 34 : 33);
    painter.FillRectXYWH(left, top, width, height);
    painter.SetTextColorIndex(hovered ? 32 : 25);
    painter.DrawTextInBox(label, 1, 1, left, top, width, height, true);
}

void VColorMenu::FrameCell(VPainter& painter, int32_t cell)
{
    const int32_t size = CellSize(), gap = Gap();
    if (cell >= 1 && cell <= 256) {
        // Inverting undoes itself, so calls must come in pairs: TrackMouse calls once to mark a
        // cell and once more when it is left.
        InvertFrame(painter, ((cell - 1) % 16) * (size + gap), ((cell - 1) / 16) * (size + gap), size + 2 * gap,
            size + 2 * gap, gap);
    }
}

int32_t VColorMenu::CellAt(int32_t x, int32_t y) const
{
    return HitCell(fWidth, fHeight, x, y);
}

int32_t VColorMenu::HitCell(int32_t width, int32_t height, int32_t x, int32_t y) const
{
    if (!fLoaded || GetCommand() == nullptr)
        return 0;
    const int32_t cell = CellSize(), gap = Gap();
    const int32_t g = 17 * gap + 16 * cell;
    if (x < gap || x > width - 2 * gap || y < gap || y > height - 2 * gap)
        return 0;
    if (y <= g) {
        // With cells of 10 and gaps of 2, x = 27 and y = 15 give column 26 / 12 = 2 and row 14 /
        // 12 = 1, so cell 1 * 16 + 2 + 1 = 19. The gaps beside a cell count towards a cell too, so
        // the highlight does not flicker between them.
        const int32_t row = (y - 1) / (cell + gap), column = (x - 1) / (cell + gap);
        // The last pixels of the grid's bottom gap belong to no cell.
        return row < 16 && column < 16 ? row * 16 + column + 1 : 0;
    }
    if (fRowCount > 0 && y >= height - (fRowCount * fRowHeight + gap)) {
        // Subtracts the same offset as GetItemRect uses for cell 257, so rows are hit where they
        // are drawn. The colour strip above them belongs to no cell.
        const int32_t row = (y - Strip() - gap - g) / std::max(1, fRowHeight);
        return row >= 0 && row < fRowCount ? 257 + row : 0;
    }
    return 0;
}

int32_t VColorMenu::TrackMouse(VPainter& painter, int32_t width, int32_t height, int32_t x, int32_t y,
    int32_t previous)
{
    if (!fLoaded || GetCommand() == nullptr)
        return 0;
    const int32_t cell = CellSize(), gap = Gap();
    const int32_t g = 17 * gap + 16 * cell;
    const int32_t result = HitCell(width, height, x, y);
    // Nothing is drawn while the mouse stays in one cell; a second FrameCell would remove the
    // highlight.
    if (result != previous) {
        if (previous > 256)
            DrawNamedRow(painter, previous, false);
        else if (previous > 0)
            FrameCell(painter, previous);
        if (result > 256) {
            DrawNamedRow(painter, result, true);
        } else if (result > 0) {
            FrameCell(painter, result);
            // Named rows do not touch the strip, which keeps the last hovered colour.
            FillColour(painter, fColours[size_t(result - 1)], 9 * gap + 8 * cell, g, 8 * cell + 7 * gap, Strip());
        }
    }
    return result;
}

void VColorMenu::GetItemRect(int32_t k, int32_t* left, int32_t* top, int32_t* width, int32_t* height) const
{
    const int32_t cell = CellSize(), gap = Gap();
    // Named rows lie below the grid and the strip. A grid cell's corner is that of its frame, as
    // in FrameCell, one gap outside the filled square.
    if (k > 256) {
        *left = gap;
        *top = 16 * cell + 18 * gap + Strip() + (k - 257) * fRowHeight;
        *width = 16 * cell + 15 * gap;
        *height = fRowHeight;
        return;
    }
    *left = ((k - 1) % 16) * (cell + gap);
    *top = ((k - 1) / 16) * (cell + gap);
    *width = cell;
    *height = cell;
}

void VColorMenu::SelectItem(int16_t cell)
{
    VCommand* command = GetCommand();
    if (!fLoaded || command == nullptr || cell < 1 || cell > 256 + fRowCount)
        return;
    // Cell 259 becomes kNamedColorBase + 3, the third element of the choice list.
    const uint32_t value = cell <= 256 ? fColours[size_t(cell - 1)] : kNamedColorBase + uint32_t(cell - 256);
    // Choosing the present value sends nothing. GetValue is tested so that a command still without
    // a value accepts a choice equal to 0.
    if (command->GetValue() != nullptr && uint32_t(command->GetLongValue()) == value)
        return;
    // The value is set before the number is sent, so the receiver reads the new one.
    command->SetLongValue(nullptr, int32_t(value), /*notify=*/1);
    SendCommand(command->GetNumber(), 0);
}

// --- VPatternMenu ---

bool VPatternMenu::LoadPalette()
{
    const std::vector<uint8_t> bytes = ReadPaletteResource(kPatternListType);
    // Draw and DrawCell use 36 patterns without checking, so a shorter list is dropped whole; an
    // empty fPatterns means not loaded.
    if (!ReadPatternList(bytes.data(), int32_t(bytes.size()), &fPatterns) || fPatterns.size() < 36)
        fPatterns.clear();
    return !fPatterns.empty();
}

void VPatternMenu::Measure(VPainter&, int32_t* width, int32_t* height)
{
    *width = 7 * Gap() + 6 * CellWidth();
    *height = 7 * Gap() + 6 * CellHeight();
    fHovered = -1;
}

void VPatternMenu::DrawCell(VPainter& painter, int32_t cell, int16_t frameColour)
{
    int32_t x = 0, y = 0, w = 0, h = 0;
    GetItemRect(cell, &x, &y, &w, &h);
    painter.SetBackColorIndex(0);
    painter.EraseRectXYWH(x, y, w, h);
    if (cell == 1) {
        // No pattern: a diagonal across the cell.
        painter.SetLineColorIndex(10);
        painter.DrawLine(x + 2, y + h - 3, x + w - 3, y + 2);
    } else {
        painter.SetFillColorIndex(10);
        painter.SetFillPatternBits(fPatterns[size_t(cell - 1)].data());
        painter.FillRectXYWH(x, y, w, h);
        // Puts pattern 6 back so the cell's own bits do not carry over into later fills.
        painter.SetFillPattern(6);
    }
    painter.SetLineColorIndex(10);
    painter.FrameRectXYWH(x, y, w, h);
    // Colour 10 is the frame just drawn. Another colour adds a second frame one pixel outside, or
    // on the same pixels when the palette is small.
    if (frameColour != 10) {
        const int32_t grow = fSmall ? 0 : 1;
        painter.SetLineColorIndex(frameColour);
        painter.FrameRectXYWH(x - grow, y - grow, w + 2 * grow, h + 2 * grow);
    }
}

void VPatternMenu::Draw(VPainter& painter, int32_t width, int32_t height)
{
    painter.SetFillColorIndex(33);
    painter.FillRectXYWH(0, 0, width, height);
    if (fPatterns.empty())
        return;
    painter.SetLineSize(1.0);
    VCommand* command = GetCommand();
    // The command's value is the cell number itself, so it can be compared with cell directly.
    const int32_t current = command != nullptr ? command->GetLongValue() : 0;
    for (int32_t cell = 1; cell <= 36; ++cell)
        DrawCell(painter, cell, cell == current ? 11 : 10);
    painter.SetFillPattern(6);
}

int32_t VPatternMenu::CellAt(int32_t x, int32_t y) const
{
    return fPatterns.empty() || GetCommand() == nullptr ? 0 : HitCell(fWidth, fHeight, x, y);
}

int32_t VPatternMenu::HitCell(int32_t width, int32_t height, int32_t x, int32_t y) const
{
    if (x <= 0 || x >= width || y <= 0 || y >= height)
        return 0;
    // With cells 20 wide and gaps of 3, x = 50 gives 49 / 23 = 2, the third column, while x = 139
    // gives 6, the gap at the right edge, and so no cell.
    const int32_t column = (x - 1) / (CellWidth() + Gap()), row = (y - 1) / (CellHeight() + Gap());
    return column < 6 && row < 6 ? column + row * 6 + 1 : 0;
}

int32_t VPatternMenu::TrackMouse(VPainter& painter, int32_t width, int32_t height, int32_t x, int32_t y,
    int32_t previous)
{
    const int32_t result = HitCell(width, height, x, y);
    if (result != previous && !fPatterns.empty()) {
        VCommand* command = GetCommand();
        const int32_t current = command != nullptr ? command->GetLongValue() : 0;
        // The cell left behind gets back the frame it had from Draw, 11 for the current pattern
        // and 10 for the others.
        if (previous > 0)
            DrawCell(painter, previous, previous == current ? 11 : 10);
        if (result > 0)
            DrawCell(painter, result, 13);
    }
    return result;
}

void VPatternMenu::GetItemRect(int32_t cell, int32_t* left, int32_t* top, int32_t* width, int32_t* height) const
{
    *left = Gap() + ((cell - 1) % 6) * (CellWidth() + Gap());
    *top = Gap() + ((cell - 1) / 6) * (CellHeight() + Gap());
    *width = CellWidth();
    *height = CellHeight();
}

void VPatternMenu::SelectItem(int16_t cell)
{
    VCommand* command = GetCommand();
    if (fPatterns.empty() || command == nullptr || cell < 1 || cell > 36)
        return;
    // As in the colour menu, the present pattern chosen again sends nothing, but a command without
    // a value is always given one.
    if (command->GetValue() != nullptr && command->GetLongValue() == cell)
        return;
    command->SetLongValue(nullptr, cell, /*notify=*/1);
    SendCommand(command->GetNumber(), 0);
}

// --- VFontMenu ---

VFontMenu::VFontMenu(VFrame* owner, int32_t commandNumber, bool fontList)
    : VMenu(owner, commandNumber)
    , fFontList(fontList)
{
}

VFontMenu::VFontMenu(VMenu* parent, int32_t commandNumber, bool fontList)
    : VMenu(parent, commandNumber)
    , fFontList(fontList)
{
}

static VArrayString* FontNames(bool all)
{
    return gSystem != nullptr ? gSystem->GetFontNameList(all) : nullptr;
}

int16_t VFontMenu::GetItemCount() const
{
    const VArrayString* names = FontNames(fFontList);
    // Item numbers are 16-bit, so a longer list is cut at 32767.
    return names != nullptr ? int16_t(std::min<int32_t>(names->GetCount(), 32767)) : 0;
}

void VFontMenu::BuildNative(bool popUp)
{
    VArrayString* names = FontNames(fFontList);
    VCommand* command = GetCommand();
    // A command without a text value quietly gets the first font's name, so that MarkCurrent has
    // an item to check.
    if (command != nullptr && names != nullptr && names->GetCount() > 0
        && (command->GetValue() == nullptr || command->GetValue()->GetValueKind() != kValueString)) {
        VStr<255> first;
        names->GetText(first, nullptr, 1);
        command->SetTextValue(nullptr, first, /*notify=*/0);
    }
    // Built anew on each call; appending to the old menu would list the names twice.
    DestroyNativeMenu();
    if (!CreateNativeMenu(/*submenu=*/GetParent() != nullptr))
        return;
    if (!popUp && command != nullptr) {
        // Detached first so that a rebuilt menu is not attached twice; a pop-up skips this.
        command->DetachMenu(this);
        command->AttachMenu(this);
    }
    const int16_t count = GetItemCount();
    for (int16_t i = 1; i <= count; ++i) {
        VStr<255> name;
        names->GetText(name, nullptr, i);
        unsigned char text[256];
        name.ToPString(text, 255, kCharSetMacRoman);
        // A name that converts to nothing becomes "?", which keeps item numbers equal to positions
        // in the font list; SelectItem depends on that.
        if (text[0] == 0) {
            text[0] = 1;
            text[1] = '?';
        }
        TbAppendMenuItemRecord(NativeMenu(), text, 0, 0, 0, 0);
    }
    MarkCurrent();
}

void VFontMenu::MarkCurrent()
{
    MenuHandle menu = NativeMenu();
    if (menu == nullptr)
        return;
    VArrayString* names = FontNames(fFontList);
    VCommand* command = GetCommand();
    VStr<255> current;
    if (command != nullptr)
        command->GetTextValue(current);
    const bool enabled = command != nullptr && command->IsEnabled();
    const int16_t count = GetItemCount();
    for (int16_t i = 1; i <= count; ++i) {
        VStr<255> name;
        names->GetText(name, nullptr, i);
        // Sets or clears the mark on every item, so the old mark goes without being remembered.
        // With no command nothing is marked and the items are disabled.
        TbCheckMenuItem(menu, i, command != nullptr && name.CompareText(current, 0) == 0);
        if (enabled)
            TbEnableMenuItem(menu, i);
        else
            TbDisableMenuItem(menu, i);
    }
}

void VFontMenu::CommandChanged(VCommand*)
{
    MarkCurrent();
}

void VFontMenu::SelectItem(int16_t item)
{
    VArrayString* names = FontNames(fFontList);
    VCommand* command = GetCommand();
    if (command == nullptr || names == nullptr || item < 1 || item > names->GetCount())
        return;
    VStr<255> name;
    names->GetText(name, nullptr, item);
    // No test for an unchanged name here: choosing the present font sets and sends it again.
    command->SetTextValue(nullptr, name, /*notify=*/1);
    SendCommand(command->GetNumber(), 0);
}
