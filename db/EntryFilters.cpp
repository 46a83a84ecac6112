// Entry filters.
#include "db/EntryFilters.h"

#include "framework/core/NumberFormats.h"

#include <cstring>
#include <new>

namespace {

constexpr uint8_t kDefaultPlaceholder = '_';
constexpr int16_t kRefusedKeyBeepTicks = 8;

// Same bit layout as EntryFilterEntry::allowed, so MakeEntry can copy the bytes straight across.
// 'A' (65) is bit 1 of byte 31 - 8 = 23.
struct CharSet {
    uint8_t bits[32];
};

// Codes from 256 up have no bit and are ignored; without the test the byte index would turn
// negative.
void Allow(CharSet& set, uint16_t c)
{
    if (c < 256)
        set.bits[31 - c / 8] |= uint8_t(1u << (c % 8));
}

CharSet AllChars()
{
    CharSet set;
    std::memset(set.bits, 0xFF, sizeof set.bits);
    return set;
}

CharSet NoChars()
{
    CharSet set;
    std::memset(set.bits, 0, sizeof set.bits);
    return set;
}

// Both ends are included. A range written backwards, such as "f-a", adds nothing.
void AllowRange(CharSet& set, uint16_t from, uint16_t to)
{
    for (uint16_t c = from; c <= to && c < 256; ++c)
        Allow(set, c);
}

// A full set is how an unrestricted filter is recognised; FilterAllows needs this for characters
// that have no bit of their own.
bool IsFull(const uint8_t bits[32])
{
    for (int i = 0; i < 32; ++i) {
        if (bits[i] != 0xFF)
            return false;
    }
    return true;
}

// Raises a to z only; accented letters and codes above 255 come back unchanged.
uint16_t Upper(uint16_t c)
{
    return c >= 'a' && c <= 'z' ? uint16_t(c - 'a' + 'A') : c;
}

bool IsSpecial(uint8_t c)
{
    return c == '#' || c == '&' || c == '!' || c == '~';
}

// Reads an explicit set "a-f;x" up to the closing quotation mark at or
// after *i (which then stands on it).
CharSet ReadExplicitSet(const unsigned char* text, int32_t n, int32_t* i)
{
    CharSet set = NoChars();
    int32_t at = *i;
    while (at < n && text[at] != '"') {
        int32_t end = at;
        while (end < n && text[end] != ';' && text[end] != '"')
            ++end;
        // An item of three or more characters with '-' in second place is a range from its first
        // to its third character, and what follows the third is ignored. Otherwise each character
        // of the item is allowed as it stands, so "a-f;x" gives a to f and x, while "a-" gives 'a'
        // and '-'.
        int32_t length = end - at;
        if (length >= 3 && text[at + 1] == '-') {
            AllowRange(set, text[at], text[at + 2]);
        } else {
            for (int32_t k = at; k < end; ++k)
                Allow(set, text[k]);
        }
        // Steps over the semicolon but stays on a quotation mark, which ends the loop and leaves
        // *i where the caller expects it.
        at = end < n && text[end] == ';' ? end + 1 : end;
    }
    *i = at;
    return set;
}

// Copies the current set into the entry, so classes read later in the filter text do not alter
// runs already made.
EntryFilterEntry MakeEntry(uint8_t kind, int16_t first, int16_t last, uint8_t placeholder, const CharSet& set,
    bool upper)
{
    EntryFilterEntry entry;
    entry.kind = kind;
    entry.first = first;
    entry.last = last;
    entry.placeholder = placeholder;
    std::memcpy(entry.allowed, set.bits, sizeof entry.allowed);
    entry.upperCase = upper ? 1 : 0;
    return entry;
}

// mask[0] is the Pascal length byte. A null mask is accepted, so a filter can be compiled without
// one.
void AppendToMask(unsigned char* mask, uint8_t c)
{
    if (mask != nullptr && mask[0] < 255)
        mask[++mask[0]] = c;
}

// The entry holding the position; -1 when none.
int32_t EntryAt(const EntryFilter& filter, int32_t position)
{
    // A caret standing after the last character lies in no entry and gives -1, which the callers
    // treat as past the end.
    for (int32_t i = 0; i < int32_t(filter.entries.size()); ++i) {
        const EntryFilterEntry& e = filter.entries[size_t(i)];
        if (position >= e.first && position <= e.last)
            return i;
    }
    return -1;
}

// Searches strictly after the given index, so passing -1 starts with entry 0; FirstInput relies on
// this.
int32_t NextInput(const EntryFilter& filter, int32_t after)
{
    for (int32_t i = after + 1; i < int32_t(filter.entries.size()); ++i) {
        if (filter.entries[size_t(i)].kind == kFilterInput)
            return i;
    }
    return -1;
}

int32_t PreviousInput(const EntryFilter& filter, int32_t before)
{
    for (int32_t i = before - 1; i >= 0; --i) {
        if (filter.entries[size_t(i)].kind == kFilterInput)
            return i;
    }
    return -1;
}

int32_t FirstInput(const EntryFilter& filter)
{
    return NextInput(filter, -1);
}

int32_t LastInput(const EntryFilter& filter)
{
    return PreviousInput(filter, int32_t(filter.entries.size()));
}

} // namespace

