// The form description loader. The reader keeps one rule throughout: no
// byte is read before the stream has shown that it holds it (Need), so a
// count or length from the description can never lead it past the end.
// Records are linked into their chain as soon as they are made, so the
// caller's disposal of a partial chain frees everything read so far.
#include "structure/FormLoader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "framework/core/ExtendedReal.h"
#include "framework/core/HandleHelpers.h"
#include "framework/core/PStr.h"
#include "framework/core/TextCompare.h"
#include "framework/core/VStr.h"
#include "framework/files/CPseudoResFile.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ResourceHelpers.h"
#include "framework/files/ServerResourceCache.h"
#include "framework/graphics/VComputingPainter.h"
#include "framework/ui/DrawingHelpers.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "structure/FormObjects.h"
#include "structure/MethodCode.h"
#include "structure/OpenStructure.h"
#include "structure/SharedServices.h"
#include "structure/TokensToText.h"
#include "structure/WebPictureNumbers.h"

#include "protocol/VFormList.h"
#include "protocol/VTableDef.h"

namespace {

NullFormLoaderDelegate sNullDelegate;
// Starts at the null delegate and goes back to it on reset, and is otherwise set from a reference,
// so it is never null and its users need no test.
constinit FormLoaderDelegate* sDelegate = &sNullDelegate;
// A one-shot flag: the next DescriptionBytes that gets as far as the structure's own resource
// takes it and clears it. The dialog and user copy paths return earlier and leave it set.
bool sFreshFetch = false;
// Owned here until TakeLastLoadedForm hands it over; the next LoadFormResource disposes whatever
// is still held.
FormObject* sLastLoaded = nullptr;

// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDelegateSlotListed = (RegisterDelegateSlot("FormLoaderDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

// The interprocess prefix of numbers in titles (the Mac character '◊').
constexpr unsigned char kInterprocessMark = 0xD7;
// The language's lead of interprocess variables (list 104, item 39).
constexpr int16_t kLanguageSymbolsList = 104;
constexpr int16_t kInterprocessLeadItem = 39;
// The separator of a grid's name and its record's (list 852, item 3).
constexpr int16_t kCodeNamesList = 852;
constexpr int16_t kCodeNameSeparatorItem = 3;
// At most this many characters of a title are taken as a string reference.
constexpr int32_t kTitleReferenceLength = 40;
// The characters that fit between the name's length byte and the end of the block.
constexpr int32_t kSubformNameMax = kSubformBlockSize - kSubformName - 1;
constexpr uint32_t kStringListType = FourCC("STR#");

// The values lie at any byte offset, so they are copied out rather than read through a cast
// pointer. There is no range check: the caller has to have shown that the bytes are there.
int16_t Load16(const uint8_t* p)
{
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

int32_t Load32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Records keep to even offsets: 5 becomes 6, while 6 stays 6. The 64-bit type lets the largest
// 32-bit length be rounded up without overflow before Need judges it.
int64_t EvenUp(int64_t n)
{
    return n + (n & 1);
}

// The sum is formed in 64 bits, so a huge length cannot wrap round and seem to fit. A negative
// count fails, and a count of 0 passes even at the very end.
bool Need(const FormDescriptionStream& s, int64_t bytes)
{
    return bytes >= 0 && int64_t(s.position) + bytes <= int64_t(s.size);
}

// Makes no range check, so it may be called only once the block has been read and when the two
// bytes at the offset lie within the block's size.
int16_t Block16(const FormObject& o, int32_t offset)
{
    return Load16(o.block.data() + offset);
}

// Takes at most maxLength characters, so out needs room for maxLength + 1 bytes. The two strings
// must not overlap.
void CopyPString(unsigned char* out, const unsigned char* in, int32_t maxLength)
{
    int32_t n = in[0] < maxLength ? in[0] : maxLength;
    out[0] = uint8_t(n);
    std::memcpy(out + 1, in + 1, size_t(n));
}

void AppendPString(unsigned char* out, const unsigned char* more)
{
    // A Pascal string ends at 255 characters, so what does not fit is dropped: appending 10
    // characters to 250 takes only 5. The out buffer must therefore be a full 256 bytes.
    int32_t n = out[0] + more[0] > 255 ? 255 - out[0] : more[0];
    std::memcpy(out + 1 + out[0], more + 1, size_t(n));
    out[0] = uint8_t(out[0] + n);
}

void AppendToChain(FormPageChain* chain, FormObject* record)
{
    // The last pointer is read only when first is set, so whoever takes records out of a chain has
    // to keep both ends right. ReadObjectList does this when it dissolves a group.
    if (chain->first == nullptr)
        chain->first = record;
    else
        chain->last->next = record;
    chain->last = record;
}

// --- the structure's resources ---

// The structure file's resource as bytes (host order); false when missing.
bool StructureResourceBytes(uint32_t type, int16_t id, bool fresh, std::vector<uint8_t>* bytes, int16_t* error)
{
    *error = 0;
    Handle resource = PseudoGetResource(type, id, false);
    // The refresh comes before the null test and the copy, so both see the handle as the refresh
    // left it.
    if (resource != nullptr && fresh)
        PseudoRefreshResource(resource);
    // A false return always comes with a non-zero error, since the missing-resource code stands in
    // when the manager reports none. DescriptionBytes relies on this, as it looks at the error
    // alone.
    if (resource == nullptr || *resource == nullptr) {
        *error = PseudoResError != 0 ? PseudoResError : kTbResNotFound;
        return false;
    }
    // The bytes are copied out between lock and unlock, so callers work on their own vector and
    // hold no pointer into the resource.
    PseudoLockResource(resource);
    PseudoClearResourceFlag(resource);
    const auto* p = reinterpret_cast<const uint8_t*>(*resource);
    bytes->assign(p, p + TbGetHandleSize(resource));
    PseudoUnlockResource(resource);
    PseudoSetResourceFlag(resource);
    return true;
}

// Keeps the current resource file and makes the structure's file current;
// the previous file comes back at the end of the scope.
class StructureFileScope {
public:
    // The current file is noted before any switch. With no structure file open nothing is
    // switched, and the destructor merely selects the same file again.
    StructureFileScope() : fSaved(PseudoCurResFile())
    {
        if (CPseudoResFile* file = PseudoStructureFile(); file != nullptr)
            PseudoUseResFile(file->RefNum());
    }
    // Runs on early returns and when an allocation throws too, so no path leaves the structure's
    // file current by accident.
    ~StructureFileScope() { PseudoUseResFile(fSaved); }
    // A copy would put the saved file back a second time, perhaps in the middle of another scope.
    StructureFileScope(const StructureFileScope&) = delete;
    StructureFileScope& operator=(const StructureFileScope&) = delete;

private:
    int16_t fSaved;
};

// Item (from 1) of a 'STR#' list's bytes: an i16 count, then Pascal
// strings. False when the list has no such item or runs short.
bool StringListItem(const std::vector<uint8_t>& list, int16_t item, unsigned char* out)
{
    // Needs the two bytes of the count before it is loaded. The out buffer must hold 256 bytes, as
    // an item can have 255 characters.
    if (list.size() < 2 || item < 1)
        return false;
    int16_t count = Load16(list.data());
    if (item > count)
        return false;
    size_t pos = 2;
    for (int16_t i = 1; i <= item; ++i) {
        // The length byte must itself lie in the list before it is used, hence the order of the
        // two tests. With the items "ab" and "c", item 1 starts at 2 and takes 3 bytes, so item 2
        // starts at 5.
        if (pos >= list.size() || pos + 1 + list[pos] > list.size())
            return false;
        if (i == item)
            std::memcpy(out, list.data() + pos, size_t(1 + list[pos]));
        pos += size_t(1 + list[pos]);
    }
    return true;
}

// --- object bodies ---

int16_t ReadBlock(FormDescriptionStream* s, FormObject* o, int32_t size)
{
    // The block is kept whole in the record, and the readers then pick values from it by offset.
    // The position moves on only when the whole block was there.
    if (!Need(*s, size))
        return kErrFormDamaged;
    o->block.assign(s->data + s->position, s->data + s->position + size);
    s->position += size;
    return 0;
}

void ConvertColors(FormObject* o, int32_t foreOffset, int32_t backOffset)
{
    // The block holds colours as indexes; the record keeps the RGB values made from them.
    ColorIndexToRGB(Block16(*o, foreOffset), Block16(*o, backOffset), &o->foreColor, &o->backColor);
}

Rect BlockBounds(const FormObject& o)
{
    Rect r;
    r.top = Block16(o, kBlockBounds);
    r.left = Block16(o, kBlockBounds + 2);
    r.bottom = Block16(o, kBlockBounds + 4);
    r.right = Block16(o, kBlockBounds + 6);
    return r;
}

// A Pascal string padded to an even length (with its length byte).
int16_t ReadPaddedPString(FormDescriptionStream* s, std::string* out)
{
    if (!Need(*s, 1))
        return kErrFormDamaged;
    int32_t length = s->data[s->position];
    // The padding counts the length byte as well: 3 characters take 4 bytes and need no pad, 4
    // characters take 5 and are stored in 6. The first test covers only the length byte, this
    // second one the whole string with its pad.
    int32_t stored = int32_t(EvenUp(1 + length));
    if (!Need(*s, stored))
        return kErrFormDamaged;
    out->assign(reinterpret_cast<const char*>(s->data + s->position + 1), size_t(length));
    s->position += stored;
    return 0;
}

// A limit of the entry controls: its kind, then four words.
void ReadEntryLimit(const uint8_t* words, FormEntryLimit* limit)
{
    // Reads ten bytes in all and checks none of them; ReadExtensionWords has tested the whole
    // group of entry controls beforehand. For a date the last of the four words is left unread.
    limit->kind = Load16(words);
    if (limit->kind == kEntryLimitDate) {
        limit->day = Load16(words + 2);
        limit->month = Load16(words + 4);
        limit->year = Load16(words + 6);
        return;
    }
    // The four words come highest first, so 0x3FF0, 0, 0, 0 give 0x3FF0000000000000. The pattern
    // is then copied byte for byte, since an assignment would convert its value instead.
    uint64_t bits = 0;
    for (int32_t i = 0; i < 4; ++i)
        bits = (bits << 16) | uint16_t(Load16(words + 2 + 2 * i));
    std::memcpy(&limit->number, &bits, sizeof bits);
}

// The extension words of kinds 1 and 9: -2 and the object's code id, -3
// and the entry filter, -4 and the resize flags (a word of which only the
// four flag bits may be set), -5 and the events the object takes besides
// the defaults (four words, events 48 to 63 first), -6 and the id of the
// choice list the object offers on entry, -7 and the entry controls, -8
// and the border style and scroll bars (a style of 0 to 7, a word of which
// only the two bar bits may be set), -9 and the help reference (tip, list, item), then
// -10 and the drag-and-drop
// options (a word of which only the option bits may be set), -11 and the
// default value text, then the display format.
int16_t ReadExtensionWords(FormDescriptionStream* s, FormObject* o)
{
    // Each section is optional and known by its negative tag; an absent one leaves the position
    // and the record's field alone. The order is fixed: a tag out of its place is passed over by
    // the later tests and reaches the display format word at the end, where any non-zero value
    // means that a format follows. That closing word is always stored, so two bytes must be there
    // before each test.
    if (!Need(*s, 2))
        return kErrFormDamaged;
    if (Load16(s->data + s->position) == -2) {
        if (!Need(*s, 4))
            return kErrFormDamaged;
        o->extensionValue = Load16(s->data + s->position + 2);
        s->position += 4;
    }
    if (!Need(*s, 2))
        return kErrFormDamaged;
    if (Load16(s->data + s->position) == -3) {
        s->position += 2;
        if (const int16_t error = ReadPaddedPString(s, &o->entryFilter); error != 0)
            return error;
    }
    if (!Need(*s, 2))
        return kErrFormDamaged;
    if (Load16(s->data + s->position) == -4) {
        if (!Need(*s, 4))
            return kErrFormDamaged;
        const int16_t flags = Load16(s->data + s->position + 2);
        // A bit outside the mask makes the whole description damaged; it is not quietly masked
        // off.
        if ((flags & ~int16_t(kResizeFlagsMask)) != 0)
            return kErrFormDamaged;
        o->resizeFlags = uint8_t(flags);
        s->position += 4;
    }
    if (!Need(*s, 2))
        return kErrFormDamaged;
    if (Load16(s->data + s->position) == -5) {
        if (!Need(*s, 10))
            return kErrFormDamaged;
        // The first word is shifted up three times and ends in bits 48 to 63. ReadFormEventSet
        // reads the form's own set with its words the other way round, so the two loops cannot be
        // shared.
        uint64_t events = 0;
        for (int32_t i = 0; i < 4; ++i)
            events = (events << 16) | uint16_t(Load16(s->data + s->position + 2 + 2 * i));
        o->storedEvents = events;
        s->position += 10;
    }
    if (!Need(*s, 2))
        return kErrFormDamaged;
    if (Load16(s->data + s->position) == -6) {
        if (!Need(*s, 4))
            return kErrFormDamaged;
        const int16_t list = Load16(s->data + s->position + 2);
        // 0 and below name no list.
        o->choiceList = list > 0 ? list : int16_t(-1);
        s->position += 4;
    }
    if (!Need(*s, 2))
        return kErrFormDamaged;
    if (Load16(s->data + s->position) == -7) {
        if (!Need(*s, 2 + 2 * kEntryControlsWords))
            return kErrFormDamaged;
        const uint8_t* words = s->data + s->position + 2;
        // The group is two list ids, then two limits of ten bytes each, which start at bytes 4 and
        // 14. The maximum is stored before the minimum.
        o->requiredList = Load16(words);
        o->excludedList = Load16(words + 2);
        ReadEntryLimit(words + 4, &o->maximum);
        ReadEntryLimit(words + 14, &o->minimum);
        s->position += 2 + 2 * kEntryControlsWords;
    }
    if (!Need(*s, 2))
        return kErrFormDamaged;
    if (Load16(s->data + s->position) == -8) {
        if (!Need(*s, 6))
            return kErrFormDamaged;
        const int16_t style = Load16(s->data + s->position + 2);
        const int16_t bars = Load16(s->data + s->position + 4);
        if (style < 0 || style > kBorderStyleLast || (bars & ~(kObjectBarVertical | kObjectBarHorizontal)) != 0)
            return kErrFormDamaged;
        o->borderStyle = uint8_t(style);
        o->verticalBar = (bars & kObjectBarVertical) != 0;
        o->horizontalBar = (bars & kObjectBarHorizontal) != 0;
        s->position += 6;
    }
    if (!Need(*s, 2))
        return kErrFormDamaged;
    if (Load16(s->data + s->position) == -9) {
        if (!Need(*s, 8))
            return kErrFormDamaged;
        o->helpTip = Load16(s->data + s->position + 2);
        o->helpList = Load16(s->data + s->position + 4);
        o->helpItem = Load16(s->data + s->position + 6);
        s->position += 8;
    }
    if (!Need(*s, 2))
        return kErrFormDamaged;
    if (Load16(s->data + s->position) == -10) {
        if (!Need(*s, 4))
            return kErrFormDamaged;
        const int16_t options = Load16(s->data + s->position + 2);
        if ((options & ~int16_t(kDragOptionsMask)) != 0)
            return kErrFormDamaged;
        o->dragOptions = uint8_t(options);
        s->position += 4;
    }
    if (!Need(*s, 2))
        return kErrFormDamaged;
    if (Load16(s->data + s->position) == -11) {
        // Only the tag is stepped over here; ReadPaddedPString makes its own test of the bytes and
        // moves past the text and its pad.
        s->position += 2;
        if (const int16_t error = ReadPaddedPString(s, &o->defaultValue); error != 0)
            return error;
    }
    if (!Need(*s, 2))
        return kErrFormDamaged;
    // The closing word: 0 says that no display format follows and ends the object, and any other
    // value says that one does.
    int16_t flag = Load16(s->data + s->position);
    s->position += 2;
    if (flag == 0)
        return 0;
    // The extra byte is the format text's length, which has to be read before the full size can be
    // worked out and tested below.
    if (!Need(*s, kDisplayFormatBlockSize + 1))
        return kErrFormDamaged;
    int32_t textLength = s->data[s->position + kDisplayFormatBlockSize];
    // The text is padded together with its length byte, so 4 characters add 6 bytes to the block.
    int32_t stored = kDisplayFormatBlockSize + int32_t(EvenUp(1 + textLength));
    if (!Need(*s, stored))
        return kErrFormDamaged;
    const uint8_t* format = s->data + s->position;
    // Keeps the block, the length byte and the text but not the pad byte, which only the position
    // has to account for.
    o->format.assign(format, format + kDisplayFormatBlockSize + 1 + textLength);
    o->hasFormat = true;
    const int32_t types[2] = {kFormatFirstType, kFormatSecondType};
    const int32_t reals[2] = {kFormatFirstReal, kFormatSecondReal};
    // Each of the two values in the format has its own type byte. Only types 1 and 11 are
    // converted from the 80-bit form; for others formatReals keeps what the record already had.
    for (int i = 0; i < 2; ++i)
        if (format[types[i]] == 1 || format[types[i]] == 11)
            Extended80ToDouble(format + reals[i], &o->formatReals[i]);
    s->position += stored;
    return 0;
}

bool InOwnDialog()
{
    return sDelegate->InOwnDialog();
}

// A title beginning with ':' may name an item of a string list.
void ResolveTitle(FormObject* o)
{
    // Titles are left as stored while the program is in its own dialog, and an empty title is
    // ruled out before its first character is looked at.
    if (o->title.empty() || o->title[0] != ':' || InOwnDialog())
        return;
    unsigned char text[256];
    // Only the first 40 characters go into the copy, which also keeps the length within a Pascal
    // string however long a static text is.
    size_t n = o->title.size() < size_t(kTitleReferenceLength) ? o->title.size() : size_t(kTitleReferenceLength);
    text[0] = uint8_t(n);
    std::memcpy(text + 1, o->title.data(), n);
    unsigned char before[256];
    std::memcpy(before, text, n + 1);
    ResolveStringRef(text);
    // ResolveStringRef reports nothing, so success is seen by comparing with the copy made before,
    // length byte included. Unchanged, the title keeps its full text beyond 40 characters;
    // changed, all of it is replaced by the list's item.
    if (std::memcmp(before, text, size_t(before[0]) + 1) != 0)
        o->title.assign(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The line height the painting layer measures for the font (a font
// without a family name is the standard interface font). Where nothing
// can be measured (no painting layer), the size stands in for it, which
// keeps the order of the heights.
int16_t DefaultLineHeight(int16_t font, int16_t size, uint8_t style)
{
    VComputingPainter painter;
    unsigned char name[256];
    TbGetFontName(font, name);
    VStr<255> fontName;
    if (name[0] != 0)
        fontName.FromMacPString(name);
    else
        fontName.FromAnsiCString("MS Sans Serif");
    painter.SetFontName(fontName);
    painter.SetFontSize(size, /*absolute=*/false);
    painter.SetFontStyle(style);
    // The full line: ascent, descent and the leading between lines.
    int32_t height = painter.GetFontAscent() + painter.GetFontDescent() + painter.GetFontLeading();
    return height > 0 ? int16_t(height) : size;
}

int16_t LineHeightOf(const FormObject& o)
{
    // The delegate has the first say; an answer of 0 or less makes the loader measure for itself.
    if (const int16_t measured = sDelegate->LineHeight(o.font, o.fontSize, o.style); measured > 0)
        return measured;
    return DefaultLineHeight(o.font, o.fontSize, o.style);
}

// The radio buttons read inside an outermost group: the one at the chain's
// head takes the radio flag again, and all become as tall as the one with
// the greatest line height was stored.
void EqualiseRadioButtons(FormObject* chain)
{
    // ReadActive puts each button in front of the chain, so the head is the radio button read
    // last. An outermost group without radio buttons arrives here with no chain.
    if (chain == nullptr)
        return;
    chain->radio = true;
    FormObject* tallest = nullptr;
    int16_t greatest = 0;
    for (FormObject* o = chain; o != nullptr; o = o->nextRadio) {
        int16_t height = LineHeightOf(*o);
        // The strict comparison lets the first button in the chain win a tie, and the null test
        // lets the first one in even if its height is not above 0.
        if (tallest == nullptr || height > greatest) {
            tallest = o;
            greatest = height;
        }
    }
    // The common height is that of the bounds of the button with the greatest line height, not the
    // greatest bounds. Given line heights 12 and 16 with bounds 20 and 18 high, both become 18
    // high.
    int32_t h = int32_t(tallest->bounds.bottom) - tallest->bounds.top;
    // Bounds without a positive height would collapse every button, so all keep their own bounds
    // and line heights. The head has its radio flag by then.
    if (h <= 0)
        return;
    for (FormObject* o = chain; o != nullptr; o = o->nextRadio) {
        // The tops stay where they are; only the bottoms move.
        o->bounds.bottom = int16_t(o->bounds.top + h);
        o->lineHeight = greatest;
    }
}

bool KeepsGroups()
{
    return sDelegate->KeepsGroups();
}

int16_t ReadShape(FormDescriptionStream* s, FormObject* o)
{
    if (int16_t err = ReadBlock(s, o, kShapeBlockSize); err != 0)
        return err;
    ConvertColors(o, kShapeForeColor, kShapeBackColor);
    // The rectangle is kept as stored, because normalizing loses which end of a line came first
    // and the direction below depends on it.
    Rect stored = BlockBounds(*o);
    o->bounds = stored;
    NormalizeRect(&o->bounds);
    if (o->kind != FormObjectKind::kLine)
        return 0;
    bool down = stored.bottom >= stored.top;
    bool right = stored.right >= stored.left;
    // 0 is a line that runs from top left to bottom right or back, 1 one that rises. Stored top
    // 10, left 10, bottom 0, right 50 is not down but right, so it gives 1.
    o->direction = down != right ? 1 : 0;
    // An upright or level line has bounds without any area, so its stored thickness is added: left
    // and right both 100 with a width of 2 make right 102. A line that is a single point is
    // widened only sideways.
    if (o->bounds.left == o->bounds.right)
        o->bounds.right = int16_t(o->bounds.right + Block16(*o, kShapeLineWidth));
    else if (o->bounds.top == o->bounds.bottom)
        o->bounds.bottom = int16_t(o->bounds.bottom + Block16(*o, kShapeLineHeight));
    return 0;
}

int16_t ReadField(FormDescriptionStream* s, FormObject* o)
{
    // The block, title and extension words follow each other in the stream without marks, so they
    // must be read in this order and the first error stops the rest. Nothing is taken from the
    // block until all three are in.
    int16_t err = ReadBlock(s, o, kFieldObjectBlockSize);
    if (err == 0)
        err = ReadPaddedPString(s, &o->title);
    if (err == 0)
        err = ReadExtensionWords(s, o);
    if (err != 0)
        return err;
    ConvertColors(o, kFieldObjectForeColor, kFieldObjectBackColor);
    o->bounds = BlockBounds(*o);
    o->font = Block16(*o, kFieldObjectFont);
    o->fontSize = Block16(*o, kFieldObjectFontSize);
    o->style = o->block[kFieldObjectStyle];
    // Any non-zero value becomes 0xFF, so later readers of this byte meet just two values.
    o->block[kFieldObjectBoolean] = o->block[kFieldObjectBoolean] != 0 ? 0xFF : 0;
    // For a field a zero entry byte brings the entry events; for an active object in ReadActive it
    // is a non-zero one.
    o->enabledEvents = kObjectInitialEvents | (o->block[kFieldObjectEntryByte] == 0 ? kObjectEntryEvents : 0);
    // The stored events are added to the defaults and cannot take any of them away.
    o->enabledEvents |= o->storedEvents;
    ResolveTitle(o);
    return 0;
}

int16_t ReadText(FormDescriptionStream* s, FormObject* o)
{
    if (int16_t err = ReadBlock(s, o, kTextBlockSize); err != 0)
        return err;
    if (!Need(*s, 2))
        return kErrFormDamaged;
    // The length is a signed word, so a text has at most 32767 characters and anything above reads
    // as negative and is refused. A pad byte follows an odd length: 5 characters move the position
    // on by 6.
    int32_t length = Load16(s->data + s->position);
    s->position += 2;
    if (length < 0 || !Need(*s, EvenUp(length)))
        return kErrFormDamaged;
    o->title.assign(reinterpret_cast<const char*>(s->data + s->position), size_t(length));
    s->position += int32_t(EvenUp(length));
    ConvertColors(o, kTextForeColor, kTextBackColor);
    o->bounds = BlockBounds(*o);
    o->font = Block16(*o, kTextFont);
    o->fontSize = Block16(*o, kTextFontSize);
    o->style = o->block[kTextStyle];
    ResolveTitle(o);
    return 0;
}

int16_t ReadActive(FormDescriptionStream* s, FormObject* o, bool nested)
{
    // The stream's version, found by ReadFormDescription, decides which of the two block sizes is
    // stored for every active object.
    int16_t err = ReadBlock(s, o, s->shortNames ? kActiveShortNamesBlockSize : kActiveBlockSize);
    if (err == 0 && s->shortNames) {
        // The short name moves to the name's place in the longer block.
        const uint8_t length = std::min<uint8_t>(o->block[kActiveShortName], uint8_t(kActiveShortNameMax));
        // The length is fetched and cut first, then the block takes its full size and the name is
        // copied before its old place is cleared. From here on both versions share one layout, so
        // GetObjectName can look for the name in one place and test for one size.
        o->block.resize(size_t(kActiveBlockSize), 0);
        o->block[kActiveName] = length;
        std::memcpy(o->block.data() + kActiveName + 1, o->block.data() + kActiveShortName + 1, length);
        std::memset(o->block.data() + kActiveShortName, 0, size_t(kActiveShortNameMax) + 1);
    }
    if (err == 0)
        err = ReadPaddedPString(s, &o->title);
    if (err == 0)
        err = ReadExtensionWords(s, o);
    if (err != 0)
        return err;
    ConvertColors(o, kActiveForeColor, kActiveBackColor);
    o->bounds = BlockBounds(*o);
    o->font = Block16(*o, kActiveFont);
    o->style = o->block[kActiveStyle];
    int16_t size = Block16(*o, kActiveFontSize);
    // The sign of the stored size only marks it as relative: -12 gives a font size of 12 with
    // relativeSize set.
    o->relativeSize = size < 0;
    o->fontSize = size < 0 ? int16_t(-int32_t(size)) : size;
    uint8_t type = o->block[kActiveType];
    // Type 0 has a stored value of its own, which is turned back to 0 here, so the tests below see
    // the real type.
    o->objectType = type == kActiveTypeStoredAsZero ? 0 : type;
    if (o->objectType == 0 || o->objectType == kActiveTypeFlagged)
        o->objectFlags |= kObjectFlagFirst | kObjectFlagSecond;
    // The title is compared as stored, since ResolveTitle runs last: a reference that leads to "!"
    // does not earn the flag.
    if (o->objectType == kActiveTypeMarked && o->title == "!" && (o->objectFlags & kObjectFlagFirst) != 0)
        o->objectFlags |= kObjectFlagThird;
    o->enabledEvents = kObjectInitialEvents | (o->block[kActiveEntryByte] != 0 ? kObjectEntryEvents : 0);
    o->enabledEvents |= o->storedEvents;
    if (o->objectType == kActiveTypeHierarchicalList || o->objectType == kActiveTypeHierarchicalPopup)
        o->enabledEvents |= kHierListObjectEvents;
    // Every active object starts with the flag set. Radio buttons inside a group lose it below,
    // and EqualiseRadioButtons gives it back to the one at the head of the chain.
    o->radio = true;
    // ReadGroup sets currentGroup for outermost groups alone, so objects in inner groups share the
    // number of the outermost one.
    if (nested)
        o->radioGroup = s->currentGroup;
    if (nested && o->objectType == kActiveTypeRadioButton) {
        o->radio = false;
        // Prepending needs no tail pointer. The link is separate from next, so the chain runs
        // across inner groups and outlasts their dissolving in ReadObjectList, which moves the
        // records without copying them.
        o->nextRadio = s->radioChain;
        s->radioChain = o;
    }
    ResolveTitle(o);
    return 0;
}

int16_t ReadPicture(FormDescriptionStream* s, FormObject* o)
{
    if (int16_t err = ReadBlock(s, o, kPictureBlockSize); err != 0)
        return err;
    if (!Need(*s, 4))
        return kErrFormDamaged;
    // The length is a signed 32-bit number here. A negative one is refused, and EvenUp works in 64
    // bits, so even the largest value is compared correctly with what the stream has left.
    int32_t length = Load32(s->data + s->position);
    s->position += 4;
    if (length < 0 || !Need(*s, EvenUp(length)))
        return kErrFormDamaged;
    o->picture.assign(s->data + s->position, s->data + s->position + length);
    s->position += int32_t(EvenUp(length));
    o->bounds = BlockBounds(*o);
    // Numbers are handed out only when pictures will be served to the web; otherwise pictureNumber
    // keeps its initial value.
    if (sDelegate->ServesWeb())
        o->pictureNumber = NextPictureNumber(nullptr);
    return 0;
}

int16_t ReadSubform(FormDescriptionStream* s, FormObject* o)
{
    if (int16_t err = ReadBlock(s, o, kSubformBlockSize); err != 0)
        return err;
    // The name's length byte may claim more than the block holds: it is
    // cut to the block.
    CopyPString(o->name, o->block.data() + kSubformName, kSubformNameMax);
    o->bounds = BlockBounds(*o);
    return 0;
}

int16_t ReadGroup(FormDescriptionStream* s, FormObject* o, bool nested)
{
    if (int16_t err = ReadBlock(s, o, kGroupBlockSize); err != 0)
        return err;
    o->bounds = BlockBounds(*o);
    // Groups are read by recursion, so the depth has to be bounded before going deeper, or a
    // crafted nesting could use up the stack.
    if (s->depth >= kMaxFormGroupDepth)
        return kErrFormDamaged;
    if (!nested) {
        // An outermost group begins an empty radio chain and takes the next group number. After
        // 32767 groups the number stays 0 rather than running over into negative values.
        s->radioChain = nullptr;
        s->currentGroup = s->groupCount < 32767 ? ++s->groupCount : int16_t(0);
    }
    FormPageChain members;
    ++s->depth;
    // Reads up to the group's own end bytes. Inner groups have already been replaced by their
    // objects in this list, unless the delegate keeps groups.
    int16_t err = ReadObjectList(s, /*nested=*/true, &members);
    --s->depth;
    // Linked before the error is looked at, so that disposing of the group also frees the members
    // of a list that broke off halfway.
    o->members = members.first;
    if (err != 0)
        return err;
    if (!nested) {
        // Done only when the outermost group is complete, as its radio buttons may be spread over
        // several inner groups. The chain is then dropped so that the next group does not take
        // over these buttons.
        EqualiseRadioButtons(s->radioChain);
        s->radioChain = nullptr;
        s->currentGroup = 0;
    }
    return 0;
}

// A list box: its bounds and name big-endian in its block, then its grid.
int16_t ReadListGrid(FormDescriptionStream* s, FormObject* o)
{
    if (int16_t err = ReadBlock(s, o, kListGridBlockSize); err != 0)
        return err;
    // The two bytes are joined as unsigned and only then made signed, so coordinates below 0 come
    // out right.
    auto big16 = [&](int32_t at) { return int16_t(uint16_t(o->block[size_t(at)] << 8 | o->block[size_t(at) + 1])); };
    o->bounds = {big16(0), big16(2), big16(4), big16(6)};
    CopyPString(o->name, o->block.data() + kListGridName, 31);
    if (!Need(*s, 4))
        return kErrFormDamaged;
    const uint8_t* p = s->data + s->position;
    // Built as an unsigned number, so a first byte of 0x80 or more makes a very large length,
    // which the tests below refuse, and never a negative one.
    const uint32_t length = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    s->position += 4;
    if (length > uint32_t(kListGridStreamMax) || !Need(*s, EvenUp(length)))
        return kErrFormDamaged;
    o->gridStream.assign(s->data + s->position, s->data + s->position + length);
    s->position += int32_t(EvenUp(length));
    return 0;
}

// Keep the kinds here in step with IsStoredKind. One listed only there ends as damaged at the
// default, and one listed only here ends the object list before its body is reached.
int16_t ReadObjectBody(FormDescriptionStream* s, FormObject* o, bool nested)
{
    switch (o->kind) {
    case FormObjectKind::kField:
        return ReadField(s, o);
    case FormObjectKind::kRectangle:
    case FormObjectKind::kRoundRectangle:
    case FormObjectKind::kOval:
    case FormObjectKind::kLine:
        return ReadShape(s, o);
    case FormObjectKind::kStaticText:
    case FormObjectKind::kGroupBox:
        return ReadText(s, o);
    case FormObjectKind::kActive:
        return ReadActive(s, o, nested);
    case FormObjectKind::kPicture:
        return ReadPicture(s, o);
    case FormObjectKind::kSubform:
        return ReadSubform(s, o);
    case FormObjectKind::kGroup:
        return ReadGroup(s, o, nested);
    case FormObjectKind::kListGrid:
        return ReadListGrid(s, o);
    case FormObjectKind::kMatrix: {
        int16_t err = ReadBlock(s, o, kMatrixBlockSize);
        if (err == 0) {
            ConvertColors(o, kMatrixForeColor, kMatrixBackColor);
            o->bounds = BlockBounds(*o);
        }
        return err;
    }
    default:
        return kErrFormDamaged;
    }
}

bool IsStoredKind(uint8_t kind)
{
    // Any byte not listed, 0 included, is what ends an object list in ReadObjectList; it is not an
    // error.
    switch (kind) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 9: case 10: case 11: case 18: case 19: case 20: case 22:
        return true;
    default:
        return false;
    }
}

// --- fonts ---

void RemapChain(FormObject* chain, const std::vector<FormFontEntry>& fonts)
{
    for (FormObject* o = chain; o != nullptr; o = o->next) {
        switch (o->kind) {
        case FormObjectKind::kField:
        case FormObjectKind::kStaticText:
        case FormObjectKind::kActive:
        case FormObjectKind::kGroupBox:
            MapFontNumber(fonts, &o->font);
            break;
        default:
            break;
        }
        // Followed for every kind, so text inside groups that were kept as groups is mapped too.
        // For records without members the call returns at once.
        RemapChain(o->members, fonts);
    }
}

// --- loading ---

bool IsChunkFormat(const std::vector<uint8_t>& bytes)
{
    // The tag is accepted in both byte orders, the second being the first one reversed. The size
    // is tested first because memcmp reads four bytes.
    return bytes.size() >= 4
        && (std::memcmp(bytes.data(), "FORM", 4) == 0 || std::memcmp(bytes.data(), "MROF", 4) == 0);
}

// The description's bytes: in dialog context from the open resource files,
// else the form editor's user copy or the structure's resource.
int16_t DescriptionBytes(int16_t formId, const unsigned char* name, bool dialog, std::vector<uint8_t>* bytes)
{
    if (dialog) {
        Handle resource = GetResourceKeepErr(kFormDescriptionType, formId);
        // As with the structure's resources, a failure always yields a non-zero code, even if the
        // toolbox recorded none.
        if (resource == nullptr || *resource == nullptr)
            return LastToolboxError != 0 ? LastToolboxError : kTbResNotFound;
        // The handle's state is put back after the copy, so a resource that was locked before
        // stays locked.
        int8_t state = TbGetHandleState(resource);
        TbLockHandle(resource);
        const auto* p = reinterpret_cast<const uint8_t*>(*resource);
        bytes->assign(p, p + TbGetHandleSize(resource));
        TbSetHandleState(resource, state);
        return 0;
    }
    {
        // The copy belongs to the loader once returned and is disposed here. It takes precedence
        // over the structure's resource, and one without contents still counts as found: bytes
        // stays empty, which ReadFormDescription then reports as damaged.
        if (Handle copy = sDelegate->UserCopy(formId, name); copy != nullptr) {
            if (*copy != nullptr) {
                const auto* p = reinterpret_cast<const uint8_t*>(*copy);
                bytes->assign(p, p + TbGetHandleSize(copy));
            }
            TbDisposeHandle(copy);
            return 0;
        }
    }
    // Taken and cleared before the fetch, so the request covers this one form, whether or not the
    // fetch succeeds.
    bool fresh = sFreshFetch;
    sFreshFetch = false;
    int16_t error = 0;
    StructureResourceBytes(kFormDescriptionType, formId, fresh, bytes, &error);
    return error;
}

void ApplyFontList(int16_t formId, FormObject* form)
{
    std::vector<uint8_t> bytes;
    int16_t error = 0;
    // A form need not have a font list; without one the stored numbers stay and loading goes on.
    if (!StructureResourceBytes(kFormFontListType, formId, false, &bytes, &error))
        return;
    std::vector<FormFontEntry> fonts;
    // A damaged font list is left aside: the stored numbers stay.
    if (ReadFormFontList(bytes.data(), int32_t(bytes.size()), &fonts) == 0)
        RemapFormFonts(form, fonts);
}

int16_t LoadForm(int16_t formId, std::vector<int16_t>* loading, bool resolveInheritance, const unsigned char* name,
    bool topLevel, FormObject** out)
{
    *out = nullptr;
    // Decides once where the description comes from and whether a font list is applied: in dialog
    // context there is none.
    bool dialog = InFirstDialogState();
    std::vector<uint8_t> bytes;
    FormObject* form = nullptr;
    int16_t err = 0;
    {
        StructureFileScope scope;
        err = DescriptionBytes(formId, name, dialog, &bytes);
        // The chunk form is left to the delegate; all else must be the plain description. Both
        // leave their result in form, so the steps after this are the same.
        if (err == 0 && IsChunkFormat(bytes)) {
            err = sDelegate->LoadChunkDescription(bytes.data(), int32_t(bytes.size()), &form);
        } else if (err == 0) {
            err = ReadFormDescription(bytes.data(), int32_t(bytes.size()), &form);
        }
        if (err == 0 && !dialog && form != nullptr)
            ApplyFontList(formId, form);
    }
    if (err != 0) {
        DisposeFormChain(&form);
        return err;
    }
    if (resolveInheritance) {
        std::vector<int16_t> own;
        // The ids gathered so far are what stops a circle of inheriting forms; a caller that
        // passes no list gets one for the length of this call.
        std::vector<int16_t>* ids = loading != nullptr ? loading : &own;
        // Added before the inherited form is looked up, so a form that names itself is recognised.
        // The list only grows, and LinkInheritedForm passes the same one down.
        ids->push_back(formId);
        LinkInheritedForm(form, ids);
    }
    if (form != nullptr && form->form != nullptr) {
        FormRecordPart& part = *form->form;
        // A limit may not be smaller than the form itself: a width of 500 with a limit of 400
        // raises the limit to 500.
        if (part.width > part.widthLimit)
            part.widthLimit = part.width;
        if (part.height > part.heightLimit)
            part.heightLimit = part.height;
    }
    // Only a form that is kept is made known to the compiled runtime and
    // the debugger: an inherited form is taken apart and disposed at once.
    if (topLevel) {
        if (sDelegate->CompiledMode())
            sDelegate->BindCompiled(form);
        sDelegate->RegisterForm(formId, form);
    }
    *out = form;
    return 0;
}

bool Contains(const std::vector<int16_t>& ids, int16_t id)
{
    for (int16_t i : ids)
        if (i == id)
            return true;
    return false;
}

// The form id of the inherited form, 0 when there is none to link.
int16_t InheritedFormId(const FormRecordPart& part, bool dialog)
{
    if (dialog) {
        // In dialog context the inherited form is found by name alone, among the open resource
        // files; otherwise both table and name are needed.
        if (part.inheritedName[0] == 0)
            return 0;
        Handle resource = TbGetNamedResource(kFormDescriptionType, part.inheritedName);
        if (resource == nullptr)
            return 0;
        int16_t id = 0;
        uint32_t type = 0;
        unsigned char name[256];
        TbGetResInfo(resource, &id, &type, name);
        return id;
    }
    VStructure* structure = OpenStructure();
    if (part.inheritedTable <= 0 || part.inheritedName[0] == 0 || structure == nullptr
        || !structure->IsValidTable(part.inheritedTable))
        return 0;
    VTableDef* table = structure->TableDef(part.inheritedTable);
    // The search can replace the table's form list, so Forms() is asked only after it. Positions
    // count from 1, and 0 means not found.
    int16_t position = FindNameInNameList(table, part.inheritedName);
    return position > 0 && table->Forms() != nullptr ? table->Forms()->FormId(position) : 0;
}

} // namespace

// Keeps just the address, so the delegate has to live until another is set or
// ResetFormLoaderDelegate is called.
void SetFormLoaderDelegate(FormLoaderDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetFormLoaderDelegate()
{
    sDelegate = &sNullDelegate;
}

FormLoaderDelegate& CurrentFormLoaderDelegate()
{
    return *sDelegate;
}

void SetFormFreshFetch()
{
    sFreshFetch = true;
}

// --- reading ---

int16_t ReadObjectList(FormDescriptionStream* stream, bool nested, FormPageChain* chain)
{
    for (;;) {
        // Every entry, and the end of the list as well, takes two bytes: the kind and the row
        // visibility.
        if (!Need(*stream, 2))
            return kErrFormDamaged;
        uint8_t kind = stream->data[stream->position];
        const uint8_t rowVisibility = stream->data[stream->position + 1];
        stream->position += 2;
        // Both end bytes have been passed by now, so the position stands at whatever follows: the
        // next page's list, the rest of the enclosing list, or the settings after the last page.
        if (!IsStoredKind(kind))
            return 0;
        // The byte after the kind: on which rows of a list the object shows.
        if (rowVisibility > kRowVisibilityUnmarked)
            return kErrFormDamaged;
        FormObject* record = NewFormObjectRecord(FormObjectKind(kind));
        if (record == nullptr)
            return kTbMemFullErr;
        record->rowVisibility = rowVisibility;
        AppendToChain(chain, record);
        if (int16_t err = ReadObjectBody(stream, record, nested); err != 0)
            return err;
        if (record->kind != FormObjectKind::kGroup || KeepsGroups())
            continue;
        // The group's objects take its place.
        FormObject* members = record->members;
        // The members are detached first, because disposing of the group record would free them
        // with it.
        record->members = nullptr;
        FormObject* before = nullptr;
        // The chain has no back links, so the record before the group is found by walking from the
        // front. The group was appended just now and is the last one, so nothing behind it has to
        // be joined on.
        for (FormObject* o = chain->first; o != record; o = o->next)
            before = o;
        // An empty group simply vanishes: the chain ends at the record before it, or becomes empty
        // when there is none.
        if (members == nullptr) {
            if (before == nullptr)
                chain->first = nullptr;
            else
                before->next = nullptr;
            chain->last = before;
        } else {
            if (before == nullptr)
                chain->first = members;
            else
                before->next = members;
            // The last pointer must be the members' own tail, or the next append would cut them
            // off. The chain A, G holding B and C becomes A, B, C with C last.
            chain->last = LastInChain(members);
        }
        DisposeFormChain(&record);
    }
}

int16_t ReadFormSizeSettings(const uint8_t* data, int32_t size, FormSizeSettings* settings)
{
    *settings = FormSizeSettings{};
    // The settings are optional: without the tag the defaults stand and the result is still
    // success, as with a description that ends after its pages.
    if (data == nullptr || size < 4 || std::memcmp(data, kFormSizeTag, 4) != 0)
        return 0;
    if (size - 4 < kFormSizeBlockSize)
        return kErrFormDamaged;
    const uint8_t* b = data + 4;
    // The name's length is checked before anything is taken over, because the copy at the end
    // takes as many bytes as it says. After an error the settings hold their defaults.
    const uint8_t nameLength = b[18];
    if (nameLength > kFormSizeObjectNameMax)
        return kErrFormDamaged;
    FormSizeSettings s;
    s.widthSetting = Load16(b);
    s.heightSetting = Load16(b + 2);
    s.computedMinimum = b[4] != 0;
    s.resizable = b[5] != 0;
    s.computedMargin = Load16(b + 6);
    s.noWidthLimits = b[8] != 0;
    s.noHeightLimits = b[9] != 0;
    s.minWidth = Load16(b + 10);
    s.minHeight = Load16(b + 12);
    s.maxWidth = Load16(b + 14);
    s.maxHeight = Load16(b + 16);
    std::memcpy(s.sizeObject, b + 18, size_t(nameLength) + 1);
    *settings = s;
    return 0;
}

int16_t ReadFormEventSet(const uint8_t* data, int32_t size, uint64_t* events)
{
    // The events come after the optional size settings. Both readers are given the same start, so
    // this one steps over the settings by itself.
    if (data != nullptr && size >= 4 + kFormSizeBlockSize && std::memcmp(data, kFormSizeTag, 4) == 0) {
        data += 4 + kFormSizeBlockSize;
        size -= 4 + kFormSizeBlockSize;
    }
    // Without the tag the caller's set is left untouched, so the form keeps the events it was
    // given when its record was made.
    if (data == nullptr || size < 4 || std::memcmp(data, kFormEventsTag, 4) != 0)
        return 0;
    if (size - 4 < kFormEventsBlockSize)
        return kErrFormDamaged;
    uint64_t set = 0;
    // The first word holds events 0 to 15, so a 1 in the second word is event 16. The words for a
    // single object in ReadExtensionWords run from the highest down.
    for (int32_t word = 0; word < 4; ++word)
        set |= uint64_t(uint16_t(Load16(data + 4 + 2 * word))) << (16 * word);
    *events = set;
    return 0;
}

int16_t ReadFormDescription(const uint8_t* data, int32_t size, FormObject** form)
{
    *form = nullptr;
    if (data == nullptr || size < 4)
        return kErrFormDamaged;
    // Only the low byte of the first word is the version; the high byte is ignored.
    const uint8_t version = uint8_t(uint16_t(Load16(data)) & 0xFF);
    if (version != kFormDescriptionVersion && version != kFormDescriptionShortNamesVersion)
        return kErrFormVersion;
    // The count sizes the page table before any page is read, so it is held against the bytes
    // available: a description of 10 bytes can have 3 pages at most.
    int16_t pageCount = Load16(data + 2);
    // Every page's list takes at least its end bytes.
    if (pageCount < 0 || int64_t(pageCount) * 2 > int64_t(size) - 4)
        return kErrFormDamaged;
    FormObject* record = NewFormObjectRecord(FormObjectKind::kFormRecord);
    if (record == nullptr)
        return kTbMemFullErr;
    int16_t err = 0;
    try {
        FormRecordPart& part = *record->form;
        part.pageCount = pageCount;
        // Stored pages count from 1. Page 0 starts out empty and is where LinkInheritedForm puts
        // the inherited objects.
        part.pages.resize(size_t(pageCount) + 1);
        sDelegate->CurrentDefaults(&part.firstDefault, &part.secondDefault);
        FormDescriptionStream stream;
        stream.data = data;
        stream.size = size;
        // Past the version word and the page count.
        stream.position = 4;
        stream.shortNames = version == kFormDescriptionShortNamesVersion;
        for (int16_t page = 1; page <= pageCount && err == 0; ++page)
            err = ReadObjectList(&stream, /*nested=*/false, &part.pages[size_t(page)]);
        if (err == 0)
            err = ReadFormSizeSettings(data + stream.position, size - stream.position, &part.size);
        // Gets the same position as the size settings, since neither reader moves the stream.
        if (err == 0)
            err = ReadFormEventSet(data + stream.position, size - stream.position, &part.enabledEvents);
    } catch (const std::bad_alloc&) {
        // Caught here because the record is held by a plain pointer: the error then takes the same
        // way out as a damaged description, and the part already read is disposed.
        err = kTbMemFullErr;
    }
    if (err != 0) {
        DisposeFormChain(&record);
        return err;
    }
    *form = record;
    return 0;
}

int16_t FormDescriptionBytes(int16_t formId, const unsigned char* name, std::vector<uint8_t>* bytes)
{
    bytes->clear();
    StructureFileScope scope;
    // Hands out the bytes without parsing them. It goes the same way as a load, so it also uses up
    // a pending fresh fetch.
    return DescriptionBytes(formId, name, InFirstDialogState(), bytes);
}

int16_t LoadFormResource(int16_t formId, std::vector<int16_t>* loading, bool resolveInheritance,
    const unsigned char* name)
{
    // The form of the previous load goes first, so pointers from LastLoadedForm are no longer
    // valid after this call, even if the load fails.
    DisposeFormChain(&sLastLoaded);
    FormObject* form = nullptr;
    int16_t err = 0;
    try {
        err = LoadForm(formId, loading, resolveInheritance, name, /*topLevel=*/true, &form);
    } catch (const std::bad_alloc&) {
        DisposeFormChain(&form);
        err = kTbMemFullErr;
    }
    // LoadForm sets its result only at the very end, so after an error this is null and
    // LastLoadedForm does not show an older form.
    sLastLoaded = form;
    return err;
}

FormObject* LastLoadedForm()
{
    return sLastLoaded;
}

FormObject* TakeLastLoadedForm()
{
    FormObject* form = sLastLoaded;
    // Cleared so that the next load does not dispose of the form, which is the caller's to free
    // from now on.
    sLastLoaded = nullptr;
    return form;
}

void LinkInheritedForm(FormObject* form, std::vector<int16_t>* loading)
{
    if (form == nullptr || form->kind != FormObjectKind::kFormRecord || form->form == nullptr || loading == nullptr)
        return;
    int16_t id = InheritedFormId(*form->form, InFirstDialogState());
    // Breaks circles: when A inherits B and B inherits A, the list holds both by the time B is
    // linked, so A is not loaded again and B stays without inherited objects.
    if (id == 0 || Contains(*loading, id))
        return;
    FormObject* inherited = nullptr;
    // The inherited form links its own inherited form first, so objects from further up arrive
    // with it. A failure is not reported: the form is then used without inherited objects.
    if (LoadForm(id, loading, /*resolveInheritance=*/true, nullptr, /*topLevel=*/false, &inherited) != 0
        || inherited == nullptr)
        return;

    // The objects shown on the inherited form's page 1, or those of a form
    // record that heads them.
    FormObject* source = inherited;
    FormObject* objects = GetFormPageObjects(source, 1);
    if (objects != nullptr && objects->kind == FormObjectKind::kFormRecord && objects->form != nullptr) {
        source = objects;
        objects = GetFormPageObjects(source, 1);
    }
    // Pages 0 and 1 are both emptied below, so the table must have at least these two entries.
    if (source->form == nullptr || source->form->pages.size() < 2) {
        DisposeFormChain(&inherited);
        return;
    }
    int16_t table = form->form->inheritedTable;
    // An object that already has an origin came from a form further up and keeps it; only the
    // inherited form's own objects are marked with this table and id.
    for (FormObject* o = objects; o != nullptr; o = o->next)
        if (o->originTable == 0) {
            o->originTable = table;
            o->originFormId = id;
        }
    // Out of the inherited form...
    FormObject* last = LastInChain(objects);
    // The objects now belong to the inheriting form. Both chains are emptied so that disposing of
    // the inherited form at the end does not free them.
    source->form->pages[0] = FormPageChain{};
    source->form->pages[1] = FormPageChain{};
    // ...and in front of the form's page 0 (or of the form record there).
    FormRecordPart* target = form->form.get();
    FormObject* head = target->pages[0].first;
    if (head != nullptr && head->kind == FormObjectKind::kFormRecord && head->form != nullptr
        && !head->form->pages.empty())
        target = head->form.get();
    if (objects != nullptr) {
        FormPageChain& page0 = target->pages[0];
        // I1 and I2 in front of a page 0 with F1 give I1, I2, F1, and last stays F1. Only a page
        // that was empty needs its last pointer set, here to I2.
        last->next = page0.first;
        page0.first = objects;
        if (page0.last == nullptr)
            page0.last = last;
    }
    // Frees what was not moved: the form record and its other pages.
    DisposeFormChain(&inherited);
}

// --- fonts ---

int16_t ReadFormFontList(const uint8_t* data, int32_t size, std::vector<FormFontEntry>* fonts)
{
    fonts->clear();
    if (data == nullptr || size < 2)
        return kErrFormDamaged;
    int16_t count = Load16(data);
    if (count < 0)
        return kErrFormDamaged;
    int64_t pos = 2;
    // Filled apart from the result, so a list damaged halfway yields no entries at all and no form
    // is mapped by half a list.
    std::vector<FormFontEntry> entries;
    for (int16_t i = 0; i < count; ++i) {
        // Three bytes are the stored number and the name's length byte, the least that has to be
        // there before the name's end can be tested.
        if (pos + 3 > size)
            return kErrFormDamaged;
        FormFontEntry entry;
        entry.storedNumber = Load16(data + pos);
        int32_t length = data[pos + 2];
        if (pos + 3 + length > size)
            return kErrFormDamaged;
        std::memcpy(entry.name, data + pos + 2, size_t(1 + length));
        // Fonts are matched by name, since the number stored in the description need not be the
        // one the font has here.
        TbGetFontNumber(entry.name, &entry.localNumber);
        entries.push_back(entry);
        // The number's two bytes plus the padded name: a name of 4 characters takes 5 bytes,
        // padded to 6, so the entry is 8 long. The pad after the last name may be absent, as just
        // the name itself is tested.
        pos += 2 + EvenUp(1 + length);
    }
    *fonts = std::move(entries);
    return 0;
}

void RemapFormFonts(FormObject* form, const std::vector<FormFontEntry>& fonts)
{
    if (form == nullptr || fonts.empty())
        return;
    // Also takes a plain chain of objects without a form record at its head.
    if (form->kind != FormObjectKind::kFormRecord || form->form == nullptr) {
        RemapChain(form, fonts);
        return;
    }
    // Each object may be mapped only once, because a new number can also be another entry's stored
    // number: with 3 to 20 and 20 to 5, a second pass would turn the 20 into 5.
    FormRecordPart& part = *form->form;
    for (size_t page = 0; page < part.pages.size(); ++page) {
        // Page 0's chain is ended after its own objects first.
        FormObject* chain = page == 0 ? GetFormPageObjects(form, 0) : part.pages[page].first;
        RemapChain(chain, fonts);
    }
}

void MapFontNumber(const std::vector<FormFontEntry>& fonts, int16_t* number)
{
    for (const FormFontEntry& entry : fonts)
        if (entry.storedNumber == *number) {
            *number = entry.localNumber;
            // Stops at the first match, so the new number is not looked up again and the first of
            // two entries with the same stored number wins. A number that is not listed stays as
            // it is.
            return;
        }
}

// --- titles ---

void ResolveStringRef(unsigned char* title)
{
    // Works in place on a title of the form ":15000,3", so the buffer must hold 256 bytes whatever
    // its present length. The title changes only if everything succeeds, which is how ResolveTitle
    // tells.
    int32_t length = title[0];
    int32_t comma = 0;
    for (int32_t i = 1; i <= length; ++i)
        if (title[i] == ',') {
            comma = i;
            break;
        }
    // Without a comma, or with one as the first character, there is no list part.
    if (comma <= 1)
        return;
    unsigned char listPart[256];
    unsigned char itemPart[256];
    // Leaves out the leading character and the comma. In ":15000,3" the comma is character 7 of 8,
    // so the list part is the 5 characters "15000" and the item part the single "3".
    listPart[0] = uint8_t(comma - 2);
    std::memcpy(listPart + 1, title + 2, size_t(listPart[0]));
    itemPart[0] = uint8_t(length - comma);
    std::memcpy(itemPart + 1, title + comma + 1, size_t(itemPart[0]));
    int16_t list = ResolveNumberOrVariable(listPart);
    int16_t item = ResolveNumberOrVariable(itemPart);
    // 0 is the answer for a part that gives no usable number, and no reference uses it.
    if (list == 0 || item == 0)
        return;
    std::vector<uint8_t> bytes;
    int16_t error = 0;
    StructureFileScope scope;
    unsigned char text[256];
    if (StructureResourceBytes(kStringListType, list, false, &bytes, &error) && StringListItem(bytes, item, text))
        std::memcpy(title, text, size_t(text[0]) + 1);
}

int16_t ResolveNumberOrVariable(const unsigned char* text)
{
    int32_t length = text[0];
    int32_t skip = 0;
    // Three spellings can lead an interprocess variable: the mark, "<>" with at least one
    // character after it, or the lead from the language's own list.
    if (length >= 1 && text[1] == kInterprocessMark) {
        skip = 1;
    } else if (length > 2 && text[1] == '<' && text[2] == '>') {
        skip = 2;
    } else {
        unsigned char lead[256];
        TbGetIndString(lead, kLanguageSymbolsList, kInterprocessLeadItem);
        // The lead's length is tested against the text's first, so the comparison stays within the
        // text.
        if (lead[0] != 0 && lead[0] <= length && std::memcmp(lead + 1, text + 1, lead[0]) == 0)
            skip = lead[0];
    }
    // Without a lead the text is a plain number, cut to 16 bits.
    if (skip == 0)
        return int16_t(PStrToLong(text));
    unsigned char name[256];
    name[0] = uint8_t(length - skip);
    std::memcpy(name + 1, text + 1 + skip, name[0]);
    double value = 0;
    int16_t type = CurrentStructureLanguageDelegate().InterprocessValue(name, &value);
    constexpr int16_t kRealType = 1;
    constexpr int16_t kIntegerType = 8;
    constexpr int16_t kLongIntegerType = 9;
    if (type == kRealType) {
        // Infinite values and those that are not numbers are refused before rounding, as is
        // anything outside the 32-bit range, since the conversion would have no defined result.
        if (!std::isfinite(value) || std::fabs(value) > 2147483647.0)
            return 0;
        // Rounds to the nearest whole number, halves away from zero, then keeps the low 16 bits:
        // 2.5 gives 3, and 65537 gives 1.
        return int16_t(uint16_t(uint32_t(int32_t(std::lround(value)))));
    }
    if (type == kIntegerType || type == kLongIntegerType) {
        // Written as a negated comparison so that a value that is not a number is refused too:
        // every comparison with it is false.
        if (!(std::fabs(value) <= 2147483647.0))
            return 0;
        return int16_t(uint16_t(uint32_t(int32_t(value))));
    }
    // A variable of another type cannot name a list or an item, and ResolveStringRef gives up on
    // 0.
    return 0;
}

// --- objects and form lists ---

int16_t GetObjectCodeId(const FormObject* object)
{
    if (object == nullptr)
        return 0;
    switch (object->kind) {
    case FormObjectKind::kField:
    case FormObjectKind::kActive:
        // The value of the -2 extension word, which only these two kinds read.
        return object->extensionValue;
    case FormObjectKind::kListGrid:
        return object->codeId;
    default:
        return 0;
    }
}

void GetObjectName(const VTableDef* table, const FormObject* object, unsigned char* out, int16_t maxLength)
{
    // Set before the tests, so the caller gets an empty string on the early return too. The buffer
    // needs maxLength + 1 bytes, up to 256.
    out[0] = 0;
    if (object == nullptr || maxLength <= 0)
        return;
    unsigned char name[256] = {};
    switch (object->kind) {
    case FormObjectKind::kField: {
        // The offsets below are read without a check of their own, so a record whose block is too
        // short gives an empty name.
        if (object->block.size() < size_t(kFieldObjectBlockSize))
            break;
        int16_t field = Block16(*object, kFieldObjectNumber);
        int16_t tableNumber = object->block[kFieldObjectTable];
        // In the block table 0 means the form's own table. A table that itself has number 0 cannot
        // be looked up by number in the structure, so it is asked directly.
        if (tableNumber == 0 && table != nullptr && table->TableNumber() == 0) {
            // A subtable's form names its own fields.
            table->FieldName(field, name);
            break;
        }
        if (tableNumber == 0 && table != nullptr)
            tableNumber = table->TableNumber();
        // The delegate may supply the name to show; the structure's own field name is used only
        // when it declines.
        if (sDelegate->FieldDisplayName(tableNumber, field, name))
            break;
        if (VStructure* structure = OpenStructure(); structure != nullptr && structure->IsValidTable(tableNumber))
            structure->TableDef(tableNumber)->FieldName(field, name);
        break;
    }
    case FormObjectKind::kActive:
        if (object->block.size() >= size_t(kActiveBlockSize))
            CopyPString(name, object->block.data() + kActiveName, kActiveNameMax);
        break;
    case FormObjectKind::kListGrid:
        CopyPString(name, object->name, 31);
        // A grid with a record name gives both, joined by the separator from the string list.
        // AppendPString stops at 255 characters, and the last copy then cuts to the caller's
        // limit.
        if (object->recordName[0] != 0) {
            unsigned char separator[256];
            TbGetIndString(separator, kCodeNamesList, kCodeNameSeparatorItem);
            AppendPString(name, separator);
            AppendPString(name, object->recordName);
        }
        break;
    default:
        break;
    }
    CopyPString(out, name, maxLength > 255 ? 255 : maxLength);
}

int16_t FindNameInNameList(VTableDef* table, const unsigned char* name)
{
    if (table == nullptr || name == nullptr || name[0] == 0)
        return 0;
    {
        // The list is taken fresh from the structure file when it reads.
        StructureFileScope scope;
        std::vector<uint8_t> bytes;
        int16_t error = 0;
        std::unique_ptr<VFormList> fresh;
        // If the list cannot be read, the one the table already has is searched. If it can, the
        // table's list is replaced, so a pointer taken from Forms() before this call must not be
        // used after it.
        if (StructureResourceBytes(kFormListType, table->FormListId(), true, &bytes, &error)
            && VFormList::Read(bytes.data(), int32_t(bytes.size()), &fresh) == 0)
            table->SetForms(std::move(fresh));
    }
    const VFormList* forms = table->Forms();
    if (forms == nullptr)
        return 0;
    for (int16_t position = 1; position <= forms->CountForms(); ++position) {
        // Room for a length byte and 31 characters.
        unsigned char formName[32];
        forms->FormName(position, formName);
        if (CompareNameOrRef(formName, name) == 0)
            return position;
    }
    return 0;
}

int16_t FindFormByName(const unsigned char* name, int16_t defaultPosition, const VFormList* list)
{
    // Searches the list as given, without the refresh that FindNameInNameList makes, and returns
    // the caller's default instead of 0 when nothing matches.
    if (name == nullptr || list == nullptr)
        return defaultPosition;
    for (int16_t position = 1; position <= list->CountForms(); ++position) {
        unsigned char formName[32];
        list->FormName(position, formName);
        if (CompareNameOrRef(formName, name) == 0)
            return position;
    }
    return defaultPosition;
}

// --- change stamps ---

namespace {

bool StampChanged(uint32_t type, int32_t* stamp, int16_t id)
{
    CPseudoResFile* file = PseudoStructureFile();
    int32_t current = file != nullptr ? file->GetResourceStamp(type, id, false) : 0;
    // The caller's stamp is brought up to date in the same call, so one change is reported once
    // for each stamp kept. Without a structure file the current stamp counts as 0, so a stamp of 0
    // then reports no change.
    bool changed = current != *stamp;
    *stamp = current;
    return changed;
}

} // namespace

bool FormResourceChanged(int32_t* stamp, int16_t formId)
{
    return StampChanged(kFormDescriptionType, stamp, formId);
}

bool CodeResourceChanged(int32_t* stamp, int16_t codeId)
{
    return StampChanged(kMethodCodeType, stamp, codeId);
}
