// The progress window of a print job: the program's "Print_Progress"
// dialog at the screen's right while a job prints (not in preview; for
// the jobs begun while ShowPrintProgressWindow asks for it), its
// thermometer "variable1" showing how far down the current page the
// printing has drawn (per mille of the page's height), "vPage" the page
// number; "b2" (or Escape) stops the job. Nothing opens when nobody can
// answer a dialog or the structure's settings switch the progress off.
// One thread: the printing process's fiber.
#pragma once

#include <cstdint>

extern const char* const kPrintProgressFormName;   // "Print_Progress"

// The job's first page is about to begin (pageHeight: the paper's height
// in points).
void OpenProgressWindow(int32_t pageHeight);
void CloseProgressWindow();
bool ProgressWindowOpen();
// Shows the position (page coordinates; negative: none yet) on that page
// and hands the window the events waiting for it, without waiting; true
// when the user stopped the job.
bool PollProgressWindow(int16_t position, int16_t pageNumber);
