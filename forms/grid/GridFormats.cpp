/*
 * Holds the font, colour and format attributes of the grid, with masked copying, comparison and
 * two saved forms for them, and the shared defaults and alignment rules. The stream form and the
 * chunk form are written field by field with no names or tags between the fields, so each reader
 * must follow the order of its writer. Readers fill temporaries and hand them over when reading
 * has succeeded, so a failed read leaves the object as it was. A chunk writer takes its number
 * order from the output, and the matching reader is told whether the order is the other one.
 */
#include "forms/grid/GridFormats.h"

#include "framework/core/VStream.h"
#include "framework/files/IffChunks.h"

// --- VGridFont ---

void VGridFont::CopyFrom(const VGridFont& other, int32_t mask)
{
    // Copying an object onto itself would change nothing, so it ends here.
    if (&other == this)
        return;
    if ((mask & kGridFontStyleSheet) != 0)
        styleSheet = other.styleSheet;
    if ((mask & kGridFontFamily) != 0)
        font = other.font;
    if ((mask & kGridFontSize) != 0)
        size = other.size;
    // Replaces one style bit and leaves the rest: for bit 1, a style of 6 and a source of 1 give
    // (6 & ~1) | 1 = 7. A bit that is clear in the source is cleared here too.
    auto copyBit = [&](int32_t part, uint8_t bit) {
        if ((mask & part) != 0)
            style = uint8_t((style & ~bit) | (other.style & bit));
    };
    copyBit(kGridFontBold, kGridStyleBold);
    copyBit(kGridFontItalic, kGridStyleItalic);
    copyBit(kGridFontUnderline, kGridStyleUnderline);
    if ((mask & kGridFontColor) != 0)
        color = other.color;
    if ((mask & kGridFontAlignment) != 0)
        alignment = other.alignment;
    // Bits outside the three styles travel with a full copy only.
    if (mask == kGridAllParts)
        style = other.style;
}

// Compares the whole style byte, so fonts that differ just in bits outside bold, italic and
// underline are not equal.
bool VGridFont::IsEqual(const VGridFont& o) const
{
    return styleSheet == o.styleSheet && font == o.font && size == o.size && style == o.style
        && alignment == o.alignment && color == o.color;
}

// The stream form keeps the alignment as a full long, unlike the chunk form, so the two layouts
// are not interchangeable.
int16_t VGridFont::WriteToStream(VStream& stream, int32_t) const
{
    stream.PutWord(styleSheet);
    stream.PutWord(font);
    stream.PutWord(size);
    stream.PutByte(style);
    stream.PutLong(alignment);
    return stream.PutLong(color);
}

int16_t VGridFont::ReadFromStream(VStream& stream, int32_t)
{
    // Read into a separate font, so an error part way does not leave this one with half its fields
    // replaced. The result of the last read decides.
    VGridFont read;
    stream.GetWord(&read.styleSheet);
    stream.GetWord(&read.font);
    stream.GetWord(&read.size);
    stream.GetUByte(&read.style);
    stream.GetLong(&read.alignment);
    int16_t err = stream.GetLong(&read.color);
    if (err == 0)
        Assign(read);
    return err;
}

int32_t VGridFont::WriteChunk(GridChunkOutput& out) const
{
    // The output says whether numbers are to be byte-reversed; the chunk data applies that to its
    // words and longs as they are added.
    GridChunkData d(out.ReversesNumbers());
    d.Word(styleSheet);
    d.Word(font);
    d.Word(size);
    d.Byte(style);
    // The chunk keeps the alignment's low byte.
    d.Byte(uint8_t(alignment));
    d.Long(color);
    return out.PutChunk(kGridFontChunk, d.Data());
}

int32_t VGridFont::ReadChunk(const std::vector<uint8_t>& data, bool otherOrder)
{
    GridChunkCursor c(data, otherOrder);
    VGridFont read;
    uint8_t align = 0;
    // The tests run left to right and stop at the first failure, so their order is the chunk's
    // layout and has to match WriteChunk.
    if (!c.Word(&read.styleSheet) || !c.Word(&read.font) || !c.Word(&read.size) || !c.Byte(&read.style)
        || !c.Byte(&align) || !c.Long(&read.color))
        return kIffShortChunk;
    // The byte is widened without a sign, so an alignment read from a chunk lies between 0 and
    // 255.
    read.alignment = align;
    Assign(read);
    return kIffOkay;
}

