/*
 * Keeps text objects, whose characters lie in one handle and whose field and expression references
 * are runs in a handle list, each covering a stretch of those characters. ReplaceTextRange is the
 * central edit: it drops the runs it overwrites, moves the later ones, changes the characters and
 * sets the height again. Refreshing asks ReferenceDisplayText what a run should show and, where
 * that differs, replaces the run's stretch through the same edit. Run places are stored from 1,
 * while ranges count from 0 with the end excluded. ApplyAutoHeight and DrawTextObject share one
 * line layout.
 */
#include "chart/objects/ChartTextObjects.h"

#include "chart/charts/ChartAttributes.h"
#include "chart/charts/ChartPens.h"
#include "chart/host/ChartHostCalls.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartGlobals.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbSystem.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace plotwell {

namespace {

// Places in the area's document settings.
constexpr int32_t kShowValuesAt = 102;
constexpr int32_t kTextJustificationAt = 122;
// The values from here on start at odd places, so they are copied byte by byte and never read
// through a typed pointer.
constexpr int32_t kTextFontAt = 123;
constexpr int32_t kTextSizeAt = 125;
constexpr int32_t kTextFaceAt = 127;   // 16 bits
constexpr int32_t kTextColorAt = 129;
// A size below this counts as never set and is read as 12.
constexpr int16_t kSmallestSize = 4;
constexpr int16_t kFormatList = 14511;
constexpr int16_t kFormatCount = 29;
// Formats 19 to 24 are dates and 25 to 29 times; SetReferenceFormat numbers each group from 1.
constexpr int16_t kFirstDateFormat = 19;
constexpr int16_t kFirstTimeFormat = 25;
constexpr int16_t kLongestReferenceText = 253;
constexpr int16_t kBeep = 2;
constexpr int16_t kMostLines = 32759;
// Kept free at each of the four sides: in points when the height is worked out, in pixels when the
// text is drawn.
constexpr int16_t kTextMargin = 2;
constexpr int32_t kUnitsPerPoint = 1024;
constexpr int16_t kChartErrEmptyText = 38;

// A list character of the module, or its stand-in while the list has none.
char ListCharacter(int index, char standIn)
{
    const int16_t c = gChart != nullptr ? gChart->listCharacters[index] : 0;
    // Zero and values that do not fit one byte count as no character.
    return c > 0 && c < 256 ? char(c) : standIn;
}

ChartTextObject& Text(Handle object)
{
    // The reference points into the object's block, so code that goes on after resizing or
    // allocating handles mostly asks for it again.
    return *reinterpret_cast<ChartTextObject*>(*object);
}

int16_t Word(Handle block, int32_t at)
{
    int16_t value = 0;
    std::memcpy(&value, *block + at, sizeof value);
    return value;
}

void PutWord(Handle block, int32_t at, int16_t value)
{
    std::memcpy(*block + at, &value, sizeof value);
}

std::string FirstData(Handle run)
{
    // A negative length counts as none, which keeps the conversion to an unsigned size from giving
    // a huge number.
    const int16_t a = std::max<int16_t>(0, Word(run, kRunFirstLengthAt));
    return std::string(*run + kRunDataAt, size_t(a));
}

std::string FormatData(Handle run)
{
    const int16_t a = std::max<int16_t>(0, Word(run, kRunFirstLengthAt));
    const int16_t b = std::max<int16_t>(0, Word(run, kRunSecondLengthAt));
    // The format lies directly behind the first data, so its place depends on the first length.
    return std::string(*run + kRunDataAt + a, size_t(b));
}

unsigned char* ToPascal(const std::string& text, unsigned char* out)
{
    // The buffer needs up to 256 bytes: the length byte and at most 255 characters. Longer text is
    // cut.
    out[0] = uint8_t(std::min<size_t>(text.size(), 255));
    std::memcpy(out + 1, text.data(), out[0]);
    return out;
}

std::string FromPascal(const unsigned char* text)
{
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

int32_t RunFirst(Handle run)
{
    return Word(run, kRunStartAt) - 1;   // offset from 0
}

int32_t RunEnd(Handle run)
{
    // The end is the offset behind the run's last character: a run stored with start 4 and length
    // 3 covers the offsets 3 to 5 and ends at 6.
    return RunFirst(run) + Word(run, kRunLengthAt);
}

// The lines of the text at the width: breaks at returns and line feeds,
// else before the word that passes the width.
std::vector<std::string> LayOutLines(const std::string& text, int16_t width)
{
    std::vector<std::string> lines;
    std::string line;
    size_t i = 0;
    const auto fits = [width](const std::string& s) {
        return ChartTextWidth(reinterpret_cast<const unsigned char*>(s.data()), int32_t(s.size())) <= width;
    };
    // The index goes one past the last character, and that extra pass closes the last line. So an
    // empty text gives one empty line, and "a" followed by a return gives two lines, the second
    // empty.
    while (i <= text.size() && lines.size() < size_t(kMostLines)) {
        if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
            lines.push_back(line);
            line.clear();
            // A return followed by a line feed is one break, not two.
            if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n')
                ++i;
            ++i;
            if (i > text.size() || (i == text.size() && (text.back() != '\r' && text.back() != '\n')))
                break;
            continue;
        }
        // A word takes one space after it along, and every further space is a word of its own.
        // Each pass therefore moves on by at least one character.
        size_t next = i;
        while (next < text.size() && text[next] != ' ' && text[next] != '\r' && text[next] != '\n')
            ++next;
        if (next < text.size() && text[next] == ' ')
            ++next;
        const std::string word = text.substr(i, next - i);
        // The test for an empty line leaves a word wider than the width whole on its own line;
        // breaking before it would only add an empty line.
        if (!line.empty() && !fits(line + word)) {
            lines.push_back(line);
            line.clear();
        }
        line += word;
        i = next;
    }
    if (lines.empty())
        lines.emplace_back();
    return lines;
}

ChartTextStyle StyleOf(const ChartTextObject& text)
{
    ChartTextStyle style;
    // A text read without its style takes the module's font at 12 points.
    style.font = text.font >= 1 ? text.font : int16_t(1);
    style.size = text.size >= kSmallestSize ? text.size : int16_t(12);
    style.face = text.face;
    style.color = text.color;
    return style;
}

int16_t LineHeight()
{
    // This measures the font that is set at the moment, so ApplyTextStyle must come first. The
    // minimum of 1 gives every line some height.
    const ChartFontMetrics metrics = CurrentFontMetrics();
    return int16_t(std::max(1, metrics.ascent + metrics.descent));
}

} // namespace

