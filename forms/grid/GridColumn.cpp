/*
 * Holds the settings of a grid column and its header, compares them, and stores them in two forms.
 * The stream form nests header, data, font, format and colors inside the column's record; the
 * chunk form writes the column and the header as separate flat chunks without fonts. In each form
 * writer and reader walk the fields in the same order, so a change to one needs the matching
 * change in the other. Fonts and formats are optional objects that fall back to shared defaults
 * until set. The header mirrors its sort direction in a bound variable, and the column builds its
 * in-cell control on demand from its settings.
 */
#include "forms/grid/GridColumn.h"

#include "framework/core/VStream.h"
#include "framework/files/IffChunks.h"

#include <cstring>

// --- VGridHeader ---

void VGridHeader::CopyFrom(const VGridHeader& h)
{
    // Nothing to do for a copy onto itself. Otherwise the name, the sort direction and the
    // variable stamp stay this header's own.
    if (&h == this)
        return;
    variableText = h.variableText;
    scope = h.scope;
    title = h.title;
    VGridFont font;
    // The effective font is copied, so this header ends up with a font of its own even where h was
    // using the default one.
    h.GetEffectiveFont(&font);
    SetFont(font, kGridAllParts);
    pictureSource = h.pictureSource;
    pictureReference = h.pictureReference;
    pictureVariableScope = h.pictureVariableScope;
    titlePosition = h.titlePosition;
    hotState = h.hotState;
    tip = h.tip;
}

bool VGridHeader::IsEqual(const VGridHeader& h) const
{
    // Effective fonts are compared: a header without a font equals one whose own font matches the
    // default. The hot state and the sort direction take no part.
    VGridFont a;
    VGridFont b;
    GetEffectiveFont(&a);
    h.GetEffectiveFont(&b);
    // Without a variable the scope means nothing.
    bool sameScope = scope == h.scope || variableText.empty();
    return name == h.name && variableText == h.variableText && sameScope && title == h.title
        && a.IsEqual(b) && pictureSource == h.pictureSource && pictureReference == h.pictureReference
        && pictureVariableScope == h.pictureVariableScope && titlePosition == h.titlePosition && tip == h.tip;
}

void VGridHeader::SetFont(const VGridFont& font, int32_t mask)
{
    // The font object is made on the first call; until then GetEffectiveFont answers
    // DefaultHeaderFont().
    if (fFont == nullptr)
        fFont = std::make_unique<VGridFont>();
    fFont->CopyFrom(font, mask);
}

void VGridHeader::GetEffectiveFont(VGridFont* out) const
{
    out->Assign(fFont != nullptr ? *fFont : DefaultHeaderFont());
}

void VGridHeader::SetVariableName(const std::u16string& text, uint8_t newScope)
{
    // The text may carry a prefix that decides the scope, so the scope comes from the result and
    // not from newScope directly. Cutting after the prefix is gone leaves the full capacity to the
    // name.
    GridVariableName v = StripVariablePrefix(text, newScope);
    variableText = CutGridText(v.name, kGridVariableNameCapacity);
    scope = v.scope;
}

void VGridHeader::SetSortDirection(int32_t direction)
{
    if (direction == fSortDirection)
        return;
    // Set before the variable is looked at, so an unbound header still keeps its direction.
    fSortDirection = direction;
    GridVariableName v = Variable();
    if (!v.IsBound())
        return;
    GridCellValue value;
    value.kind = 3;
    value.number = direction;
    // Taking over the stamp that results from this header's own write keeps RefreshSortState from
    // seeing that write as an outside change.
    if (GridVariables().SetElement(v, kGridWholeVariable, value)) {
        GridArrayInfo info;
        if (GridVariables().GetArrayInfo(v, &info))
            fVariableStamp = info.stamp;
    }
}

