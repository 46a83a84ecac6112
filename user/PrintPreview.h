// The print preview: while a process prints in preview mode
// (SetPrintPreview), the pages of its job are kept instead of written, and
// each page, once ended (FinishPrintJob), is shown in the program's
// "Print_Preview" dialog: "b4" goes on to the next page (the caller prints
// it; past the last one the job ends), "b3" back to the one before, "b5"
// shows the page at full size or fitted, "b1" writes the page shown into
// the print file of the settings, "b2" (or Escape) stops the job. Pages
// older than the last few are given back and cannot be shown again. One
// thread: the printing process's fiber.
#pragma once

#include <cstdint>
#include <functional>

class PrintPort;

// The dialog's form.
extern const char* const kPrintPreviewFormName;   // "Print_Preview"

// --- the printing layer's side (PrintJobs.cpp) ---
// The job's first page is about to begin: the dialog opens.
void OpenPreviewWindow();
// The job ends: the dialog closes and the pages are given back.
void ClosePreviewWindow();
bool PreviewWindowOpen();
// The page just ended is kept (the preview owns it) and shown; returns
// once the user goes on or stops (the printing-cancelled flag is then set).
void RunPreviewPage(PrintPort* page);

// --- for the callers: pages drawn by a callback ---
// Shows pageCount pages in the preview, each drawn when it is reached by
// draw (page number from 1, the page's port, its origin at the printable
// area's top left) on the current print settings' paper. The pages shown,
// 0 when the job could not begin; *stopped says whether the user stopped it.
int32_t PreviewDrawnPages(int32_t pageCount, const std::function<void(int32_t page, PrintPort& port)>& draw,
    bool* stopped);
