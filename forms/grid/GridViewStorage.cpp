// The grid view's two stored forms.
#include "forms/grid/GridView.h"

#include "framework/core/VStream.h"
#include "framework/files/IffChunks.h"

// Saves a grid view in two forms, a plain stream and a run of tagged chunks, reads either one back
// into the view, and compares two grids by their stored settings. Fields carry no labels within
// the stream or the grid chunk, so each reader must take them in exactly its writer's order. The
// stream holds the columns before the grid's settings; the chunk form starts with the settings and
// then gives each column as a group of part chunks closed by its column chunk. Both readers
// replace the old columns and use ApplyStoredSettingsEnd to fit the header flags to the new ones.
int16_t VGridView::WriteToStream(VStream& stream, int32_t) const
{
    // The count comes first because the reader needs it to know where the column records end and
    // the grid's fields begin.
    stream.PutLong(GetColumnCount());
    for (int32_t n = 1; n <= GetColumnCount(); ++n)
        // A write error stays with the stream, checked when it closes.
        (void)GetColumn(n)->WriteToStreamWithWidth(stream, StoredWidth(n));
    stream.PutWord(defaultRowHeight);
    stream.PutWord(headerHeight);
    stream.PutByte(headerPanesShown ? 1 : 0);
    stream.PutByte(horizontalScrollBar ? 1 : 0);
    stream.PutByte(verticalScrollBar ? 1 : 0);
    stream.PutByte(sortable ? 1 : 0);
    stream.PutWord(selectionMode);
    stream.PutByte(rowsMovable ? 1 : 0);
    // A write error stays with the stream, checked when it closes.
    (void)defaultFont.WriteToStream(stream, 0);
    // A write error stays with the stream, checked when it closes.
    (void)defaultColors.WriteToStream(stream, 0);
    // An empty slot still writes an empty name, since the reader assigns the names to slots by
    // position alone.
    for (const auto& array : fRowArrays)
        PutGridString(stream, array != nullptr ? array->GetVariableName() : std::u16string());
    stream.PutLong(lockedColumns);
    stream.PutByte(horizontalLines ? 1 : 0);
    stream.PutByte(verticalLines ? 1 : 0);
    stream.PutLong(horizontalLineColor);
    stream.PutLong(verticalLineColor);
    return stream.GetError();
}

namespace {

// A selection mode other than one row reads as several rows.
int16_t KnownSelectionMode(int16_t mode)
{
    // Modes 0, 2 and 4 all become 3, so a grid written with mode 2 does not read back as 2.
    return mode == 1 ? 1 : 3;
}

} // namespace

int16_t VGridView::ReadFromStream(VStream& stream, int32_t)
{
    int32_t count = 0;
    int16_t err = stream.GetLong(&count);
    if (err != 0)
        return err;
    // The count is checked before the old columns are dropped, so a refused count leaves them in
    // place. Zero is allowed and gives a grid without columns.
    if (count < 0 || count > kGridMaxColumns)
        return kGridErrBadData;
    fColumns.clear();
    fStretchedColumn = -1;
    for (int32_t n = 1; n <= count && err == 0; ++n) {
        auto column = std::make_unique<VGridColumn>();
        err = column->ReadFromStream(stream, 0);
        fColumns.push_back(std::move(column));
    }
    if (err != 0)
        return err;
    // The stored header height is read only to move past it; the view keeps the height it has.
    int16_t ignoredHeaderHeight = 0;
    uint8_t b[4] = {};
    stream.GetWord(&defaultRowHeight);
    stream.GetWord(&ignoredHeaderHeight);
    stream.GetUByte(&b[0]);
    stream.GetUByte(&b[1]);
    stream.GetUByte(&b[2]);
    stream.GetUByte(&b[3]);
    headerPanesShown = b[0] != 0;
    horizontalScrollBar = b[1] != 0;
    verticalScrollBar = b[2] != 0;
    sortable = b[3] != 0;
    // Starts as the several-rows mode, which therefore holds if the read stores nothing.
    int16_t mode = 3;
    stream.GetWord(&mode);
    selectionMode = KnownSelectionMode(mode);
    uint8_t movable = 1;
    err = stream.GetUByte(&movable);
    rowsMovable = movable != 0;
    if (err == 0)
        err = defaultFont.ReadFromStream(stream, 0);
    if (err == 0)
        err = defaultColors.ReadFromStream(stream, 0);
    // The loop position is the slot number, in the order in which WriteToStream put the names.
    for (int32_t kind = 0; kind < 3 && err == 0; ++kind) {
        std::u16string name;
        err = GetGridString(stream, &name, kGridVariableNameCapacity + 2);
        SetRowArray(kind, name);
    }
    if (err != 0)
        return err;
    uint8_t lines[2] = {};
    stream.GetLong(&lockedColumns);
    stream.GetUByte(&lines[0]);
    stream.GetUByte(&lines[1]);
    stream.GetLong(&horizontalLineColor);
    err = stream.GetLong(&verticalLineColor);
    horizontalLines = lines[0] != 0;
    verticalLines = lines[1] != 0;
    ApplyStoredSettingsEnd();
    return err;
}