void VGridHeader::PrepareVariable()
{
    GridVariableName v = Variable();
    if (!v.IsBound())
        return;
    GridArrayInfo info;
    // A variable that already has a value is left alone; only an undefined one gets a starting
    // value.
    if (GridVariables().GetArrayInfo(v, &info) && info.kind != kGridUndefined)
        return;
    GridCellValue zero;
    // Kind 3 lies within the kinds 2 to 5 that RefreshSortState accepts as numbers.
    zero.kind = 3;
    if (GridVariables().SetElement(v, kGridWholeVariable, zero) && GridVariables().GetArrayInfo(v, &info))
        fVariableStamp = info.stamp;
}

// Answers true just when the variable holds a number that differs from the known direction, so the
// caller can tell when there is something to act on. An undefined variable is given its starting
// value and reported as no change.
bool VGridHeader::RefreshSortState()
{
    GridVariableName v = Variable();
    if (!v.IsBound())
        return false;
    GridArrayInfo info;
    if (!GridVariables().GetArrayInfo(v, &info) || info.kind == kGridUndefined) {
        PrepareVariable();
        return false;
    }
    // An equal stamp means no write since the last look, which saves fetching the value.
    if (info.stamp == fVariableStamp)
        return false;
    GridCellValue value;
    // Recorded before the value is judged, so a value of an unusable kind is not fetched again
    // until the variable changes once more.
    fVariableStamp = info.stamp;
    if (!GridVariables().GetElement(v, kGridWholeVariable, &value) || value.kind < 2 || value.kind > 5)
        return false;
    // Rounds to the nearest whole number, halves away from zero, since the cast cuts toward zero:
    // 1.5 becomes 2.0 and gives 2, -1.5 becomes -2.0 and gives -2, and 0.4 becomes 0.9 and gives
    // 0.
    int32_t direction = int32_t(value.number >= 0 ? value.number + 0.5 : value.number - 0.5);
    if (direction == fSortDirection)
        return false;
    fSortDirection = direction;
    return true;
}

int16_t VGridHeader::WriteToStream(VStream& stream, int32_t) const
{
    PutGridString(stream, name);
    PutGridString(stream, variableText);
    stream.PutByte(scope);
    PutGridString(stream, title);
    // A flag byte says whether a font follows, so a header using the default font reads back
    // without one of its own.
    stream.PutByte(fFont != nullptr ? 1 : 0);
    if (fFont != nullptr)
        // A write error stays with the stream, checked when it closes.
        (void)fFont->WriteToStream(stream, 0);
    stream.PutByte(pictureSource);
    PutGridString(stream, pictureReference);
    stream.PutByte(uint8_t(pictureVariableScope));
    stream.PutByte(titlePosition);
    for (int16_t t : tip)
        stream.PutWord(t);
    return stream.GetError();
}

int16_t VGridHeader::ReadFromStream(VStream& stream, int32_t)
{
    // Each later read runs only while err is 0, so the first error is the one returned and nothing
    // is read from a misplaced position after it.
    int16_t err = GetGridString(stream, &name, kGridNameCapacity);
    if (err == 0)
        err = GetGridString(stream, &variableText, kGridVariableNameCapacity);
    if (err == 0)
        err = stream.GetUByte(&scope);
    if (err == 0)
        err = GetGridString(stream, &title, kGridNameCapacity);
    uint8_t hasFont = 0;
    if (err == 0)
        err = stream.GetUByte(&hasFont);
    // Dropped whatever the flag says, or a stored header without a font would keep the font held
    // before.
    fFont.reset();
    if (err == 0 && hasFont != 0) {
        auto font = std::make_unique<VGridFont>();
        err = font->ReadFromStream(stream, 0);
        fFont = std::move(font);
    }
    if (err == 0)
        err = stream.GetUByte(&pictureSource);
    if (err == 0)
        err = GetGridString(stream, &pictureReference, kGridNameCapacity);
    uint8_t pictureScope = 0;
    if (err == 0)
        err = stream.GetUByte(&pictureScope);
    // Read through a local byte because the stored form gives the scope a single byte, as the
    // writer's cast does.
    pictureVariableScope = pictureScope;
    if (err == 0)
        err = stream.GetUByte(&titlePosition);
    for (int16_t& t : tip)
        if (err == 0)
            err = stream.GetWord(&t);
    return err;
}