bool FilterAllows(const EntryFilterEntry& entry, uint16_t character)
{
    // The set has bits for 256 codes only. A wider character passes just when nothing restricts
    // the set.
    if (character >= 256)
        return IsFull(entry.allowed);
    return (entry.allowed[31 - character / 8] & (1u << (character % 8))) != 0;
}

// Reads the text from left to right while carrying a placeholder, an allowed set and an upper-case
// switch, which apply to the runs that follow them. For example "&9(##) ##" gives fixed 0..0,
// input 1..2, fixed 3..4 and input 5..6, with digits allowed at the input positions and the mask
// "(__) __".
EntryFilter* CompileEntryFilter(const unsigned char* filterText, unsigned char* mask)
{
    auto* filter = new EntryFilter;
    if (mask != nullptr)
        mask[0] = 0;
    uint8_t placeholder = kDefaultPlaceholder;
    CharSet set = AllChars();
    bool upper = false;
    // The filter returned here has count 0, which the other functions treat like no filter at all.
    if (filterText == nullptr)
        return filter;

    unsigned char named[256];
    const unsigned char* text = filterText;
    if (text[0] > 0 && text[1] == '|') {
        // A named format of the structure ("|name") stands for its filter.
        LookupNamedFormat(named, text);
        // If the lookup gives an empty text, "|name" itself is compiled as ordinary filter text. A
        // named filter is looked up once, not followed to a further name.
        if (named[0] != 0)
            text = named;
    }
    const int32_t n = text[0];
    const unsigned char* chars = text + 1;
    int16_t position = 0;
    for (int32_t i = 0; i < n;) {
        uint8_t c = chars[i];
        bool candidate = c >= '!' && c <= '~';
        // '!' takes the next character as the placeholder for later input runs, whatever that
        // character is, so even '#' is consumed here and makes no input position.
        if (candidate && c == '!') {
            if (i + 1 < n)
                placeholder = chars[i + 1];
            i += 2;
            continue;
        }
        // Neighbouring '#' characters form one entry. A class between them starts another:
        // "&9##&A##" gives digits at 0..1 and capitals at 2..3, with no fixed characters between.
        if (candidate && c == '#') {
            int32_t j = i;
            while (j < n && chars[j] == '#')
                ++j;
            int16_t length = int16_t(j - i);
            filter->entries.push_back(
                MakeEntry(kFilterInput, position, int16_t(position + length - 1), placeholder, set, upper));
            for (int16_t k = 0; k < length; ++k)
                AppendToMask(mask, placeholder);
            position = int16_t(position + length);
            i = j;
            continue;
        }
        // '&' and '~' select a class in the same way, but '~' also turns upper case on and the
        // next '&' turns it off. The class character is consumed and takes up no position in the
        // mask.
        if (candidate && (c == '&' || c == '~')) {
            upper = c == '~';
            ++i;
            if (i < n) {
                uint8_t cls = chars[i++];
                switch (cls) {
                case '9':
                    set = NoChars();
                    AllowRange(set, '0', '9');
                    break;
                // Capitals only: after '&' a typed small letter is refused, after '~' it is raised
                // before the test and so taken.
                case 'A':
                    set = NoChars();
                    AllowRange(set, 'A', 'Z');
                    break;
                case 'a':
                    set = NoChars();
                    AllowRange(set, 'A', 'Z');
                    AllowRange(set, 'a', 'z');
                    break;
                case '@':
                    set = NoChars();
                    AllowRange(set, '0', '9');
                    AllowRange(set, 'A', 'Z');
                    AllowRange(set, 'a', 'z');
                    break;
                case '"':
                    // i stands just after the opening quotation mark and is moved to the closing
                    // one. Without a closing mark the set runs to the end of the filter text.
                    set = ReadExplicitSet(chars, n, &i);
                    if (i < n)
                        ++i;   // the closing quotation mark
                    break;
                default:
                    break;     // '#' keeps the set; other classes are skipped
                }
            }
            continue;
        }
        // Fixed characters up to the next special.
        int32_t j = i;
        while (j < n && !IsSpecial(chars[j]))
            ++j;
        if (j == i)
            j = i + 1;
        int16_t length = int16_t(j - i);
        filter->entries.push_back(
            MakeEntry(kFilterFixed, position, int16_t(position + length - 1), placeholder, set, upper));
        for (int32_t k = i; k < j; ++k)
            AppendToMask(mask, chars[k]);
        position = int16_t(position + length);
        i = j;
    }
    // Only classes and placeholders were read, as in "&9". One entry at -1..-1 carries the set and
    // the upper-case switch: it checks characters but lays nothing out, and the mask stays empty.
    if (filter->entries.empty()) {
        filter->entries.push_back(MakeEntry(kFilterInput, -1, -1, placeholder, set, upper));
        if (mask != nullptr)
            mask[0] = 0;
    }
    filter->count = int16_t(filter->entries.size());
    return filter;
}

