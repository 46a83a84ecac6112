#include "report/CQR_Output.h"

#include "report/CGenValueArray.h"
#include "report/CQR_FileOutput.h"
#include "report/ReportChunks.h"

#include "framework/core/VValue.h"
#include "platform/toolbox/TbMemory.h"

void CQR_Output::PutTitleCell(VValueSingle* value, CQR_Column*, int16_t, bool, bool)
{
    delete value;
}

void CQR_Output::PutCell(CGenValueArray* values, CQR_Column*, int16_t, bool)
{
    delete values;
}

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
    writer.EndChunk();
    return error;
}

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
    default:
        // The graph, Gridwell and HTML destinations are not in this
        // program: a document that names one does not load.
        return nullptr;
    }
    if (output->ReadSettings(reader) != 0) {
        delete output;
        return nullptr;
    }
    return output;
}

CQR_Printer_Output::~CQR_Printer_Output()
{
    if (fPrintRecord != nullptr)
        TbDisposeHandle(fPrintRecord);
}

void CQR_Printer_Output::SetPrintRecord(Handle record)
{
    if (fPrintRecord != nullptr && fPrintRecord != record)
        TbDisposeHandle(fPrintRecord);
    fPrintRecord = record;
}