int32_t VGridHeader::WriteChunk(GridChunkOutput& out) const
{
    // The font is left out here, and the title position comes before the picture source, the
    // reverse of the stream form. The byte of 0 after the title is read and dropped by ReadChunk.
    GridChunkData d(out.ReversesNumbers());
    d.Text(name);
    d.Text(variableText);
    d.Byte(scope);
    d.Text(title);
    d.Byte(0);
    d.Byte(titlePosition);
    d.Byte(pictureSource);
    d.Text(pictureReference);
    d.Byte(uint8_t(pictureVariableScope));
    for (int16_t t : tip)
        d.Word(t);
    return out.PutChunk(kGridHeaderChunk, d.Data());
}

int32_t VGridHeader::ReadChunk(const std::vector<uint8_t>& data, bool otherOrder)
{
    GridChunkCursor c(data, otherOrder);
    fFont.reset();
    uint8_t zero = 0;
    if (!c.Text(&name, kGridNameCapacity) || !c.Text(&variableText, kGridVariableNameCapacity) || !c.Byte(&scope)
        || !c.Text(&title, kGridNameCapacity) || !c.Byte(&zero) || !c.Byte(&titlePosition))
        return kIffShortChunk;
    // A stored scope other than 1 or 2 is taken as 1, so later code meets just these two values
    // from a chunk.
    if (scope != 1 && scope != 2)
        scope = 1;
    // Earlier headers end after the title position or the picture's scope.
    if (c.AtEnd())
        return kIffOkay;
    uint8_t pictureScope = 0;
    if (!c.Byte(&pictureSource) || !c.Text(&pictureReference, kGridNameCapacity) || !c.Byte(&pictureScope))
        return kIffShortChunk;
    pictureVariableScope = pictureScope;
    // When the chunk ends here the tip numbers keep the values they had; at the earlier end the
    // picture fields do too.
    if (c.AtEnd())
        return kIffOkay;
    for (int16_t& t : tip)
        if (!c.Word(&t))
            return kIffShortChunk;
    return kIffOkay;
}

// --- VGridColumn ---

VGridColumn::VGridColumn(int16_t w)
    : width(w)
    , fHeader(std::make_unique<VGridHeader>(this))
{
}

// The in-cell control is not deleted here: ControlView makes it again
// whenever the column's settings differ from the ones it was made of.
void VGridColumn::DeleteParts()
{
    // Replaced and not just dropped: IsEqual and the stream methods use fHeader without a null
    // test, so it must exist at any time. The new header starts from its constructor's values.
    fHeader = std::make_unique<VGridHeader>(this);
    fData.reset();
    fFont.reset();
    fFormat.reset();
    fLabelTexts.clear();
    fHasLabelArray = false;
}

void VGridColumn::EnableEvent(uint8_t code)
{
    // The set has 8 bytes, 64 bits, so a higher code has no place and is ignored.
    if (code >= 64)
        return;
    // The set is two 32-bit groups, each with its highest byte first. Code 13 goes to byte 0 + 3 -
    // 1 = 2, bit 5; code 40 goes to byte 4 + 3 - 1 = 6, bit 0. TakesEvent must use the same
    // formula.
    const size_t byte = size_t(code / 32) * 4 + 3 - size_t(code % 32) / 8;
    eventSet[byte] = uint8_t(eventSet[byte] | (1u << (code % 8)));
}

// effective receives the code to act on. It equals the code asked for except where a double click
// falls back to a click, and it is set even when the answer is false.
bool VGridColumn::TakesEvent(uint8_t code, uint8_t* effective) const
{
    constexpr uint8_t kClick = 4;
    constexpr uint8_t kDoubleClick = 13;
    const auto has = [this](uint8_t n) {
        return n < 64 && (eventSet[size_t(n / 32) * 4 + 3 - size_t(n % 32) / 8] & (1u << (n % 8))) != 0;
    };
    *effective = code;
    if (has(code))
        return true;
    // A column that takes clicks but not double clicks gets the second click as a plain one: code
    // 13 comes back as 4.
    if (code == kDoubleClick && has(kClick)) {
        *effective = kClick;
        return true;
    }
    return false;
}

