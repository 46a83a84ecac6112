// What the string-list and resource helpers need of the subsystems built
// above this layer: the plug-in records, the international and preference
// settings readers of the application shell, the security manager's current
// user and a window's global rectangle.
// The application shell fills the table at start-up. Unset hooks answer
// defaults: no plug-in list, date order 0 (month, day, year) with "/", user
// 1, digit zero '0' with the other settings 0, no preference values and an
// empty rectangle.
//
// It stays a table of routines rather than a delegate: its callers are the
// foundation's free string-list, settings and resource helpers, which hold
// no service object the composition root could hand a delegate to.
#pragma once

#include <cstdint>

struct Rect;

struct ResourceHelperHooks {
    // The 'THM#' list of a plug-in: its resource file's reference number (-1
    // for none: the resource chain is searched) and the list id; false when
    // there is no such plug-in.
    bool (*pluginThemeList)(int16_t plugin, int16_t* resFile, int16_t* listId, void* context);
    // Short-date settings of the current international settings: the date
    // order (0 MDY, 1 DMY, 2 YMD, 3 MYD, 4 DYM, 5 YDM) and the separator.
    void (*shortDateSettings)(int16_t* order, unsigned char* separator, void* context);
    // The current process's user number.
    int16_t (*currentUserNumber)(void* context);
    // 'ZRNT' 1 and 'SHDT' 1 of the program and preferences files: the digit
    // zero character, the second 'ZRNT' value and the date-conversion switch.
    void (*readInternationalSettings)(int16_t* digitZero, int16_t* secondValue,
        int16_t* dateConversionSwitch, void* context);
    // Preference values copied into the customisation block (the collation
    // setting at byte 54 among them); block holds size bytes.
    void (*readCustomisationPrefsA)(void* block, int32_t size, void* context);
    // The six key settings (words 3 to 8 of the customisation block).
    void (*readCustomisationPrefsB)(int16_t* values, void* context);
    // A window's rectangle in global coordinates; false when it has none.
    bool (*windowGlobalRect)(void* window, Rect* out, void* context);
    void* context;
};

// Replaces the whole table.
void SetResourceHelperHooks(const ResourceHelperHooks& hooks);
const ResourceHelperHooks& CurrentResourceHelperHooks();

// The hooks as calls, with the defaults above.
bool HookPluginThemeList(int16_t plugin, int16_t* resFile, int16_t* listId);
void HookShortDateSettings(int16_t* order, unsigned char* separator);
int16_t HookCurrentUserNumber();
void HookReadInternationalSettings(int16_t* digitZero, int16_t* secondValue, int16_t* dateConversionSwitch);
void HookReadCustomisationPrefsA(void* block, int32_t size);
bool HookReadCustomisationPrefsB(int16_t* values);
bool HookWindowGlobalRect(void* window, Rect* out);
