// Opening the database settings at a page from a method. Pages are named
// by the path resources of the program ('PFPG': a 16-bit page number, then
// a Pascal path of words separated by "/"); a method names a page by the
// last word of its path, or by the whole path when it begins with "/".
// Only the Designer and the Administrator may open the settings; the
// dialog itself is the program's (CommandDialogs::OpenSettingsAtPage).
// One thread.
#pragma once

#include <cstdint>

struct CommandFrame;

constexpr int16_t kCommandOpenSettingsAtPage = 903;
constexpr uint32_t kPagePathResourceType = 0x50465047;   // 'PFPG'
// The alert that refuses the settings to other users: its list and item.
constexpr int16_t kSettingsRefusedList = 90;
constexpr int16_t kSettingsRefusedItem = 108;

// The page of the first path resource that matches query (a C string): the
// whole path when query begins with "/", else the path's last component,
// compared byte by byte; 0 when none matches.
int16_t FindPathResourceNumber(const char* query);

// Page path: privileged users get the settings dialog at that page (page 1
// when no path matches), OK its result; others the refusal alert, OK 0.
void CmdOpenSettingsAtPage(CommandFrame* frame);

void RegisterSettingsPageCommands();