ChartTextAttributes AreaTextDefaults(const ChartArea& area)
{
    ChartTextAttributes a;
    std::memcpy(&a.font, area.documentSettings + kTextFontAt, sizeof a.font);
    std::memcpy(&a.size, area.documentSettings + kTextSizeAt, sizeof a.size);
    int16_t face = 0;
    std::memcpy(&face, area.documentSettings + kTextFaceAt, sizeof face);
    // The settings hold 16 bits, of which the low five are kept: 0x121 gives 0x01.
    a.face = uint8_t(face & 0x1F);
    a.justification = int8_t(area.documentSettings[kTextJustificationAt]);
    std::memcpy(&a.color, area.documentSettings + kTextColorAt, sizeof a.color);
    // A document that never set them starts with the module's font at 12 points.
    if (a.font < 1)
        a.font = 1;
    if (a.size < kSmallestSize)
        a.size = 12;
    return a;
}

void SetAreaTextDefaults(ChartArea& area, const ChartTextAttributes& a)
{
    // The values go in as they are given; AreaTextDefaults replaces a font or size out of range
    // when it reads them.
    std::memcpy(area.documentSettings + kTextFontAt, &a.font, sizeof a.font);
    std::memcpy(area.documentSettings + kTextSizeAt, &a.size, sizeof a.size);
    const int16_t face = a.face;
    std::memcpy(area.documentSettings + kTextFaceAt, &face, sizeof face);
    area.documentSettings[kTextJustificationAt] = uint8_t(a.justification);
    std::memcpy(area.documentSettings + kTextColorAt, &a.color, sizeof a.color);
}

bool AreaShowsValues(const ChartArea& area)
{
    return area.documentSettings[kShowValuesAt] != 0;
}

