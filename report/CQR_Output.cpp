/*
 * Holds the default behaviour of the report destinations, the font and format lookup for their
 * cells, and the storing of a destination in the document. The defaults free the values and
 * records they are given, so a destination that ignores a call leaks nothing. Writing puts the
 * kind number before the settings; reading uses that number to choose the class, which then reads
 * its own settings.
 */
#include "report/CQR_Output.h"

#include "report/CGenValueArray.h"
#include "report/CQR_Document.h"
#include "report/CQR_FileOutput.h"
#include "report/CQR_Graph_Output.h"
#include "report/CQR_GridwellOutput.h"
#include "report/CQR_HTML_Output.h"
#include "report/CQR_Printer_Output.h"
#include "report/ReportChunks.h"

#include "framework/core/VValue.h"
#include "platform/toolbox/TbMemory.h"
#include "net/ClientFolders.h"

std::string CQR_Output::LocalDestination(const std::string& path)
{
    if (path.empty() || path.find('/') != std::string::npos)
        return path;
    char folder[1024] = {};
    GetClientFolderPath(kClientFolderLocal, folder, sizeof folder, /*create=*/true);
    std::string base = folder;
    // Without a folder the bare name goes back as it is, and the missing slash still tells the
    // caller that it has no place.
    if (base.empty())
        return path;
    if (base.back() != '/')
        base += '/';
    return base + path;
}

const CQR_FontInfo& CellFont(const CQR_Column* column, int16_t kind)
{
    static const CQR_FontInfo kDefault;
    if (column == nullptr)
        return kDefault;
    if (kind == -1)
        return column->titleFont;
    // A missing break line falls through to the detail font, whereas CellFormat answers with an
    // empty format.
    if (kind >= 2 && size_t(kind - 2) < column->breakLines.size())
        return column->breakLines[size_t(kind - 2)].font;
    return column->dataFont;
}

std::string CellFormat(const CQR_Column& column, int16_t kind)
{
    const int16_t index = int16_t(kind - 2);
    if (index >= 0 && size_t(index) >= column.breakLines.size())
        return {};
    std::string format = column.format;
    // A single byte from 0 to 9 is a format number, not text: byte 5 becomes the digit 5.
    if (format.size() == 1 && uint8_t(format[0]) <= 9)
        format = std::to_string(int(format[0]));
    return format;
}

void CQR_Output::PutTitleCell(VValueSingle* value, CQR_Column*, int16_t, bool, bool)
{
    delete value;
}

void CQR_Output::MeasureTitleCell(VValueSingle* value, CQR_Column*, int16_t, int32_t* width, int32_t* height)
{
    delete value;
    *width = 0;
    *height = 0;
}

void CQR_Output::PutCell(CGenValueArray* values, CQR_Column*, int16_t, bool)
{
    delete values;
}

// Width and height stay as the caller set them.
void CQR_Output::MeasureCell(CGenValueArray* values, CQR_Column*, int16_t, bool, int32_t*, int32_t*)
{
    delete values;
}

void CQR_Output::SetPrintRecord(Handle record)
{
    if (record != nullptr)
        TbDisposeHandle(record);
}

int32_t CQR_Output::WriteOutputChunk(ReportChunkWriter& writer) const
{
    writer.BeginChunk(ChunkId("Outp"));
    writer.WriteLong(uint32_t(GetKind()));
    const int32_t error = WriteSettings(writer);
    // The chunk is closed even when the settings failed, and the error is returned afterwards.
    writer.EndChunk();
    return error;
}

// The caller owns the result. The text file and HTML outputs are created with an empty path, since
// the destination is not part of what is restored here.
CQR_Output* CQR_Output::ReadOutputChunk(CQR_Document* document, ReportChunkReader& reader)
{
    uint32_t kind = 0;
    if (reader.ReadLong(&kind) != 0)
        return nullptr;
    CQR_Output* output = nullptr;
    switch (int32_t(kind)) {
    case kOutputPrinter:
        output = new CQR_Printer_Output(document, /*noPrintDialog=*/false);
        break;
    case kOutputTextFile:
        output = new CQR_FileOutput(document, std::string());
        break;
    case kOutputHTML:
        output = new CQR_HTML_Output(document, std::string());
        break;
    case kOutputGridwell:
        output = new CQR_GridwellOutput(document);
        break;
    case kOutputGraph:
        output = new CQR_Graph_Output(document);
        break;
    default:
        return nullptr;
    }
    if (output->ReadSettings(reader) != 0) {
        delete output;
        return nullptr;
    }
    return output;
}
