/*
 * Builds an HTML page by filling a template that Open cuts into nested parts. Title cells are
 * strung together and put into the title block, while a report line starts as a copy of the line
 * block whose cell places are then filled. fLine is the work buffer for both, so a title row has
 * to be ended before a line starts. Finished pieces gather in fTitleResult and fRowsResult until
 * Close puts them into a copy of the template and writes the file. The template is stored with the
 * document, the path is not.
 */
#include "report/CQR_HTML_Output.h"

#include "report/CGenValueArray.h"
#include "report/CQR_Document.h"
#include "report/HtmlTemplate.h"
#include "report/ReportChunks.h"
#include "report/ReportText.h"

#include "language/commands/CommandFrame.h"

#include "framework/core/VValue.h"

#include <cstdio>

const char* const kBuiltInReportPage =
    "<!DOCTYPE html>\n"
    "<html>\n<head>\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=<!--#RIRICharSet-->\">\n"
    "<title>Quick report</title>\n"
    "</head>\n<body>\n"
    "<table class=\"header\" width=\"100%\"><tr>"
    "<td align=\"left\"><!--#KQQRlHeader--><!--/#KQQRlHeader--></td>"
    "<td align=\"center\"><!--#KQQRcHeader--><!--/#KQQRcHeader--></td>"
    "<td align=\"right\"><!--#KQQRrHeader--><!--/#KQQRrHeader--></td></tr></table>\n"
    "<table class=\"report\" border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n"
    "<!--#RIRIHeader--><tr><!--#RIRICol--><th bgcolor=\"<!--#RIRIBgcolor-->\"><!--#RIRIFont--><!--#RIRIFace-->"
    "<!--#RIRIData--><!--/#RIRIFace--><!--/#RIRIFont--></th><!--/#RIRICol--></tr><!--/#RIRIHeader-->\n"
    "<!--#RIRIRow--><tr><!--#RIRICol--><td bgcolor=\"<!--#RIRIBgcolor-->\"><!--#RIRIFont--><!--#RIRIFace-->"
    "<!--#RIRIData--><!--/#RIRIFace--><!--/#RIRIFont--></td><!--/#RIRICol--></tr><!--/#RIRIRow-->\n"
    "</table>\n"
    "<table class=\"footer\" width=\"100%\"><tr>"
    "<td align=\"left\"><!--#KQQRlFooter--><!--/#KQQRlFooter--></td>"
    "<td align=\"center\"><!--#KQQRcFooter--><!--/#KQQRcFooter--></td>"
    "<td align=\"right\"><!--#KQQRrFooter--><!--/#KQQRrFooter--></td></tr></table>\n"
    "</body>\n</html>\n";

namespace {

// The page is written in the Mac character set; every character a page
// reader could take otherwise goes as a numeric reference.
const char* const kPageCharSet = "macintosh";

// The colour has red in its lowest byte while the page wants red first: 0x0000FF becomes #ff0000.
// The top byte is dropped.
std::string ColourText(uint32_t colourRef)
{
    const uint32_t rgb = (colourRef & 0xFFu) << 16 | (colourRef & 0xFF00u) | (colourRef >> 16 & 0xFFu);
    char text[16];
    std::snprintf(text, sizeof text, "#%06x", unsigned(rgb));
    return text;
}

const char* const kHeaderTags[3] = {"#KQQRlHeader", "#KQQRcHeader", "#KQQRrHeader"};
const char* const kFooterTags[3] = {"#KQQRlFooter", "#KQQRcFooter", "#KQQRrFooter"};

} // namespace

CQR_HTML_Output::CQR_HTML_Output(CQR_Document* document, const std::string& path)
    : CQR_Output(document), fTemplate(kBuiltInReportPage), fPath(LocalDestination(path))
{
}

bool CQR_HTML_Output::Open()
{
    fLine.clear();
    fTitleResult.clear();
    fRowsResult.clear();
    fPage.clear();
    if (fTemplate.empty())
        fTemplate = kBuiltInReportPage;
    fRowPart = ExtractHtmlBlock(fTemplate, kHtmlRowTag);
    fRowCellPart = ExtractHtmlBlock(fRowPart, kHtmlColumnTag);
    fTitlePart = ExtractHtmlBlock(fTemplate, kHtmlHeaderTag);
    fTitleCellPart = ExtractHtmlBlock(fTitlePart, kHtmlColumnTag);
    fLines = 0;
    return !fTemplate.empty();
}

// The text must come already encoded, because it goes in first and the later replacements then run
// over it as part of the cell.
std::string CQR_HTML_Output::MakeCell(const std::string& part, const std::string& text, const CQR_FontInfo& font) const
{
    std::string cell = ReplaceHtmlTag(part, "#RIRIData", text.empty() ? std::string("&nbsp;") : text);
    const uint32_t background =
        fLines % 2 == 1 && font.alternate >= 0 ? uint32_t(font.alternate) : font.background;
    cell = ReplaceHtmlTag(cell, "#RIRIBgcolor", ColourText(background));
    std::string open;
    std::string close;
    if (font.style & 1) {
        open += "<B>";
        close = "</B>" + close;
    }
    if (font.style & 2) {
        open += "<I>";
        close = "</I>" + close;
    }
    if (font.style & 4) {
        open += "<U>";
        close = "</U>" + close;
    }
    cell = ReplaceHtmlTag(cell, "#RIRIFont",
        "<font name=\"" + HtmlEncodeMacText(font.name) + "\" color=\"" + ColourText(font.textColour) + "\">");
    cell = ReplaceHtmlTag(cell, "/#RIRIFont", "</font>");
    cell = ReplaceHtmlTag(cell, "#RIRIFace", open);
    return ReplaceHtmlTag(cell, "/#RIRIFace", close);
}