// --- VGridColor ---

void VGridColor::CopyFrom(const VGridColor& color, int32_t mask)
{
    // The mask's bits here are plain numbers: 1 takes the first colour, 2 the second, and 3 both.
    if ((mask & 0x01) != 0)
        first = color.first;
    if ((mask & 0x02) != 0)
        second = color.second;
}

int16_t VGridColor::WriteToStream(VStream& stream, int32_t) const
{
    stream.PutLong(first);
    return stream.PutLong(second);
}

int16_t VGridColor::ReadFromStream(VStream& stream, int32_t)
{
    // Both colours are read before either is set, so the pair changes together or not at all.
    int32_t a = 0;
    int32_t b = 0;
    stream.GetLong(&a);
    int16_t err = stream.GetLong(&b);
    if (err == 0)
        Set(a, b);
    return err;
}

int32_t VGridColor::WriteChunk(GridChunkOutput& out) const
{
    GridChunkData d(out.ReversesNumbers());
    d.Long(first);
    d.Long(second);
    return out.PutChunk(kGridColorChunk, d.Data());
}

int32_t VGridColor::ReadChunk(const std::vector<uint8_t>& data, bool otherOrder)
{
    GridChunkCursor c(data, otherOrder);
    int32_t a = 0;
    int32_t b = 0;
    // A chunk too short for two longs is refused and the present colours stay. Extra bytes after
    // them are not looked at.
    if (!c.Long(&a) || !c.Long(&b))
        return kIffShortChunk;
    Set(a, b);
    return kIffOkay;
}

// --- VGridFormat ---

void VGridFormat::CopyFrom(const VGridFormat& f, int32_t mask)
{
    // The parts are independent, so a caller can take over a single one, such as the date format,
    // and keep the rest.
    if (&f == this)
        return;
    if ((mask & kGridFormatText) != 0)
        textFormat = f.textFormat;
    if ((mask & kGridFormatNumber) != 0)
        numberFormat = f.numberFormat;
    if ((mask & kGridFormatDate) != 0)
        dateFormat = f.dateFormat;
    if ((mask & kGridFormatTime) != 0)
        timeFormat = f.timeFormat;
    if ((mask & kGridFormatPicture) != 0)
        pictureFormat = f.pictureFormat;
    if ((mask & kGridFormatBoolean) != 0)
        booleanDisplay = f.booleanDisplay;
    if ((mask & kGridFormatTrueText) != 0)
        trueText = f.trueText;
    if ((mask & kGridFormatFalseText) != 0)
        falseText = f.falseText;
    if ((mask & kGridFormatCheckBoxTitle) != 0)
        checkBoxTitle = f.checkBoxTitle;
}

bool VGridFormat::IsEqual(const VGridFormat& f) const
{
    return textFormat == f.textFormat && numberFormat == f.numberFormat && dateFormat == f.dateFormat
        && timeFormat == f.timeFormat && pictureFormat == f.pictureFormat && booleanDisplay == f.booleanDisplay
        && trueText == f.trueText && falseText == f.falseText && checkBoxTitle == f.checkBoxTitle;
}

// Strings and bytes are mixed in a fixed order that ReadFromStream repeats. The stream's error is
// asked for once at the end, as the single calls are not checked.
int16_t VGridFormat::WriteToStream(VStream& stream, int32_t) const
{
    PutGridString(stream, textFormat);
    PutGridString(stream, numberFormat);
    stream.PutByte(dateFormat);
    stream.PutByte(timeFormat);
    stream.PutByte(pictureFormat);
    stream.PutByte(booleanDisplay);
    PutGridString(stream, trueText);
    PutGridString(stream, falseText);
    PutGridString(stream, checkBoxTitle);
    return stream.GetError();
}