void SetAreaShowsValues(ChartArea& area, bool on)
{
    // Only the setting changes. The texts keep their characters until RefreshReferenceValues or
    // RefreshReferencesInList runs.
    area.documentSettings[kShowValuesAt] = on ? 1 : 0;
}

namespace {

// Looks through groups at any depth. The object is only compared as a handle and never read, so a
// handle that is no longer on the page may be passed.
bool ListHolds(Handle list, Handle object)
{
    for (int16_t i = 1; i <= HandleListCount(list); ++i) {
        Handle entry = HandleListAt(list, i);
        if (entry == nullptr)
            continue;
        if (entry == object)
            return true;
        if (ObjectOf(entry)->kind == kObjectGroup && ListHolds(reinterpret_cast<ChartGroupObject*>(*entry)->members, object))
            return true;
    }
    return false;
}

} // namespace

Handle EditedTextObject(ChartArea& area)
{
    // The search must come before the look at the kind, because a handle missing from the list may
    // no longer refer to an object. A failed test also clears the area's record, so later callers
    // get null at once.
    if (area.objectInEdit != nullptr
        && (!ListHolds(area.objects, area.objectInEdit) || ObjectOf(area.objectInEdit)->kind != kObjectText))
        area.objectInEdit = nullptr;
    return area.objectInEdit;
}

ChartTextAttributes TextObjectAttributes(Handle object)
{
    const ChartTextObject& t = Text(object);
    return { t.font, t.size, t.face, t.justification, t.color };
}

void SetTextObjectAttributes(Handle object, const ChartTextAttributes& a)
{
    // Only the fields change. When the new style can alter the line breaks, ApplyAutoHeight has to
    // follow, as in NewTextObject.
    ChartTextObject& t = Text(object);
    t.font = a.font;
    t.size = a.size;
    t.face = a.face;
    t.justification = a.justification;
    t.color = a.color;
}

bool ReadPastedTextStyle(const uint8_t* bytes, int32_t size, ChartTextAttributes* style)
{
    constexpr int32_t kRunBytes = 20;
    constexpr int16_t kLargestSize = 1000;
    // The data must hold the count and one whole run: 2 + 20 = 22 bytes.
    if (bytes == nullptr || size < 2 + kRunBytes)
        return false;
    // Numbers in these bytes have their high byte first, so they are put together by hand.
    const auto u16 = [bytes](int32_t at) { return uint16_t((bytes[at] << 8) | bytes[at + 1]); };
    const auto count = int16_t(u16(0));
    if (count < 1)
        return false;
    // Only the first run is read, however many the count announces.
    const uint8_t* run = bytes + 2;
    const auto font = int16_t(u16(2 + 8));
    const auto points = int16_t(u16(2 + 12));
    // Anything out of range returns before the style is written, so the caller's values survive a
    // refusal.
    if (font < 0 || points < 1 || points > kLargestSize)
        return false;
    style->font = font;
    style->size = points;
    style->face = run[10];
    // Kept as the language gives a colour, its bytes reversed.
    const uint32_t rgb = (uint32_t(run[14]) << 16) | (uint32_t(run[16]) << 8) | uint32_t(run[18]);
    // The first colour component ends up in bits 8 to 15 and the third in the top byte: FF, 80 and
    // 10 become 0x1080FF00.
    style->color = ((rgb & 0xFF) << 24) | (((rgb >> 8) & 0xFF) << 16) | (((rgb >> 16) & 0xFF) << 8);
    return true;
}

OSErr NewTextObject(ChartArea& area, const char* text, int32_t length, const DocRect& bounds, Handle* out)
{
    *out = nullptr;
    // The characters are copied before the object is made, so running out of memory here leaves no
    // half-made object behind.
    Handle characters = ChartNewHandle(length);
    if (characters == nullptr)
        return TbMemError() != 0 ? TbMemError() : kTbMemFullErr;
    if (length > 0)
        std::memcpy(*characters, text, size_t(length));
    const OSErr err = NewObject(area, kObjectText, out);
    if (err != 0) {
        // The object does not own the characters yet, so they must be freed here.
        ChartDisposeHandle(characters);
        return err;
    }
    ChartTextObject& t = Text(*out);
    t.header.bounds = bounds;
    t.text = characters;
    t.references = nullptr;
    t.framePenWidth = 256;
    // The style has to be in place before ApplyAutoHeight measures the lines, which replaces the
    // bottom of the given bounds unless the height is fixed.
    SetTextObjectAttributes(*out, AreaTextDefaults(area));
    t.selectionStart = t.selectionEnd = 0;
    ApplyAutoHeight(area, *out);
    return 0;
}

