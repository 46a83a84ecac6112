#include "forms/gridobject/GridFormObject.h"

#include "framework/files/IffChunks.h"

int32_t VGridObjectRecord::Write(GridChunkOutput& out, const VGridView& grid) const
{
    if (name.size() > kGridObjectNameCapacity || variable.size() > kGridObjectNameCapacity)
        return kGridErrBadData;
    GridChunkData d(out.ReversesNumbers());
    for (int16_t edge : bounds)
        d.Word(edge);
    d.Byte(uint8_t(name.size()));
    d.Bytes(name.data(), name.size());
    d.Word(appearanceCode);
    d.Word(borderStyle);
    d.Byte(sizingFlags);
    d.Byte(layer);
    d.Text(variable);
    d.Byte(variableScope);
    d.Byte(dragFlag);
    d.Byte(dropFlag);
    d.Byte(choice);
    d.Long(kGridEventSetLength);
    d.Long(int32_t(events[0]));
    d.Long(int32_t(events[1]));
    d.Word(methodId);
    d.Byte(invisible);
    d.Long(int32_t(attributes));
    int32_t status = out.PutChunk(kGridObjectChunk, d.Data());
    if (status == kIffOkay)
        status = grid.WriteChunks(out);
    return status;
}

int32_t VGridObjectRecord::Read(GridChunkInput& in, VGridView* grid)
{
    std::vector<uint8_t> data;
    bool other = false;
    const int32_t id = in.NextChunk(&data, &other);
    if (id < 0)
        return id;
    if (id != kGridObjectChunk)
        return kIffBadIff;
    GridChunkCursor c(data, other);
    VGridObjectRecord read;
    uint8_t length = 0;
    for (int16_t& edge : read.bounds)
        if (!c.Word(&edge))
            return kIffShortChunk;
    if (!c.Byte(&length))
        return kIffShortChunk;
    if (length > kGridObjectNameCapacity)
        return kGridErrBadData;
    read.name.assign(length, '\0');
    if ((length != 0 && !c.Bytes(read.name.data(), length)) || !c.Word(&read.appearanceCode)
        || !c.Word(&read.borderStyle) || !c.Byte(&read.sizingFlags) || !c.Byte(&read.layer)
        || !c.Text(&read.variable, kGridObjectNameCapacity) || !c.Byte(&read.variableScope) || !c.Byte(&read.dragFlag)
        || !c.Byte(&read.dropFlag))
        return kIffShortChunk;
    if (read.variableScope != 1 && read.variableScope != 2)
        read.variableScope = 1;
    // Later fields, each group only while the chunk holds it.
    if (c.Byte(&read.choice) && !c.AtEnd()) {
        int32_t setLength = 0;
        int32_t words[2] = {};
        if (!c.Long(&setLength))
            return kIffShortChunk;
        if (setLength != kGridEventSetLength)
            return kGridErrBadData;
        if (!c.Long(&words[0]) || !c.Long(&words[1]) || !c.Word(&read.methodId))
            return kIffShortChunk;
        read.events = {uint32_t(words[0]), uint32_t(words[1])};
        if (c.Byte(&read.invisible)) {
            int32_t attributes = 0;
            if (c.Long(&attributes))
                read.attributes = uint32_t(attributes);
        }
    }
    const int32_t status = grid->ReadChunks(in);
    if (status != kIffOkay)
        return status;
    *this = std::move(read);
    return kIffOkay;
}
