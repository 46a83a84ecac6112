// The print commands' delegate over the form runtime and the virtual printer,
// and the printers of the processes.
#pragma once

class PrintCommandDelegate;
class VPrinterAccess;

PrintCommandDelegate& PrintCommandsOfForms();
VPrinterAccess& PrintersOfProcesses();
