// The frame window's placement, kept between runs as four decimal numbers
// (left, top, right, bottom) under the key "MDI" of section "KQ_Station" of
// KQ.INI. At start-up a complete stored rectangle that lies inside the
// screen gives the frame's size; otherwise the program's default size is
// used. At shutdown the frame's rectangle is written back. The display
// layer places the frame itself, so the left and top kept are those read
// (0 at first). One thread.
#pragma once

#include "platform/toolbox/TbPort.h"

#include <string>
#include <string_view>

class DisplayFrame;

// Reads up to four numbers: for each, characters up to a digit, a '-' or
// the end are skipped, a '-' makes it negative, and its digits are read as
// a 16-bit value. False (placement incomplete) when the text ends before
// the fourth number starts.
bool ParseFramePlacement(std::string_view text, Rect* out);
std::string FormatFramePlacement(const Rect& rect);
// The stored rectangle when complete and inside the area, else the area.
Rect ChooseFrameRect(bool complete, const Rect& stored, const Rect& area);

// The stored placement of KQ.INI in folder (ending with "/") when it is
// complete and inside the screen's area; else fallback (the frame opens
// before the display can tell its own work area, so the program's default
// size stands in for it).
Rect LoadFramePlacement(const std::string& folder, const Rect& area, const Rect& fallback);
// The folder of the settings files as ShellSettingsFolder finds it, found
// before the framework runs (the frame opens first): $XDG_CONFIG_HOME when
// absolute, else $HOME/.config, then "kqclient/"; empty without either.
std::string PlacementFolder();
// The frame whose rectangle SaveFramePlacement writes, placed at rect.
void SetPlacedFrame(DisplayFrame* frame, const Rect& rect, const std::string& folder);
// Writes the placed frame's rectangle (its current size from the frame's
// left and top); nothing without a frame. False when it cannot be written.
bool SaveFramePlacement();
