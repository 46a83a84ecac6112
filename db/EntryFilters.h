// Entry filters: a short text that says which characters may be typed at
// which positions of an enterable object, which fixed characters the value
// shows around them and whether letters are turned to upper case. A filter
// is compiled once into an EntryFilter and a display mask; while the user
// types it decides which keys are taken, overwrites one position at a time
// and jumps over fixed characters; a value read back has the fixed
// characters stripped; a value shown is laid into the mask. The editors
// that carry filters reach their text through EntryTextEditor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One run of the filter: fixed characters or input positions.
struct EntryFilterEntry {
    uint8_t kind;             // 1 fixed characters, 0 input positions
    int16_t first;            // 0-based in the displayed text; -1: no positions
    int16_t last;             // inclusive
    uint8_t placeholder;
    uint8_t allowed[32];      // the bit of code n is bit n % 8 of byte 31 - n / 8
    uint8_t upperCase;        // 1: typed letters are turned to upper case
};

struct EntryFilter {
    int16_t count = 0;
    // Positioned filters: the current input position; others: the most
    // characters the text may hold (0: no maximum).
    int16_t position = 0;
    std::vector<EntryFilterEntry> entries;
};

constexpr uint8_t kFilterFixed = 1;
constexpr uint8_t kFilterInput = 0;
// Keys of the filtered editors.
constexpr uint16_t kKeyHome = 1;
constexpr uint16_t kKeyEnd = 4;
constexpr uint16_t kKeyBackspace = 8;
constexpr uint16_t kKeyDelete = 127;
constexpr uint16_t kKeyLeft = 28;
constexpr uint16_t kKeyRight = 29;
constexpr uint16_t kKeyUp = 30;
constexpr uint16_t kKeyDown = 31;
// The most characters a text without a maximum takes.
constexpr int32_t kFilteredTextLimit = 32699;

// Compiles a filter text (Pascal; null for none) into a new filter (never
// null; DisposeEntryFilter) and the mask (Pascal, empty without positions).
// A text "|name" stands for the filter of the structure's named format.
EntryFilter* CompileEntryFilter(const unsigned char* filterText, unsigned char* mask);
void DisposeEntryFilter(EntryFilter* filter);
bool FilterAllows(const EntryFilterEntry& entry, uint16_t character);
// The input positions summed over the input entries; -1 for no filter or a
// filter without positions.
int32_t CountFilterPositions(const EntryFilter* filter);
bool FilterHasPositions(const EntryFilter* filter);

// The text and selection of an editor that carries a filter.
class EntryTextEditor {
public:
    virtual ~EntryTextEditor() = default;
    virtual std::u16string Text() const = 0;
    virtual void SetText(const std::u16string& text) = 0;
    virtual void GetSelection(int32_t* start, int32_t* end) const = 0;
    virtual void SetSelection(int32_t start, int32_t end) = 0;
    // The editor's own handling of a key the filter lets through.
    virtual void DefaultKey(uint16_t key, int16_t modifiers) = 0;
    // Replaces the selection with the characters.
    virtual void ReplaceSelection(const std::u16string& characters) = 0;
    virtual void Beep(int16_t ticks) = 0;
    // The object's height in lines and the lines its text takes.
    virtual int32_t HeightInLines() const = 0;
    virtual int32_t TextLines() const = 0;
    // Whether the character just refused is the second byte of a
    // double-byte character (the edit then takes a backspace instead).
    virtual bool InDoubleByteCharacter() const { return false; }
};

// The characters at the input positions, in order; the whole text without
// a positioned filter.
void ExtractFilteredValue(const std::u16string& text, std::u16string* value, const EntryFilter* filter);
// Lays the characters into the editor's mask (or sets them as they are
// without positions); with placeCaret, places the caret as a new value
// wants it. Answers whether the filter was applied.
bool MergeIntoFilteredText(const std::u16string& characters, EntryTextEditor& editor, EntryFilter* filter,
    bool placeCaret);
// Handles a key; true when it moved past the end of the last input entry
// (the form then goes to its next object).
bool FilteredTextKey(uint16_t key, EntryTextEditor& editor, int16_t modifiers, EntryFilter* filter);
// After the editor's own click handling: keeps the caret on an input
// position.
void FilteredTextClick(EntryTextEditor& editor, EntryFilter* filter);
// Inserts, replacing the selection, only the characters a filter without
// positions allows; false (nothing done) for a positioned filter, whose
// editor pastes as it always does.
bool InsertAllowedChars(const std::u16string& characters, EntryTextEditor& editor, const EntryFilter* filter);
