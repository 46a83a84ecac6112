// The language's quick report area commands: offscreen report areas made,
// set up (kind, table, columns and their properties, sorts, break cells, hidden rows,
// destination), stored into and read from BLOBs in the document file's
// bytes, run and deleted. Each command finds its area by reference
// (error 9850 when none) and checks its arguments (9850 + the argument's
// position). One thread. Layer: the quick report.
#pragma once

#include <cstdint>
#include <string>

constexpr int16_t kCommandNewReportArea = 735;
constexpr int16_t kCommandSetReportKind = 738;
constexpr int16_t kCommandSetReportDestination = 745;
constexpr int16_t kCommandRunReport = 746;
constexpr int16_t kCommandInsertReportColumn = 748;
constexpr int16_t kCommandSetReportTemplate = 750;
constexpr int16_t kCommandGetReportTemplate = 751;
constexpr int16_t kCommandDeleteReportColumn = 749;
constexpr int16_t kCommandSetReportSorts = 752;
constexpr int16_t kCommandGetReportSorts = 753;
constexpr int16_t kCommandDeleteReportArea = 754;
constexpr int16_t kCommandReportKind = 755;
constexpr int16_t kCommandGetReportDestination = 756;
constexpr int16_t kCommandSetReportTable = 757;
constexpr int16_t kCommandReportTable = 758;
constexpr int16_t kCommandSetReportRowHidden = 763;
constexpr int16_t kCommandCountReportColumns = 764;
constexpr int16_t kCommandSetReportColumnInfo = 765;
constexpr int16_t kCommandGetReportColumnInfo = 766;
constexpr int16_t kCommandSetReportCellValue = 767;
constexpr int16_t kCommandIsReportRowHidden = 769;
constexpr int16_t kCommandReportToBlob = 770;
constexpr int16_t kCommandBlobToReport = 771;
constexpr int16_t kCommandSetReportHeaderFooter = 774;
constexpr int16_t kCommandGetReportHeaderFooter = 775;
constexpr int16_t kCommandFindReportColumn = 776;
constexpr int16_t kCommandReportWindow = 747;
constexpr int16_t kCommandSetReportTextProperty = 759;
constexpr int16_t kCommandReportTextProperty = 760;
constexpr int16_t kCommandSetReportBorders = 797;
constexpr int16_t kCommandGetReportBorders = 798;
constexpr int16_t kCommandGetReportSelection = 793;
constexpr int16_t kCommandSetReportFirstColumnText = 736;
constexpr int16_t kCommandSetReportTitle = 737;
constexpr int16_t kCommandSetReportFirstRowText = 739;
constexpr int16_t kCommandSetReportSubtitle = 740;
constexpr int16_t kCommandSetReportFootnote = 741;
constexpr int16_t kCommandSetReportHeaderOptions = 742;
constexpr int16_t kCommandSetReportDetailOptions = 743;
constexpr int16_t kCommandSetReportTotalOptions = 744;
constexpr int16_t kCommandSetReportRowValue = 761;
constexpr int16_t kCommandGetReportRowValue = 762;
constexpr int16_t kCommandGetReportCellInfo = 768;
constexpr int16_t kCommandSetReportDocumentProperty = 772;
constexpr int16_t kCommandReportDocumentProperty = 773;
constexpr int16_t kCommandRunReportCommand = 791;
constexpr int16_t kCommandReportCommandStatus = 792;
constexpr int16_t kCommandReportAreaProperty = 795;
constexpr int16_t kCommandSetReportAreaProperty = 796;
constexpr int16_t kCommandSetReportSelection = 794;
constexpr int16_t kCommandSetReportAreaText = 790;

// The commands above, registered and taken back (the areas left are
// deleted).
void RegisterReportAreaCommands();
void UnregisterReportAreaCommands();

class CQR_Document;

// An editor's document made reachable by the commands above for the
// editor's life: its reference (never one of a made area), and its
// release. The commands cannot delete an attached area.
int32_t AttachReportArea(CQR_Document* document);
void DetachReportArea(int32_t reference);

// The texts "Set report area text" keeps: an area's (empty for none) and,
// for area 0, the module's.
std::string ReportAreaText(const CQR_Document* document);
std::string ReportModuleText();