// Gives each column one header flag, all false, so it must run after fColumns is filled: four
// columns read give four flags.
void VGridView::ApplyStoredSettingsEnd()
{
    headerFlags.assign(fColumns.size(), false);
    // The last column is not stretched here: a grid just read has no pane
    // yet. Its form object stretches it when it places the grid in one.
}

// Writes the grid chunk, the default font and colors, then each column's group. The first status
// other than kIffOkay skips everything after it and is returned.
int32_t VGridView::WriteChunks(GridChunkOutput& out) const
{
    GridChunkData d(out.ReversesNumbers());
    d.Long(GetColumnCount());
    d.Word(defaultRowHeight);
    d.Word(headerHeight);
    d.Byte(headerPanesShown ? 1 : 0);
    d.Byte(horizontalScrollBar ? 1 : 0);
    d.Byte(verticalScrollBar ? 1 : 0);
    // This fixed byte keeps a place in the layout. ReadChunks takes it into b[3] and does not use
    // it, so dropping it would shift sortable and all later fields.
    d.Byte(0);
    d.Byte(sortable ? 1 : 0);
    d.Word(selectionMode);
    d.Byte(horizontalLines ? 1 : 0);
    d.Byte(verticalLines ? 1 : 0);
    d.Long(horizontalLineColor);
    d.Long(verticalLineColor);
    d.Byte(rowsMovable ? 1 : 0);
    for (const auto& array : fRowArrays)
        d.Text(array != nullptr ? array->GetVariableName() : std::u16string());
    d.Long(lockedColumns);
    // Tells ReadChunks that the default font and color chunks follow. Without the 1 it would pass
    // them on to ReadColumnChunks, which would take them for parts of the first column.
    d.Byte(1);
    int32_t status = out.PutChunk(kGridChunk, d.Data());
    if (status == kIffOkay)
        status = defaultFont.WriteChunk(out);
    if (status == kIffOkay)
        status = defaultColors.WriteChunk(out);
    // The order within a group matters. The reader gives a waiting font to the header as soon as
    // the header chunk arrives, so the header's font goes before it and the column's own font
    // after it. The column chunk goes last because it makes the reader build the column from the
    // parts collected.
    for (int32_t n = 1; n <= GetColumnCount() && status == kIffOkay; ++n) {
        const VGridColumn& column = *GetColumn(n);
        VGridFont font;
        column.Header().GetEffectiveFont(&font);
        status = font.WriteChunk(out);
        if (status == kIffOkay)
            status = column.Header().WriteChunk(out);
        if (status == kIffOkay) {
            column.GetEffectiveFont(&font);
            status = font.WriteChunk(out);
        }
        if (status == kIffOkay) {
            VGridFormat format;
            column.GetEffectiveFormat(&format);
            status = format.WriteChunk(out);
        }
        if (status == kIffOkay)
            status = column.colors.WriteChunk(out);
        // A column without variable data writes no data chunk, and the reader then sets no data
        // source on it.
        if (status == kIffOkay && column.VarData() != nullptr)
            status = column.VarData()->WriteChunk(out);
        if (status == kIffOkay)
            status = column.WriteChunk(out, StoredWidth(n));
    }
    return status;
}