int16_t VGridFormat::ReadFromStream(VStream& stream, int32_t)
{
    // A string that fails to read stops the ones after it, because their starting place in the
    // stream would be unknown. The capacity is passed with each string as its limit.
    VGridFormat read;
    int16_t err = GetGridString(stream, &read.textFormat, kGridFormatTextCapacity);
    if (err == 0)
        err = GetGridString(stream, &read.numberFormat, kGridFormatTextCapacity);
    if (err == 0) {
        // The four bytes are read as a group, and the last one's result decides whether the
        // strings after them are tried.
        stream.GetUByte(&read.dateFormat);
        stream.GetUByte(&read.timeFormat);
        stream.GetUByte(&read.pictureFormat);
        err = stream.GetUByte(&read.booleanDisplay);
    }
    if (err == 0)
        err = GetGridString(stream, &read.trueText, kGridFormatTextCapacity);
    if (err == 0)
        err = GetGridString(stream, &read.falseText, kGridFormatTextCapacity);
    if (err == 0)
        err = GetGridString(stream, &read.checkBoxTitle, kGridFormatTextCapacity);
    if (err == 0)
        Assign(read);
    return err;
}

int32_t VGridFormat::WriteChunk(GridChunkOutput& out) const
{
    GridChunkData d(out.ReversesNumbers());
    // The check box title has to stay last: ReadChunk accepts a chunk that ends just before it. A
    // new field would need the same treatment, after the title.
    d.Text(textFormat);
    d.Text(numberFormat);
    d.Byte(dateFormat);
    d.Byte(timeFormat);
    d.Byte(pictureFormat);
    d.Byte(booleanDisplay);
    d.Text(trueText);
    d.Text(falseText);
    d.Text(checkBoxTitle);
    return out.PutChunk(kGridFormatChunk, d.Data());
}

int32_t VGridFormat::ReadChunk(const std::vector<uint8_t>& data, bool otherOrder)
{
    GridChunkCursor c(data, otherOrder);
    // Starting from a fresh format means a chunk without a check box title gives the default
    // title, not the one this object had before.
    VGridFormat read;
    constexpr size_t cap = kGridFormatTextCapacity;
    if (!c.Text(&read.textFormat, cap) || !c.Text(&read.numberFormat, cap) || !c.Byte(&read.dateFormat)
        || !c.Byte(&read.timeFormat) || !c.Byte(&read.pictureFormat) || !c.Byte(&read.booleanDisplay)
        || !c.Text(&read.trueText, cap) || !c.Text(&read.falseText, cap))
        return kIffShortChunk;
    // Chunks written before the check box title existed end here.
    if (!c.AtEnd() && !c.Text(&read.checkBoxTitle, cap))
        return kIffShortChunk;
    Assign(read);
    return kIffOkay;
}

// --- templates and alignment ---

VGridFont& DefaultColumnFont()
{
    // One object, made at the first call and shared by every caller. It is returned as a
    // changeable reference, so a change made through it is seen by later callers too.
    static VGridFont font;
    return font;
}

// Kept apart from the column font, so changing one default leaves the other alone.
VGridFont& DefaultHeaderFont()
{
    static VGridFont font;
    return font;
}

VGridFormat& DefaultColumnFormat()
{
    static VGridFormat format;
    return format;
}

// Goes by value kinds: 2 to 7, which take in numbers, times and dates, align right; booleans (1)
// and strings (8) align left.
int32_t DefaultAlignmentForKind(int32_t valueKind)
{
    return valueKind >= 2 && valueKind <= 7 ? kGridAlignRight : kGridAlignLeft;
}

// Declared types are numbered differently from value kinds, so the two functions cannot stand in
// for each other: 7 is a date as a value kind and aligns right, but a boolean as a declared type
// and aligns left. Here 3 to 5 (real, date, long) align right.
int32_t DefaultAlignmentForType(int32_t declaredType)
{
    return declaredType >= 3 && declaredType <= 5 ? kGridAlignRight : kGridAlignLeft;
}
