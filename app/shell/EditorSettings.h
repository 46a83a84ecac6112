// The method editor's and the form editor's settings shown on their pages of
// the Database Properties. The editors keep them; this program has neither
// editor, so the pages keep them for the user in the client's preferences
// file: 'MEpf' 0 (62 bytes: 14 style and colour-index word pairs, one per
// syntax kind, the indentation word, four switch bytes) and 'FEpf' 0
// (16 bytes: magnet, a zero byte, the colour index word, the move step
// word, auto-scroll, seven display switches, the default object marker, a
// zero byte).
// Words are in host order. One thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A settings record kept whole as one resource: of the structure (through
// the pseudo-resource layer) or of the client's preferences file. Reading
// answers the whole record, empty when it is missing; writing adds or
// replaces it, false when the file cannot take it.
std::vector<uint8_t> ReadSettingsRecord(uint32_t type, int16_t id, bool structure);
bool WriteSettingsRecord(uint32_t type, int16_t id, const std::vector<uint8_t>& bytes, bool structure);

// The syntax kinds (their names are items 1 to 14 of string list 186).
constexpr int32_t kSyntaxKindCount = 14;
constexpr int16_t kSyntaxKindNamesList = 186;
// The style bits: 0x01 bold, 0x02 italic, 0x04 underline, 0x08 outline,
// 0x10 shadow; 0 is plain.
constexpr uint16_t kSyntaxStyleBits = 0x1F;
constexpr int32_t kColourIndexMax = 255;
constexpr int16_t kIndentationMax = 99;

struct MethodEditorSettings {
    uint16_t styles[kSyntaxKindCount] = {};
    uint16_t colours[kSyntaxKindCount] = {};   // colour indexes
    int16_t indentation = 20;
    bool showLineNumbers = true;
    bool expandCollapse = true;
    bool allowDrag = true;
    bool noTypeAhead = false;
};
constexpr int32_t kMethodEditorRecordSize = 62;
// The record's values over the settings: false when it is shorter than its
// size (the settings stay as they were). Style bits outside the five are
// dropped, colour indexes kept within 0 to 255, an indentation outside 1 to
// 99 leaves the one held.
bool DecodeMethodEditorRecord(const uint8_t* data, size_t size, MethodEditorSettings* settings);
std::vector<uint8_t> EncodeMethodEditorRecord(const MethodEditorSettings& settings);
MethodEditorSettings ReadMethodEditorSettings();
// False when the preferences file cannot take it.
bool WriteMethodEditorSettings(const MethodEditorSettings& settings);
// The page's text of the styles: "style/colour" for each kind in order,
// the colour as its index plus 1, separated by commas (spaces around a
// pair are allowed when it is typed).
std::string SyntaxStylesText(const MethodEditorSettings& settings);
// The styles typed in that form; false with the reason (and nothing
// changed) when there are not 14 pairs, or a style or colour is not a
// whole number within its range (0 to 31, 1 to 256).
bool ParseSyntaxStylesText(const std::string& text, MethodEditorSettings* settings, std::string* error);
// The indentation typed: the number its digits form, other characters
// skipped; false without a digit or beyond 1 to 99.
bool IndentationOfText(const std::string& text, int16_t* indentation);

constexpr int32_t kFormEditorDisplaySwitches = 7;
struct FormEditorSettings {
    bool autoMagnet = false;
    int16_t colour = 0;            // colour index
    int16_t moveStep = 1;          // pixels moved by an arrow key with Shift
    bool autoScroll = true;
    bool display[kFormEditorDisplaySwitches] = {true, true, true, true, true, true, true};
    bool defaultMarker = false;
};
constexpr int32_t kFormEditorRecordSize = 16;
constexpr int16_t kMoveStepMax = 100;
// As for the method editor's record: false when short; a colour outside 0
// to 255 or a step outside 1 to 100 leaves the one held.
bool DecodeFormEditorRecord(const uint8_t* data, size_t size, FormEditorSettings* settings);
std::vector<uint8_t> EncodeFormEditorRecord(const FormEditorSettings& settings);
FormEditorSettings ReadFormEditorSettings();
bool WriteFormEditorSettings(const FormEditorSettings& settings);