void DisposeEntryFilter(EntryFilter* filter)
{
    delete filter;
}

bool FilterHasPositions(const EntryFilter* filter)
{
    // Three states are told apart here: no filter (null or count 0), a filter that only checks
    // characters (its single entry starts at -1), and a positioned one. Fixed characters alone
    // make a filter positioned too.
    if (filter == nullptr || filter->count == 0)
        return false;
    return !(filter->count == 1 && filter->entries[0].first == -1);
}

int32_t CountFilterPositions(const EntryFilter* filter)
{
    // -1 keeps "no positions at all" apart from 0, the answer for a positioned filter that has
    // fixed characters only.
    if (!FilterHasPositions(filter))
        return -1;
    int32_t total = 0;
    for (const EntryFilterEntry& e : filter->entries) {
        if (e.kind == kFilterInput)
            total += e.last - e.first + 1;
    }
    return total;
}

void ExtractFilteredValue(const std::u16string& text, std::u16string* value, const EntryFilter* filter)
{
    if (!FilterHasPositions(filter)) {
        *value = text;
        return;
    }
    // value must not be the same string as text, because it is emptied before text is read.
    // Placeholders at unfilled positions are copied like typed characters: with "&9(##) ##", "(12)
    // 3_" gives "123_".
    value->clear();
    for (const EntryFilterEntry& e : filter->entries) {
        if (e.kind != kFilterInput)
            continue;
        for (int32_t p = e.first; p <= e.last && p < int32_t(text.size()); ++p)
            value->push_back(text[size_t(p)]);
    }
}

bool MergeIntoFilteredText(const std::u16string& characters, EntryTextEditor& editor, EntryFilter* filter,
    bool placeCaret)
{
    if (!FilterHasPositions(filter)) {
        editor.SetText(characters);
        // An object one line high gets its whole text selected. A taller one gets the caret at the
        // start when the text takes more lines than it shows, otherwise at the end. With no filter
        // the selection is left alone.
        if (placeCaret && filter != nullptr && filter->count > 0) {
            int32_t length = int32_t(characters.size());
            if (editor.HeightInLines() < 2)
                editor.SetSelection(0, length);
            else if (editor.HeightInLines() < editor.TextLines())
                editor.SetSelection(0, 0);
            else
                editor.SetSelection(length, length);
        }
        return false;
    }
    // The characters are written over the text already in the editor, so the mask must be there
    // first; the fixed characters in it are kept.
    std::u16string text = editor.Text();
    int32_t entry = FirstInput(*filter);
    int32_t position = entry >= 0 ? filter->entries[size_t(entry)].first : int32_t(text.size());
    // A refused character is dropped without using up a position, and characters left over after
    // the last input position are dropped too. Laying "1a23" into "(__) __" with digits allowed
    // gives "(12) 3_".
    for (char16_t raw : characters) {
        if (entry < 0)
            break;
        const EntryFilterEntry& e = filter->entries[size_t(entry)];
        uint16_t c = e.upperCase != 0 ? Upper(raw) : uint16_t(raw);
        // The second test prevents writing beyond the editor's text when it is shorter than the
        // filter's positions.
        if (!FilterAllows(e, c) || position >= int32_t(text.size()))
            continue;
        text[size_t(position)] = char16_t(c);
        if (++position > e.last) {
            entry = NextInput(*filter, entry);
            position = entry >= 0 ? filter->entries[size_t(entry)].first : int32_t(text.size());
        }
    }
    editor.SetText(text);
    if (placeCaret) {
        int32_t first = FirstInput(*filter);
        if (first >= 0) {
            // The current position is kept as a selection of one character, so the next key
            // overwrites it. filter->position has to follow the selection.
            int32_t at = filter->entries[size_t(first)].first;
            filter->position = int16_t(at);
            editor.SetSelection(at, at + 1);
        } else {
            editor.SetSelection(int32_t(text.size()), int32_t(text.size()));
        }
    }
    return true;
}

