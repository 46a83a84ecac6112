// The painter of a printer: it draws on the printer's device context
// (owned by the print session, never by the painter) with device scale
// factors from painter units to printer pixels, and says it prints.
#pragma once

#include "framework/graphics/VPainter.h"

class VPrinterPainter : public VPainter {
public:
    explicit VPrinterPainter(NativeDCRef printerDC);
    // Device scaling is on when either factor differs from 1.0.
    VPrinterPainter(NativeDCRef printerDC, double factorX, double factorY);

    // 1.
    int32_t IsPrinter() const override;
};
