// The printer painter: a prepared painter on the printer's device context
// with the session's device factors.
#include "framework/graphics/VPrinterPainter.h"

VPrinterPainter::VPrinterPainter(NativeDCRef printerDC)
    : VPainter(printerDC, true)
{
}

VPrinterPainter::VPrinterPainter(NativeDCRef printerDC, double factorX, double factorY)
    : VPainter(printerDC, true)
{
    SetDeviceScale(factorX, factorY);
}

int32_t VPrinterPainter::IsPrinter() const
{
    return 1;
}