bool VGridColumn::IsEqual(const VGridColumn& c, bool compareWidth) const
{
    VGridFont fa;
    VGridFont fb;
    GetEffectiveFont(&fa);
    c.GetEffectiveFont(&fb);
    VGridFormat ma;
    VGridFormat mb;
    GetEffectiveFormat(&ma);
    c.GetEffectiveFormat(&mb);
    const VGridVarData* da = VarData();
    const VGridVarData* db = c.VarData();
    // Two columns without data match; one with and one without do not, and the test for both comes
    // before the dereference.
    bool sameData = (da == nullptr && db == nullptr) || (da != nullptr && db != nullptr && da->IsEqual(*db));
    // Label texts and the shown flag are not compared. compareWidth set to false lets columns that
    // differ just in width count as equal.
    return (!compareWidth || width == c.width) && minWidth == c.minWidth && maxWidth == c.maxWidth && name == c.name
        && enterable == c.enterable && entryFilter == c.entryFilter && choiceList == c.choiceList
        && requiredList == c.requiredList && excludedList == c.excludedList && displayMode == c.displayMode
        && resizable == c.resizable && colors.IsEqual(c.colors) && visible == c.visible && method == c.method
        && eventSet == c.eventSet && fa.IsEqual(fb) && ma.IsEqual(mb) && sameData && fHeader->IsEqual(*c.fHeader);
}

// Nothing is forwarded to an in-cell control: the view draws the control
// and the cell's text with the column's effective font each time.
void VGridColumn::SetFont(const VGridFont& font, int32_t mask)
{
    if (fFont == nullptr)
        fFont = std::make_unique<VGridFont>();
    fFont->CopyFrom(font, mask);
}

void VGridColumn::GetEffectiveFont(VGridFont* out) const
{
    out->Assign(fFont != nullptr ? *fFont : DefaultColumnFont());
}

void VGridColumn::SetFormat(const VGridFormat& format, int32_t mask)
{
    // As with the font, having an own format object is what ends the use of DefaultColumnFormat().
    if (fFormat == nullptr)
        fFormat = std::make_unique<VGridFormat>();
    fFormat->CopyFrom(format, mask);
}

void VGridColumn::GetEffectiveFormat(VGridFormat* out) const
{
    out->Assign(fFormat != nullptr ? *fFormat : DefaultColumnFormat());
}

void VGridColumn::SetRequiredList(int16_t list)
{
    if (list == requiredList)
        return;
    // A required list and a label array exclude each other: choosing a list drops the labels here,
    // and SetLabelTexts resets the list to -1. Passing -1 removes just the list and leaves a label
    // array in place.
    if (list != -1) {
        fLabelTexts.clear();
        fHasLabelArray = false;
    }
    requiredList = list;
}

void VGridColumn::SetLabelTexts(std::vector<std::u16string> texts)
{
    requiredList = -1;
    fLabelTexts = std::move(texts);
    // A flag apart from the texts, so an array with no labels still counts as one and still bars
    // free typing.
    fHasLabelArray = true;
}

bool VGridColumn::IsTextEnterable() const
{
    return enterable != 0 && AcceptsTextEntry();
}

bool VGridColumn::AcceptsTextEntry() const
{
    const VGridVarData* data = VarData();
    if (data == nullptr)
        return false;
    const int32_t kind = data->GetValueKind();
    // Typing is ruled out where the value is picked instead: kind 1, the picture kind 10, a
    // required list, a label array, or display mode 2. A choice list does not rule it out.
    return kind != 1 && kind != 10 && requiredList == -1 && !fHasLabelArray && displayMode != 2;
}

// Wider than IsTextEnterable, as columns entered through a check box or drop-down count too, but
// the column must also be shown.
bool VGridColumn::IsEnterable() const
{
    const VGridVarData* data = VarData();
    return shown && enterable != 0 && data != nullptr && data->GetValueKind() != 10;
}