int32_t VGridView::ReadChunks(GridChunkInput& input)
{
    // The same peeker is handed to ReadColumnChunks, so a chunk put back here is the first one
    // read there.
    GridChunkPeeker in(input);
    std::vector<uint8_t> data;
    bool other = false;
    int32_t id = in.Next(&data, &other);
    if (id < 0)
        return id;
    if (id != kGridChunk)
        return kIffBadIff;
    GridChunkCursor c(data, other);
    int32_t count = 0;
    int16_t ignoredHeaderHeight = 0;
    uint8_t b[5] = {};
    int16_t mode = 3;
    uint8_t lines[2] = {};
    int32_t hColor = -1;
    int32_t vColor = -1;
    // These fields are required: a chunk that ends before the vertical line color is refused as
    // short. The tests run left to right, so their order is the order of the fields in the chunk.
    if (!c.Long(&count) || !c.Word(&defaultRowHeight) || !c.Word(&ignoredHeaderHeight) || !c.Byte(&b[0])
        || !c.Byte(&b[1]) || !c.Byte(&b[2]) || !c.Byte(&b[3]) || !c.Byte(&b[4]) || !c.Word(&mode)
        || !c.Byte(&lines[0]) || !c.Byte(&lines[1]) || !c.Long(&hColor) || !c.Long(&vColor))
        return kIffShortChunk;
    if (count < 0 || count > kGridMaxColumns)
        return kGridErrBadData;
    headerPanesShown = b[0] != 0;
    horizontalScrollBar = b[1] != 0;
    verticalScrollBar = b[2] != 0;
    sortable = b[4] != 0;
    selectionMode = KnownSelectionMode(mode);
    horizontalLines = lines[0] != 0;
    verticalLines = lines[1] != 0;
    horizontalLineColor = hColor;
    verticalLineColor = vColor;
    // Later fields, each group only while the chunk holds it.
    uint8_t defaults = 0;
    uint8_t movable = 0;
    if (c.Byte(&movable)) {
        rowsMovable = movable != 0;
        // A chunk may end between names without an error. If it ends after the first name, only
        // slot 0 is set and lockedColumns stays as it was. A name that cannot be read in full is
        // an error.
        for (int32_t kind = 0; kind < 3 && !c.AtEnd(); ++kind) {
            std::u16string name;
            if (!c.Text(&name, kGridVariableNameCapacity + 2))
                return kIffShortChunk;
            SetRowArray(kind, name);
        }
        int32_t locked = 0;
        if (c.Long(&locked))
            lockedColumns = locked;
        // Absent in older grids: the default stays.
        (void)c.Byte(&defaults);
    }
    // Reset first, so that a grid stored without a default font does not keep the font this view
    // had before.
    defaultFont = VGridFont();
    if (defaults == 1) {
        id = in.Next(&data, &other);
        if (id == kGridFontChunk) {
            int32_t status = defaultFont.ReadChunk(data, other);
            if (status != kIffOkay)
                return status;
            id = in.Next(&data, &other);
        }
        if (id == kGridColorChunk) {
            int32_t status = defaultColors.ReadChunk(data, other);
            if (status != kIffOkay)
                return status;
        } else if (id > 0) {
            // Neither default chunk is certain to be there. Another chunk found in their place,
            // such as the first column's font after the default font, must go back for
            // ReadColumnChunks.
            in.Unread();
        } else if (id < 0 && !(id == kIffEndMark && count == 0)) {
            // An end mark here is accepted only for a grid of no columns, where ReadColumnChunks
            // has nothing left to read. With a count of 3 it is returned as the status.
            return id;
        }
    }
    fColumns.clear();
    fStretchedColumn = -1;
    int32_t status = ReadColumnChunks(in, count);
    // Runs even when reading the columns failed, so the flags match the columns that did arrive:
    // two of five read give two flags.
    ApplyStoredSettingsEnd();
    return status;
}

