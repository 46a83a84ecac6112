// The HTML page destination: a page template whose comment tags mark where
// the title row, the report's lines, the cells of a line, the page header
// and footer texts and the character set go (HtmlTemplate.h). Open cuts
// the template into its parts, the run builds the title row and every line
// from them, Close puts them back into the page and writes the file. The
// template travels with the document; an empty one is the built-in page.
// Layer: the quick report.
#pragma once

#include "report/CQR_Output.h"

#include <string>

struct CQR_FontInfo;

// The page used when no template is set.
extern const char* const kBuiltInReportPage;

class CQR_HTML_Output : public CQR_Output {
public:
    // path: the page's file; a bare name lies in the database's folder;
    // empty: the run writes nothing (no file to choose here).
    CQR_HTML_Output(CQR_Document* document, const std::string& path);

    bool Open() override;
    void Close() override;
    void StartTitleRow() override { fLine.clear(); }
    void PutTitleCell(VValueSingle* value, CQR_Column* column, int16_t kind, bool first, bool last) override;
    void EndTitleRow() override;
    void StartLine(int16_t kind) override;
    void PutCell(CGenValueArray* values, CQR_Column* column, int16_t kind, bool repeated) override;
    void EndLine() override;
    void SetTemplate(const std::string& text) override { fTemplate = text; }
    std::string GetTemplate() const override { return fTemplate; }
    int32_t GetKind() const override { return kOutputHTML; }
    void GetDestination(std::string* text) const override { *text = fPath; }
    int32_t WriteSettings(ReportChunkWriter& writer) const override;
    int32_t ReadSettings(ReportChunkReader& reader) override;

    // The page from the template, the title row and the lines so far
    // (Close makes it, then writes it).
    void AssemblePage();
    // The page of the last run, as written.
    const std::string& Page() const { return fPage; }

private:
    std::string MakeCell(const std::string& part, const std::string& text, const CQR_FontInfo& font) const;
    int32_t ColumnNumber(const CQR_Column* column) const;

    std::string fTemplate;
    std::string fRowPart;
    std::string fRowCellPart;
    std::string fTitlePart;
    std::string fTitleCellPart;
    std::string fLine;
    std::string fTitleResult;
    std::string fRowsResult;
    std::string fPath;
    std::string fPage;
    int32_t fLines = 0;
    bool fCellWritten = false;
};