// Returns the control for the current settings, or null when the column has none. The column owns
// it, and a later call replaces it once the settings differ, so callers should fetch it anew and
// not keep the pointer.
VGridControlView* VGridColumn::ControlView()
{
    const VGridVarData* data = VarData();
    if (inCellControls == 0 || data == nullptr) {
        fControl.reset();
        fControlKey.clear();
        return nullptr;
    }
    VGridFormat format;
    GetEffectiveFormat(&format);
    const int32_t kind = data->GetValueKind();
    // What the control is made of; the same key keeps the control made.
    std::u16string key;
    // Each setting that steers the choice below has to be part of this key; one left out would let
    // an outdated control live on after a change.
    key.push_back(char16_t(kind));
    key.push_back(char16_t(format.booleanDisplay));
    key.push_back(char16_t(displayMode));
    key.push_back(char16_t(enterable));
    key.push_back(char16_t(uint16_t(requiredList)));
    key.push_back(char16_t(uint16_t(choiceList)));
    // The separator keeps the texts apart: without it "ab" with "c" and "a" with "bc" would give
    // the same key.
    key += format.trueText + u'\x1F' + format.falseText;
    for (const std::u16string& label : fLabelTexts)
        key += u'\x1F' + label;
    // A column that ended up without a control has a null fControl, so it passes through the
    // choice again at each call.
    if (fControl != nullptr && key == fControlKey)
        return fControl.get();
    fControl.reset();
    fControlKey = key;
    // In-cell check boxes are the box alone, drawn in the middle of the
    // cell's left edge: the format's check box title has no room there.
    // A picture array takes no control: its cells are not entered.
    if (kind == 1) {
        if (format.booleanDisplay == 2)
            fControl = std::make_unique<VGridCheckBoxView>(/*threeState=*/false);
        else
            // The texts as the cells show them: a ':' text names a
            // string-list item.
            fControl = std::make_unique<VGridDropDownView>(std::vector<std::u16string>{
                GridVariables().ResolveText(format.trueText), GridVariables().ResolveText(format.falseText)});
    } else if (kind >= 2 && kind <= 5 && displayMode == 2) {
        // Comes before the label array and the stored lists, so a number in display mode 2 gets a
        // check box even if it has either.
        fControl = std::make_unique<VGridCheckBoxView>(/*threeState=*/true);
    } else if (kind != 10 && fHasLabelArray) {
        // A label array wins over a choice list that is set at the same time.
        fControl = std::make_unique<VGridDropDownView>(fLabelTexts);
    } else if (kind >= 2 && kind <= 8 && (requiredList != -1 || choiceList != -1)) {
        // The texts of the stored list: the required one, else the
        // choice list.
        std::vector<std::u16string> texts;
        // A list that does not load offers no texts.
        (void)GridVariables().LoadListTexts(requiredList != -1 ? requiredList : choiceList, &texts);
        fControl = std::make_unique<VGridDropDownView>(std::move(texts));
    }
    // enterable is part of the key, so switching it makes a new control and this state stays
    // current.
    if (fControl != nullptr)
        fControl->SetEnabled(enterable != 0);
    return fControl.get();
}

int16_t VGridColumn::WriteToStream(VStream& stream, int32_t) const
{
    return WriteToStreamWithWidth(stream, width);
}