// Collects part chunks until a column chunk arrives, then applies them to that new column. Chunks
// with other ids are skipped, and reading stops as soon as count columns exist, leaving what
// follows unread.
int32_t VGridView::ReadColumnChunks(GridChunkPeeker& in, int32_t count)
{
    std::unique_ptr<VGridFont> font;
    std::unique_ptr<VGridFormat> format;
    std::unique_ptr<VGridColor> colors;
    std::unique_ptr<VGridData> source;
    std::unique_ptr<VGridHeader> header;
    std::vector<uint8_t> data;
    bool other = false;
    while (GetColumnCount() < count) {
        int32_t id = in.Next(&data, &other);
        if (id == kIffEndMark)
            return kIffShortChunk;   // fewer columns than the grid says
        if (id < 0)
            return id;
        int32_t status = kIffOkay;
        if (id == kGridFontChunk) {
            font = std::make_unique<VGridFont>();
            status = font->ReadChunk(data, other);
        } else if (id == kGridFormatChunk) {
            format = std::make_unique<VGridFormat>();
            status = format->ReadChunk(data, other);
        } else if (id == kGridColorChunk) {
            colors = std::make_unique<VGridColor>();
            status = colors->ReadChunk(data, other);
        } else if (id == kGridDataChunk) {
            auto varData = std::make_unique<VGridVarData>();
            status = varData->ReadChunk(data, other);
            source = std::move(varData);
        } else if (id == kGridHeaderChunk) {
            header = std::make_unique<VGridHeader>(nullptr);
            status = header->ReadChunk(data, other);
            // The header takes the waiting font, which leaves the place empty for the column's own
            // font. For font A, header, font B, column, the header gets A and the column gets B.
            if (status == kIffOkay && font != nullptr) {
                header->TakeFont(std::move(font));
                font.reset();
            }
        } else if (id == kGridColumnChunk) {
            auto column = std::make_unique<VGridColumn>();
            status = column->ReadChunk(data, other);
            if (status != kIffOkay)
                return status;
            // Only parts that came in are applied; for the others the column keeps what it has
            // after its own chunk is read.
            if (font != nullptr)
                column->SetFont(*font, kGridAllParts);
            if (format != nullptr)
                column->SetFormat(*format, kGridAllParts);
            if (colors != nullptr)
                column->colors = *colors;
            if (source != nullptr)
                column->SetData(std::move(source));
            if (header != nullptr) {
                column->Header().CopyFrom(*header);
                column->Header().name = header->name;
                // A header chunk with no font before it leaves the column's header without a font
                // of its own too.
                if (header->OwnFont() == nullptr)
                    column->Header().TakeFont(nullptr);
            }
            // Parts belong to one column only. Without this, a column whose group has no format
            // chunk would take the format of the column before it.
            font.reset();
            format.reset();
            colors.reset();
            source.reset();
            header.reset();
            fColumns.push_back(std::move(column));
        }
        if (status != kIffOkay)
            return status;
    }
    return kIffOkay;
}

// Compares the widths as they would be stored. The header height is left out, in keeping with the
// readers, which do not restore it.
bool VGridView::IsStoredEqual(const VGridView& o) const
{
    if (GetColumnCount() != o.GetColumnCount())
        return false;
    for (int32_t n = 1; n <= GetColumnCount(); ++n)
        if (!GetColumn(n)->IsEqual(*o.GetColumn(n), false) || StoredWidth(n) != o.StoredWidth(n))
            return false;
    for (int32_t kind = 0; kind < 3; ++kind) {
        const VGridVarData* a = fRowArrays[kind].get();
        const VGridVarData* b = o.fRowArrays[kind].get();
        // Two empty slots are equal and one empty slot is a difference; the arrays themselves are
        // compared only when both exist.
        if ((a == nullptr) != (b == nullptr) || (a != nullptr && !a->IsEqual(*b)))
            return false;
    }
    return sortable == o.sortable && rowsMovable == o.rowsMovable && horizontalLines == o.horizontalLines
        && verticalLines == o.verticalLines && horizontalLineColor == o.horizontalLineColor
        && verticalLineColor == o.verticalLineColor && defaultFont.IsEqual(o.defaultFont)
        && defaultColors.IsEqual(o.defaultColors) && lockedColumns == o.lockedColumns
        && defaultRowHeight == o.defaultRowHeight && headerPanesShown == o.headerPanesShown
        && horizontalScrollBar == o.horizontalScrollBar && verticalScrollBar == o.verticalScrollBar
        && selectionMode == o.selectionMode;
}
