// What a printed quick report asks of the program's printing layer, which
// lies above the report: the printer taken and given back, the print
// dialogs, the paper, pages opened as device contexts of one pixel a point
// and finished one after the other, the driver's error and the progress.
// The composition root hands in the layer's own (SetReportPrintHost); the
// null host has no printer: a printed run opens nothing, as a refused
// print dialog does. One thread. Layer: the quick report.
#pragma once

#include "platform/native/NativeDC.h"

#include <cstdint>
#include <string>

// The paper and the part of it the printer draws on, in points; the
// printable rectangle from the paper's top-left corner.
struct ReportPaper {
    int32_t width = 0;
    int32_t height = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

class ReportPrintHost {
public:
    virtual ~ReportPrintHost() = default;
    // False: no printer at all.
    virtual bool HasPrinter() { return false; }
    virtual void OpenPrinter() {}
    virtual void ClosePrinter() {}
    // The print job dialog (with its preview offer) and the page setup
    // dialog on the current print settings; true when accepted.
    virtual bool RunPrintDialog() { return false; }
    virtual bool RunPageSetupDialog() { return false; }
    virtual ReportPaper Paper() { return {}; }
    virtual void SetJobName(const std::string& /*name*/) {}
    // The next page of the document (the first opens it): its device
    // context, valid until FinishPage, or null when none opened.
    virtual NativeDCRef OpenPage() { return nullptr; }
    virtual void FinishPage() {}
    // The document closed, its pages written.
    virtual void CloseDocument() {}
    virtual int16_t PrintError() { return 0; }
    virtual bool Cancelled() { return false; }
    // The last page the settings ask for.
    virtual int32_t LastPage() { return 0x7FFFFFFF; }
    virtual void SetProgressPosition(int32_t /*position*/) {}
    // The pages go to the on-screen preview (on) or the printer; the
    // setting it replaces.
    virtual bool SetPreview(bool /*on*/) { return false; }
};

// The host stays the caller's; null puts the null host back.
void SetReportPrintHost(ReportPrintHost* host);
ReportPrintHost& CurrentReportPrintHost();