bool FilteredTextKey(uint16_t key, EntryTextEditor& editor, int16_t modifiers, EntryFilter* filter)
{
    // Relies on the four arrow codes being consecutive, 28 to 31.
    const bool arrow = key >= kKeyLeft && key <= kKeyDown;
    if (filter == nullptr || filter->count == 0) {
        editor.DefaultKey(key, modifiers);
        return false;
    }
    if (!FilterHasPositions(filter)) {
        std::u16string text = editor.Text();
        int32_t start = 0, end = 0;
        editor.GetSelection(&start, &end);
        int32_t length = int32_t(text.size());
        // In this kind of filter, position holds the maximum length. With a maximum of 10, a typed
        // letter is refused at 10 characters when the selection is empty; with a selection it goes
        // on to the filter's test, since it would replace text. Backspace and the arrows pass even
        // when the text is full.
        bool full = (filter->position > 0 ? length >= filter->position : length > kFilteredTextLimit) && start == end;
        if (full && key != kKeyBackspace && !arrow) {
            editor.Beep(kRefusedKeyBeepTicks);
            if (editor.InDoubleByteCharacter())
                editor.DefaultKey(kKeyBackspace, modifiers);
            return false;
        }
        const EntryFilterEntry& e = filter->entries[0];
        uint16_t c = e.upperCase != 0 ? Upper(key) : key;
        // The editing keys are let through by code, because a class such as digits has no bits for
        // them.
        if (FilterAllows(e, c) || key == kKeyBackspace || key == kKeyDelete || key == kKeyHome || key == kKeyEnd
            || arrow)
            editor.DefaultKey(c, modifiers);
        return false;
    }

    std::u16string text = editor.Text();
    const int32_t length = int32_t(text.size());
    int32_t start = 0, end = 0;
    editor.GetSelection(&start, &end);
    // Only the selection's start counts from here on. The branches below work on position, text
    // and pastEnd, and the results are written to the editor once at the end.
    int32_t position = start;
    bool pastEnd = false;
    const int32_t firstInput = FirstInput(*filter);
    const int32_t lastInput = LastInput(*filter);

    // Steps inside the entry or jumps over fixed characters to the next input entry. After the
    // last input position a typed key or right arrow leaves the object through pastEnd, while
    // Delete stays where it is.
    auto moveRight = [&](int32_t entry, bool isDelete) {
        const EntryFilterEntry& e = filter->entries[size_t(entry)];
        if (position + 1 <= e.last) {
            ++position;
            return;
        }
        int32_t next = NextInput(*filter, entry);
        if (next >= 0) {
            position = filter->entries[size_t(next)].first;
        } else if (!isDelete) {
            position = length;
            pastEnd = true;
        }
    };
    // Mirror of moveRight, landing on the last position of the previous input entry. At the first
    // input position the caret stays.
    auto moveLeft = [&](int32_t entry) {
        const EntryFilterEntry& e = filter->entries[size_t(entry)];
        if (position - 1 >= e.first) {
            --position;
            return;
        }
        int32_t previous = PreviousInput(*filter, entry);
        if (previous >= 0)
            position = filter->entries[size_t(previous)].last;
    };

    // Handled before the caret's entry is looked up, so Home and End also work from fixed
    // characters and from behind the text.
    if (key == kKeyHome && firstInput >= 0) {
        position = filter->entries[size_t(firstInput)].first;
    } else if (key == kKeyEnd && lastInput >= 0) {
        position = filter->entries[size_t(lastInput)].last;
    } else {
        int32_t entry = EntryAt(*filter, position);
        if (entry >= 0 && filter->entries[size_t(entry)].kind == kFilterFixed) {
            // Fixed characters take nothing: the caret goes on to the next
            // input position first.
            int32_t next = NextInput(*filter, entry);
            if (next >= 0) {
                position = filter->entries[size_t(next)].first;
                entry = next;
            } else {
                // Only fixed characters follow, so the caret counts as being behind the last input
                // position.
                entry = -1;
            }
        }
        // Backspace returns to the last input position without clearing it; a second one then
        // clears it. Other keys arriving here report the move past the end.
        if (entry < 0) {
            if (key == kKeyBackspace && lastInput >= 0) {
                position = filter->entries[size_t(lastInput)].last;
            } else {
                position = length;
                pastEnd = true;
            }
        } else {
            const EntryFilterEntry& e = filter->entries[size_t(entry)];
            uint16_t c = e.upperCase != 0 ? Upper(key) : key;
            if (key == kKeyLeft) {
                moveLeft(entry);
            } else if (key == kKeyRight) {
                moveRight(entry, false);
            } else if (key == kKeyBackspace) {
                // Clears the character under the one-character selection, not the one before it,
                // and only then moves left.
                if (position < length)
                    text[size_t(position)] = char16_t(e.placeholder);
                moveLeft(entry);
            } else if (key == kKeyDelete) {
                if (position < length)
                    text[size_t(position)] = char16_t(e.placeholder);
                moveRight(entry, true);
            } else if (key != kKeyUp && key != kKeyDown && FilterAllows(e, c)) {
                // Up and down were excluded before asking the filter, since an unrestricted set
                // has bits for their codes as well. In "(12) __", typing '3' at 5 moves to 6;
                // typing '4' there finds no further input entry, sets pastEnd and makes the
                // function return true.
                if (position < length)
                    text[size_t(position)] = char16_t(c);
                moveRight(entry, false);
            }
        }
    }
    editor.SetText(text);
    filter->position = int16_t(position);
    if (pastEnd)
        editor.SetSelection(length, length);
    else
        editor.SetSelection(position, position + 1);
    return pastEnd;
}