OSErr DuplicateTextParts(Handle copy)
{
    ChartTextObject& t = Text(copy);
    Handle text = t.text;
    Handle runs = t.references;
    // The copy still holds the original's handles at this point. Clearing them first means that a
    // failure below leaves the copy with no part it shares with the original.
    t.text = nullptr;
    t.references = nullptr;
    if (text != nullptr) {
        OSErr err = ChartDuplicateHandle(&text);
        if (err != 0)
            return err;
        Text(copy).text = text;
    }
    const int16_t count = HandleListCount(runs);
    // An empty list is not copied; the copy then has no list at all.
    if (runs != nullptr && count > 0) {
        Handle copied = nullptr;
        OSErr err = CopyHandleListRange(1, count, 0, runs, &copied);
        if (err != 0)
            return err;
        Text(copy).references = copied;
    }
    return 0;
}

int32_t TextObjectLength(Handle object)
{
    Handle text = Text(object).text;
    // The length is the size of the handle in bytes; no terminating zero is stored.
    return text != nullptr ? TbGetHandleSize(text) : 0;
}

std::string TextObjectText(Handle object)
{
    Handle text = Text(object).text;
    return text != nullptr ? std::string(*text, size_t(TbGetHandleSize(text))) : std::string();
}

void SnapRangeToRuns(Handle runs, int32_t* start, int32_t* end)
{
    for (int16_t i = 1; i <= HandleListCount(runs); ++i) {
        Handle run = HandleListAt(runs, i);
        if (run == nullptr)
            continue;
        // A run is selected whole or not at all. With a run over 3 to 6, the range 4 to 5 becomes
        // 3 to 6, and so does a caret at 4, while a position at 3 or at 6 stays.
        if (*end > RunFirst(run) && *end < RunEnd(run))
            *end = RunEnd(run);
        if (*start > RunFirst(run) && *start < RunEnd(run))
            *start = RunFirst(run);
    }
}

void SetTextObjectSelection(Handle object, int32_t start, int32_t end)
{
    const int32_t length = TextObjectLength(object);
    start = std::clamp(start, 0, length);
    // The start is limited first because it is the lower limit for the end: with length 10, a
    // range from 8 to 5 becomes an empty one at 8.
    end = std::clamp(end, start, length);
    SnapRangeToRuns(Text(object).references, &start, &end);
    Text(object).selectionStart = start;
    Text(object).selectionEnd = end;
}

