// The host entry point's printer sharing: one process at a time holds the
// printer between a plug-in's print calls (104 waits for it, 120 takes it
// when free, 105 gives it back), and whether a print job runs (149) or
// the calling process's drawing goes to the printer (550). A holder whose
// process has ended holds nothing. Layer: plugins.
#pragma once

#include "framework/core/HostParamBlock.h"

void HostTakePrinterCall(HostParamBlock& block);
void HostTryPrinterCall(HostParamBlock& block);
void HostReleasePrinterCall(HostParamBlock& block);
void HostPrintJobRunsCall(HostParamBlock& block);
void HostDrawingToPrinterCall(HostParamBlock& block);
// 556 as 104 and 558 as 120, then param2 0: the print layer opens its
// jobs for the language's printing only, so none is opened for a plug-in
// (param2 1 would say one is). 557 as 105: no job of a plug-in to close.
void HostTakePrinterForJobCall(HostParamBlock& block);
void HostTryPrinterForJobCall(HostParamBlock& block);
void HostEndPrinterJobCall(HostParamBlock& block);