int32_t CQR_HTML_Output::ColumnNumber(const CQR_Column* column) const
{
    for (int16_t c = 0; c < Document()->CountColumns(); ++c)
        if (Document()->ColumnAt(c) == column)
            return c + 1;
    return 0;
}

void CQR_HTML_Output::PutTitleCell(VValueSingle* value, CQR_Column* column, int16_t kind, bool, bool)
{
    const std::string text = value != nullptr ? HtmlEncodeMacText(ValueMacText(*value, std::string())) : std::string();
    delete value;
    fLine += MakeCell(fTitleCellPart, text, CellFont(column, kind));
}

void CQR_HTML_Output::EndTitleRow()
{
    // A later title row replaces this one, since the page keeps a single result for it.
    fTitleResult = ReplaceHtmlBlock(fTitlePart, kHtmlColumnTag, fLine);
}

void CQR_HTML_Output::StartLine(int16_t)
{
    fLine = fRowPart;
    fCellWritten = false;
    // Counted even when EndLine drops the line, so a dropped line still uses up its turn in the
    // alternating colours.
    ++fLines;
}

void CQR_HTML_Output::PutCell(CGenValueArray* values, CQR_Column* column, int16_t kind, bool repeated)
{
    std::string text;
    if (values != nullptr && !repeated) {
        const std::string format = column != nullptr ? CellFormat(*column, kind) : std::string();
        for (int32_t i = 0; i < values->CountValues(); ++i) {
            const VValueSingle* value = values->ValueAt(i);
            if (value == nullptr)
                continue;
            // Text on a break line skips the column's format; other kinds of value there keep it.
            const bool plain = kind >= 2 && value->GetValueKind() == kValueString;
            // Tests the text so far, not the index, so empty values at the start add no line
            // breaks.
            if (!text.empty())
                text += "<br>";
            text += HtmlEncodeMacText(ValueMacText(*value, plain ? std::string() : format));
        }
        // Set by a cell that brings a value list, even if its text is empty. A line made up of
        // null or repeated cells leaves it false, and EndLine drops that line.
        fCellWritten = true;
    }
    delete values;
    const CQR_FontInfo& font = CellFont(column, kind);
    (void)PlaceHtmlCell(&fLine, ColumnNumber(column),
        [&](const std::string& part) { return MakeCell(part, text, font); });   // a line without a place drops the cell
}

void CQR_HTML_Output::EndLine()
{
    if (!fCellWritten)
        return;
    // Cell places that no column filled must not reach the page.
    RemoveHtmlColumnBlocks(&fLine);
    fRowsResult += fLine;
}

void CQR_HTML_Output::Close()
{
    // Assembled before the path is checked, so Page() has the result even when no file is written.
    AssemblePage();
    if (fPath.empty() || fPath.find('/') == std::string::npos) {
        SetOKStatus(0);   // no file to write to: as a cancelled save dialog
        return;
    }
    std::FILE* file = std::fopen(fPath.c_str(), "wb");
    if (file == nullptr)
        return;   // the run has ended; nothing to tell
    (void)std::fwrite(fPage.data(), 1, fPage.size(), file);   // a short write leaves a short page, as a full disk would
    (void)std::fclose(file);   // as above
}

void CQR_HTML_Output::AssemblePage()
{
    // Works on a copy, so the template stays whole for the next run. The lines go in last, so the
    // other replacements do not run over their data.
    std::string page = fTemplate;
    page = ReplaceHtmlTag(page, "#RIRICharSet", kPageCharSet);
    const CQR_Document& doc = *Document();
    for (int i = 0; i < 3; ++i) {
        page = ReplaceHtmlBlock(page, kHeaderTags[i], HtmlEncodeMacText(doc.GetHeaderFooterText(true, int16_t(i))));
        page = ReplaceHtmlBlock(page, kFooterTags[i], HtmlEncodeMacText(doc.GetHeaderFooterText(false, int16_t(i))));
    }
    page = ReplaceHtmlBlock(page, kHtmlHeaderTag, fTitleResult);
    page = ReplaceHtmlBlock(page, kHtmlRowTag, fRowsResult);
    fPage = std::move(page);
}

int32_t CQR_HTML_Output::WriteSettings(ReportChunkWriter& writer) const
{
    writer.WriteUnicodeString(fTemplate);
    return 0;
}

int32_t CQR_HTML_Output::ReadSettings(ReportChunkReader& reader)
{
    return reader.ReadString(&fTemplate);
}