// Takes over the run passed in, whether it succeeds or not: the run goes into the object's list or
// is disposed of, and the caller must not use or free it afterwards.
bool ReplaceTextRange(ChartArea& area, Handle object, int32_t start, int32_t end, const std::string& text, Handle run)
{
    const int32_t length = TextObjectLength(object);
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    SnapRangeToRuns(Text(object).references, &start, &end);
    const int64_t grown = int64_t(length) - (end - start) + int64_t(text.size());
    // A text that would grow too long is refused before anything in the object has changed.
    if (grown > kMostTextCharacters) {
        TbSysBeep(kBeep);
        ChartDisposeHandle(run);
        return false;
    }
    // The runs inside the range go; the later ones move by the change.
    Handle runs = Text(object).references;
    const int32_t delta = int32_t(text.size()) - (end - start);
    std::vector<Handle> kept;
    bool dropped = false;
    for (int16_t i = 1; i <= HandleListCount(runs); ++i) {
        Handle r = HandleListAt(runs, i);
        if (r == nullptr)
            continue;
        // After the snapping above, a run that overlaps the range lies wholly inside it. For a
        // plain insertion the range is empty, and a run that only touches the place is kept.
        if (RunFirst(r) < end && RunEnd(r) > start) {
            ChartDisposeHandle(r);
            dropped = true;
            continue;
        }
        // Replacing the offsets 2 to 5 by one character gives a change of -2, so a run at offset 8
        // moves to 6. A run that begins right at an insertion moves behind the new text.
        if (RunFirst(r) >= end)
            PutWord(r, kRunStartAt, int16_t(Word(r, kRunStartAt) + delta));
        kept.push_back(r);
    }
    if (run != nullptr) {
        PutWord(run, kRunStartAt, int16_t(start + 1));
        PutWord(run, kRunLengthAt, int16_t(text.size()));
        // The new run goes before the first kept run at or behind its place, so a list in text
        // order stays in that order.
        const auto at = std::find_if(kept.begin(), kept.end(), [start](Handle r) { return RunFirst(r) >= start; });
        kept.insert(at, run);
    }
    // The list holds the kept runs (none: no list).
    if (runs != nullptr)
        ChartDisposeHandle(runs);
    // The old list is gone, so the object must not point to it while the new one is being made.
    Text(object).references = nullptr;
    if (!kept.empty()) {
        Handle list = nullptr;
        if (NewHandleList(int16_t(kept.size()), &list) != 0) {
            for (Handle r : kept)
                ChartDisposeHandle(r);
            return false;
        }
        for (size_t i = 0; i < kept.size(); ++i)
            SetHandleListAt(list, int16_t(i + 1), kept[i]);
        Text(object).references = list;
    }
    if (dropped)
        area.documentDirty = 1;
        area.saveToFieldPending = 1;
    // The new text is built in a copy first. The offsets still fit, because the object's
    // characters have not changed so far.
    std::string whole = TextObjectText(object);
    whole.replace(size_t(start), size_t(end - start), text);
    Handle characters = Text(object).text;
    // An object without characters gets an empty handle, which is then resized like any other.
    if (characters == nullptr) {
        characters = ChartNewHandle(0);
        Text(object).text = characters;
    }
    ChartSetHandleSize(characters, int32_t(whole.size()));
    if (TbMemError() != 0)
        return false;
    if (!whole.empty())
        std::memcpy(*characters, whole.data(), whole.size());
    // The caret ends up behind the inserted text.
    Text(object).selectionStart = Text(object).selectionEnd = start + int32_t(text.size());
    ApplyAutoHeight(area, object);
    return true;
}

std::vector<Handle> CopyRunsInRange(Handle object, int32_t start, int32_t end)
{
    std::vector<Handle> copies;
    Handle runs = Text(object).references;
    for (int16_t i = 1; i <= HandleListCount(runs); ++i) {
        Handle run = HandleListAt(runs, i);
        // A run that is only partly in the range is left out. SnapRangeToRuns, applied beforehand,
        // keeps that from happening at the ends.
        if (run == nullptr || RunFirst(run) < start || RunEnd(run) > end)
            continue;
        Handle copy = ChartNewHandle(TbGetHandleSize(run));
        if (copy == nullptr) {
            // It is all or nothing: when one copy fails the earlier ones are freed and the list
            // comes back empty.
            for (Handle c : copies)
                ChartDisposeHandle(c);
            return {};
        }
        std::memcpy(*copy, *run, size_t(TbGetHandleSize(run)));
        // Places become relative to the range, still counted from 1: with start 5, a run at offset
        // 7 is stored as 3. InsertRunsAt adds the new start back.
        PutWord(copy, kRunStartAt, int16_t(RunFirst(run) - start + 1));
        copies.push_back(copy);
    }
    return copies;
}

