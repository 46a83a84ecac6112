#include "report/CQR_FileOutput.h"

#include "report/CGenValueArray.h"
#include "report/CQR_Document.h"
#include "report/ReportChunks.h"
#include "report/ReportText.h"

#include "language/runtime/FieldValues.h"
#include "language/commands/CommandFrame.h"

#include "framework/core/VMacText.h"
#include "framework/core/VValue.h"

CQR_FileOutput::CQR_FileOutput(CQR_Document* document, const std::string& path)
    : CQR_Output(document), fPath(LocalDestination(path))
{
    GetDelimiterVariables(&fFieldDelimiter, &fRecordDelimiter);
}

CQR_FileOutput::~CQR_FileOutput()
{
    Close();
}

bool CQR_FileOutput::Open()
{
    Close();
    fNumbers.Clear();
    // No save-file dialog stands in for an empty path here, nor for a bare
    // name without a local folder to put it in: the run is cancelled as if
    // the dialog had been.
    if (fPath.empty() || fPath.find('/') == std::string::npos)
        return false;
    fFile = std::fopen(fPath.c_str(), "wb");
    if (fFile == nullptr) {
        SetOKStatus(0);
        return false;
    }
    return true;
}

void CQR_FileOutput::Close()
{
    if (fFile != nullptr) {
        (void)std::fclose(fFile);   // errors of single writes are not the run's
        fFile = nullptr;
    }
}

void CQR_FileOutput::WriteCell(const std::string& text)
{
    if (fFile == nullptr)
        return;
    if (fCellWritten)
        (void)std::fputc(fFieldDelimiter, fFile);   // errors of single writes do not stop the run
    fCellWritten = true;
    if (!text.empty())
        (void)std::fwrite(text.data(), 1, text.size(), fFile);   // as above
}

void CQR_FileOutput::EndOfLine()
{
    if (fFile == nullptr)
        return;
    (void)std::fputc(fRecordDelimiter, fFile);   // errors of single writes do not stop the run
    if (fRecordDelimiter == 13)
        (void)std::fputc(10, fFile);   // as above
}

void CQR_FileOutput::PutTitleCell(VValueSingle* value, CQR_Column*, int16_t, bool, bool)
{
    WriteCell(value != nullptr ? ValueAnsiText(*value, std::string()) : std::string());
    delete value;
}

void CQR_FileOutput::PutCell(CGenValueArray* values, CQR_Column* column, int16_t, bool repeated)
{
    const VValueSingle* value = values != nullptr && !repeated ? values->ValueAt(0) : nullptr;
    static const std::string kNoFormat;
    WriteCell(value != nullptr ? fNumbers.Text(*value, column != nullptr ? column->format : kNoFormat) : kNoFormat);
    delete values;
}

int32_t CQR_FileOutput::WriteSettings(ReportChunkWriter& writer) const
{
    writer.WriteByte(fRecordDelimiter);
    writer.WriteByte(fFieldDelimiter);
    return 0;
}

int32_t CQR_FileOutput::ReadSettings(ReportChunkReader& reader)
{
    int32_t error = reader.ReadByte(&fRecordDelimiter);
    if (error == 0)
        error = reader.ReadByte(&fFieldDelimiter);
    return error;
}
