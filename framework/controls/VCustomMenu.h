// Menus that choose a value directly: a palette of 16 x 16 colours (with
// optional named choices from the command's choice list below it) and a
// palette of 6 x 6 fill patterns, each one owner-drawn area that measures,
// draws and hit-tests itself for the menu engine (an owner-drawn toolbox
// menu whose definition calls back here: the engine hovers and chooses the
// cells, the display has the palette draw itself over the screen), and the
// installed fonts' names as a string menu of the menu engine. The palettes come from the resources 'pltt' 9000 and
// 'PAT#' 9000 of a resource file (the framework's unless one is given),
// read into memory when the menu is built and forgotten when it is
// disposed; a missing or damaged resource leaves the palette blank and
// unselectable. A choice sets the command's value and sends the command;
// choosing the current value sends nothing. The keys move the hovered cell
// (arrows), choose it (Return, Enter) or close the palette (Escape). One
// thread.
#pragma once

#include "framework/controls/VMenu.h"

#include <array>
#include <cstdint>
#include <vector>

class VPainter;
class VResourceFile;

constexpr uint32_t kColorPaletteType = 0x706C7474;   // 'pltt'
constexpr uint32_t kPatternListType = 0x50415423;    // 'PAT#'
constexpr int16_t kMenuPaletteId = 9000;
// A named row k of a colour palette chooses this value plus k.
constexpr uint32_t kNamedColorBase = 0xFF000000u;

// The 256 colours of a 'pltt' resource (red in the low byte); false when
// the resource is shorter than its header and 256 entries.
bool ReadColorPalette(const uint8_t* bytes, int32_t size, std::array<uint32_t, 256>* colours);
// The 8-byte patterns of a 'PAT#' resource; false when its count is
// negative or larger than the bytes hold.
bool ReadPatternList(const uint8_t* bytes, int32_t size, std::vector<std::array<uint8_t, 8>>* patterns);

// What a key did to an open palette.
enum class VPaletteKey : int8_t { kIgnored, kMoved, kChosen, kCancelled };

class VCustomMenu : public VMenu {
public:
    VCustomMenu(VFrame* owner, int32_t commandNumber, VResourceFile* file);
    VCustomMenu(VMenu* parent, int32_t commandNumber, VResourceFile* file);

    // Loads the palette, measures it and makes the owner-drawn toolbox
    // record (a submenu id when the menu has a parent menu); without a
    // record (the id pool full) the palette still opens with OpenPalette.
    void BuildNative(bool popUp) override;
    void DisposeNative() override;
    virtual bool IsCustom() const { return true; }
    virtual bool LoadPalette() = 0;
    virtual void ReleasePalette() = 0;
    virtual bool IsPaletteLoaded() const = 0;

    // --- the owner-drawn area (coordinates from its top-left corner) ---
    virtual void Measure(VPainter& painter, int32_t* width, int32_t* height) = 0;
    virtual void Draw(VPainter& painter, int32_t width, int32_t height) = 0;
    // The cell under the point (0: none), highlighted in place of the previous one.
    virtual int32_t TrackMouse(VPainter& painter, int32_t width, int32_t height, int32_t x, int32_t y,
        int32_t previous) = 0;
    // Left, top, width and height of the cell.
    virtual void GetItemRect(int32_t cell, int32_t* left, int32_t* top, int32_t* width, int32_t* height) const = 0;
    // The number of grid cells and of cells per row.
    virtual int32_t CountCells() const = 0;
    virtual int32_t CellsPerRow() const = 0;
    // The cells of the grid; those after them are rows of one cell each.
    virtual int32_t GridCells() const = 0;
    virtual void ChooseCell(int32_t cell) = 0;

    // Builds, measures and draws the palette with no cell hovered.
    void OpenPalette(VPainter& painter, int32_t* width, int32_t* height);
    // Draws the measured palette with the cell hovered (0 or -1: none).
    void DrawOpen(VPainter& painter, int32_t hovered);
    // The cell under the point of the measured palette, drawing nothing;
    // 0 when none or while the palette is not loaded or has no command.
    virtual int32_t CellAt(int32_t x, int32_t y) const = 0;
    // The cell an arrow key (142 to 145) moves the hover to from the cell
    // (from none: the first cell); the cell itself at an edge.
    int32_t MovedCell(int32_t hovered, int16_t keyNumber) const;
    // Arrow keys move the hovered cell (from the first cell when none),
    // Return and Enter choose it, Escape closes.
    VPaletteKey PaletteKey(VPainter& painter, int16_t keyNumber);
    int32_t GetHoveredCell() const { return fHovered; }
    void GetMeasuredSize(int16_t* width, int16_t* height) const;
    void SetSmallFont(bool small) { fSmall = small; }
    bool IsSmallFont() const { return fSmall; }

protected:
    VResourceFile* PaletteFile() const;
    // The resource's bytes, copied; empty when missing.
    std::vector<uint8_t> ReadPaletteResource(uint32_t type) const;