// The characters must already be in the text, since places are checked against its length. Every
// run passed in is taken over, and those that cannot be used are disposed of.
void InsertRunsAt(Handle object, int32_t start, const std::vector<Handle>& runs)
{
    if (runs.empty())
        return;
    std::vector<Handle> all;
    Handle list = Text(object).references;
    for (int16_t i = 1; i <= HandleListCount(list); ++i)
        if (Handle run = HandleListAt(list, i))
            all.push_back(run);
    const size_t had = all.size();
    const int32_t length = TextObjectLength(object);
    for (Handle run : runs) {
        PutWord(run, kRunStartAt, int16_t(Word(run, kRunStartAt) + start));
        // The list grows as runs are accepted, so each new run is compared with the object's old
        // runs and with those accepted before it.
        const bool overlaps = std::any_of(all.begin(), all.end(),
            [run](Handle r) { return RunFirst(r) < RunEnd(run) && RunEnd(r) > RunFirst(run); });
        if (RunFirst(run) < 0 || RunEnd(run) > length || Word(run, kRunLengthAt) <= 0 || overlaps) {
            ChartDisposeHandle(run);
            continue;
        }
        all.push_back(run);
    }
    Handle grown = nullptr;
    // Places from "had" on are new runs, so this cleanup frees them without touching the runs the
    // object still owns.
    if (all.size() == had || NewHandleList(int16_t(all.size()), &grown) != 0) {
        // None fits, or memory is short: the text keeps the runs it had.
        for (size_t i = had; i < all.size(); ++i)
            ChartDisposeHandle(all[i]);
        return;
    }
    // The new runs were added at the end, so the list is brought back into text order.
    std::sort(all.begin(), all.end(), [](Handle a, Handle b) { return RunFirst(a) < RunFirst(b); });
    for (size_t i = 0; i < all.size(); ++i)
        SetHandleListAt(grown, int16_t(i + 1), all[i]);
    ChartDisposeHandle(list);
    // The old list is replaced only once the new one is complete; the runs themselves pass from
    // one to the other.
    Text(object).references = grown;
}

OSErr NewFieldReference(int16_t table, int16_t field, Handle* out)
{
    return NewReferenceRecord(table, field, 0, 0, out);
}

int16_t ParseReferenceText(const unsigned char* text, Handle* out)
{
    *out = nullptr;
    // A missing, empty or overlong text gives an error and leaves the result null.
    if (text == nullptr || text[0] < 1 || text[0] > kLongestReferenceText)
        return kChartErrEmptyText;
    int16_t table = 0;
    int16_t field = 0;
    // A field name is tried first. Any text the host does not take as one becomes an expression,
    // so a misspelt name gives no error at this point.
    if (HostParseFieldName(text, &table, &field) == 0 && table > 0 && field > 0)
        return NewFieldReference(table, field, out);
    // An expression, kept as its text and evaluated by the host.
    const OSErr err = NewReferenceRecord(kTableExpression, 0, text[0], 0, out);
    if (err == 0)
        std::memcpy(**out + kRunDataAt, text + 1, text[0]);
    return err;
}