// The width is passed in, so a caller can store another width than the column's current one
// without changing the column.
int16_t VGridColumn::WriteToStreamWithWidth(VStream& stream, int16_t storedWidth) const
{
    PutGridString(stream, name);
    stream.PutWord(storedWidth);
    stream.PutWord(minWidth);
    stream.PutWord(maxWidth);
    stream.PutByte(visible);
    stream.PutByte(resizable);
    stream.PutByte(enterable);
    PutGridString(stream, entryFilter);
    stream.PutWord(choiceList);
    stream.PutWord(requiredList);
    stream.PutWord(excludedList);
    // The length goes ahead of the bytes, which lets GetEventSet accept sets of other sizes.
    stream.PutLong(int32_t(eventSet.size()));
    stream.PutData(eventSet.data(), uint32_t(eventSet.size()));
    stream.PutWord(method);
    // The header's flag is constantly 1 because a column has a header at any time; the reader
    // still honours a 0.
    stream.PutByte(1);
    // A write error stays with the stream, checked when it closes.
    (void)fHeader->WriteToStream(stream, 0);
    stream.PutByte(VarData() != nullptr ? 1 : 0);
    if (VarData() != nullptr)
        // A write error stays with the stream, checked when it closes.
        (void)VarData()->WriteToStream(stream, 0);
    stream.PutByte(fFont != nullptr ? 1 : 0);
    if (fFont != nullptr)
        // A write error stays with the stream, checked when it closes.
        (void)fFont->WriteToStream(stream, 0);
    stream.PutByte(fFormat != nullptr ? 1 : 0);
    if (fFormat != nullptr)
        // A write error stays with the stream, checked when it closes.
        (void)fFormat->WriteToStream(stream, 0);
    // A write error stays with the stream, checked when it closes.
    (void)colors.WriteToStream(stream, 0);
    return stream.PutByte(displayMode);
}

namespace {

// Reads a stored event set of any length up to a bound, keeping at most
// its first 8 bytes.
int16_t GetEventSet(VStream& stream, std::array<uint8_t, 8>* set)
{
    int32_t length = 0;
    int16_t err = stream.GetLong(&length);
    if (err != 0)
        return err;
    // Checked before the unsigned cast and the read: the buffer holds 256 bytes, and a negative
    // length would turn into a huge count.
    if (length < 0 || length > 256)
        return kGridErrBadData;
    uint8_t bytes[256] = {};
    uint32_t count = uint32_t(length);
    err = stream.GetData(bytes, &count);
    if (err != 0)
        return err;
    // Cleared first so that a shorter set leaves the rest off: 4 stored bytes fill codes 0 to 31,
    // and 32 to 63 stay disabled. The bytes of a longer set were read above, so the stream stands
    // at the next item.
    set->fill(0);
    std::memcpy(set->data(), bytes, std::min<size_t>(size_t(length), set->size()));
    return 0;
}

} // namespace

int16_t VGridColumn::ReadFromStream(VStream& stream, int32_t)
{
    // Starts from a bare column, so a part whose flag is 0 in the stream is absent afterwards and
    // not left over from before.
    DeleteParts();
    int16_t err = GetGridString(stream, &name, kGridNameCapacity);
    if (err == 0) {
        stream.GetWord(&width);
        stream.GetWord(&minWidth);
        stream.GetWord(&maxWidth);
        stream.GetUByte(&visible);
        stream.GetUByte(&resizable);
        err = stream.GetUByte(&enterable);
    }
    if (err == 0)
        err = GetGridString(stream, &entryFilter, kGridEntryFilterCapacity);
    if (err == 0) {
        stream.GetWord(&choiceList);
        stream.GetWord(&requiredList);
        err = stream.GetWord(&excludedList);
    }
    if (err == 0)
        err = GetEventSet(stream, &eventSet);
    if (err == 0)
        err = stream.GetWord(&method);
    uint8_t flag = 0;
    if (err == 0)
        err = stream.GetUByte(&flag);
    if (err == 0 && flag != 0)
        err = fHeader->ReadFromStream(stream, 0);
    if (err == 0)
        err = stream.GetUByte(&flag);
    if (err == 0 && flag != 0) {
        auto data = std::make_unique<VGridVarData>();
        err = data->ReadFromStream(stream, 0);
        fData = std::move(data);
    }
    if (err == 0)
        err = stream.GetUByte(&flag);
    if (err == 0 && flag != 0) {
        VGridFont font;
        err = font.ReadFromStream(stream, 0);
        // DeleteParts removed the old font, so this makes a new one and copies all its parts.
        SetFont(font, kGridAllParts);
    }
    if (err == 0)
        err = stream.GetUByte(&flag);
    if (err == 0 && flag != 0) {
        VGridFormat format;
        err = format.ReadFromStream(stream, 0);
        SetFormat(format, kGridAllParts);
    }
    if (err == 0)
        err = colors.ReadFromStream(stream, 0);
    if (err == 0)
        err = stream.GetUByte(&displayMode);
    // The shown flag is not stored; it follows from visible, here and in ReadChunk.
    shown = visible != 0;
    return err;
}