    int32_t fWidth = 0;
    int32_t fHeight = 0;
    int32_t fHovered = -1;
    bool fSmall = false;

private:
    VResourceFile* fFile;
};

class VColorMenu : public VCustomMenu {
public:
    using VCustomMenu::VCustomMenu;

    bool LoadPalette() override;
    void ReleasePalette() override { fLoaded = false; }
    bool IsPaletteLoaded() const override { return fLoaded; }
    void Measure(VPainter& painter, int32_t* width, int32_t* height) override;
    void Draw(VPainter& painter, int32_t width, int32_t height) override;
    int32_t TrackMouse(VPainter& painter, int32_t width, int32_t height, int32_t x, int32_t y,
        int32_t previous) override;
    void GetItemRect(int32_t cell, int32_t* left, int32_t* top, int32_t* width, int32_t* height) const override;
    int32_t CellAt(int32_t x, int32_t y) const override;
    int32_t CountCells() const override { return 256 + fRowCount; }
    int32_t CellsPerRow() const override { return 16; }
    int32_t GridCells() const override { return 256; }
    void ChooseCell(int32_t cell) override { SelectItem(int16_t(cell)); }
    // The cell's colour as the new value (a named row: kNamedColorBase + row).
    void SelectItem(int16_t cell) override;

    uint32_t ColorOfCell(int32_t cell) const { return cell >= 1 && cell <= 256 ? fColours[size_t(cell - 1)] : 0; }
    int32_t CellSize() const { return fSmall ? 6 : 8; }
    int32_t Gap() const { return fSmall ? 1 : 2; }
    int32_t Strip() const { return fSmall ? 18 : 32; }

private:
    int32_t HitCell(int32_t width, int32_t height, int32_t x, int32_t y) const;
    void FrameCell(VPainter& painter, int32_t cell);
    void DrawNamedRow(VPainter& painter, int32_t row, bool hovered);

    std::array<uint32_t, 256> fColours{};
    bool fLoaded = false;
    int32_t fRowHeight = 0;
    int32_t fRowCount = 0;
};

class VPatternMenu : public VCustomMenu {
public:
    using VCustomMenu::VCustomMenu;

    bool LoadPalette() override;
    void ReleasePalette() override { fPatterns.clear(); }
    bool IsPaletteLoaded() const override { return !fPatterns.empty(); }
    void Measure(VPainter& painter, int32_t* width, int32_t* height) override;
    void Draw(VPainter& painter, int32_t width, int32_t height) override;
    int32_t TrackMouse(VPainter& painter, int32_t width, int32_t height, int32_t x, int32_t y,
        int32_t previous) override;
    void GetItemRect(int32_t cell, int32_t* left, int32_t* top, int32_t* width, int32_t* height) const override;
    int32_t CellAt(int32_t x, int32_t y) const override;
    int32_t CountCells() const override { return 36; }
    int32_t CellsPerRow() const override { return 6; }
    int32_t GridCells() const override { return 36; }
    void ChooseCell(int32_t cell) override { SelectItem(int16_t(cell)); }
    // The cell number as the new value.
    void SelectItem(int16_t cell) override;

    int32_t CellWidth() const { return fSmall ? 16 : 24; }
    int32_t CellHeight() const { return fSmall ? 12 : 16; }
    int32_t Gap() const { return fSmall ? 1 : 2; }

private:
    int32_t HitCell(int32_t width, int32_t height, int32_t x, int32_t y) const;
    void DrawCell(VPainter& painter, int32_t cell, int16_t frameColour);

    std::vector<std::array<uint8_t, 8>> fPatterns;
};

// The installed fonts' names, one item each, the command's text value
// checked; choosing one makes it the command's text. The list is the
// system's list of all fonts (fontList true) or of its outline fonts.
class VFontMenu : public VMenu {
public:
    VFontMenu(VFrame* owner, int32_t commandNumber, bool fontList);
    VFontMenu(VMenu* parent, int32_t commandNumber, bool fontList);

    void BuildNative(bool popUp) override;
    void CommandChanged(VCommand* command) override;
    void SelectItem(int16_t item) override;
    bool HasItemList() const override { return false; }
    int16_t GetItemCount() const override;

private:
    void MarkCurrent();

    bool fFontList;
};