void FilteredTextClick(EntryTextEditor& editor, EntryFilter* filter)
{
    if (!FilterHasPositions(filter))
        return;
    int32_t start = 0, end = 0;
    editor.GetSelection(&start, &end);
    int32_t position = start;
    int32_t entry = EntryAt(*filter, position);
    if (entry >= 0 && filter->entries[size_t(entry)].kind == kFilterInput)
        return;
    // From fixed characters the caret goes forward to the next input position, or back to the last
    // one when none follows. With "(__) __", a click at 3 moves to 5 and a click behind the text
    // moves to 6.
    int32_t lastInput = LastInput(*filter);
    int32_t next = entry >= 0 ? NextInput(*filter, entry) : -1;
    if (next >= 0)
        position = filter->entries[size_t(next)].first;
    else if (lastInput >= 0)
        position = filter->entries[size_t(lastInput)].last;
    else
        position = int32_t(editor.Text().size());
    filter->position = int16_t(position);
    editor.SetSelection(position, position + 1);
}

bool InsertAllowedChars(const std::u16string& characters, EntryTextEditor& editor, const EntryFilter* filter)
{
    if (FilterHasPositions(filter))
        return false;
    // Collects what one shared entry allows, raising letters first where the filter says so.
    // Refused characters are left out one by one rather than refusing the whole insertion: "1a2"
    // becomes "12" when digits are allowed.
    std::u16string allowed;
    for (char16_t raw : characters) {
        if (filter == nullptr || filter->count == 0) {
            allowed.push_back(raw);
            continue;
        }
        const EntryFilterEntry& e = filter->entries[0];
        uint16_t c = e.upperCase != 0 ? Upper(raw) : uint16_t(raw);
        if (FilterAllows(e, c))
            allowed.push_back(char16_t(c));
    }
    // Done even when nothing was allowed, so the selected text is then removed.
    editor.ReplaceSelection(allowed);
    return true;
}