int32_t VGridColumn::WriteChunk(GridChunkOutput& out, int16_t storedWidth) const
{
    // Holds the plain settings alone: header, data, font, format, colors and labels are not in
    // this chunk. visible stands before the width, unlike in the stream form.
    GridChunkData d(out.ReversesNumbers());
    d.Text(name);
    d.Byte(visible);
    d.Word(storedWidth);
    d.Word(minWidth);
    d.Word(maxWidth);
    d.Byte(resizable);
    d.Byte(enterable);
    d.Text(entryFilter);
    d.Word(choiceList);
    d.Word(requiredList);
    d.Word(excludedList);
    d.Long(int32_t(eventSet.size()));
    d.Bytes(eventSet.data(), eventSet.size());
    d.Word(method);
    d.Byte(displayMode);
    return out.PutChunk(kGridColumnChunk, d.Data());
}

int32_t VGridColumn::ReadChunk(const std::vector<uint8_t>& data, bool otherOrder)
{
    // The chunk carries none of these parts, so old ones must go before the new settings are taken
    // in.
    DeleteParts();
    GridChunkCursor c(data, otherOrder);
    if (!c.Text(&name, kGridNameCapacity) || !c.Byte(&visible) || !c.Word(&width) || !c.Word(&minWidth)
        || !c.Word(&maxWidth) || !c.Byte(&resizable) || !c.Byte(&enterable))
        return kIffShortChunk;
    // Set ahead of the early returns so that the shortest form of the chunk gets it as well.
    shown = visible != 0;
    // Columns of earlier versions end after the enterable byte, after the
    // excluded list or after the method.
    if (c.AtEnd())
        return kIffOkay;
    if (!c.Text(&entryFilter, kGridEntryFilterCapacity) || !c.Word(&choiceList) || !c.Word(&requiredList)
        || !c.Word(&excludedList))
        return kIffShortChunk;
    if (c.AtEnd())
        return kIffOkay;
    int32_t length = 0;
    if (!c.Long(&length))
        return kIffShortChunk;
    // The length is held against the bytes left before the vector is sized, so a damaged length
    // cannot ask for more memory than the chunk itself takes.
    if (length < 0 || size_t(length) > c.Left())
        return kIffShortChunk;
    eventSet.fill(0);
    std::vector<uint8_t> set(size_t(length), 0);
    // The room was checked above; a short set stays zero.
    (void)c.Bytes(set.data(), set.size());
    // An empty vector may have a null data pointer, which memcpy must not be given even for 0
    // bytes.
    if (!set.empty())
        std::memcpy(eventSet.data(), set.data(), std::min(set.size(), eventSet.size()));
    if (!c.Word(&method))
        return kIffShortChunk;
    if (c.AtEnd())
        return kIffOkay;
    if (!c.Byte(&displayMode))
        return kIffShortChunk;
    return kIffOkay;
}

int32_t WriteGridSubObjectChunk(GridChunkOutput& out, int32_t id, int32_t column)
{
    // The data is just the column number, 4 bytes in the output's byte order; the id says what
    // kind of object it belongs to.
    GridChunkData d(out.ReversesNumbers());
    d.Long(column);
    return out.PutChunk(id, d.Data());
}

int32_t ReadGridSubObjectChunk(const std::vector<uint8_t>& data, bool otherOrder, int32_t* column)
{
    GridChunkCursor c(data, otherOrder);
    // On a short chunk *column keeps its old value; bytes after the first 4 are ignored.
    return c.Long(column) ? kIffOkay : kIffShortChunk;
}