OSErr SetReferenceFormat(Handle* run, const unsigned char* format)
{
    std::string text = format != nullptr ? FromPascal(format) : std::string();
    int16_t item = 0;
    // One or two digits choose a format by its number: "19" stands for the text of format 19. The
    // limit of two digits also keeps the number small enough for 16 bits.
    if (!text.empty() && text.size() <= 2 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        item = int16_t(std::stoi(text));
    // Other text, and a number of 0, is looked up among the format names, and the first match
    // decides the item.
    for (int16_t i = 1; item == 0 && i <= kFormatCount; ++i) {
        unsigned char name[256];
        TbGetIndString(name, kFormatList, i);
        if (FromPascal(name) == text)
            item = i;
    }
    uint8_t dateCode = 0;
    uint8_t timeCode = 0;
    // A number beyond the list, such as 45, is not replaced and stays as the format's own text,
    // with both codes 0.
    if (item >= 1 && item <= kFormatCount) {
        unsigned char name[256];
        TbGetIndString(name, kFormatList, item);
        text = FromPascal(name);
        // Format 19 gives date code 1 and 24 gives 6; 25 gives time code 1 and 29 gives 5.
        if (item >= kFirstDateFormat && item < kFirstTimeFormat)
            dateCode = uint8_t(item - kFirstDateFormat + 1);
        else if (item >= kFirstTimeFormat)
            timeCode = uint8_t(item - kFirstTimeFormat + 1);
    }
    text.resize(std::min<size_t>(text.size(), 80));
    const int16_t a = std::max<int16_t>(0, Word(*run, kRunFirstLengthAt));
    // The new size keeps the first data and puts the format right behind it, replacing an earlier
    // one of any length.
    const int32_t size = kRunDataAt + a + int32_t(text.size());
    ChartSetHandleSize(*run, size);
    if (TbMemError() != 0)
        return TbMemError();
    // The length and codes are written only after the resize has succeeded, so a failure leaves
    // the old values in the record.
    PutWord(*run, kRunSecondLengthAt, int16_t(text.size()));
    (**run)[kRunFormatAt] = char(dateCode);
    (**run)[kRunFormat2At] = char(timeCode);
    if (!text.empty())
        std::memcpy(**run + kRunDataAt + a, text.data(), text.size());
    return 0;
}

std::string ReferenceDisplayText(ChartArea& area, Handle run)
{
    const int16_t table = Word(run, kRunTableAt);
    const int16_t field = Word(run, kRunFieldAt);
    const std::string format = FormatData(run);
    if (!AreaShowsValues(area)) {
        std::string name;
        if (table > 0) {
            unsigned char text[256];
            FieldReferenceText(table, field, text);
            name = FromPascal(text);
            // The table's brackets, where the module's list gives none.
            const size_t close = name.find('\0', 1);
            if (!name.empty() && name[0] == '\0')
                name[0] = '[';
            if (close != std::string::npos)
                name[close] = ']';
        } else {
            name = FirstData(run);
        }
        std::string shown(1, ListCharacter(2, '<'));
        shown += name;
        if (!format.empty())
            shown += ";" + format;
        shown += ListCharacter(3, '>');
        return shown;
    }
    HostValue value;
    int16_t err = 0;
    if (table > 0) {
        err = HostGetFieldValue(table, field, &value);
    } else {
        const std::string expression = FirstData(run);
        err = HostEvaluateFormula(&value, expression.data(), int32_t(expression.size()));
    }
    std::string shown;
    // An evaluated text comes in a handle of its own.
    Handle owned = table > 0 ? nullptr : value.handle;
    // A failed call leaves the text empty, and the run then shows the single space below.
    if (err == 0) {
        if (value.kind == kHostValueText) {
            if (value.handle != nullptr)
                shown.assign(*value.handle, size_t(std::clamp<int32_t>(value.textLength, 0, TbGetHandleSize(value.handle))));
        } else if (value.kind == kHostValueBoolean) {
            shown = value.boolean != 0 ? "True" : "False";
        } else {
            unsigned char formatText[256];
            unsigned char text[256];
            const int16_t dateCode = uint8_t((*run)[kRunFormatAt]);
            if (HostValueToText(value, dateCode, ToPascal(format, formatText), text) == 0)
                shown = FromPascal(text);
        }
    }
    // The handle is freed only after its characters have been copied. A field's handle is not this
    // routine's own and is left alone.
    if (owned != nullptr)
        TbDisposeHandle(owned);
    // An empty value shows as a space, because a run without characters would cover nothing in the
    // text, and InsertRunsAt refuses such runs.
    return shown.empty() ? std::string(" ") : shown;
}

bool RefreshReferenceValues(ChartArea& area, Handle object)
{
    Handle runs = Text(object).references;
    const int16_t count = HandleListCount(runs);
    bool changed = false;
    // From the last run back, so that the earlier runs' places hold.
    for (int16_t i = count; i >= 1; --i) {
        // The list is fetched anew on each pass, since ReplaceTextRange builds another one.
        Handle run = HandleListAt(Text(object).references, i);
        if (run == nullptr)
            continue;
        const std::string shown = ReferenceDisplayText(area, run);
        // This relies on each run lying within the text.
        const std::string now = TextObjectText(object).substr(size_t(RunFirst(run)), size_t(Word(run, kRunLengthAt)));
        // Unchanged runs are passed over, which keeps the selection and the height as they are.
        if (shown == now)
            continue;
        // The run is taken out of the list and comes back over the new text.
        Handle copy = run;
        // ReplaceTextRange disposes of the run it overwrites, so the reference must come back as a
        // copy, which that call takes over.
        if (ChartDuplicateHandle(&copy) != 0)
            continue;
        if (ReplaceTextRange(area, object, RunFirst(run), RunEnd(run), shown, copy))
            changed = true;
    }
    if (changed)
        area.changedParts |= 0x400000;
    return changed;
}

bool RefreshReferencesInList(ChartArea& area, Handle list)
{
    bool changed = false;
    for (int16_t i = 1; i <= HandleListCount(list); ++i) {
        Handle object = HandleListAt(list, i);
        if (object == nullptr)
            continue;
        // The refresh stands before the "or", so it runs even when an earlier object has already
        // changed.
        if (ObjectOf(object)->kind == kObjectText)
            changed = RefreshReferenceValues(area, object) || changed;
        else if (ObjectOf(object)->kind == kObjectGroup
            && RefreshReferencesInList(area, reinterpret_cast<ChartGroupObject*>(*object)->members)) {
            // A member's new text may have changed its height, so the group's bounds must follow.
            RecomputeBounds(area, object);
            changed = true;
        }
    }
    return changed;
}

void ApplyAutoHeight(ChartArea&, Handle object)
{
    // An object with a fixed height keeps its bounds, and longer text runs past the bottom.
    if (Text(object).fixedHeight != 0)
        return;
    // Laid out at the document's own scale: a point is a pixel.
    const ChartPenState saved = SavePenState();
    ApplyTextStyle(StyleOf(Text(object)));
    DocRect& bounds = ObjectOf(object)->bounds;
    const int32_t widthPoints = (bounds.right - bounds.left) / kUnitsPerPoint;
    // The margins come off both sides, and at least 1 is left: a width of 102400 units is 100
    // points, which leaves 96 for the text.
    const int16_t width = int16_t(std::clamp(widthPoints - 2 * kTextMargin, 1, 32000));
    const std::vector<std::string> lines = LayOutLines(TextObjectText(object), width);
    // Three lines of 14 points and the margins make 46 points, or 47104 units. The product is made
    // in 64 bits, as many lines would pass 32.
    const int64_t height = (int64_t(lines.size()) * LineHeight() + 2 * kTextMargin) * kUnitsPerPoint;
    // The top edge stays in place and the bottom moves; as y points up, the height is subtracted.
    bounds.bottom = int32_t(int64_t(bounds.top) - std::clamp<int64_t>(height, kDocSideMin, kDocSideMax));
    RestorePenState(saved);
}

void DrawTextObject(ChartArea& area, Handle object)
{
    const ChartTextObject& t = Text(object);
    const Rect rect = DocRectToPort(area, t.header.bounds);
    const ChartPenState saved = SavePenState();
    ApplyTextStyle(StyleOf(t));
    // This width is in port pixels, while ApplyAutoHeight lays out in points, so the breaks depend
    // on the rectangle's size in the port.
    const int16_t width = int16_t(std::max(1, rect.right - rect.left - 2 * kTextMargin));
    const std::vector<std::string> lines = LayOutLines(TextObjectText(object), width);
    const ChartFontMetrics metrics = CurrentFontMetrics();
    int32_t baseline = rect.top + kTextMargin + metrics.ascent;
    for (const std::string& line : lines) {
        // A line is left out only when its top lies below the rectangle; one that begins inside is
        // drawn whole.
        if (baseline - metrics.ascent > rect.bottom)
            break;
        std::string shown = line;
        // Spaces at the end of a line are dropped before it is measured, so they do not push
        // centred or right-aligned text to the left.
        while (!shown.empty() && (shown.back() == ' '))
            shown.pop_back();
        const auto* bytes = reinterpret_cast<const unsigned char*>(shown.data());
        const int16_t lineWidth = ChartTextWidth(bytes, int32_t(shown.size()));
        int32_t h = rect.left + kTextMargin;
        if (t.justification == 1)
            h = rect.left + (rect.right - rect.left - lineWidth) / 2;
        else if (t.justification == -1)
            h = rect.right - kTextMargin - lineWidth;
        DrawChartText(int16_t(h), int16_t(std::min<int32_t>(baseline, 32000)), bytes, int32_t(shown.size()));
        baseline += metrics.ascent + metrics.descent;
    }
    RestorePenState(saved);
}

} // namespace plotwell
