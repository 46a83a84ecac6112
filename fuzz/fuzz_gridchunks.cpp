// Fuzz target: the grid's chunk readers. The first byte chooses what the
// rest is: 0 a chunk file whose first FORM holds a grid ('GRID' and the
// chunks after it), 0x7F a chunk file whose first FORM holds a list box
// object of a stored form ('GDTL', then the grid's chunks; read both as any
// chunk file and as the list box of a form description), else the data
// of one chunk for one reader ('GFON',
// 'GCLR', 'GFOR', 'GCLM', 'GHDR' of a column header, 'GVDT', and the
// 32-bit column number of a 'GCOL' or a header sub-object's 'GHDR'), bit 7
// marking the data as written in the other byte order.
#include "fuzz/FuzzSupport.h"

#include "forms/gridobject/GridFormObject.h"
#include "forms/grid/GridView.h"
#include "framework/core/VHandleStream.h"
#include "framework/files/CIFF_File.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

class GridFileReader : public CIFF_File {
public:
    GridFileReader(VStream* stream, bool object) : CIFF_File(stream), fObject(object) {}
    int32_t HandleForm() override
    {
        int32_t status = OpenReadGroup();
        if (status != kIffOkay)
            return status;
        VGridView view;
        GridIffInput input(*this);
        if (fObject) {
            VGridObjectRecord record;
            (void)record.Read(input, &view);   // only a crash or a leak counts
        } else {
            (void)view.ReadChunks(input);   // only a crash or a leak counts
        }
        view.ColumnsChanged(300);
        CloseReadGroup();
        return kIffOkay;
    }

private:
    bool fObject;
};

void ReadFile(const uint8_t* data, size_t size, bool object)
{
    Handle h = TbNewHandle(int32_t(size));
    if (h == nullptr)
        return;
    if (size > 0)
        std::memcpy(*h, data, size);
    VHandleStream stream(&h);
    if (stream.OpenReading() == 0) {
        GridFileReader reader(&stream, object);
        (void)reader.ReadIFF();   // only a crash or a leak counts
        (void)stream.CloseReading();   // only a crash or a leak counts
    }
    TbDisposeHandle(h);
}

void ReadOne(uint8_t which, const std::vector<uint8_t>& bytes, bool other)
{
    switch (which % 7) {
    case 0: {
        VGridFont font;
        (void)font.ReadChunk(bytes, other);   // only a crash or a leak counts
        break;
    }
    case 1: {
        VGridColor color;
        (void)color.ReadChunk(bytes, other);   // only a crash or a leak counts
        break;
    }
    case 2: {
        VGridFormat format;
        (void)format.ReadChunk(bytes, other);   // only a crash or a leak counts
        break;
    }
    case 3: {
        VGridColumn column;
        (void)column.ReadChunk(bytes, other);   // only a crash or a leak counts
        break;
    }
    case 4: {
        VGridColumn column;
        (void)column.Header().ReadChunk(bytes, other);   // only a crash or a leak counts
        break;
    }
    case 5: {
        VGridVarData source;
        (void)source.ReadChunk(bytes, other);   // only a crash or a leak counts
        break;
    }
    default: {
        int32_t number = 0;
        (void)ReadGridSubObjectChunk(bytes, other, &number);   // only a crash or a leak counts
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    if (size < 1)
        return 0;
    if (data[0] == 0 || data[0] == 0x7F) {
        ReadFile(data + 1, size - 1, data[0] == 0x7F);
        if (data[0] == 0x7F) {
            // The same bytes as the list box of a form description holds
            // them: a chunk file of its own.
            VGridObjectRecord record;
            VGridView view;
            if (ReadGridObjectFile(std::vector<uint8_t>(data + 1, data + size), &record, &view) == 0)
                view.ColumnsChanged(300);
        }
        return 0;
    }
    std::vector<uint8_t> bytes(data + 1, data + size);
    ReadOne(uint8_t((data[0] & 0x7F) - 1), bytes, (data[0] & 0x80) != 0);
    return 0;
}
